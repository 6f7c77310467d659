/*
 * Exercises splitting a table by the values of one column, from the typed column number to the
 * files on disk. Most inputs are three-column workbooks in which the second column varies. Variant
 * 0 puts the parts on the sheets of one workbook, and variant 1 writes a workbook for each value.
 * The tests judge a run by its boxes, by the file names in the folder and by the cells read back,
 * and also cover name clashes, the sheet limit, cancelling and failed saves.
 */
#include "restructure/split_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/strict_xml.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::files_in;
using testing::Grid;
using testing::RecordingReporter;
using testing::sheet_kind_text_grid;
using testing::WorkbookFixture;

const std::string kDone = "info: Разделение таблицы завершено!";

// A table "ФИО", "Группа", "Балл" with the given group cells (XML of a cell's content).
std::string people_book(const std::vector<std::string>& groups) {
    // Each string in groups is a complete cell element for column B and has to carry the reference
    // of its own row. An empty string leaves the cell out. The other two columns are filled in
    // here.
    std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c>
        <c r="B1" t="inlineStr"><is><t>Группа</t></is></c><c r="C1" t="inlineStr"><is><t>Балл</t></is></c></row>)";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The header takes row 1 and i starts at 0, so the first group belongs to row 2 and to
        // "Человек 1".
        const std::string r = std::to_string(i + 2);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>Человек " +
                std::to_string(i + 1) + "</t></is></c>" + groups[i] + "<c r=\"C" + r +
                "\"><v>7</v></c></row>";
    }
    return WorkbookFixture().sheet("Лист1", rows).save("люди.xlsx");
}

// The row counts data rows from 0, matching the index in people_book: row 0 is cell B2. The space
// attribute keeps a value that consists of a single space.
std::string text_cell(std::size_t row, const std::string& text) {
    return "<c r=\"B" + std::to_string(row + 2) +
           "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + testing::escape_xml(text) +
           "</t></is></c>";
}

// An empty group becomes a missing cell, while " " becomes a real cell holding a space. Both have
// to land in the same part, "Не_заполнено".
std::string book_of_groups(const std::vector<std::string>& groups) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < groups.size(); ++i)
        cells.push_back(groups[i].empty() ? "" : text_cell(i, groups[i]));
    return people_book(cells);
}

struct SplitRun {
    Boxes boxes;
    std::string folder;
};

// Runs one split into a fresh folder and checks the titles and the success folders whatever the
// outcome. The entry is the column number as typed, a text that the operation converts itself;
// variant 0 is one workbook with sheets, variant 1 separate workbooks.
SplitRun split(const std::string& book, const std::string& entry, int variant) {
    RecordingReporter reporter;
    SplitRun run{{}, testing::fresh_folder("результат")};
    run_operation(reporter, split_table_operation(), {book, entry, variant, run.folder});
    run.boxes = reporter.boxes;
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    return run;
}

// The count is a non-fatal check, so the test goes on after a failure. An empty folder then gives
// an empty path instead of a read past the end of the list.
std::string only_file(const SplitRun& run) {
    const auto files = files_in(run.folder);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : run.folder + "/" + files.front();
}

struct EntryCase {
    std::string entry;
    std::string box;
};

class SplitEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SplitEntry, IsConvertedAndCheckedBeforeAnythingIsWritten) {
    const SplitRun run = split(book_of_groups({"А", "Б"}), GetParam().entry, 0);
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    // The refused entries must leave the folder empty; for the accepted ones the box alone is
    // checked here.
    if (GetParam().box != kDone) {
        EXPECT_TRUE(files_in(run.folder).empty());
    }
}

// Whole numbers below 1 get one box and texts that are no whole number another, "2.0" and the
// empty entry among them. Spaces around the number and a leading plus are accepted. The table has
// three columns, so 4 is the first number beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitEntry,
    ::testing::Values(EntryCase{"0", "error: Порядковые номера колонок начинаются с 1 !!!"},
                      EntryCase{"-1", "error: Порядковые номера колонок начинаются с 1 !!!"},
                      EntryCase{"2.0", "error: Введите целое числа начиная с 1 !!!"},
                      EntryCase{"два", "error: Введите целое числа начиная с 1 !!!"},
                      EntryCase{"", "error: Введите целое числа начиная с 1 !!!"},
                      EntryCase{" 2 ", "info: Разделение таблицы завершено!"},
                      EntryCase{"+2", "info: Разделение таблицы завершено!"},
                      EntryCase{"4", "error: В таблице нет колонки с таким порядковым номером"}));

