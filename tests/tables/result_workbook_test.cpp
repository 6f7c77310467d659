/*
 * Exercises two ways of producing an xlsx file: ResultWorkbook, filled cell by cell in memory and
 * then saved, and StreamingWorkbook, which takes rows one after another. Values are checked by
 * reading the file back, widths, fills and emphasis through saved_look. save, close and commit
 * hand back a failure or nothing, so ASSERT_FALSE on them means success. PendingFile stands
 * between the writing and the final name, so that a failure leaves the folder as it was.
 */
#include "tables/result_workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

#include "files/atomic_file.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/streaming_workbook.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::files_in;

// A new book already holds Sheet, and a position is the index the new sheet gets at that moment.
// The order grows as Sheet, Второй; then Первый, Sheet, Второй; then Третий goes in at index 2,
// before Второй.
TEST(ResultWorkbook, StartsWithTheDefaultSheetAndPlacesSheetsAtPositions) {
    ResultWorkbook book;
    book.create_sheet("Второй");
    book.create_sheet("Первый", 0);
    book.create_sheet("Третий", 2);
    std::vector<std::string> names;
    for (const auto& s : book.sheets()) names.push_back(s.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Первый", "Sheet", "Третий", "Второй"}));
    // Names clash without regard to case, Cyrillic letters included.
    EXPECT_THROW(book.create_sheet("ПЕРВЫЙ"), std::invalid_argument);
    book.remove_sheet("Sheet");
    book.remove_sheet("нет такого");
    EXPECT_EQ(book.sheets().size(), 3u);
}

// NaN and infinity are expected back as missing, just as the empty value is. 33.300000000000004 is
// expected as 33.3, so the last digits of a double are not kept through the round trip.
TEST(ResultWorkbook, ValuesReadBackWithTheirKinds) {
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    const std::vector<Value> values{Value("Текст"),
                                    Value(12),
                                    Value(12.5),
                                    Value(33.300000000000004),
                                    Value(DateTime::from_parts(2024, 5, 10)),
                                    Value(DateTime::from_parts(2024, 5, 10, 12, 30, 15)),
                                    Value(TimeOfDay::from_parts(12, 30, 0)),
                                    Value(true),
                                    Value(std::numeric_limits<double>::quiet_NaN()),
                                    Value(std::numeric_limits<double>::infinity()),
                                    Value(),
                                    Value(std::int64_t{-7})};
    for (std::uint32_t c = 0; c < values.size(); ++c) sheet.set(0, c, values[c]);
    const std::string path = testing::test_folder() + "/значения.xlsx";
    ASSERT_FALSE(book.save(path));

    auto read = Workbook::open(path);
    ASSERT_TRUE(read);
    const auto row = read->range("Sheet", "A1:L1");
    ASSERT_TRUE(row);
    const std::vector<Value> expected{Value("Текст"),
                                      Value(12),
                                      Value(12.5),
                                      Value(33.3),
                                      Value(DateTime::from_parts(2024, 5, 10)),
                                      Value(DateTime::from_parts(2024, 5, 10, 12, 30, 15)),
                                      Value(TimeOfDay::from_parts(12, 30, 0)),
                                      Value(true),
                                      Value(),
                                      Value(),
                                      Value(),
                                      Value(std::int64_t{-7})};
    EXPECT_EQ(row->front(), expected);
    // No style was set on these cells: the writer picks the number format from the value, a date
    // alone for E1 and a date with its time for F1.
    const testing::SavedLook look = testing::saved_look(path, 1);
    EXPECT_EQ(look.number_formats.at("E1"), "dd.mm.yyyy");
    EXPECT_EQ(look.number_formats.at("F1"), "dd.mm.yyyy hh:mm:ss");
}

TEST(ResultWorkbook, StylesWidthsAndMergedRanges) {
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    sheet.set(0, 0, Value("Итог"));
    sheet.set(1, 1, Value(5));
    CellStyle orange;
    orange.fill_color = 0xFFA500;
    orange.bold = true;
    sheet.set_style(1, 1, book.add_style(orange));
    // Equal styles share one index: the first one added got 0, and adding it again gives 0, not 1.
    EXPECT_EQ(book.add_style(orange), 0);
    sheet.set_column_width(0, 12);
    sheet.merge({0, 0, 0, 2});
    const std::string path = testing::test_folder() + "/вид.xlsx";
    ASSERT_FALSE(book.save(path));
    const testing::SavedLook look = testing::saved_look(path, 1);
    EXPECT_DOUBLE_EQ(look.widths.at(0), 12);
    EXPECT_EQ(look.fills.at("B2"), "FFA500");
    auto read = Workbook::open(path);
    EXPECT_EQ(*read->cell("Sheet", "A1"), Value("Итог"));
    EXPECT_TRUE(read->cell("Sheet", "B1")->is_missing());
}

TEST(ResultWorkbook, FailedSaveKeepsTheEarlierFileAndLeavesNothingBehind) {
    const std::string folder = testing::test_folder();
    const std::string path = folder + "/итог.xlsx";
    ResultWorkbook first;
    first.sheet("Sheet")->set(0, 0, Value("первый"));
    ASSERT_FALSE(first.save(path));

    ResultWorkbook broken;
    // create_sheet takes the name, so the refusal arises inside save, with an earlier file already
    // at the path.
    broken.create_sheet("имя/с/косой");  // a name no workbook accepts
    const auto failure = broken.save(path);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, SaveErrorKind::General);
    EXPECT_EQ(*Workbook::open(path)->cell("Sheet", "A1"), Value("первый"));
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"итог.xlsx"}));
}

