/*
 * Exercises the table comparison from end to end, and its numeric helpers on their own. The
 * end-to-end tests turn small grids of strings into workbooks, run the operation into a folder
 * with a recording reporter, and compare the message boxes and the cells read back from the
 * written workbook. Refusals take the same path and are judged by their box and, in several tests,
 * by a folder that stays empty. The tests at the end call the helpers directly, where doubles can
 * be compared exactly.
 */
#include "restructure/diff_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <limits>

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

// Boxes are compared as whole strings, with "info: " or "error: " in front, so the spelling,
// spacing and line breaks of these constants are part of what is checked.
const std::string kDone = "info: Таблицы успешно обработаны";
const std::string kNoSuchSheet =
    "error: В файлах нет листа с таким названием!\nПроверьте написание названия листа";
const std::string kUnreadable =
    "error: Не удалось обработать файлы . Возможно какой то из файлов используемых для сравнения поврежден";
const std::string kMoveFiles =
    "error: Перенесите файлы, конечную папку с которой вы работете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";
// The order when the tables differ. Identical tables give the same three sheets in the reverse
// order, which IdenticalTablesGiveThreeEmptySheets spells out separately.
const std::vector<std::string> kSheetsInOrder = {"По колонкам", "По строкам", "Значение разницы"};

// Column letters for a zero-based index. The letters have no zero digit, so 1 is subtracted before
// each division: 25 gives "Z"; 26 starts with n = 27, yields 'A', leaves n = 1, yields 'A' again
// and gives "AA".
std::string column_letter(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// A cell of a fixture: "" none, "#12.5" a number, "@59" a serial formatted as a date, anything
// else an inline text.
std::string cell_xml(const std::string& cell, std::size_t row, std::size_t column) {
    const std::string ref = column_letter(column) + std::to_string(row + 1);
    // No element is written at all, so the cell is missing from the sheet instead of holding an
    // empty text.
    if (cell.empty()) return "";
    // The rest of the string goes into the XML unescaped, so it has to be a plain number. A text
    // that itself begins with "#" or "@" cannot be expressed in a grid.
    if (cell.front() == '#') return "<c r=\"" + ref + "\"><v>" + cell.substr(1) + "</v></c>";
    if (cell.front() == '@')
        return "<c r=\"" + ref + "\" s=\"1\"><v>" + cell.substr(1) + "</v></c>";
    // xml:space="preserve" keeps outer spaces. Without it the text "Анна ", which must differ from
    // "Анна", could lose the one character that makes it different.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           testing::escape_xml(cell) + "</t></is></c>";
}

// A workbook whose sheet holds the rows, the header first.
std::string book(const std::string& file_name, const std::string& sheet, const Grid& rows) {
    std::string xml;
    // An empty grid leaves the XML empty and gives a sheet without rows, which the tests use as
    // the empty table.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) xml += cell_xml(rows[r][c], r, c);
        xml += "</row>";
    }
    return WorkbookFixture().sheet(sheet, xml).save(file_name);
}

// A sheet of a result read back cell by cell: "" for an empty cell, else "kind:text".
Grid sheet_cells(const std::string& path, const std::string& sheet) {
    return testing::sheet_kind_text_grid(path, sheet, testing::EmptyText::Blank);
}

// What one run left behind, kept after the reporter is gone. The result path is set just when the
// folder holds exactly one file, so a refused run leaves it empty and a test has to expect a
// result before it reads one back.
struct DiffRun {
    Boxes boxes;
    std::string folder;
    std::string result;  //!< the one file written, or empty
};

// Runs the comparison once into a fresh folder and checks what holds whatever the outcome: the
// title of each box, the reported success folders, and at most one file written. The outcome
// itself is left to the caller, who gets the boxes and the path of the result.
DiffRun diff(const std::string& first_book, const std::string& second_book,
             const std::string& first_sheet = "Лист1", const std::string& second_sheet = "Лист1") {
    RecordingReporter reporter;
    DiffRun run{{}, testing::fresh_folder("результат"), {}};
    // Both sheet names come before both files here, while the parameters of this function start
    // with the books. The four are plain strings, so a swap would compile and show up only as a
    // wrong box.
    run_operation(reporter, find_diffrence_operation(),
                  {first_sheet, second_sheet, first_book, second_book, run.folder});
    run.boxes = reporter.boxes;
    // The expected list is computed from the success text and the folder, so the same check serves
    // runs that succeed and runs that are refused.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    const auto files = files_in(run.folder);
    EXPECT_LE(files.size(), 1u);
    if (files.size() == 1) run.result = run.folder + "/" + files.front();
    return run;
}