TEST(SplitTable, VariantAPutsEachValueOnASheetInOrderOfFirstAppearance) {
    const SplitRun run = split(book_of_groups({"Б", "", "А", "Б", " "}), "2", 0);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string path = only_file(run);
    // The first 20 characters are the fixed part of the name; what follows is not checked. Going
    // through QString makes left count characters, where a std::string would count the bytes of
    // the Cyrillic letters.
    EXPECT_EQ(QString::fromStdString(path).section('/', -1).left(20).toStdString(),
              "Вариант А один файл ");
    // "Б" comes first because it appears first, and its second row adds no sheet. The missing cell
    // of person 2 opens the unfilled part, which the single space of person 5 joins. An empty
    // "Sheet" closes the workbook.
    EXPECT_EQ(Workbook::open(path)->sheet_names(),
              (std::vector<std::string>{"Б", "Не_заполнено", "А", "Sheet"}));
    // The sheet name has an underscore where the cells have a space: the name is adapted, while
    // the cell text stays as it is.
    EXPECT_EQ(sheet_kind_text_grid(path, "Не_заполнено"),
              (Grid{{"text:ФИО", "text:Группа", "text:Балл"},
                    {"text:Человек 2", "text:Не заполнено", "text:7"},
                    {"text:Человек 5", "text:Не заполнено", "text:7"}}));
    EXPECT_EQ(sheet_kind_text_grid(path, "Б").size(), 3u);
    EXPECT_TRUE(sheet_kind_text_grid(path, "Sheet").empty());
    // Sheet 2 is "Не_заполнено". A width is the longest text of the column plus 2: "Человек 2"
    // gives 9 + 2, "Не заполнено" 12 + 2 and the header "Балл" 4 + 2.
    const auto widths = testing::saved_look(path, 2).widths;
    EXPECT_DOUBLE_EQ(widths.at(0), 11);
    EXPECT_DOUBLE_EQ(widths.at(1), 14);
    EXPECT_DOUBLE_EQ(widths.at(2), 6);
}

TEST(SplitTable, VariantBWritesAWorkbookPerValue) {
    const SplitRun run = split(book_of_groups({"Б", "", "А", "Б", " "}), "2", 1);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // This list is in sorted order, not in the order of first appearance that the sheets of
    // variant A follow.
    EXPECT_EQ(files_in(run.folder),
              (std::vector<std::string>{"А.xlsx", "Б.xlsx", "Не_заполнено.xlsx"}));
    const std::string path = run.folder + "/Б.xlsx";
    EXPECT_EQ(Workbook::open(path)->sheet_names(), (std::vector<std::string>{"Sheet"}));
    EXPECT_EQ(sheet_kind_text_grid(path, "Sheet"), (Grid{{"text:ФИО", "text:Группа", "text:Балл"},
                                                         {"text:Человек 1", "text:Б", "text:7"},
                                                         {"text:Человек 4", "text:Б", "text:7"}}));
}

struct NameCase {
    std::vector<std::string> values;
    std::vector<std::string> sheets;  // "Sheet" last
    std::vector<std::string> files;   // sorted
};

class SplitNames : public ::testing::TestWithParam<NameCase> {};

// The same values go through both variants, because sheet names and file names are built by
// different rules.
TEST_P(SplitNames, SheetAndFileNames) {
    const std::string book = book_of_groups(GetParam().values);
    const SplitRun sheets = split(book, "2", 0);
    EXPECT_EQ(Workbook::open(only_file(sheets))->sheet_names(), GetParam().sheets);
    const SplitRun files = split(book, "2", 1);
    EXPECT_EQ(files_in(files.folder), GetParam().files);
}