// A read-only file is not ours to replace: the save is refused as access denied, the file kept.
TEST(ResultWorkbook, ReadOnlyFileIsNotReplaced) {
    const std::string folder = testing::fresh_folder("только чтение");
    const std::string path = folder + "/итог.xlsx";
    ResultWorkbook first;
    first.sheet("Sheet")->set(0, 0, Value("первый"));
    ASSERT_FALSE(first.save(path));
    // On POSIX systems a rename over a file asks for rights on the folder, not on the file, so a
    // save that replaces by renaming has to look at the file's own permissions to refuse.
    QFile::setPermissions(QString::fromStdString(path),
                          QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
    ResultWorkbook second;
    second.sheet("Sheet")->set(0, 0, Value("второй"));
    const auto failure = second.save(path);
    // Write permission is given back before the assertions, since a failing ASSERT_TRUE leaves the
    // test at once and the file would stay read-only.
    QFile::setPermissions(QString::fromStdString(path),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, SaveErrorKind::AccessDenied);
    EXPECT_EQ(*Workbook::open(path)->cell("Sheet", "A1"), Value("первый"));
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"итог.xlsx"}));
}

// What a signal handler calls before the process ends: no hidden half-written file stays.
TEST(PendingFile, TemporaryFilesAreRemovedOnInterrupt) {
    const std::string folder = testing::fresh_folder("прерванный");
    PendingFile pending(folder + "/итог.xlsx");
    ASSERT_FALSE(pending.problem());
    // The test writes the temporary file itself, in the place of a writer, and closes it before
    // the removal, as Windows commonly refuses to delete an open file.
    QFile temporary(QString::fromStdString(pending.temporary_path()));
    ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
    temporary.write("half");
    temporary.close();
    ASSERT_EQ(files_in(folder).size(), 1u);
    // The call takes no argument, so the pending paths must be known outside the object. pending
    // is still alive here, and its destructor runs later with the file already gone.
    remove_temporary_files();
    EXPECT_TRUE(files_in(folder).empty());
}

// The same book is saved twice, so a failed save must leave it usable. A missing parent folder is
// reported, not created; a folder standing at the target path counts as access denied.
TEST(ResultWorkbook, MissingFolderAndFolderInTheWayAreReported) {
    ResultWorkbook book;
    const auto missing = book.save(testing::test_folder() + "/нет папки/итог.xlsx");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, SaveErrorKind::PathNotFound);
    const std::string folder = testing::test_folder() + "/занято.xlsx";
    QDir().mkpath(QString::fromStdString(folder));
    const auto in_the_way = book.save(folder);
    ASSERT_TRUE(in_the_way);
    EXPECT_EQ(in_the_way->kind, SaveErrorKind::AccessDenied);
}

}  // namespace
}  // namespace sornela