// A fatal assertion cannot be used in a function that returns a value, so a workbook that fails to
// open is recorded as a failure and an empty list is returned instead of reading through a missing
// workbook.
std::vector<std::string> sheet_names(const std::string& path) {
    auto workbook = Workbook::open(path);
    EXPECT_TRUE(workbook.ok());
    return workbook ? workbook->sheet_names() : std::vector<std::string>{};
}

// Row i of the grid is sheet row i + 1, the number that the results show. The second column mixes
// number cells with one text cell, "10".
const Grid kPayments = {
    {"Имя", "Сумма"}, {"Анна", "#100"}, {"Борис", "10"}, {"Вера", "#7"}, {"Глеб", "#200"}};

TEST(FindDiffrence, OneDifferingCellOnEverySheet) {
    Grid changed = kPayments;
    changed[4][1] = "#50";  // sheet row 5
    const DiffRun run =
        diff(book("первая.xlsx", "Лист1", kPayments), book("вторая.xlsx", "Лист1", changed));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    ASSERT_FALSE(run.result.empty());
    // dirName gives the last component of the path, here the file name. The three digit pairs
    // change from run to run, so a pattern is matched instead of a fixed name.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^Разница между 2 таблицами \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
                    .match(QDir(QString::fromStdString(run.result)).dirName())
                    .hasMatch())
        << run.result;
    EXPECT_EQ(sheet_names(run.result), kSheetsInOrder);
    // Two header lines, a line with the title of the row numbers, then one line for each differing
    // row. The column name stands over the first cell of its pair only. Row numbers come back as
    // integers, while the compared values come back as texts although the inputs were number
    // cells.
    EXPECT_EQ(sheet_cells(run.result, "По колонкам"),
              (Grid{{"", "text:Сумма", ""},
                    {"", "text:Первая таблица", "text:Вторая таблица"},
                    {"text:№ строки", "", ""},
                    {"int:5", "text:200", "text:50"}}));
    // A differing row takes two lines here, one for each table, and its number stands on the first
    // of them only.
    EXPECT_EQ(sheet_cells(run.result, "По строкам"),
              (Grid{{"", "", "text:Сумма"},
                    {"text:№ строки", "text:Таблица", ""},
                    {"int:5", "text:Первая таблица", "text:200"},
                    {"", "text:Вторая таблица", "text:50"}}));
    // 150.0, 25.0 and -75.0 are stored as the numbers 150, 25 and -75.
    EXPECT_EQ(sheet_cells(run.result, "Значение разницы"),
              (Grid{{"", "text:Сумма", "", "", "", ""},
                    {"", "text:Первая таблица", "text:Вторая таблица",
                     "text:Разница между первым и вторым значением",
                     "text:% второго от первого значения", "text:Изменение в процентах"},
                    {"text:№ строки", "", "", "", "", ""},
                    {"int:5", "text:200", "text:50", "int:150", "int:25", "int:-75"}}));
}