// Names that become equal, or differ in case only, get a suffix, which in these cases is the
// zero-based position of the value: "ABC" is value 1 and becomes "ABC_1". Sheet names are cut to
// 20 characters and file names to 40 before the extension. The closing sheet "Sheet" claims its
// name, so a value "Sheet" becomes "Sheet_0" as a sheet but keeps its name as a file. Square
// brackets are replaced in sheet names and kept in file names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitNames,
    ::testing::Values(
        NameCase{{"Группа 1", "Группа_1"},
                 {"Группа_1", "Группа_1_1", "Sheet"},
                 {"Группа_1.xlsx", "Группа_1_1.xlsx"}},
        NameCase{{"abc", "ABC"}, {"abc", "ABC_1", "Sheet"}, {"ABC_1.xlsx", "abc.xlsx"}},
        NameCase{{"Очень длинное название группы для проверки обрезки имени файла"},
                 {"Очень_длинное_назван", "Sheet"},
                 {"Очень_длинное_название_группы_для_провер.xlsx"}},
        NameCase{{"[a]/b\\c:d?e*f|g\"h'i+(j)<k>"},
                 {"_a__b_c_d_e_f_g_h_i_", "Sheet"},
                 {"[a]_b_c_d_e_f_g_h_i__j__k_.xlsx"}},
        NameCase{
            {"Sheet", "sheet"}, {"Sheet_0", "sheet_1", "Sheet"}, {"Sheet.xlsx", "sheet_1.xlsx"}},
        NameCase{{"a\tb\nc"}, {"a_b_c", "Sheet"}, {"a_b_c.xlsx"}},
        // A leading dot would hide the file; Windows drops trailing dots and refuses device names.
        NameCase{{".скрытый", "точка.", "CON"},
                 {".скрытый", "точка.", "CON", "Sheet"},
                 {"CON_.xlsx", "_скрытый.xlsx", "точка_.xlsx"}}));

// Values that spell what XML cannot hold (a lone surrogate, U+FFFE, a pair escaped as two units)
// come back in the cells; sheet names hold "_" for them; every part of every result is
// well-formed.
TEST(SplitTable, ValuesXmlCannotHoldGiveWellFormedParts) {
    const std::string book = book_of_groups({"a_xD800_b", "_xFFFE_", "_xD83D__xDE00_"});
    const SplitRun sheets = split(book, "2", 0);
    EXPECT_EQ(sheets.boxes, Boxes{kDone});
    const std::string path = only_file(sheets);
    testing::expect_every_part_well_formed(path);
    // The two escaped halves of the last value join into one character, U+1F600, which XML can
    // hold, so that sheet name keeps it.
    EXPECT_EQ(Workbook::open(path)->sheet_names(),
              (std::vector<std::string>{"a_b", "_", "\xF0\x9F\x98\x80", "Sheet"}));
    // The three bytes are the lone surrogate U+D800 written in the manner of UTF-8. The literal is
    // split before "b" because b is a hex digit and would otherwise be read as part of the \x80
    // escape.
    EXPECT_EQ(sheet_kind_text_grid(path, "a_b").at(1).at(1),
              "text:a\xED\xA0\x80"
              "b");
    // These bytes are U+FFFE: the cell keeps the character that its sheet name replaces with "_".
    EXPECT_EQ(sheet_kind_text_grid(path, "_").at(1).at(1), "text:\xEF\xBF\xBE");
    const SplitRun files = split(book, "2", 1);
    EXPECT_EQ(files.boxes, Boxes{kDone});
    const std::vector<std::string> written = files_in(files.folder);
    EXPECT_EQ(written.size(), 3u);
    for (const std::string& file : written)
        testing::expect_every_part_well_formed(files.folder + "/" + file);
}

