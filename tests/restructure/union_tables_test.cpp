/*
 * Runs the table merge end to end on small workbooks built in memory, then reads back what it
 * wrote. Cases are given as grids of short cell strings, which book turns into package bytes and
 * put writes to disk. merge then runs the operation with a recording reporter and returns a
 * MergeRun with the boxes, their titles and the output folder. From that run, merged_file and
 * errors_file find the two results, and cells_of and error_rows turn them back into grids of
 * "kind:text" strings. The later cases open the saved package itself to compare styles,
 * references, names and stored bytes with those of the reference.
 */
#include "restructure/union_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <pugixml.hpp>

#include "package/archive.h"
#include "restructure/merged_workbook.h"
#include "support/docx_fixture.h"
#include "support/raw_zip.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::files_in;
using testing::Grid;
using testing::RecordingReporter;
using testing::WorkbookFixture;

// Boxes are recorded with their kind in front, so an expected text starts with "info: " or "error:
// ". merge also hands this text to the reporter to work out which success folders a run should
// have offered.
const std::string kDone = "info: Создание общей таблицы успешно завершено!!!";
// Header of the column that the merge puts in front of the reference's own columns. Grids read
// back by cells_of carry kinds, so the expectations write it as "text:" + kHeader.
const std::string kHeader = "Файл откуда взяты данные";
// Already in the "kind:text" form that cells_of gives, so error_rows can compare the first row
// with it directly.
const std::vector<std::string> kErrorHeader{"text:Название файла", "text:Наименование листа",
                                            "text:Тип ошибки", "text:Описание ошибки"};

// ---- Workbooks of the cases ----------------------------------------------------------------

// A cell "n:5" is the number 5, "f:A1*2|10" a formula with its saved result, "" no cell, any
// other text an inline text.
std::string cell_xml(const std::string& ref, const std::string& cell) {
    // What follows the prefix goes into the XML without escaping, so it must be a plain number
    // such as "2.5" or "-1".
    if (cell.rfind("n:", 0) == 0) return "<c r=\"" + ref + "\"><v>" + cell.substr(2) + "</v></c>";
    if (cell.rfind("f:", 0) == 0) {
        // The position counts from the start of the whole string, prefix included, hence the minus
        // two for the length. In "f:A1*2|10" the bar is at 6, so the formula is the 4 characters
        // from index 2, "A1*2", and the saved result starts at 7, "10". The bar is required:
        // without it the split has no meaning.
        const std::size_t bar = cell.find('|');
        return "<c r=\"" + ref + "\"><f>" + testing::escape_xml(cell.substr(2, bar - 2)) +
               "</f><v>" + cell.substr(bar + 1) + "</v></c>";
    }
    // An inline string keeps the text in the sheet's own XML, so no shared string table has to be
    // built. xml:space="preserve" keeps blanks at the ends of a text.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           testing::escape_xml(cell) + "</t></is></c>";
}

// Takes a zero-based column and gives its letters. The letters have no zero digit, so one is
// subtracted before each division: 0 gives A and 25 gives Z, while 26 starts with n = 27, gives A,
// goes on with n = 1 and gives a second A, so AA.
std::string column_name(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

// Gives only the row elements of a sheet. The position in the grid decides the address, so leaving
// out empty cells and rows shifts nothing: after {} at index 4 the next row is still written as
// row 6.
std::string sheet_xml(const Grid& rows) {
    std::string xml;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Spreadsheet rows count from 1, grid indices from 0.
        const std::string number = std::to_string(r + 1);
        std::string cells;
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) cells += cell_xml(column_name(c) + number, rows[r][c]);
        // A grid row without cells writes no row element at all, which is how a case puts a gap
        // between two rows.
        if (!cells.empty()) xml += "<row r=\"" + number + "\">" + cells + "</row>";
    }
    return xml;
}

using Sheets = std::vector<std::pair<std::string, Grid>>;

// Adds the sheets in the given order, which the cases of variant Б depend on because they pair
// sheets by position. The fixture is returned unpacked, so a caller can still add or replace parts
// before it asks for bytes().
WorkbookFixture book(const Sheets& sheets) {
    WorkbookFixture fixture;
    for (const auto& [name, rows] : sheets) fixture.sheet(name, sheet_xml(rows));
    return fixture;
}