// Row 5 and the column "Код" agree in both tables, so neither may appear in a result. The three
// edited rows cover a text difference, a difference in a single column and a difference in two
// columns at once.
TEST(FindDiffrence, OnlyDifferingRowsAndColumnsWithEmptyCellsWhereAPairAgrees) {
    const Grid first = {{"Код", "Имя", "Сумма", "Дата"},
                        {"1", "Анна", "#10", "#45422"},
                        {"2", "Борис", "1,5", ""},
                        {"3", "Вера", "#0", "x"},
                        {"4", "Глеб", "#10", "y"}};
    // The second table starts as a copy, so the edits below are the only differences. The empty
    // date in sheet row 3 stays empty on both sides and counts as equal.
    Grid second = first;
    second[1][1] = "Анна ";  // row 2: Имя differs
    second[2][2] = "#2";     // row 3: Сумма differs, "1,5" is no number
    second[3][2] = "#5";     // row 4: Сумма and Дата differ
    // A value against an empty cell is a difference. In the results the empty side reads back as
    // "", just like the pairs that agree, so the "x" beside it is what shows the pair was listed.
    second[3][3] = "";
    const DiffRun run = diff(book("первая.xlsx", "Данные", first),
                             book("вторая.xlsx", "Итог", second), "Данные", "Итог");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_cells(run.result, "По колонкам"),
              (Grid{{"", "text:Имя", "", "text:Сумма", "", "text:Дата", ""},
                    {"", "text:Первая таблица", "text:Вторая таблица", "text:Первая таблица",
                     "text:Вторая таблица", "text:Первая таблица", "text:Вторая таблица"},
                    {"text:№ строки", "", "", "", "", "", ""},
                    {"int:2", "text:Анна", "text:Анна ", "", "", "", ""},
                    {"int:3", "", "", "text:1,5", "text:2", "", ""},
                    {"int:4", "", "", "text:0", "text:5", "text:x", ""}}));
    EXPECT_EQ(sheet_cells(run.result, "По строкам"),
              (Grid{{"", "", "text:Имя", "text:Сумма", "text:Дата"},
                    {"text:№ строки", "text:Таблица", "", "", ""},
                    {"int:2", "text:Первая таблица", "text:Анна", "", ""},
                    {"", "text:Вторая таблица", "text:Анна ", "", ""},
                    {"int:3", "text:Первая таблица", "", "text:1,5", ""},
                    {"", "text:Вторая таблица", "", "text:2", ""},
                    {"int:4", "text:Первая таблица", "", "text:0", "text:x"},
                    {"", "text:Вторая таблица", "", "text:5", ""}}));
    const Grid measures = sheet_cells(run.result, "Значение разницы");
    // Three header lines and three differing rows. The assertion is fatal because the lines with
    // index 3 to 5 are read below.
    ASSERT_EQ(measures.size(), 6u);
    // One column of row numbers and five columns for each of three differing columns make 16
    // cells. The names therefore stand at index 1, 6 and 11, with four blanks after each.
    EXPECT_EQ(measures[0], (std::vector<std::string>{"", "text:Имя", "", "", "", "", "text:Сумма",
                                                     "", "", "", "", "text:Дата", "", "", "", ""}));
    // Names differ as texts only: no measures. "1,5" is no number. 0 against 5: the difference
    // only. "x" against an empty cell: listed, no measures.
    EXPECT_EQ(measures[3], (std::vector<std::string>{"int:2", "text:Анна", "text:Анна ", "", "", "",
                                                     "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(measures[4], (std::vector<std::string>{"int:3", "", "", "", "", "", "text:1,5",
                                                     "text:2", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(measures[5],
              (std::vector<std::string>{"int:4", "", "", "", "", "", "text:0", "text:5", "int:5",
                                        "", "", "text:x", "", "", "", ""}));
    // Sheet 3 is "Значение разницы", the last in kSheetsInOrder. Each width is the longest text of
    // the column plus 2: "№ строки" has 8 characters and gives 10, "Первая таблица" has 14 and
    // gives 16.
    const auto widths = testing::saved_look(run.result, 3).widths;
    EXPECT_DOUBLE_EQ(widths.at(0), 10);  // "№ строки"
    EXPECT_DOUBLE_EQ(widths.at(1), 16);  // "Первая таблица"
    EXPECT_DOUBLE_EQ(widths.at(3), 41);  // "Разница между первым и вторым значением", no cap
    EXPECT_DOUBLE_EQ(widths.at(4), 31);  // "% второго от первого значения"; numbers do not count
}

TEST(FindDiffrence, IdenticalTablesGiveThreeEmptySheets) {
    const DiffRun run =
        diff(book("первая.xlsx", "Лист1", kPayments), book("вторая.xlsx", "Лист1", kPayments));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // The order is the reverse of kSheetsInOrder, which serves below merely as a list of names.
    EXPECT_EQ(sheet_names(run.result),
              (std::vector<std::string>{"Значение разницы", "По строкам", "По колонкам"}));
    for (const std::string& sheet : kSheetsInOrder)
        EXPECT_TRUE(sheet_cells(run.result, sheet).empty());
}

// Two tables without data rows are equal, and so are two sheets without even a header. An empty
// sheet against a filled one is refused instead, as a size mismatch among the DiffrenceRefused
// cases.
TEST(FindDiffrence, HeaderOnlyAndEmptySheetsAreIdentical) {
    const Grid header = {{"Имя", "Сумма"}};
    EXPECT_EQ(
        diff(book("первая.xlsx", "Лист1", header), book("вторая.xlsx", "Лист1", header)).boxes,
        Boxes{kDone});
    EXPECT_EQ(diff(book("первая.xlsx", "Лист1", {}), book("вторая.xlsx", "Лист1", {})).boxes,
              Boxes{kDone});
}

TEST(FindDiffrence, NumbersAndTextsCompareByTheirTextForm) {
    // A number cell 10 reads as "10", the same as a text "10"; 10 against 10.0 differ.
    const Grid first = {{"Сумма"}, {"#10"}, {"#10"}};
    const Grid second = {{"Сумма"}, {"10"}, {"10.0"}};
    const DiffRun run =
        diff(book("первая.xlsx", "Лист1", first), book("вторая.xlsx", "Лист1", second));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Index 3 is the first line below the three header lines. Sheet row 2 agrees and is left out,
    // so this line is sheet row 3: the texts "10" and "10.0" differ while their numbers are equal,
    // which gives a difference of 0, a share of 100 percent and a change of 0.
    EXPECT_EQ(
        sheet_cells(run.result, "Значение разницы").at(3),
        (std::vector<std::string>{"int:3", "text:10", "text:10.0", "int:0", "int:100", "int:0"}));
}

// Serial 60 is the 29.02.1900 that the 1900 date system counts and the calendar never had: the
// cell keeps its serial instead of reading as the 28.02.1900 of serial 59.
TEST(FindDiffrence, TheDayThatNeverWasDiffersFromTheDayBefore) {
    // Sheet rows 3 and 5 hold equal serials and must stay out of the result. Rows 2 and 4 set
    // serial 60 against 59, once whole and once with half a day, first in one direction and then
    // in the other.
    const Grid first = {{"Дата"}, {"@59"}, {"@60"}, {"@60.5"}, {"@61"}};
    const Grid second = {{"Дата"}, {"@60"}, {"@60"}, {"@59.5"}, {"@61"}};
    const DiffRun run =
        diff(book("первая.xlsx", "Лист1", first), book("вторая.xlsx", "Лист1", second));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_cells(run.result, "По колонкам"),
              (Grid{{"", "text:Дата", ""},
                    {"", "text:Первая таблица", "text:Вторая таблица"},
                    {"text:№ строки", "", ""},
                    {"int:2", "text:1900-02-28 00:00:00", "text:60.0"},
                    {"int:4", "text:60.5", "text:1900-02-28 12:00:00"}}));
}

struct ShapeCase {
    Grid first, second;
    std::string box;
};

class DiffrenceRefused : public ::testing::TestWithParam<ShapeCase> {};

// Both books carry the sheet name that is asked for, so a refusal can only come from the sizes or
// the headers of the tables.
TEST_P(DiffrenceRefused, BeforeAnythingIsWritten) {
    const DiffRun run = diff(book("первая.xlsx", "Лист1", GetParam().first),
                             book("вторая.xlsx", "Лист1", GetParam().second));
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    EXPECT_TRUE(files_in(run.folder).empty());
}

// The count leaves out the header, as the size message does: rows_of(10, ...) makes 11 grid rows
// and is reported as 10. The data cells are all the text "1", so two such tables differ at most in
// size and header.
Grid rows_of(std::size_t count, const std::vector<std::string>& header) {
    Grid rows{header};
    for (std::size_t r = 0; r < count; ++r)
        rows.push_back(std::vector<std::string>(header.size(), "1"));
    return rows;
}

const std::string kColumnsMessage =
    "error: Названия колонок в сравниваемых таблицах отличаются\nКолонок:{names}  нет во второй таблице !!!\nСделайте названия колонок одинаковыми.";

// Fills the placeholder of the message; 7 is the length of "{names}". The names are passed in the
// notation of the box: "set()" for none, quotes around texts, no quotes around a number.
std::string columns_box(const std::string& names) {
    std::string box = kColumnsMessage;
    return box.replace(box.find("{names}"), 7, names);
}

// Sizes are checked before names: {"A", "B"} against {"A", "B", "C"} gives the size box. The same
// names in another order are refused too, with the empty "set()", because no name is missing from
// the second table. A number header 2024 does not match the text "2024" and is listed without
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffrenceRefused,
    ::testing::Values(
        ShapeCase{
            rows_of(10, {"A", "B", "C"}), rows_of(11, {"A", "B", "C"}),
            "error: Не совпадают размеры таблиц, В первой таблице 10-стр. и 3-кол.\nВо второй таблице 11-стр. и 3-кол."},
        ShapeCase{
            rows_of(2, {"A", "B"}), rows_of(2, {"A", "B", "C"}),
            "error: Не совпадают размеры таблиц, В первой таблице 2-стр. и 2-кол.\nВо второй таблице 2-стр. и 3-кол."},
        ShapeCase{
            rows_of(2, {"A", "B"}),
            {},
            "error: Не совпадают размеры таблиц, В первой таблице 2-стр. и 2-кол.\nВо второй таблице 0-стр. и 0-кол."},
        ShapeCase{rows_of(2, {"A", "B"}), rows_of(2, {"B", "A"}), columns_box("set()")},
        ShapeCase{rows_of(2, {"A", "B", "C"}), rows_of(2, {"A", "X", "Y"}),
                  columns_box("{'B', 'C'}")},
        ShapeCase{rows_of(1, {"Код", "#2024"}), rows_of(1, {"Код", "2024"}), columns_box("{2024}")},
        // An empty header cell is named after its position.
        ShapeCase{rows_of(1, {"Код", ""}), rows_of(1, {"Код", "Сумма"}),
                  columns_box("{'Unnamed: 1'}")}));