// Written into the folder of the table being split, a part named like the table never replaces it.
TEST(SplitTable, PartsNeverReplaceTheInput) {
    const std::string folder = testing::fresh_folder("разделение на месте");
    const std::string input = folder + "/люди.xlsx";
    // The table is copied into the folder that also receives the parts, so that the value "люди"
    // asks for the file name of the input itself.
    QFile::copy(QString::fromStdString(book_of_groups({"люди", "Другие"})),
                QString::fromStdString(input));
    RecordingReporter reporter;
    run_operation(reporter, split_table_operation(), {input, "2", 1, folder});
    EXPECT_EQ(reporter.boxes, Boxes{kDone});
    // The name "люди.xlsx" is taken by the input, so the part of the first value gets the suffix
    // _0. The other part keeps its plain name.
    EXPECT_EQ(files_in(folder),
              (std::vector<std::string>{"Другие.xlsx", "люди.xlsx", "люди_0.xlsx"}));
    EXPECT_EQ(sheet_kind_text_grid(input, "Лист1").size(), 3u);  // the header and both people
    EXPECT_EQ(sheet_kind_text_grid(folder + "/люди_0.xlsx", "Sheet"),
              (Grid{{"text:ФИО", "text:Группа", "text:Балл"},
                    {"text:Человек 1", "text:люди", "text:7"}}));
}

TEST(SplitTable, DateAndNumberCellsSplitByTheirTextForm) {
    const std::string book =
        people_book({R"(<c r="B2" s="1"><v>45422</v></c>)", R"(<c r="B3"><v>7</v></c>)"});
    const SplitRun run = split(book, "2", 0);
    const std::string path = only_file(run);
    // Serial 45422 with the date style reads as "2024-05-10 00:00:00", and its space and colons
    // become underscores in the name. The number cell 7 gives the name "7" and is written back as
    // a text.
    EXPECT_EQ(Workbook::open(path)->sheet_names(),
              (std::vector<std::string>{"2024-05-10_00_00_00", "7", "Sheet"}));
    EXPECT_EQ(sheet_kind_text_grid(path, "7")[1],
              (std::vector<std::string>{"text:Человек 2", "text:7", "text:7"}));
    const SplitRun files = split(book, "2", 1);
    EXPECT_EQ(files_in(files.folder),
              (std::vector<std::string>{"2024-05-10_00_00_00.xlsx", "7.xlsx"}));
}

// A long text that many cells show is held once by the reader and looked at once by the split;
// the same text written inline in a cell still belongs to its part.
TEST(SplitTable, ALongTextHeldOnceAndTheSameTextInlineAreOnePart) {
    std::string long_text;
    while (long_text.size() < 200) long_text += "Отдел снабжения и хозяйственного обеспечения ";
    std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c>
        <c r="B1" t="inlineStr"><is><t>Группа</t></is></c></row>)";
    for (int r = 2; r <= 6; ++r) {
        const std::string row = std::to_string(r);
        // Rows 2, 3 and 5 point to shared string 0, row 4 holds the same text inline and row 6
        // belongs to another part. text_cell counts data rows from 0, so row 4 passes 2 and row 6
        // passes 4.
        const std::string group = r == 4   ? text_cell(2, long_text)
                                  : r == 6 ? text_cell(4, "Б")
                                           : "<c r=\"B" + row + "\" t=\"s\"><v>0</v></c>";
        rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"inlineStr\"><is><t>Человек " +
                row + "</t></is></c>" + group + "</row>";
    }
    const std::string book =
        WorkbookFixture().shared_strings({long_text}).sheet("Лист1", rows).save("длинный.xlsx");
    const SplitRun run = split(book, "2", 0);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string path = only_file(run);
    const std::string long_sheet = "Отдел_снабжения_и_хо";
    EXPECT_EQ(Workbook::open(path)->sheet_names(),
              (std::vector<std::string>{long_sheet, "Б", "Sheet"}));
    const auto grid = sheet_kind_text_grid(path, long_sheet);
    // The header and sheet rows 2 to 5. The inline row stands between the shared ones, and the
    // last line is "Человек 5" because people are numbered by sheet row in this workbook.
    ASSERT_EQ(grid.size(), 5u);
    for (std::size_t r = 1; r < grid.size(); ++r) EXPECT_EQ(grid[r][1], "text:" + long_text);
    EXPECT_EQ(grid[4][0], "text:Человек 5");
    // The width follows the full text plus 2 with no upper limit. The length is taken from QString
    // because the std::string counts bytes, two for each Cyrillic letter.
    EXPECT_DOUBLE_EQ(testing::saved_look(path, 1).widths.at(1),
                     static_cast<double>(QString::fromStdString(long_text).size() + 2));
}