// Returns the path it was given, so a case can write a workbook and name it as the reference in
// one expression. Missing parent folders are created, and an existing file is replaced whole.
std::string put(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Two header cells and no data row. With one row skipped, a file made of this form appends
// nothing, so it suits cases that look only at the sheet checks.
const Grid kForm{{"Школа", "Ученики"}};

// The reference «эталон.xlsx» with the two sheets «Лист1» and «Лист2» of the form.
std::string two_sheet_reference() {
    return put(testing::test_folder() + "/эталон.xlsx",
               book({{"Лист1", kForm}, {"Лист2", kForm}}).bytes());
}

// ---- Runs and their results ----------------------------------------------------------------

UnionRequest union_request(MergeVariant variant, const std::string& skip,
                           const std::string& reference = "", const std::string& data = "",
                           const std::string& output = "",
                           const std::optional<std::string>& params = std::nullopt) {
    // The three paths are assigned as strings, so they count as selections that were made. Only
    // params_file can be left unset through these arguments; SelectionsNeverMadeAreAskedFor
    // therefore assigns the slots of its request itself.
    UnionRequest request;
    request.variant = variant;
    request.skip_rows_entry = skip;
    request.reference_file = reference;
    request.data_folder = data;
    request.output_folder = output;
    request.params_file = params;
    return request;
}

// What a case can see of a finished run. The boxes and titles are copied out of the reporter,
// which ends with merge, and the folder is kept so that the results can be looked up by name.
struct MergeRun {
    Boxes boxes;
    std::vector<std::string> titles;
    std::string folder;
};

// Each call asks for a fresh output folder, so files_in on run.folder shows what this run wrote
// and nothing from an earlier run in the same case. The reporter is new as well, so boxes do not
// add up across calls.
MergeRun merge(MergeVariant variant, const std::string& skip, const std::string& reference,
               const std::string& data, const std::optional<std::string>& params = std::nullopt) {
    RecordingReporter reporter;
    MergeRun run{{}, {}, testing::fresh_folder("результат")};
    run_operation(reporter, union_tables_operation(),
                  union_request(variant, skip, reference, data, run.folder, params));
    run.boxes = reporter.boxes;
    // Checked here so that each run made through merge, whether it succeeds or is refused, is held
    // to the same rule about the folder it offers. The expectation is worked out by the reporter
    // from the success text and the output folder.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    run.titles = reporter.titles;
    return run;
}

// The names hold a time stamp and the variant, so a result is found by a fixed piece of its name
// instead of by the full name. The first match in the order of files_in is returned.
std::string result_file(const MergeRun& run, const std::string& kind) {
    for (const std::string& name : files_in(run.folder))
        if (name.find(kind) != std::string::npos) return run.folder + "/" + name;
    // Marks the test as failed and lets it go on with an empty path, so the checks after it still
    // run and report.
    ADD_FAILURE() << "no result file with " << kind;
    return "";
}

// The extension is left out of the search because a reference with macros gives an .xlsm result.
std::string merged_file(const MergeRun& run) { return result_file(run, "Общая таблица"); }
std::string errors_file(const MergeRun& run) { return result_file(run, "Ошибки"); }

// A sheet read back cell by cell: "kind:text" per cell, rows up to the last with a value.
Grid cells_of(const std::string& path, const std::string& sheet) {
    // Trailing empty cells are cut from each row, so rows of different length compare without
    // padding: a header row stops at its last title although the data rows below it have one more
    // cell for the running number. Gaps inside a row stay as "".
    Grid grid = testing::sheet_kind_text_grid(path, sheet, testing::EmptyText::Blank);
    for (auto& row : grid)
        while (!row.empty() && row.back().empty()) row.pop_back();
    return grid;
}

// Checks the header of the error list and gives the rows below it. An empty grid therefore means
// that the list was written with its header and names no file, not that the list is absent.
Grid error_rows(const MergeRun& run) {
    Grid rows = cells_of(errors_file(run), "Sheet");
    EXPECT_FALSE(rows.empty());
    // The check above does not stop the function, so front() and begin() need this guard when
    // nothing could be read.
    if (!rows.empty()) {
        EXPECT_EQ(rows.front(), kErrorHeader);
        rows.erase(rows.begin());
    }
    return rows;
}

// When the names cannot be listed the result is an empty list, so the comparison in the case fails
// with a readable difference and no missing value is dereferenced.
std::vector<std::string> sheet_names(const std::string& path) {
    const auto names = list_sheet_names(path);
    return names ? *names : std::vector<std::string>{};
}

// Gives the unpacked content of one part, for checks that a part is the same text as before. The
// form in which it is packed is compared with read_stored instead.
std::string part_of(const std::string& path, const std::string& part) {
    return package::Archive::open_file(path).read(part);
}

// ---- Variants and sheet checks -------------------------------------------------------------

TEST(UnionTables, VariantAMergesBySheetNamesAndListsFilesThatDoNotFit) {
    const std::string reference = two_sheet_reference();
    const std::string data = testing::fresh_folder("данные");
    // The sheets stand in the opposite order to the reference, and there is one more of a
    // different width. By names, the order does not matter, and a sheet the reference lacks is
    // neither merged nor listed as long as all of the reference's sheets are there.
    put(data + "/Школа 1.xlsx",
        book({{"Лист2", {{"Школа", "Ученики"}, {"№1", "n:5"}}},
              {"Лист1", {{"Школа", "Ученики"}, {"№1", "n:7"}, {"№1 филиал", "n:2.5"}}},
              {"Итоги", {{"x", "y", "z"}}}})
            .bytes());
    // Two sheets, as many as the reference, but «Лист2» is missing and «Лист3» stands in its
    // place, so the file is listed for differing names. The next file has too few sheets and is
    // listed for their number.
    put(data + "/Школа 2.xlsx", book({{"Лист1", kForm}, {"Лист3", kForm}}).bytes());
    put(data + "/Школа 3.xlsx", book({{"Лист1", kForm}}).bytes());

    // Blanks around the number are accepted: " 1 " skips one row.
    const MergeRun run = merge(MergeVariant::ByNames, " 1 ", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(run.titles, std::vector<std::string>{kMessageTitle});
    const std::string merged = merged_file(run);
    EXPECT_EQ(sheet_names(merged), (std::vector<std::string>{"Лист1", "Лист2"}));
    // Appended numbers arrive as text, 7 as "7" and 2.5 as "2.5", while the running number after
    // the last column is a real integer.
    EXPECT_EQ(cells_of(merged, "Лист1"),
              (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                    {"text:Школа 1", "text:№1", "text:7", "int:1"},
                    {"text:Школа 1", "text:№1 филиал", "text:2.5", "int:2"}}));
    // The running number starts again at 1 on each sheet, so this row is 1 although «Лист1»
    // already used 1 and 2.
    EXPECT_EQ(cells_of(merged, "Лист2"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:Школа 1", "text:№1", "text:5", "int:1"}}));
    // The sheet column stays empty because both entries concern the file as a whole. Nothing of
    // these two files reaches the merged sheets, not even from the sheet whose name does fit.
    EXPECT_EQ(error_rows(run),
              (Grid{{"text:Школа 2", "", "text:Названия листов отличаются от эталонных",
                     "text:Отличаются следующие названия листов {'Лист3'}"},
                    {"text:Школа 3", "", "text:Не совпадает количество или название листов в файле",
                     "text:Листы, которые есть в файле: Лист1"}}));
}

// Appended cells spell what XML cannot hold as the reader understands it, so the merged workbook
// stays well-formed and gives them back: a lone surrogate (as texts read from workbooks keep it),
// U+FFFE, U+FFFF and a carriage return as "_xHHHH_", bytes that are not UTF-8 as U+FFFD.
TEST(UnionTables, AppendedTextsSpellWhatXmlCannotHold) {
    std::string xml;
    // The literal is split after \x80 because a hex escape takes every hex digit that follows, and
    // the letter a is one. The bytes ED A0 80 spell the lone surrogate D800, EF BF BE and EF BF BF
    // spell U+FFFE and U+FFFF, and FF alone cannot occur in UTF-8.
    merging::append_cell_text(xml,
                              "Ж\xED\xA0\x80"
                              "a\xEF\xBF\xBE\xEF\xBF\xBF\xFF_xD800_\x01\r_x0041\x02");
    // An underscore that would start an escape is itself written as _x005F_, so a literal
    // "_xD800_" comes back as typed. The last group shows the less obvious case: "_x0041" has no
    // closing underscore of its own, but the escape written for the next character starts with
    // one, and the reader would then see "_x0041_" and decode a letter.
    EXPECT_EQ(xml,
              "Ж_xD800_a_xFFFE__xFFFF_\xEF\xBF\xBD_x005F_xD800__x0001__x000D__x005F_x0041_x0002_");
}

TEST(UnionTables, VariantBPairsSheetsByPosition) {
    const std::string reference = two_sheet_reference();
    const std::string data = testing::fresh_folder("данные");
    // Neither the sheet names nor the header texts agree with the reference. The file is merged
    // all the same, since this variant pairs the first sheet with the first and the second with
    // the second.
    put(data + "/a.xlsx",
        book({{"Первый", {{"h", "h"}, {"a1", "n:1"}}}, {"Второй", {{"h", "h"}, {"a2", "n:2"}}}})
            .bytes());
    put(data + "/b.xlsx", book({{"Лист1", kForm}, {"Лист2", kForm}, {"Лист3", kForm}}).bytes());
    // The third column is found only in a data row, not in the header. The sheet still counts as
    // three columns wide, so its width comes from the widest row and not from the header.
    put(data + "/c.xlsx", book({{"Лист1", {{"h", "h"}, {"c1", "n:3", "лишняя"}}},
                                {"Лист2", {{"h", "h"}, {"c2", "n:4"}}}})
                              .bytes());

    const MergeRun run = merge(MergeVariant::ByOrder, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string merged = merged_file(run);
    // The letter of the variant is part of the file name; the time stamp that follows differs from
    // run to run and is left out here.
    EXPECT_NE(merged.find("Слияние по варианту Б Общая таблица от "), std::string::npos);
    EXPECT_EQ(cells_of(merged, "Лист1"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:a", "text:a1", "text:1", "int:1"}}));
    EXPECT_EQ(cells_of(merged, "Лист2"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:a", "text:a2", "text:2", "int:1"}}));
    // A wider first sheet is named by the reference's sheet; no sheet of that file is merged.
    EXPECT_EQ(error_rows(run),
              (Grid{{"text:b", "", "text:Не совпадает количество или название листов в файле",
                     "text:Листы, которые есть в файле: Лист1,Лист2,Лист3"},
                    {"text:c", "text:Лист1", "text:Количество колонок отличается от эталонного",
                     "text:Ожидалось 2 колонок, а в листе 3"}}));
}

TEST(UnionTables, SkippedHeaderRowsAndBlankRowsAreNotAppended) {
    const std::string reference =
        put(testing::test_folder() + "/форма.xlsx", book({{"Лист1", {{"Ф", "И", "О"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    // The first two rows are dropped by the skip of 2. Of the five rows left, the one without
    // cells is dropped as well, while a row with a single value is kept whichever column the value
    // is in.
    put(data + "/отчет.xlsx",
        book({{"Лист1",
               {{"Шапка"}, {"Ф", "И", "О"}, {"1", "", "n:5"}, {"2"}, {}, {"", "4"}, {"5"}}}})
            .bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "2", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Values stay in their own columns, so the 4 remains under «И» with an empty cell before it.
    // The running numbers go from 1 to 4 without a gap, since the blank row takes none.
    EXPECT_EQ(cells_of(merged_file(run), "Лист1"),
              (Grid{{"text:" + kHeader, "text:Ф", "text:И", "text:О"},
                    {"text:отчет", "text:1", "", "text:5", "int:1"},
                    {"text:отчет", "text:2", "", "", "int:2"},
                    {"text:отчет", "", "text:4", "", "int:3"},
                    {"text:отчет", "text:5", "", "", "int:4"}}));
    EXPECT_EQ(error_rows(run), Grid{});
}

TEST(UnionTables, WalksTheFolderOwnFilesFirstAndLabelsFilesByName) {
    // The reference lies outside the data folder here, so what keeps the namesake below out of the
    // result is its name and not its path.
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    const Sheets one_row{{"Лист1", {{"h"}, {"x"}}}};
    // The blank before the extension is trimmed from the label, which reads "Школа 5".
    put(data + "/подпапка/Школа 5 .xlsx", book(one_row).bytes());
    // Office programs leave such "~$" files beside a workbook while it is open. It holds a full
    // workbook here, so only its name can be the cause of its being passed over.
    put(data + "/подпапка/~$Школа 5.xlsx", book(one_row).bytes());
    put(data + "/подпапка/эталон.xlsx", book(one_row).bytes());
    put(data + "/подпапка/глубже/г.xlsm", book(one_row).bytes());
    // The extension is compared with its case: this file has a readable workbook inside and still
    // does not appear among the labels.
    put(data + "/ШКОЛА.XLSX", book(one_row).bytes());
    put(data + "/я.xlsx", book(one_row).bytes());
    // A folder may end in .xlsx too. It is walked like any other folder and not opened as a
    // workbook.
    put(data + "/папка.xlsx/внутри.xlsx", book(one_row).bytes());
    // Only the last extension is removed, so the label keeps the first one: "б.xlsx".
    put(data + "/б.xlsx.xlsx", book(one_row).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    Grid labels;
    // Only the first cell of each row matters here. The header row is kept, so an empty merge
    // would show as a single row.
    for (const auto& row : cells_of(merged_file(run), "Лист1")) labels.push_back({row.front()});
    // At each level the files come before the folders, and both go by name: б and я from the top,
    // then папка.xlsx, then подпапка with its own file ahead of the one in глубже.
    EXPECT_EQ(labels, (Grid{{"text:" + kHeader},
                            {"text:б.xlsx"},
                            {"text:я"},
                            {"text:внутри"},
                            {"text:Школа 5"},
                            {"text:г"}}));
}

TEST(UnionTables, AFolderWithOnlyTheReferenceGivesThePreparedReferenceAndAnEmptyErrorList) {
    const std::string data = testing::fresh_folder("данные");
    // The reference lies in the very folder that is walked. It must not be merged into itself,
    // which with a skip of 0 would append both of its rows.
    const std::string reference = put(
        data + "/эталон.xlsx", book({{"Лист1", {{"Имя", "n:2024"}, {"Иванов", "n:1"}}}}).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "0", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // The reference's own rows get an empty label cell and no running number, and its numbers stay
    // numbers. Only rows appended from other files are turned into text.
    EXPECT_EQ(cells_of(merged_file(run), "Лист1"),
              (Grid{{"text:" + kHeader, "text:Имя", "int:2024"}, {"", "text:Иванов", "int:1"}}));
    EXPECT_EQ(error_rows(run), Grid{});
    // The error list is written even when it has nothing to list, so a run that succeeds gives two
    // files.
    EXPECT_EQ(files_in(run.folder).size(), 2u);
}

TEST(UnionTables, ADamagedFileIsListedAndTheRunGoesOn) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/битый.xlsx", "not a workbook");
    // This one is a readable package, but the XML of its sheet breaks off inside a row. The
    // failure shows up later than for a file that is no package at all, and is reported with the
    // same three texts.
    put(data + "/битый лист.xlsx",
        WorkbookFixture().sheet("Лист1", "<row r=\"1\"><c r=\"A1\"><v>1</v>").bytes());
    put(data + "/целый.xlsx", book({{"Лист1", {{"h"}, {"ok"}}}}).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::vector<std::string> open_failed{
        "text:Не удалось обработать файл", "text:При открытии файла возникла ошибка",
        "text:Проверьте указанный файл на целостность и соответствие содержимого эталонному файлу"};
    Grid expected;
    // Files go by their full names: after "битый" one has a blank and the other a dot, and the
    // blank sorts first.
    for (const char* label : {"битый лист", "битый"}) {
        expected.push_back({std::string("text:") + label});
        expected.back().insert(expected.back().end(), open_failed.begin(), open_failed.end());
    }
    EXPECT_EQ(error_rows(run), expected);
    // The header and the one row of the undamaged file, which comes after both damaged ones in the
    // walk.
    EXPECT_EQ(cells_of(merged_file(run), "Лист1").size(), 2u);
}

// An old binary workbook is named as such, as the reference and as a file of the folder.
TEST(UnionTables, OldBinaryWorkbooksAreNamed) {
    const std::string data = testing::fresh_folder("данные");
    const std::string legacy = testing::legacy_workbook("эталон.xls");
    // With an old workbook as the reference there is nothing to merge into, so the run ends with
    // this one box and writes neither of the two results.
    const MergeRun refused = merge(MergeVariant::ByNames, "1", legacy, data);
    EXPECT_EQ(refused.boxes, Boxes{"error: " + testing::legacy_workbook_message(legacy)});
    EXPECT_TRUE(files_in(refused.folder).empty());

    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    // The extension says .xlsx while the content is a compound file, so the old format is
    // recognised by content. In the folder this costs one row of the error list and does not end
    // the run.
    put(data + "/старый.xlsx", testing::compound_file_bytes({"Workbook"}));
    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // The type and the first texts are those of any file that fails to open; only the last column
    // differs, where the message about the old format replaces the general advice.
    EXPECT_EQ(error_rows(run),
              (Grid{{"text:старый", "text:Не удалось обработать файл",
                     "text:При открытии файла возникла ошибка",
                     "text:" + testing::legacy_workbook_message(data + "/старый.xlsx")}}));
}

// The merged table is built in memory: a run stopped between files writes no result.
TEST(UnionTables, ACancelledMergeStopsBetweenFilesAndWritesNothing) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    for (const char* name : {"а.xlsx", "б.xlsx", "в.xlsx"})
        put(data + "/" + name, book({{"Лист1", {{"h"}, {name}}}}).bytes());
    const std::string folder = testing::fresh_folder("результат отмены");
    RecordingReporter reporter;
    // Asks for the stop after the first reported step, which leaves two of the three files unread.
    reporter.cancel_after_steps = 1;
    run_operation(reporter, union_tables_operation(),
                  union_request(MergeVariant::ByNames, "1", reference, data, folder));
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    // One step was reported before the stop took effect. The total of 4 is one more than the
    // number of files.
    EXPECT_EQ(reporter.steps, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}}));
    EXPECT_TRUE(files_in(folder).empty());
}

// ---- Variant В and its parameter workbook --------------------------------------------------

std::string params_book(const Grid& rows) {
    // Column A names a sheet and column B gives the number of rows to skip on it. There is no
    // header row, so reading starts at row 1. The path is the same on each call within a test, so
    // a second call replaces the first workbook.
    return put(testing::test_folder() + "/параметры.xlsx", book({{"Параметры", rows}}).bytes());
}

TEST(UnionTables, VariantVMergesTheListedSheetsEachWithItsOwnSkip) {
    // Three sheets, of which the parameters will list two. «Прочее» is there to show what happens
    // to a sheet that is not listed.
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx",
            book({{"Свод", {{"a"}}}, {"2024", {{"b"}}}, {"Прочее", {{"c"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/ф.xlsx", book({{"2024", {{"b"}, {"b"}, {"b1"}}},
                                {"Свод", {{"a"}, {"a1"}, {"a2"}}},
                                {"Прочее", {{"c"}, {"c1"}}}})
                              .bytes());
    // Lacks one of the two listed sheets, so the whole file is set aside and its «2024» is not
    // merged either.
    put(data + "/без свода.xlsx", book({{"2024", {{"b"}}}}).bytes());
    // «2024» comes first, with the number of its last row; a number names the sheet by its text.
    const std::string params =
        params_book({{"n:2024", "n:0"}, {"Свод", "n:1"}, {}, {"n:2024", "n:2"}});

    // The skip entry is not a number, which ends a run of variant А with a message. Here it is not
    // read, since the parameter workbook gives a number for each sheet.
    const MergeRun run = merge(MergeVariant::ByListedNames, "не число", reference, data, params);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string merged = merged_file(run);
    EXPECT_NE(merged.find("Слияние по варианту В Общая таблица от "), std::string::npos);
    // A skip of 1 drops the header, so both data rows are appended and numbered 1 and 2.
    EXPECT_EQ(cells_of(merged, "Свод"), (Grid{{"text:" + kHeader, "text:a"},
                                              {"text:ф", "text:a1", "int:1"},
                                              {"text:ф", "text:a2", "int:2"}}));
    // «2024» is listed twice, with 0 and later with 2, and the later number counts. Of the three
    // rows in the file only the third is appended; with 0 all three would be here.
    EXPECT_EQ(cells_of(merged, "2024"),
              (Grid{{"text:" + kHeader, "text:b"}, {"text:ф", "text:b1", "int:1"}}));
    // The data file has a row c1 on this sheet, but the sheet is not listed, so nothing is
    // appended. It still gets the label column, since each sheet of the reference is moved to the
    // right.
    EXPECT_EQ(cells_of(merged, "Прочее"), (Grid{{"text:" + kHeader, "text:c"}}));
    EXPECT_EQ(error_rows(run), (Grid{{"text:без свода", "",
                                      "text:Не совпадает количество или название листов в файле",
                                      "text:Листы, которые есть в файле: 2024"}}));
}

TEST(UnionTables, VariantVNamesParameterSheetsTheReferenceLacksInABoxWithoutTitle) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/без листа.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string params = params_book({{"Свод", "n:1"}, {"Лишний", "n:1"}});

    // The run is not const because the case assigns a second one to it after changing the data
    // folder.
    MergeRun run = merge(MergeVariant::ByListedNames, "", reference, data, params);
    // A sheet listed in the parameters but absent from the reference is only announced at this
    // point. The run goes on and ends with the success box, as no file of the folder has that
    // sheet.
    EXPECT_EQ(
        run.boxes,
        (Boxes{
            "error: Не совпадают следующие названия листов в файле параметров и в эталонном файле\n{'Лишний'}!",
            kDone}));
    // Titles stand in the order of the boxes: the first box has none, the second has the usual
    // one.
    EXPECT_EQ(run.titles, (std::vector<std::string>{"", kMessageTitle}));

    // A data file that has the sheet stops the run: there is no reference sheet to take its rows.
    put(data + "/с листом.xlsx", book({{"Свод", {{"a"}}}, {"Лишний", {{"a"}}}}).bytes());
    run = merge(MergeVariant::ByListedNames, "", reference, data, params);
    // The announcement about the parameters comes first again, and the message that ends the run
    // follows it. This is why only the last box is compared below.
    EXPECT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(
        run.boxes.back(),
        "error: Лист «Лишний» файла с листом.xlsx указан в файле с параметрами слияния, но его нет в эталонном файле.\nСлияние остановлено, файлы не созданы.");
    // The first file of the folder fits and comes before this one by name, yet no partial result
    // is left behind.
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

struct ParamsCase {
    // Becomes the last part of the test's name, so it has to be unique within the list and made of
    // letters, digits and underscores.
    std::string name;
    std::optional<Grid> rows;  // none: the dialog was cancelled
    // The only box the run may show, with its kind in front. No success box may follow it.
    std::string box;
};

// Holds no state and only ties the test body to its parameter type; GetParam() gives each test its
// own case.
class BadParams : public ::testing::TestWithParam<ParamsCase> {};

// The data folder is empty and the reference is sound, so the parameters are the only thing that
// can end the run. The whole list of boxes is compared, which also rules out a later message.
TEST_P(BadParams, EndTheRunWithTheirMessageAndWriteNothing) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string params = GetParam().rows ? params_book(*GetParam().rows) : "";
    const MergeRun run =
        merge(MergeVariant::ByListedNames, "", reference, testing::fresh_folder("данные"), params);
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

// The same text is shown for an output folder that does not exist, so
// AMissingOutputOrDataFolderIsReported uses it too.
const std::string kChooseParams =
    "error: Выберите файл с параметрами!\nЕсли вы выбрали файл с параметрами, а ошибка повторяется,то перенесите папку \nс файлами которые вы хотите обработать в корень диска. Проблема может быть в \n в слишком длинном пути к обрабатываемым файлам или конечной папке";
const std::string kNoSheetListed =
    "error: В файле с параметрами слияния не указано ни одного листа.\n"
    "В каждой строке должны быть название листа (колонка A) и число строк заголовка (колонка B).\n"
    "Слияние остановлено, файлы не созданы.";
// The row is counted from 1, as a spreadsheet shows it: the second row of the grid is reported as
// 2.
std::string bad_row(int row) {
    return "error: В файле с параметрами слияния в строке " + std::to_string(row) +
           " должны быть название листа (колонка A) и целое число строк заголовка, которые нужно пропустить (колонка B)";
}

// NoNumber has a good first row, which shows that one bad row is enough to refuse the whole list
// and that the message names the row at fault. OnlyColumnC has a row with content, but with A and
// B both empty it counts as a blank row and not as a bad one. The lambda names each test after its
// case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadParams,
    ::testing::Values(ParamsCase{"Cancelled", std::nullopt, kChooseParams},
                      ParamsCase{"NoNumber", Grid{{"Свод", "n:1"}, {"Свод"}}, bad_row(2)},
                      ParamsCase{"Word", Grid{{"Свод", "две"}}, bad_row(1)},
                      ParamsCase{"Negative", Grid{{"Свод", "n:-1"}}, bad_row(1)},
                      ParamsCase{"Fraction", Grid{{"Свод", "n:1.5"}}, bad_row(1)},
                      ParamsCase{"NoName", Grid{{"", "n:1"}}, bad_row(1)},
                      ParamsCase{"NoSheetListed", Grid{}, kNoSheetListed},
                      ParamsCase{"OnlyColumnC", Grid{{"", "", "примечание"}}, kNoSheetListed}),
    [](const auto& test) { return test.param.name; });

// A Word document, or a workbook without sheets, has nothing to merge into: chosen as the
// reference, it is refused as a damaged one and nothing is written, whatever the variant.
TEST(UnionTables, AReferenceWithoutSheetsIsRefusedAsDamaged) {
    const std::string data = testing::fresh_folder("данные");
    put(data + "/Школа 1.xlsx", book({{"Лист1", {{"Школа"}, {"№1"}}}}).bytes());
    // Valid parameters, so that the variant that reads them can be refused only because of the
    // reference. The other two variants leave them unused.
    const std::string params = params_book({{"Лист1", "n:1"}});
    const std::string word = put(testing::test_folder() + "/эталон.docx",
                                 testing::docx_bytes(testing::paragraph("Школа")));
    const std::string sheetless =
        put(testing::test_folder() + "/без листов.xlsx", WorkbookFixture().bytes());
    for (const std::string& reference : {word, sheetless}) {
        // Two references by three variants make six runs. The refusal must read the same in each,
        // so it may not depend on how a variant pairs the sheets.
        for (const MergeVariant variant :
             {MergeVariant::ByNames, MergeVariant::ByOrder, MergeVariant::ByListedNames}) {
            const MergeRun run = merge(variant, "1", reference, data, params);
            EXPECT_EQ(run.boxes,
                      Boxes{"error: Не удалось обработать эталонный файл. Возможно файл поврежден"})
                << reference;
            EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
        }
    }
}

// ---- Failures of the run -------------------------------------------------------------------

struct FailureCase {
    std::string name;
    std::string skip;
    // Chooses between an unreadable file and the sound two-sheet reference, so a case about the
    // skip entry cannot fail because of its reference.
    bool damaged_reference;
    std::string box;
};

class RunFailures : public ::testing::TestWithParam<FailureCase> {};

// The data folder is empty in each case, so the message comes from checking the request and the
// reference, before any file could have been merged.
TEST_P(RunFailures, ShowTheirMessageAndWriteNothing) {
    // Starts with the two letters of a zip archive but has no archive behind them.
    const std::string reference = GetParam().damaged_reference
                                      ? put(testing::test_folder() + "/эталон.xlsx", "PK broken")
                                      : two_sheet_reference();
    const MergeRun run =
        merge(MergeVariant::ByNames, GetParam().skip, reference, testing::fresh_folder("данные"));
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    EXPECT_EQ(run.titles, std::vector<std::string>{kMessageTitle});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

// One text for the different ways in which the entry can be wrong: a word, nothing at all, a
// fraction and a negative number.
const std::string kSkipMessage =
    "error: Введите целое число в поле для ввода количества пропускаемых строк!!!";

// The four skip cases use a sound reference, and the damaged one uses the valid entry "1", so each
// case has a single cause of failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailures,
    ::testing::Values(FailureCase{"Word", "две", false, kSkipMessage},
                      FailureCase{"Empty", "", false, kSkipMessage},
                      FailureCase{"Fraction", "1.5", false, kSkipMessage},
                      FailureCase{"Negative", "-1", false, kSkipMessage},
                      FailureCase{
                          "DamagedReference", "1", true,
                          "error: Не удалось обработать эталонный файл. Возможно файл поврежден"}),
    [](const auto& test) { return test.param.name; });

// A sheet as wide as the grid allows (a header in A1 and XFC1), then the given rows.
std::string wide_book(const std::string& rows) {
    // XFC is column 16383, the last but one of the 16384 a sheet can have. Such a sheet can still
    // move one column to the right, to XFD, after which no column is free. Two far corners are
    // enough to make it that wide, so the file itself stays small.
    return WorkbookFixture()
        .sheet(
            "Лист1",
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c><c r="XFC1"><v>1</v></c></row>)" +
                rows)
        .bytes();
}

// A file whose rows cannot all go below the reference's content is refused before its sheet is
// read as a table: here a sheet that would be too large to read, under a reference filled to
// the last row but one.
TEST(UnionTables, RowsBeyondTheLastRowStopTheRunBeforeTheSheetIsRead) {
    // The reference's content ends in row 1048575, which leaves a single row free below it.
    const std::string reference =
        put(testing::test_folder() + "/почти полный.xlsx",
            wide_book(R"(<row r="1048575"><c r="A1048575"><v>7</v></c></row>)"));
    const std::string data = testing::fresh_folder("две строки");
    put(data + "/огромный.xlsx",
        wide_book(
            R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="1600"><c r="A1600"><v>3</v></c></row>)"));

    // The two rows left after the skip need two rows, and one is free. Read as a table, the sheet
    // would be 1600 by 16383, over 26 million cells; the message about space instead of the one
    // about reading shows that the run stopped earlier.
    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Данные не помещаются на лист «Лист1» общей таблицы: на листе может быть не больше 1048576 строк и 16384 колонок.\nСлияние остановлено, файлы не созданы."});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

// A reference as wide as the grid allows leaves no room for the label and number columns; a
// data sheet too large for a table cannot be read. Either stops the run before anything is written.
TEST(UnionTables, RowsThatCannotBeReadOrPlacedStopTheRunWithoutFiles) {
    // After its move the reference reaches from B to XFD, so the running number would have to go
    // into a column past the last.
    const std::string reference = put(testing::test_folder() + "/эталон.xlsx", wide_book(""));
    const std::string small = testing::fresh_folder("узкие");
    // As wide as the reference, so the check of the column count passes, and with two rows small
    // enough to be read. What fails is the placing.
    put(small + "/широкий.xlsx", wide_book(R"(<row r="2"><c r="A2"><v>2</v></c></row>)"));
    const std::string large = testing::fresh_folder("огромные");
    // One row to append, but far down: up to row 1600 the table would have over 26 million cells.
    // There are rows enough in the reference, so this run gets as far as reading the sheet and
    // fails there.
    put(large + "/огромный.xlsx", wide_book(R"(<row r="1600"><c r="A1600"><v>2</v></c></row>)"));

    MergeRun run = merge(MergeVariant::ByNames, "1", reference, small);
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Данные не помещаются на лист «Лист1» общей таблицы: на листе может быть не больше 1048576 строк и 16384 колонок.\nСлияние остановлено, файлы не созданы."});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
    // The same reference as before, now with a different message: the sheet is read before its
    // rows are placed, so the failed reading is reported and not the missing column.
    run = merge(MergeVariant::ByNames, "1", reference, large);
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Не удалось прочитать лист «Лист1» файла огромный.xlsx. Возможно файл поврежден.\nСлияние остановлено, файлы не созданы."});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

// A reference sheet holding a value in its last column cannot move one column to the right.
TEST(UnionTables, AReferenceSheetFilledToTheLastColumnIsRefused) {
    // The first sheet could be moved; only the second holds a value in XFD, column 16384. The
    // message has to name that one, so the sheets are checked one by one and one that cannot move
    // is enough to refuse the reference.
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx",
            WorkbookFixture()
                .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)")
                .sheet("Широкий", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c>)"
                                  R"(<c r="XFD1"><v>1</v></c></row>)")
                .bytes());
    // No data files at all: the refusal depends on the reference alone.
    const MergeRun run =
        merge(MergeVariant::ByOrder, "1", reference, testing::fresh_folder("данные"));
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: На листе «Широкий» эталонного файла нет места для колонки «Файл откуда взяты данные»:\nзаполнена последняя колонка листа, а на листе может быть не больше 16384 колонок.\nСлияние остановлено, файлы не созданы."});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

TEST(UnionTables, AMissingOutputOrDataFolderIsReported) {
    const std::string reference = two_sheet_reference();
    // One reporter serves all three runs, so their boxes line up in the order of the calls and are
    // compared once at the end.
    RecordingReporter reporter;
    run_operation(
        reporter, union_tables_operation(),
        union_request(MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"),
                      testing::test_folder() + "/нет такой папки"));
    run_operation(
        reporter, union_tables_operation(),
        union_request(MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"), ""));
    run_operation(
        reporter, union_tables_operation(),
        union_request(MergeVariant::ByNames, "1", reference, testing::test_folder() + "/нет данных",
                      testing::fresh_folder("результат")));
    // An output folder that does not exist and an empty output path give the same text, the one
    // otherwise used for a parameter file. A missing data folder has its own message.
    EXPECT_EQ(reporter.boxes,
              (Boxes{kChooseParams, kChooseParams, std::string("error: ") + kMoveFilesMessage}));
    // The last run did have a usable output folder, and it must still be empty.
    EXPECT_EQ(files_in(testing::test_folder() + "/результат"), std::vector<std::string>{});
}

TEST(UnionTables, SelectionsNeverMadeAreAskedFor) {
    // Names no real file. The selections are checked before anything is opened, so any text will
    // do as a choice that was made.
    const std::string chosen = "x";
    const std::string message =
        "error: Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы";
    RecordingReporter reporter;
    // Hides the helper of the same name within this test. It takes slots, which can be left unset,
    // where the helper takes only strings and would count each as chosen.
    const auto merge = [&](MergeVariant variant, Slot reference, Slot data, Slot output) {
        UnionRequest request = union_request(variant, "1");
        request.reference_file = reference;
        request.data_folder = data;
        request.output_folder = output;
        request.params_file = std::nullopt;
        run_operation(reporter, union_tables_operation(), request);
    };
    // Each of the four calls leaves out something different: the reference, the data folder, the
    // output folder, and last the parameter file. params_file is unset in all of them, but only
    // variant В needs it.
    merge(MergeVariant::ByNames, std::nullopt, chosen, chosen);
    merge(MergeVariant::ByOrder, chosen, std::nullopt, chosen);
    merge(MergeVariant::ByNames, chosen, chosen, std::nullopt);
    merge(MergeVariant::ByListedNames, chosen, chosen, chosen);
    // Parentheses make four copies of the message; braces would ask for a list of elements.
    EXPECT_EQ(reporter.boxes, Boxes(4, message));
    // The question itself shows a box when the answer is no. For variant В the answer is yes and
    // no box is added, which the count of five at the end confirms.
    EXPECT_FALSE(params_file_choice_allowed(reporter, MergeVariant::ByNames));
    EXPECT_TRUE(params_file_choice_allowed(reporter, MergeVariant::ByListedNames));
    EXPECT_EQ(reporter.boxes.back(), "error: Выберите вариант слияния В и попробуйте снова ");
    EXPECT_EQ(reporter.boxes.size(), 5u);
}

TEST(UnionTables, BothResultsCarryTheVariantAndOneTimeStamp) {
    const std::string reference = two_sheet_reference();
    const MergeRun run =
        merge(MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"));
    const auto files = files_in(run.folder);
    ASSERT_EQ(files.size(), 2u);
    // The second group takes the time stamp. The dots are escaped and both ends are anchored, so
    // nothing may stand before or after the expected name.
    const QRegularExpression pattern(QStringLiteral(
        "^Слияние по варианту А (Общая таблица|Ошибки) от (\\d\\d_\\d\\d_\\d\\d)\\.xlsx$"));
    const auto first = pattern.match(QString::fromStdString(files[0]));
    const auto second = pattern.match(QString::fromStdString(files[1]));
    ASSERT_TRUE(first.hasMatch() && second.hasMatch()) << files[0] << " " << files[1];
    // Both names must come from one reading of the clock; reading it once per file could give two
    // stamps when a second passes in between.
    EXPECT_EQ(first.captured(2), second.captured(2));
    // Columns count from zero here, so these are the widths of the four columns from file name to
    // description.
    EXPECT_EQ(testing::saved_look(errors_file(run), 1).widths,
              (std::map<std::uint32_t, double>{{0, 40}, {1, 30}, {2, 55}, {3, 100}}));
}

// ---- The reference keeps what it holds -----------------------------------------------------

const char* const kFormStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="dd\.mm\.yyyy"/></numFmts>
<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill></fills>
<borders count="1"><border/></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/><xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
</styleSheet>)";

// A form with a bold header, a fill, a number format, a date, a formula, widths, heights, a
// merged range, a conditional format, a validation, names and three formatted empty rows below.
const char* const kFormSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<dimension ref="A1:E5"/>
<sheetViews><sheetView workbookViewId="0"><pane xSplit="1" ySplit="1" topLeftCell="B2" activePane="bottomRight" state="frozen"/><selection pane="bottomRight" activeCell="B2" sqref="B2"/></sheetView></sheetViews>
<cols><col min="1" max="1" width="25.7109375" customWidth="1"/><col min="2" max="2" width="14.7109375" customWidth="1"/></cols>
<sheetData>
<row r="1" spans="1:5" ht="20" customHeight="1"><c r="A1" s="1" t="inlineStr"><is><t>Показатель</t></is></c><c r="B1" s="2" t="inlineStr"><is><t>Сумма</t></is></c><c r="C1" s="1" t="inlineStr"><is><t>Дата</t></is></c><c r="D1" s="1" t="inlineStr"><is><t>Вдвое</t></is></c><c r="E1" s="1"/></row>
<row r="2" spans="1:5"><c r="A2" t="inlineStr"><is><t>Итого</t></is></c><c r="B2" s="3"><v>1234.5</v></c><c r="C2" s="4"><v>45422</v></c><c r="D2"><f>B2*2</f><v>2469</v></c></row>
<row r="3" s="2" customFormat="1" ht="30" customHeight="1"><c r="A3" s="2"/><c r="B3" s="2"/></row>
<row r="4" ht="30" customHeight="1"><c r="A4" s="3"/></row>
<row r="5"><c r="B5" s="2"/></row>
</sheetData>
<mergeCells count="2"><mergeCell ref="D1:E1"/><mergeCell ref="A4:B5"/></mergeCells>
<conditionalFormatting sqref="B2:B10"><cfRule type="expression" dxfId="0" priority="1"><formula>B2&gt;100</formula></cfRule></conditionalFormatting>
<dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="C2:C10"><formula1>$A$2:$A$3</formula1></dataValidation></dataValidations>
<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>
</worksheet>)";

// The two names refer to cells of «Форма» and have to move with them. localSheetId="0" ties the
// print area to the first sheet, while «Итог» belongs to the whole workbook.
const char* const kFormWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr/><sheets><sheet name="Форма" sheetId="1" r:id="rId1"/><sheet name="Справка" sheetId="2" r:id="rId2"/></sheets><definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Форма!$A$1:$D$2</definedName><definedName name="Итог">Форма!$B$2</definedName></definedNames></workbook>)";

// The content types that spreadsheet programs need to recognise the parts.
const char* const kFormContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";

// «Форма» is first added without rows and its part is then given in full, because the form needs
// columns, panes, merged ranges and validations that stand outside the rows. The workbook part is
// replaced as well, to bring in the defined names, and its relation ids must go on matching the
// sheets added here.
std::string form_reference() {
    return put(testing::test_folder() + "/форма.xlsx",
               WorkbookFixture()
                   .part("[Content_Types].xml", kFormContentTypes)
                   .sheet("Форма", "")
                   .sheet("Справка", sheet_xml({{"Справка", "n:1"}}))
                   .part("xl/worksheets/sheet1.xml", kFormSheet)
                   .part("xl/workbook.xml", kFormWorkbook)
                   .part("xl/styles.xml", kFormStyles)
                   .bytes());
}

// Lists only «Форма», with one header row to skip, so one row is appended there and «Справка»
// shows what a sheet left out of the parameters looks like. Numbers and the date are given so that
// the appended row holds only text, apart from its running number.
MergeRun merge_into_form() {
    const std::string data = testing::fresh_folder("данные");
    put(data + "/Школа 1.xlsx", book({{"Форма",
                                       {{"Показатель", "Сумма", "Дата", "Вдвое"},
                                        {"Ученики", "n:10", "01.09.2024", "n:20"}}},
                                      {"Справка", {{"Справка", "n:1"}}}})
                                    .bytes());
    return merge(MergeVariant::ByListedNames, "", form_reference(), data,
                 params_book({{"Форма", "n:1"}}));
}

// Parsed so that single attributes can be checked without depending on how the XML is laid out.
// load_buffer makes its own copy, so the document outlives the local string.
pugi::xml_document part_xml(const std::string& path, const std::string& part) {
    pugi::xml_document document;
    const std::string xml = package::Archive::open_file(path).read(part);
    EXPECT_TRUE(document.load_buffer(xml.data(), xml.size()));
    return document;
}

// Gives the attribute of the first node that matches. pugixml answers with empty handles when the
// node or the attribute is missing, so the result is then "" and the comparison fails without a
// crash. Names are matched as written in the file, so the default namespace needs no prefix in the
// path.
std::string attribute_at(const pugi::xml_document& document, const std::string& xpath,
                         const char* attribute) {
    return document.select_node(xpath.c_str()).node().attribute(attribute).value();
}

TEST(UnionTables, TheReferenceKeepsItsLookOneColumnToTheRight) {
    const MergeRun run = merge_into_form();
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string merged = merged_file(run);
    // Values and kinds, the formatted empty rows gone and the appended row right below.
    EXPECT_EQ(
        cells_of(merged, "Форма"),
        (Grid{{"text:" + kHeader, "text:Показатель", "text:Сумма", "text:Дата", "text:Вдвое"},
              {"", "text:Итого", "float:1234.5", "datetime:2024-05-10 00:00:00", "int:2469"},
              {"text:Школа 1", "text:Ученики", "text:10", "text:01.09.2024", "text:20", "int:1"}}));
    // A second reading that asks for the formula itself; the grid above holds only the saved
    // result, 2469.
    auto formulas = Workbook::open(merged, FormulaReading::FormulaText);
    ASSERT_TRUE(formulas.ok());
    // D2 has moved to E2, and the reference inside it has moved too, from B2 to C2. Moving only
    // the cell would double the wrong value.
    EXPECT_EQ(formulas->cell("Форма", "E2")->to_text(), "=C2*2");

    const testing::SavedLook look = testing::saved_look(merged, 1);
    // The stored 25.7109375 and 14.7109375 are given here as 25 and 14. Columns count from zero,
    // so A and B are now found at 1 and 2. The label column has no width of its own in this
    // variant; variants А and Б set widths by the texts.
    EXPECT_EQ(look.widths, (std::map<std::uint32_t, double>{{1, 25}, {2, 14}}));
    EXPECT_EQ(look.fills.at("C1"), "FFFF00");
    EXPECT_EQ(look.number_formats.at("C2"), "4");
    EXPECT_EQ(look.number_formats.at("D2"), "dd\\.mm\\.yyyy");
    // The merge leaves the styles part as it is, so the style numbers on the moved cells keep
    // their meaning.
    EXPECT_EQ(part_of(merged, "xl/styles.xml"), kFormStyles);

    const pugi::xml_document sheet = part_xml(merged, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(attribute_at(sheet, "//c[@r='B1']", "s"), "1");
    EXPECT_EQ(attribute_at(sheet, "//row[@r='1']", "ht"), "20");
    // The reference's last column E has become F, and the running number of the appended row is in
    // F as well. The rows end at 3: two of the reference and one appended.
    EXPECT_EQ(attribute_at(sheet, "//dimension", "ref"), "A1:F3");
    // The frozen part grows by one column, so that the reference's first column stays frozen
    // beside the new label column.
    EXPECT_EQ(attribute_at(sheet, "//pane", "xSplit"), "2");
    EXPECT_EQ(attribute_at(sheet, "//pane", "topLeftCell"), "C2");
    EXPECT_EQ(attribute_at(sheet, "//selection", "sqref"), "C2");
    // Of the two merged ranges only the header's is left. A4:B5 lay in the formatted empty rows,
    // and keeping it would merge cells under the appended data.
    EXPECT_EQ(attribute_at(sheet, "//mergeCells", "count"), "1");
    EXPECT_EQ(attribute_at(sheet, "//mergeCell", "ref"), "E1:F1");
    // The range is only moved and not cut to the rows that are left, so C2:C10 also covers rows
    // appended below.
    EXPECT_EQ(attribute_at(sheet, "//conditionalFormatting", "sqref"), "C2:C10");
    EXPECT_EQ(std::string(sheet.select_node("//cfRule/formula").node().text().get()), "C2>100");
    EXPECT_EQ(attribute_at(sheet, "//dataValidation", "sqref"), "D2:D10");
    // Absolute references move like relative ones: $A$2:$A$3 has to follow the list to column B.
    EXPECT_EQ(std::string(sheet.select_node("//formula1").node().text().get()), "$B$2:$B$3");
    EXPECT_EQ(sheet.select_nodes("//row").size(), 3u);

    const pugi::xml_document workbook = part_xml(merged, "xl/workbook.xml");
    // Moved from $A$1:$D$2, so the printed area still covers the reference's own cells and leaves
    // the label column out.
    EXPECT_EQ(
        std::string(
            workbook.select_node("//definedName[@name='_xlnm.Print_Area']").node().text().get()),
        "Форма!$B$1:$E$2");
    EXPECT_EQ(std::string(workbook.select_node("//definedName[@name='Итог']").node().text().get()),
              "Форма!$C$2");
    // The sheet no parameter names keeps only its own content, moved.
    EXPECT_EQ(cells_of(merged, "Справка"), (Grid{{"text:" + kHeader, "text:Справка", "int:1"}}));
}

TEST(UnionTables, VariantsAAndBSetTheFirstSheetWidthsByItsTexts) {
    // The "" writes no cell, so the sheet is two columns wide and matches the data file.
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx",
            book({{"Лист1", {{"Школа", "n:2024", ""}}}, {"Лист2", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/Гимназия.xlsx",
        book({{"Лист1", {{"Школа", "n:2024"}, {"Лицей при университете", "n:123456789"}}},
              {"Лист2", {{"h"}}}})
            .bytes());
    for (const MergeVariant variant : {MergeVariant::ByNames, MergeVariant::ByOrder}) {
        const MergeRun run = merge(variant, "1", reference, data);
        EXPECT_EQ(run.boxes, Boxes{kDone});
        // The label header, the longest text, a number as text, and the running number's column.
        EXPECT_EQ(testing::saved_look(merged_file(run), 1).widths,
                  (std::map<std::uint32_t, double>{{0, 26}, {1, 24}, {2, 11}, {3, 2}}));
        // Only the first sheet gets widths; the second, which had none in the reference, still has
        // none.
        EXPECT_EQ(testing::saved_look(merged_file(run), 2).widths,
                  (std::map<std::uint32_t, double>{}));
    }
}

TEST(UnionTables, AReferenceWithMacrosGivesAWorkbookWithMacros) {
    const std::string data = testing::fresh_folder("данные");
    WorkbookFixture fixture = book({{"Лист1", {{"h"}}}});
    std::string types = fixture.parts()["[Content_Types].xml"];
    // Added just before the closing tag, so the part stays well-formed. It declares the workbook
    // part as macro-enabled, which has to agree with the .xlsm extension of the file.
    types.insert(types.find("</Types>"),
                 "<Override PartName=\"/xl/workbook.xml\" "
                 "ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\"/>");
    const std::string reference = put(testing::test_folder() + "/эталон.xlsm",
                                      fixture.part("[Content_Types].xml", types).bytes());
    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const auto files = files_in(run.folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(merged_file(run).find(".xlsm"), std::string::npos);
    // The declaration is carried over unchanged, so the extension and the content type of the
    // result still agree.
    EXPECT_EQ(part_of(merged_file(run), "[Content_Types].xml"), types);
}

TEST(UnionTables, PartsWithoutChangesKeepTheirStoredBytes) {
    const std::string properties = "<Properties><Company>Школа № 1</Company></Properties>";
    // The archive is put together entry by entry here, so that the packed bytes of the reference
    // are known to come from another writer than the one that saves the result.
    std::vector<testing::RawEntry> entries;
    for (const auto& [name, content] : book({{"Лист1", kForm}}).parts())
        entries.push_back(testing::honest_entry(name, content, true));
    entries.push_back(testing::honest_entry("docProps/app.xml", properties, false));
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", testing::assemble_zip(entries));
    const MergeRun run =
        merge(MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"));
    ASSERT_EQ(run.boxes, Boxes{kDone});
    const package::Archive before = package::Archive::open_file(reference);
    const package::Archive after = package::Archive::open_file(merged_file(run));
    // No part is lost or added by the merge.
    EXPECT_EQ(after.names().size(), before.names().size());
    // Copied as deflated by the reference's writer, not deflated anew.
    EXPECT_EQ(after.read_stored("xl/styles.xml")->bytes,
              before.read_stored("xl/styles.xml")->bytes);
    EXPECT_EQ(after.read("docProps/app.xml"), properties);
    EXPECT_EQ(cells_of(merged_file(run), "Лист1"),
              (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"}}));
}

// ---- Another spreadsheet program opens the result ------------------------------------------

QString office_program() {
    // Both names are in use for the same program, depending on how it was installed. An empty
    // string means that neither is on the search path, and the caller then skips its test.
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")})
        if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
            return found;
    return {};
}

// Converts workbooks to CSV (UTF-8, cells as shown) in one start; the CSV lines by workbook.
std::vector<QStringList> office_csv(const QString& office,
                                    const std::vector<std::string>& workbooks) {
    // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
    // that is already open. Both folders are deleted when the function returns, so the CSV files
    // have to be read before that.
    QTemporaryDir profile, out;
    // In the filter options 44 and 34 are the character codes of the comma and the double quote,
    // which separate and enclose the fields in the lines the test compares.
    QStringList arguments{
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--convert-to"),
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
        QStringLiteral("--outdir"),
        out.path()};
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        // Numbered names tie each CSV file to its workbook, since the converter keeps the base
        // name. They also prevent a clash between workbooks of the same name from different
        // folders.
        const QString copy = out.filePath(QString::number(i) + QStringLiteral(".xlsx"));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(workbooks[i]), copy));
        arguments << copy;
    }
    QProcess process;
    process.start(office, arguments);
    // Waits up to three minutes, as the first start with an empty profile can be slow.
    EXPECT_TRUE(process.waitForFinished(180000));
    std::vector<QStringList> lines;
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        QFile csv(out.filePath(QString::number(i) + QStringLiteral(".csv")));
        // A missing CSV gives an empty list instead of being left out, so the positions go on
        // matching those of the workbooks and the caller can test for emptiness.
        lines.push_back(
            csv.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                : QStringList());
        // Removes a carriage return left at the end by the split at line feeds.
        for (QString& line : lines.back()) line = line.trimmed();
    }
    return lines;
}

TEST(UnionTables, LibreOfficeOpensTheMergedWorkbook) {
    const QString office = office_program();
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const MergeRun run = merge_into_form();
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // The first path is the file form_reference wrote inside merge_into_form, so the two names
    // must stay the same.
    const auto csv = office_csv(office, {testing::test_folder() + "/форма.xlsx", merged_file(run)});
    // The reference itself is the control: without the spreadsheet part of LibreOffice neither
    // opens.
    if (csv[0].isEmpty())
        GTEST_SKIP() << "this LibreOffice opens no workbooks (its spreadsheet part is missing)";
    // Fatal, because the checks below index all three lines.
    ASSERT_EQ(csv[1].size(), 3) << csv[1].join(QLatin1Char('\n')).toStdString();
    // The comma at the end stands for the sixth column, which has a value only in the appended
    // row: its running number has no header. In the check that follows, the middle of the amount
    // is left open, so the separators may vary.
    EXPECT_EQ(csv[1][0].toStdString(), kHeader + ",Показатель,Сумма,Дата,Вдвое,");
    // The number and the date show through the reference's own formats.
    EXPECT_TRUE(csv[1][1].startsWith(QStringLiteral(",Итого,\"1")) &&
                csv[1][1].contains(QStringLiteral("50\",10.05.2024,2469")))
        << csv[1][1].toStdString();
    // The amounts and the date were appended as text, so they show exactly as they were written,
    // with no number format applied.
    EXPECT_EQ(csv[1][2].toStdString(), "Школа 1,Ученики,10,01.09.2024,20,1");
}

}  // namespace
}  // namespace sornela