TEST(FindDiffrence, ReadFailures) {
    const std::string good = book("хорошая.xlsx", "Лист1", kPayments);
    const std::string text = testing::write_file("текст.xlsx", "Имя;Сумма\nАнна;100\n");
    const std::string empty = testing::write_file("пустой.xlsx", "");
    // The first four bytes are the signature that opens a ZIP file, and the rest is junk. That
    // sets this file apart from the plain text and the empty one: it is reported as unreadable,
    // while those two get the box about the missing sheet.
    const std::string damaged =
        testing::write_file("повреждена.xlsx", std::string("PK\3\4") + "обрывок");
    const std::string missing = testing::test_folder() + "/нет такого.xlsx";
    const std::string legacy = testing::legacy_workbook("вторая.xls");
    struct Case {
        std::string first, second, first_sheet, second_sheet, box;
    };
    // Sheet names are matched with their case, so "лист1" is not found, and an empty name matches
    // nothing. A failure of either workbook is enough to refuse the run, and a path that is
    // missing or empty counts as unreadable.
    const std::vector<Case> cases = {
        {good, good, "лист1", "Лист1", kNoSuchSheet},
        {good, good, "Лист1", "Лист2", kNoSuchSheet},
        {good, good, "Лист1", "", kNoSuchSheet},
        {text, good, "Лист1", "Лист1", kNoSuchSheet},
        {good, empty, "Лист1", "Лист1", kNoSuchSheet},
        {good, damaged, "Лист1", "Лист1", kUnreadable},
        {missing, good, "Лист1", "Лист1", kUnreadable},
        {good, "", "Лист1", "Лист1", kUnreadable},
        // The first failure ends the run before the second workbook is looked at.
        {damaged, text, "Лист1", "Лист1", kUnreadable},
        {good, legacy, "Лист1", "Лист1", "error: " + testing::legacy_workbook_message(legacy)},
    };
    for (const Case& c : cases) {
        const DiffRun run = diff(c.first, c.second, c.first_sheet, c.second_sheet);
        EXPECT_EQ(run.boxes, Boxes{c.box}) << c.first << " " << c.second << " " << c.second_sheet;
        EXPECT_TRUE(files_in(run.folder).empty());
    }
}