TEST(SplitTable, SheetLimitOfVariantA) {
    std::vector<std::string> values;
    // 252 values and the closing "Sheet" make 253 sheets, the most that passes. One more value is
    // refused before anything is written.
    for (int i = 0; i < 252; ++i) values.push_back("Г" + std::to_string(i));
    SplitRun run = split(book_of_groups(values), "2", 0);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(Workbook::open(only_file(run))->sheet_names().size(), 253u);
    values.push_back("Лишняя");
    run = split(book_of_groups(values), "2", 0);
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Количество уникальных значений в выбранной колонке больше 253!!!\n"
            "Выберите вариант Б для создания отдельных файлов или уменьшите количество уникальных значений"});
    EXPECT_TRUE(files_in(run.folder).empty());
}

// A table without data rows is no error. Variant A still writes its workbook, with the closing
// "Sheet" alone, while variant B has no value to write a workbook for and leaves the folder empty.
TEST(SplitTable, HeaderWithoutRows) {
    const std::string book = people_book({});
    SplitRun run = split(book, "2", 0);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(Workbook::open(only_file(run))->sheet_names(), (std::vector<std::string>{"Sheet"}));
    run = split(book, "2", 1);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_TRUE(files_in(run.folder).empty());
}

TEST(SplitTable, SelectionsAndUnreadableWorkbooks) {
    RecordingReporter never_chosen;
    run_operation(never_chosen, split_table_operation(),
                  {std::nullopt, "1", 0, std::string("/tmp")});
    EXPECT_EQ(never_chosen.boxes,
              Boxes{"error: Выберите файлы с данными и папку куда будет генерироваться файл"});
    const Boxes unreadable{"error: Не удалось обработать файл. Возможно файл поврежден"};
    // An empty path was chosen, if badly, so it gives the box for unreadable files and not the one
    // for missing selections above.
    EXPECT_EQ(split("", "1", 0).boxes, unreadable);
    EXPECT_EQ(split(testing::write_file("не книга.xlsx", "текст"), "1", 1).boxes, unreadable);
    // The empty sheet reads without error but has no columns, so even column 1 does not exist.
    EXPECT_EQ(split(WorkbookFixture().sheet("Лист1", "").save(), "1", 0).boxes,
              Boxes{"error: В таблице нет колонки с таким порядковым номером"});
    // An encrypted workbook: a compound file whose directory names an "EncryptionInfo" stream.
    std::string encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Pads the 8 signature bytes to 512, the size of the header of a compound file, so that the
    // name starts where the next sector begins.
    encrypted += std::string(504, '\0');
    // A zero byte after each ASCII letter gives the name in UTF-16 little-endian, the form in
    // which a compound file stores the names in its directory.
    for (char c : std::string("EncryptionInfo")) encrypted += {c, '\0'};
    EXPECT_EQ(
        split(testing::write_file("с паролем.xlsx", encrypted), "1", 0).boxes,
        Boxes{
            "error: Файл с паролем.xlsx защищен паролем.\nСнимите пароль с файла и повторите обработку."});
    const std::string legacy = testing::legacy_workbook("список.xls");
    EXPECT_EQ(
        split(legacy, "1", 1).boxes,
        Boxes{
            "error: Файл список.xls сохранен в старом формате .xls, который программа не читает.\nОткройте его в табличном редакторе, сохраните в формате .xlsx и повторите обработку."});
}

// Groups "Г1", "Г2"… of three rows each, in turn.
std::string long_split_book(std::size_t group_count) {
    std::vector<std::string> groups;
    // The remainder deals the rows out in turn: with 40 groups, rows 0, 40 and 80 belong to "Г1".
    // No group is complete until the last third of the table.
    for (std::size_t row = 0; row < 3 * group_count; ++row)
        groups.push_back("Г" + std::to_string(row % group_count + 1));
    return book_of_groups(groups);
}

