// The merge refuses rows that certainly overflow a sheet of its reference before it prepares the
// reference for editing; the count follows the merge's own rules for which files add rows.
#include "restructure/merge_room.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using merging::SheetPairing;
using testing::WorkbookFixture;

const std::string kHeader = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)";
// Content down to the last row but one: one row of room is left.
const std::string kAlmostFull = kHeader + R"(<row r="1048575"><c r="A1048575"><v>7</v></c></row>)";
const std::string kTwoRows =
    R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)";
const std::string kOneRow = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";

struct RoomCase {
    const char* what;
    std::string reference_rows;
    std::vector<std::string> file_rows;  //!< the one sheet of each data file, in merge order
    std::optional<std::string> overflowed;
    std::size_t files_read;  //!< none when the files' parts are too small to overflow anything
    SheetPairing pairing = SheetPairing::ByNames;
    std::size_t skip_rows = 0;
    std::string file_sheet = "Лист1";
};

// Through Qt, so that the Cyrillic names reach the file system as Unicode on every system.
std::string saved(const std::string& path, const WorkbookFixture& book) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    const std::string bytes = book.bytes();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

class MergeRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(MergeRoom, NamesTheSheetTheFilesCertainlyOverflow) {
    const RoomCase& c = GetParam();
    const std::string folder = testing::fresh_folder("место");
    const std::string reference =
        saved(folder + "/эталон.xlsx", WorkbookFixture().sheet("Лист1", c.reference_rows));
    std::vector<std::string> files;
    for (std::size_t i = 0; i < c.file_rows.size(); ++i)
        files.push_back(saved(folder + "/файл" + std::to_string(i) + ".xlsx",
                              WorkbookFixture().sheet(c.file_sheet, c.file_rows[i])));
    std::size_t files_read = 0;
    EXPECT_EQ(merging::sheet_overflowed_by(reference, files, c.pairing, c.skip_rows,
                                           [&] { ++files_read; }),
              c.overflowed);
    EXPECT_EQ(files_read, c.files_read);
}

const std::string kTwoErrorRows =
    R"(<row r="1"><c r="A1" t="e"><v>#N/A</v></c></row><row r="2"><c r="A2" t="e"><v>#N/A</v></c></row>)";
const std::string kTwoColumnsThenTwoRows =
    R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>1</v></c></row>)" + kTwoRows;

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRoom,
    ::testing::Values(
        RoomCase{"TwoRowsBelowRoomForOne", kAlmostFull, {kTwoRows}, "Лист1", 1},
        RoomCase{"OneRowBelowRoomForOne", kAlmostFull, {kOneRow}, std::nullopt, 0},
        RoomCase{"TwoFilesOfOneRowEach", kAlmostFull, {kOneRow, kOneRow}, "Лист1", 2},
        RoomCase{"SkippedRowsDoNotCount",
                 kAlmostFull,
                 {kTwoRows},
                 std::nullopt,
                 1,
                 SheetPairing::ByNames,
                 1},
        RoomCase{"AFileWithAnotherColumnCountAddsNothing",
                 kAlmostFull,
                 {kTwoColumnsThenTwoRows, kOneRow},
                 std::nullopt,
                 2},
        RoomCase{"AFileWithoutTheSheetAddsNothingByNames",
                 kAlmostFull,
                 {kTwoRows},
                 std::nullopt,
                 1,
                 SheetPairing::ByNames,
                 0,
                 "Данные"},
        RoomCase{"ByOrderTheReferenceSheetIsNamed",
                 kAlmostFull,
                 {kTwoRows},
                 "Лист1",
                 1,
                 SheetPairing::ByOrder,
                 0,
                 "Данные"},
        RoomCase{"RowsOfErrorsOnlyAreNotAppended", kAlmostFull, {kTwoErrorRows}, std::nullopt, 1},
        RoomCase{"AReferenceWithRoomReadsNoFile", kHeader, {kTwoRows}, std::nullopt, 0}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace sornela