TEST(FindDiffrence, SelectionsNeverMade) {
    const std::string good = book("хорошая.xlsx", "Лист1", kPayments);
    const Boxes choose{"error: Выберите файлы с данными и папку куда будет генерироваться файл"};
    // An empty optional means that nothing was ever chosen, which differs from an empty string: as
    // a file that gives the unreadable box, and as a folder the box about moving the files.
    const std::optional<std::string> chosen = good, folder = testing::fresh_folder("результат");
    // Each tuple leaves out one of the three selections, so each missing one has to be noticed on
    // its own.
    for (const auto& [first, second, end] :
         {std::tuple{std::optional<std::string>(), chosen, folder},
          std::tuple{chosen, std::optional<std::string>(), folder},
          std::tuple{chosen, chosen, std::optional<std::string>()}}) {
        RecordingReporter reporter;
        run_operation(reporter, find_diffrence_operation(), {"Лист1", "Лист1", first, second, end});
        EXPECT_EQ(reporter.boxes, choose);
    }
    EXPECT_TRUE(files_in(*folder).empty());
}

// The operation is run directly because diff would create a folder. The tables differ in one cell,
// so the run has real results to save when it meets the unusable folder.
TEST(FindDiffrence, MissingOrCancelledFolder) {
    Grid changed = kPayments;
    changed[1][0] = "Алла";
    const std::string first = book("первая.xlsx", "Лист1", kPayments);
    const std::string second = book("вторая.xlsx", "Лист1", changed);
    for (const std::string& folder : {testing::test_folder() + "/нет такой папки", std::string()}) {
        RecordingReporter reporter;
        run_operation(reporter, find_diffrence_operation(),
                      {"Лист1", "Лист1", first, second, folder});
        EXPECT_EQ(reporter.boxes, Boxes{kMoveFiles}) << folder;
    }
}