namespace sornela {
namespace {

TEST(StreamingWorkbook, WritesRowsInOnePass) {
    const std::string path = testing::test_folder() + "/поток.xlsx";
    StreamingWorkbook book(path);
    ASSERT_TRUE(book.add_sheet("Данные"));
    // Widths come before the first row: in a sheet part the column definitions stand ahead of the
    // row data, and a writer that goes through once cannot return to them.
    book.set_column_width(0, 15);
    book.write_row({Value("ФИО"), Value("Дата")});
    // The day, 1 + i % 28, stays within January: i = 27 gives the 28th, checked below, and i = 28
    // starts again at the 1st.
    for (int i = 0; i < 1000; ++i)
        book.write_row({Value("Иванов " + std::to_string(i)),
                        Value(DateTime::from_parts(2024, 1, 1 + i % 28))});
    ASSERT_FALSE(book.close());
    ReadOptions options;
    options.mode = ReadMode::Typed;
    const auto table = read_sheet(path, options);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->row_count(), 1000u);
    EXPECT_EQ(table->column(0)[999], Value("Иванов 999"));
    EXPECT_EQ(table->column(1)[27], Value(DateTime::from_parts(2024, 1, 28)));
    EXPECT_DOUBLE_EQ(testing::saved_look(path, 1).widths.at(0), 15);
}

TEST(StreamingWorkbook, WritesStyledTextsAndAppearsWhenCommitted) {
    const std::string folder = testing::fresh_folder("поток");
    StreamingWorkbook book(folder + "/стили.xlsx");
    CellStyle header;
    header.bold = true;
    header.border = true;
    header.horizontal = CellStyle::Align::Center;
    const int header_style = book.add_style(header);
    EXPECT_EQ(book.add_style(header), header_style);
    ASSERT_TRUE(book.add_sheet("Данные"));
    // An empty text with a style is still written as a cell. The empty text without a style, at
    // column 2 of the next row, leaves none, so the grid below has two entries there.
    book.write_text(0, "", header_style);
    book.write_text(1, "Город", header_style);
    book.end_row();
    book.write_cell(0, Value(std::int64_t{2}), header_style);
    // Омск takes 8 bytes in UTF-8 and no zero byte follows the view, so the writer must go by its
    // length or the rest of the string would come along.
    book.write_text(1, std::string_view("Омск и Тверь").substr(0, 8));
    book.write_text(2, "");
    book.end_row();
    // The contents are finished but still lie under the temporary name; nothing exists at the path
    // until commit.
    WrittenFile written = book.close_pending();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PendingFile>>(written));
    const std::string path = folder + "/стили.xlsx";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    ASSERT_FALSE(std::get<std::unique_ptr<PendingFile>>(written)->commit());
    EXPECT_EQ(
        testing::sheet_kind_text_grid(path, "Данные"),
        (std::vector<std::vector<std::string>>{{"text:", "text:Город"}, {"int:2", "text:Омск"}}));
    const std::map<std::string, std::string> emphasis{{"A1", "bold centred bordered"},
                                                      {"B1", "bold centred bordered"},
                                                      {"A2", "bold centred bordered"}};
    EXPECT_EQ(testing::saved_look(path, 1).emphasis, emphasis);
}

// The constructor returns nothing to test, so the first sign of trouble is the false from
// add_sheet, and close is what tells the reason.
TEST(StreamingWorkbook, NothingAppearsWhenTheFolderIsMissing) {
    StreamingWorkbook book(testing::test_folder() + "/нет/поток.xlsx");
    EXPECT_FALSE(book.add_sheet("Данные"));
    const auto failure = book.close();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, SaveErrorKind::PathNotFound);
}

}  // namespace
}  // namespace sornela