TEST(SplitTable, ACancelledSplitLeavesOnlyTheWorkbooksItFinished) {
    constexpr std::size_t kGroups = 40, kFinished = 7;
    const std::string folder = testing::fresh_folder("отмена");
    RecordingReporter reporter;
    // The reporter cancels after seven steps, and exactly seven workbooks are expected, so a step
    // here corresponds to one finished workbook.
    reporter.cancel_after_steps = kFinished;
    run_operation(reporter, split_table_operation(), {long_split_book(kGroups), "2", 1, folder});
    EXPECT_EQ(reporter.boxes, Boxes{testing::cancelled_box(folder)});
    EXPECT_EQ(reporter.titles, std::vector<std::string>{kMessageTitle});
    EXPECT_TRUE(reporter.success_folders.empty());
    // The finished parts, whole; none of the later ones, and no temporary file (hidden ones are
    // listed too).
    std::vector<std::string> expected;
    for (std::size_t g = 1; g <= kFinished; ++g)
        expected.push_back("Г" + std::to_string(g) + ".xlsx");
    // Sorted to match the listing, which is by text: with ten or more finished parts "Г10" would
    // come before "Г2".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(folder), expected);
    EXPECT_TRUE(testing::temporary_files_below(folder).empty());
    for (std::size_t g = 1; g <= kFinished; ++g) {
        const std::string value = "Г" + std::to_string(g);
        Grid rows{{"text:ФИО", "text:Группа", "text:Балл"}};
        // Group g owns every fortieth row from g - 1 on: "Г1" holds people 1, 41 and 81. Comparing
        // whole grids shows that a finished workbook was not cut short by the cancel.
        for (std::size_t row = g - 1; row < 3 * kGroups; row += kGroups)
            rows.push_back({"text:Человек " + std::to_string(row + 1), "text:" + value, "text:7"});
        EXPECT_EQ(sheet_kind_text_grid(folder + "/" + value + ".xlsx", "Sheet"), rows) << value;
    }
}

// The parts share one workbook in this variant, so a cancel after 5 steps leaves nothing to keep.
// The box is therefore the one for a cancel without files, unlike in the test above.
TEST(SplitTable, ACancelledSplitIntoSheetsWritesNothing) {
    const std::string folder = testing::fresh_folder("отмена листов");
    RecordingReporter reporter;
    reporter.cancel_after_steps = 5;
    run_operation(reporter, split_table_operation(), {long_split_book(20), "2", 0, folder});
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_TRUE(files_in(folder).empty());
}

TEST(SplitTable, MissingOrUnchosenFolder) {
    const Boxes moved{
        "error: Перенесите файлы, конечную папку с которой вы работете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке."};
    const std::string book = book_of_groups({"А"});
    RecordingReporter missing;
    // Variant B meets a folder that does not exist, and variant A below an empty path. Both must
    // end in the same box.
    run_operation(missing, split_table_operation(),
                  {book, "2", 1, testing::test_folder() + "/нет такой папки"});
    EXPECT_EQ(missing.boxes, moved);
    RecordingReporter cancelled;
    run_operation(cancelled, split_table_operation(), {book, "2", 0, std::string()});
    EXPECT_EQ(cancelled.boxes, moved);
}

TEST(SplitTable, ResultThatCannotBeWrittenIsReportedAndEarlierFilesStay) {
    const std::string book = book_of_groups({"А", "Б", "В"});
    const std::string folder = testing::fresh_folder("результат");
    // A folder with the name of the second result makes that one save fail, while the folder
    // around it stays writable.
    QDir().mkpath(QString::fromStdString(folder + "/Б.xlsx"));  // stands where a result goes
    RecordingReporter reporter;
    run_operation(reporter, split_table_operation(), {book, "2", 1, folder});
    EXPECT_EQ(
        reporter.boxes,
        Boxes{
            "error: Не удалось сохранить файл Б.xlsx.\nЗакройте файлы Excel в конечной папке, открытые в других программах, и повторите разделение."});
    // The first workbook stays and the third is never written, so the run stops at the first
    // failure. The blocking folder "Б.xlsx" is not listed, because it is no file.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"А.xlsx"}));
}

}  // namespace
}  // namespace sornela