TEST(FindDiffrence, ARunInTheSameSecondKeepsTheEarlierResult) {
    Grid changed = kPayments;
    changed[1][0] = "Алла";
    const std::string first = book("первая.xlsx", "Лист1", kPayments);
    const std::string second = book("вторая.xlsx", "Лист1", changed);
    const std::string folder = testing::fresh_folder("результат");
    // The file name carries the time down to the second, so two runs in a row normally want the
    // same name. Two files at the end show that the second run took another one; should the clock
    // tick in between, the names differ anyway and the count still holds.
    for (int i = 0; i < 2; ++i) {
        RecordingReporter reporter;
        run_operation(reporter, find_diffrence_operation(),
                      {"Лист1", "Лист1", first, second, folder});
        EXPECT_EQ(reporter.boxes, Boxes{kDone});
    }
    EXPECT_EQ(files_in(folder).size(), 2u);
}

// Five sheet columns per differing column beside the row numbers: 3276 differing columns fill
// 16381 of a sheet's 16384 columns, 3277 would not fit.
TEST(FindDiffrence, ResultsBeyondASheetAreRefused) {
    for (const std::size_t columns : {3276u, 3277u}) {
        Grid first(2), second(2);
        // Each column holds 1 against 2 in the single data row, so the number of differing columns
        // equals the number of columns.
        for (std::size_t c = 0; c < columns; ++c) {
            first[0].push_back("К" + std::to_string(c));
            first[1].push_back("#1");
            second[1].push_back("#2");
        }
        // Copied after the loop, when the first header is complete. With unequal headers the run
        // would end in the box about column names and not reach the limit.
        second[0] = first[0];
        const DiffRun run =
            diff(book("первая.xlsx", "Лист1", first), book("вторая.xlsx", "Лист1", second));
        if (columns == 3276) {
            EXPECT_EQ(run.boxes, Boxes{kDone});
            EXPECT_EQ(sheet_cells(run.result, "Значение разницы").at(1).size(), 16381u);
            continue;
        }
        EXPECT_EQ(
            run.boxes,
            Boxes{
                "error: Отличий слишком много: результат не поместится на лист Excel.\n"
                "Отличающихся строк: 1, колонок: 3277. На листе помещается не более 1048576 строк и 16384 колонок."});
        EXPECT_TRUE(run.result.empty());
    }
}

// ---- Numbers and measures ----

struct MeasureCase {
    // nullopt in an expected field means that the measure has to be absent, which is not the same
    // as 0.
    Value first, second;
    std::optional<double> abs_diff, percent_diff, change_perc_diff;
};

class Measures : public ::testing::TestWithParam<MeasureCase> {};

// The doubles are compared without tolerance, so the cases write 0.3333 * 100 as the same product
// instead of a rounded decimal.
TEST_P(Measures, OfOnePair) {
    const PairMeasures m = pair_measures(GetParam().first, GetParam().second);
    EXPECT_EQ(m.abs_diff, GetParam().abs_diff);
    EXPECT_EQ(m.percent_diff, GetParam().percent_diff);
    EXPECT_EQ(m.change_perc_diff, GetParam().change_perc_diff);
}

const std::nullopt_t none = std::nullopt;

// For 200 and 50 the difference is 150, 50 / 200 gives 25 percent and (50 - 200) / 200 gives -75
// percent. A first value of 0 or -0.0 cannot be divided by, so the difference alone remains. When
// either side is no number, all three are absent. Spaces around a number are skipped, the no-break
// space included, but a space, comma or underscore inside it makes it a text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Measures,
    ::testing::Values(
        MeasureCase{"200", "50", 150.0, 25.0, -75.0}, MeasureCase{"1,5", "2", none, none, none},
        MeasureCase{"0", "5", 5.0, none, none}, MeasureCase{"-0.0", "5", 5.0, none, none},
        MeasureCase{Value(), "7", none, none, none}, MeasureCase{"7", Value(), none, none, none},
        MeasureCase{"10", "10.0", 0.0, 100.0, 0.0},
        MeasureCase{" 4\t", "\u00a06 ", 2.0, 150.0, 50.0},
        MeasureCase{"+5", "-5", 10.0, -100.0, -200.0}, MeasureCase{".5", "1.", 0.5, 200.0, 100.0},
        MeasureCase{"1e3", "2.5E+3", 1500.0, 250.0, 150.0},
        // 1 / 3 is 0.3333 at 4 places; 0.3333 * 100 is an ordinary product.
        MeasureCase{"3", "1", 2.0, 0.3333 * 100, -0.6667 * 100},
        // 0.00035 is stored a little below the half, so it rounds down.
        MeasureCase{"2000", "0.7", 1999.3, 0.0003 * 100, -0.9996 * 100},
        MeasureCase{"abc", "5", none, none, none}, MeasureCase{"inf", "5", none, none, none},
        MeasureCase{"nan", "5", none, none, none}, MeasureCase{"1_000", "5", none, none, none},
        MeasureCase{"0x10", "5", none, none, none}, MeasureCase{"1 000", "5", none, none, none},
        MeasureCase{"", "5", none, none, none}, MeasureCase{"1e", "5", none, none, none},
        MeasureCase{"-", "5", none, none, none}, MeasureCase{".", "5", none, none, none}));

// Values too large become an infinity with their sign, values too small become 0: 12345e-330 is
// about 1.2e-326, below the smallest positive double. A zero mantissa stays 0 however large the
// exponent, and exponents too long for an ordinary integer must still be read. The last case is
// the largest finite double, which must not turn into infinity.
TEST(NumericReading, BeyondTheRangeOfDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(numeric_reading(Value("1e400")), inf);
    EXPECT_EQ(numeric_reading(Value("-1e400")), -inf);
    EXPECT_EQ(numeric_reading(Value("12345e-330")), 0.0);
    EXPECT_EQ(numeric_reading(Value("0.00001e-320")), 0.0);
    EXPECT_EQ(numeric_reading(Value("0.000e999999999999999999")), 0.0);
    EXPECT_EQ(numeric_reading(Value("1e99999999999999999999")), inf);
    EXPECT_EQ(numeric_reading(Value("1.7976931348623157e308")), 1.7976931348623157e308);
}

// The results are compared exactly, so each must be the double nearest to its four-place decimal.
// 0.03125 is 1/32 and held exactly, which makes 312.5 ten-thousandths a true tie that goes to 312.
TEST(RoundTo4Places, RoundsTheStoredBinaryValue) {
    EXPECT_EQ(round_to_4_places(0.33333), 0.3333);
    EXPECT_EQ(round_to_4_places(0.00005), 0.0001);  // stored a little above the half
    EXPECT_EQ(round_to_4_places(0.00035), 0.0003);  // stored a little below the half
    EXPECT_EQ(round_to_4_places(0.03125), 0.0312);  // an exact half goes to the even digit
    EXPECT_EQ(round_to_4_places(-0.75), -0.75);
    EXPECT_EQ(round_to_4_places(1e300), 1e300);
    // Infinity and NaN pass through unchanged. NaN is unequal even to itself, so it needs isnan
    // instead of a comparison.
    EXPECT_TRUE(std::isinf(round_to_4_places(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(round_to_4_places(std::nan(""))));
}

}  // namespace
}  // namespace sornela
