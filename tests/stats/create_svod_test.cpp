/*
 * Builds pivot workbooks through generate_svod_for_columns_operation and checks their sheets,
 * charts and refusals. The helper svod runs the operation into a fresh folder and returns the
 * boxes with the path of the one file written, which the tests then read back sheet by sheet.
 * Group and target columns are typed as text with numbers counted from 1. The numeric sheets take
 * empty and non-numeric cells as 0, while the sheets about frequent, unique and duplicate values
 * compare text forms. The last part covers the checks of the typed input and which failures reach
 * the log.
 */
#include "stats/create_svod.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "stats/stat_books.h"
#include "support/recording_reporter.h"
#include "support/saved_charts.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::Grid;
using testing::Rows;
using testing::sheet_kind_text_grid;

const std::string kDone = "info: Данные успешно обработаны";
// In the order of the result workbook. The position matters: saved_look takes the sheet's number
// from 1, so 6 is "Количество".
const std::vector<std::string> kSheets{"Сумма",
                                       "Среднее",
                                       "Медиана",
                                       "Минимум",
                                       "Максимум",
                                       "Количество",
                                       "Количество уникальных",
                                       "Самое частое",
                                       "Количество самых частых",
                                       "Количество дубликатов"};

// What a test needs after a run: the boxes, the folder and the file. An empty file is how a
// refused run is recognized.
struct SvodRun {
    Boxes boxes;
    std::string folder;
    std::string file;  //!< the result workbook, empty when none was written
};

// Runs one pivot and checks what holds for any run: the box titles, the success folder and at most
// one file. It makes no demand on the boxes, so that the same helper serves successful and refused
// runs.
SvodRun svod(const std::string& book, const std::string& groups, const std::string& targets,
             const std::string& sheet = "Лист1") {
    testing::RecordingReporter reporter;
    SvodRun run{{}, testing::fresh_folder("сводные"), {}};
    run_operation(reporter, generate_svod_for_columns_operation(),
                  {book, sheet, run.folder, groups, targets});
    run.boxes = reporter.boxes;
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    const auto files = testing::files_in(run.folder);
    EXPECT_LE(files.size(), 1u);
    // The path stays empty for no file as well as for several; the expectation above has already
    // failed in the second case.
    if (files.size() == 1) run.file = run.folder + "/" + files.front();
    return run;
}

// Column B of a sheet below its header.
std::vector<std::string> second_column(const std::string& path, const std::string& sheet) {
    std::vector<std::string> cells;
    const Grid grid = sheet_kind_text_grid(path, sheet);
    // Starts at 1 to skip the header, so an empty grid or a header alone gives an empty list. at
    // throws if a row has no second cell.
    for (std::size_t r = 1; r < grid.size(); ++r) cells.push_back(grid[r].at(1));
    return cells;
}

// "№", "Группа", "Пусто", "Пусто2", "Значение": one group "А" whose values are 10, 20, an empty
// cell and "abc".
std::string example_book() {
    return testing::save_book("пример.xlsx", {{"№", "Группа", "Б", "В", "Значение"},
                                              {1, "А", {}, {}, 10},
                                              {2, "А", {}, {}, 20},
                                              {3, "А", {}, {}, {}},
                                              {4, "А", {}, {}, "abc"}});
}

// One small group carried through all ten sheets. The group is typed as column 2 and the target as
// column 5, so the empty columns between them must not shift anything.
TEST(GenerateSvod, PartsExampleOnEveryAggregateSheet) {
    const SvodRun run = svod(example_book(), "2", "5");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    ASSERT_FALSE(run.file.empty());
    // dirName returns the last part of the path, which is the file name here. The digits vary from
    // run to run, so only their pattern is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Сводные данные \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
                    .match(QDir(QString::fromStdString(run.file)).dirName())
                    .hasMatch());
    EXPECT_EQ(testing::sheet_names(run.file), kSheets);
    const std::vector<std::string> header{"text:Группа", "text:Значение"};
    // "Количество" is missing here because it has columns of its own. In numbers the values are
    // 10, 20, 0, 0: sum 30, mean 30 / 4 = 7.5, median (0 + 10) / 2 = 5. As texts all four differ,
    // so there are 4 unique values, none repeated, and "10" comes out as the most frequent with a
    // count of 1.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Сумма", "int:30"},
        {"Среднее", "float:7.5"},
        {"Медиана", "int:5"},
        {"Минимум", "int:0"},
        {"Максимум", "int:20"},
        {"Количество уникальных", "int:4"},
        {"Самое частое", "text:10"},
        {"Количество самых частых", "int:1"},
        {"Количество дубликатов", "int:0"}};
    for (const auto& [sheet, value] : expected)
        EXPECT_EQ(sheet_kind_text_grid(run.file, sheet), (Grid{header, {"text:А", value}}))
            << sheet;
    // All four rows count, including those with an empty or textual target.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество"),
              (Grid{{"text:Группа", "text:Количество", "text:Доля в % от общего количества"},
                    {"text:А", "int:4", "int:100"}}));
    // Longest text + 2; numbers do not count.
    const auto widths = testing::saved_look(run.file, 1).widths;
    // "Группа" has 6 characters and gets 8, "Значение" has 8 and gets 10. The longest heading of
    // the sixth sheet has 29 and gets 31.
    EXPECT_DOUBLE_EQ(widths.at(0), 8);
    EXPECT_DOUBLE_EQ(widths.at(1), 10);
    EXPECT_DOUBLE_EQ(testing::saved_look(run.file, 6).widths.at(2), 31);
}

// Numbers come first by value, so 2 stands before 10. An empty key becomes the text "Не заполнено"
// and sorts among the texts: "Н" lies after the capital "А" and before the small "а" in code
// order.
TEST(GenerateSvod, GroupsSortNonTextsFirstThenTextsByCharacterCode) {
    Rows rows{{"Ключ", "Число"}};
    for (const Value& key : std::vector<Value>{"б", 2, "А", {}, 10, "а", 2})
        rows.push_back({key, 1});
    const SvodRun run = svod(testing::save_book("порядок.xlsx", rows), "1", "2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Seven rows in all: the key 2 occurs twice and gets 2 / 7 = 28.6 %, the others 1 / 7 = 14.3
    // %.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество"),
              (Grid{{"text:Ключ", "text:Количество", "text:Доля в % от общего количества"},
                    {"int:2", "int:2", "float:28.6"},
                    {"int:10", "int:1", "float:14.3"},
                    {"text:А", "int:1", "float:14.3"},
                    {"text:Не заполнено", "int:1", "float:14.3"},
                    {"text:а", "int:1", "float:14.3"},
                    {"text:б", "int:1", "float:14.3"}}));
}

// With two group columns a second share appears, measured within the first group column.
TEST(GenerateSvod, TwoGroupColumnsGiveSharesWithinTheGroupAndOfAll) {
    Rows rows{{"Город", "Регион", "Жители"}};
    const std::vector<std::pair<const char*, const char*>> places{
        {"Сочи", "Юг"},        {"Архангельск", "Север"}, {"Краснодар", "Юг"},     {"Сочи", "Юг"},
        {"Мурманск", "Север"}, {"Сочи", "Юг"},           {"Архангельск", "Север"}};
    for (const auto& [town, region] : places) rows.push_back({town, region, 1});
    // Region first: the typed order gives the group columns' order.
    const SvodRun run = svod(testing::save_book("регионы.xlsx", rows), "2,1", "3");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // "Север" has 3 rows, so "Архангельск" gets 2 / 3 = 66.7 % within it and 2 / 7 = 28.6 % of
    // all. "Юг" has 4, so "Сочи" gets 75 % within it and 3 / 7 = 42.9 % of all.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество"),
              (Grid{{"text:Регион", "text:Город", "text:Количество", "text:Доля в % внутри группы",
                     "text:Доля в % от общего количества"},
                    {"text:Север", "text:Архангельск", "int:2", "float:66.7", "float:28.6"},
                    {"text:Север", "text:Мурманск", "int:1", "float:33.3", "float:14.3"},
                    {"text:Юг", "text:Краснодар", "int:1", "int:25", "float:14.3"},
                    {"text:Юг", "text:Сочи", "int:3", "int:75", "float:42.9"}}));
    // Index 4 is the fourth group, as index 0 is the header. Each row carries 1, so the sum equals
    // the count.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Сумма")[4],
              (std::vector<std::string>{"text:Юг", "text:Сочи", "int:3"}));
}

// 1/16, 3/16, 5/16 and 7/16 lie exactly halfway between two thousandths: ties go to the even digit.
TEST(GenerateSvod, SharesRoundTiesToEven) {
    Rows rows{{"Ключ", "Число"}};
    // The sizes add up to 16, a power of two, so the shares are exact in binary and the ties are
    // real ones.
    const std::vector<std::pair<const char*, int>> sizes{{"а", 1}, {"б", 3}, {"в", 5}, {"г", 7}};
    for (const auto& [key, size] : sizes)
        for (int i = 0; i < size; ++i) rows.push_back({key, i});
    const SvodRun run = svod(testing::save_book("доли.xlsx", rows), "1", "2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // 6.25 goes down to 6.2 and 18.75 up to 18.8; likewise 31.25 and 43.75. Rounding half up would
    // give 6.3 and 31.3.
    const std::vector<double> shares{6.2, 18.8, 31.2, 43.8};
    // Group g stands in row g + 1 below the header, and column index 2 is the share. The stored
    // numbers are compared exactly, not their displayed text.
    for (std::size_t g = 0; g < shares.size(); ++g)
        EXPECT_EQ(testing::sheet_cell(run.file, "Количество", g + 1, 2).number(), shares[g]) << g;
    // Each group holds 0 to size - 1, so sizes 1, 3, 5 and 7 have the medians 0, 1, 2 and 3.
    EXPECT_EQ(second_column(run.file, "Медиана"),
              (std::vector<std::string>{"int:0", "int:1", "int:2", "int:3"}));
}

// With one group column there is no enclosing group, so the sheet has three columns and just the
// share of all.
TEST(GenerateSvod, OneGroupColumnSharesOfAll) {
    const SvodRun run =
        svod(testing::save_book("четверть.xlsx",
                                {{"Ключ", "Число"}, {"а", 1}, {"б", 1}, {"в", 1}, {"в", 1}}),
             "1", "2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество")[0].size(), 3u);
    for (std::size_t g = 0; g < 3; ++g)
        EXPECT_EQ(testing::sheet_cell(run.file, "Количество", g + 1, 2).number(),
                  (std::vector<double>{25, 25, 50}[g]));
}

// Targets are laid out by header and not in the order typed: a numeric header first, then the
// texts. The values 7, 8 and 9 are all different, so a header moved without its data would be
// noticed.
TEST(GenerateSvod, TargetsSortByNameNumbersFirst) {
    Rows rows{{"Ключ", "б", "в", "г", "д", "е", "Сумма_б", "Алгебра", 2024},
              {"к", 1, 1, 1, 1, 1, 7, 8, 9}};
    const SvodRun run = svod(testing::save_book("имена.xlsx", rows), "1", "7,8,9");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    for (const char* sheet : {"Сумма", "Самое частое"})
        EXPECT_EQ(
            sheet_kind_text_grid(run.file, sheet)[0],
            (std::vector<std::string>{"text:Ключ", "int:2024", "text:Алгебра", "text:Сумма_б"}));
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Сумма")[1],
              (std::vector<std::string>{"text:к", "int:9", "int:8", "int:7"}));
    // The most frequent value is written as text even for a number column, in the same column
    // order as the numeric sheets.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Самое частое")[1],
              (std::vector<std::string>{"text:к", "text:9", "text:8", "text:7"}));
}

// Text sheets: every value by its text form; a whole-number column with an empty cell reads as
// fractional numbers.
TEST(GenerateSvod, TextAggregatesCountTextForms) {
    // Both targets hold repeats and the number column also has empty cells, so the text sheets can
    // be told apart from the numeric ones. For X the numeric view is 12, 12, 0 with a mean of 24 /
    // 3 = 8.
    Rows rows{{"Ключ", "Число", "Текст"}};
    const std::vector<std::tuple<const char*, Value, const char*>> cells{
        {"X", 12, "a"}, {"X", 12, "a"}, {"X", {}, "b"},  // a, a, b
        {"Y", 1, "a"},  {"Y", 2, "a"},  {"Y", 3, "a"},
        {"Y", 4, "b"},  {"Y", 5, "b"},    // a, a, a, b, b
        {"Z", {}, "a"}, {"Z", {}, "b"}};  // a, b
    for (const auto& [key, number, text] : cells) rows.push_back({key, number, text});
    const SvodRun run = svod(testing::save_book("тексты.xlsx", rows), "1", "2,3");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // The empty cells make the number column fractional, so 12 reads as "12.0"; in the mixed
    // column of example_book 10 stayed "10". Of equally frequent texts "a" wins over "b". For Z
    // the empty cells themselves are the most frequent value.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Самое частое"),
              (Grid{{"text:Ключ", "text:Текст", "text:Число"},
                    {"text:X", "text:a", "text:12.0"},
                    {"text:Y", "text:a", "text:1.0"},
                    {"text:Z", "text:a", "text:Не заполнено"}}));
    // Counts the rows whose value occurs more than once, not the surplus ones: Y has a three times
    // and b twice, so 5. The two empty cells of Z repeat each other and give 2.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество дубликатов"),
              (Grid{{"text:Ключ", "text:Текст", "text:Число"},
                    {"text:X", "int:2", "int:2"},
                    {"text:Y", "int:5", "int:0"},
                    {"text:Z", "int:0", "int:2"}}));
    // Index 2 is group Y: two different letters and five different numbers.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество уникальных")[2],
              (std::vector<std::string>{"text:Y", "int:2", "int:5"}));
    // Index 3 is group Z: a and b occur once each, the empty cell twice.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество самых частых")[3],
              (std::vector<std::string>{"text:Z", "int:1", "int:2"}));
    // Empty target cells count as 0 in the numeric view.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Среднее")[1],
              (std::vector<std::string>{"text:X", "int:0", "int:8"}));
}

// Number cells stored as "NaN" are empty cells: one group of the unfilled, after the numbers.
TEST(GenerateSvod, NumberCellsStoredAsNaNGroupAsNotFilled) {
    // NaN is unequal to itself, so grouping by plain comparison would make a group of each such
    // cell. All 3000 must fall into one.
    const SvodRun run = svod(testing::nan_cells_book(3000), "1", "2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Grid counts = sheet_kind_text_grid(run.file, "Количество");
    // ASSERT, because the rows are indexed below: the header, the number group and the unfilled
    // group.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[1][0], "int:1");
    EXPECT_EQ(counts[1][1], "int:1");
    EXPECT_EQ(counts[2][0], "text:Не заполнено");
    EXPECT_EQ(counts[2][1], "int:3000");
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Сумма")[2],
              (std::vector<std::string>{"text:Не заполнено", "int:6000"}));
}

// Ctrl+C while a table of many groups is grouped stops the run there, before any sheet is made.
TEST(GenerateSvod, StopsInsideTheGroupingOfManyGroups) {
    // Enough different keys that the grouping itself has to look for a cancellation while it
    // works.
    const std::string book = testing::distinct_codes_book(20000);
    const std::string folder = testing::fresh_folder("сводные отмена");
    testing::LookingReporter reporter;
    reporter.stop_at = 3;  // the first look is before the grouping
    run_operation(reporter, generate_svod_for_columns_operation(),
                  {book, "Лист1", folder, "1", "2"});
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    // No step was reported, so the run did not get as far as building sheets.
    EXPECT_TRUE(reporter.steps.empty());
    // Exactly three looks: the run stopped at the one that asked for it and did not look again.
    EXPECT_EQ(reporter.looks.load(), 3u);
    EXPECT_TRUE(testing::files_in(folder).empty());
}

// A header without data is a valid table: the run succeeds, and with no rows there is no share to
// divide by zero.
TEST(GenerateSvod, TableWithoutRowsGivesHeadersOnly) {
    const SvodRun run = svod(testing::save_book("шапка.xlsx", {{"Ключ", "Число"}}), "1", "2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Количество"),
              (Grid{{"text:Ключ", "text:Количество", "text:Доля в % от общего количества"}}));
}

using Charts = std::vector<testing::SavedChart>;

// Four rows form three groups, which fill rows 2 to 4 of each sheet. Those row numbers return in
// the expected chart ranges.
TEST(GenerateSvod, SumMeanAndCountSheetsChartTheirGroupsASeriesPerColumn) {
    Rows rows{{"Город", "Регион", "Сумма_б", "Алгебра"}};
    const std::vector<std::pair<const char*, const char*>> places{
        {"Сочи", "Юг"}, {"Архангельск", "Север"}, {"Краснодар", "Юг"}, {"Сочи", "Юг"}};
    for (const auto& [town, region] : places) rows.push_back({town, region, 1, 2.5});
    const SvodRun run = svod(testing::save_book("регионы.xlsx", rows), "2,1", "3,4");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Two group columns: the categories take both; the targets in the sheet's order.
    const auto chart = [](const std::string& sheet, std::vector<std::string> columns) {
        // Sheet names are quoted in the references, followed by the exclamation mark.
        const std::string quoted = "'" + sheet + "'!";
        testing::SavedChart expected{"col", sheet, quoted + "$A$2:$B$4", {}, {}};
        for (const std::string& column : columns) {
            expected.series.push_back(quoted + "$" + column + "$2:$" + column + "$4");
            expected.names.push_back(quoted + "$" + column + "$1");
        }
        return Charts{expected};
    };
    // The comparison takes the whole map, so the test also fails if one of the other seven sheets
    // has a chart. "Количество" charts its count in column C and leaves out the shares in D and E.
    const std::map<std::string, Charts> expected{{"Сумма", chart("Сумма", {"C", "D"})},
                                                 {"Среднее", chart("Среднее", {"C", "D"})},
                                                 {"Количество", chart("Количество", {"C"})}};
    EXPECT_EQ(testing::saved_charts(run.file), expected);
}

// One group more than a chart takes. The title then says how many of the groups it shows.
TEST(GenerateSvod, MoreThanFiftyGroupsChartTheFirstFiftyAndSaySo) {
    Rows rows{{"Ключ", "Число"}};
    for (std::int64_t k = 0; k < 51; ++k) rows.push_back({k, 1});
    const SvodRun run = svod(testing::save_book("ключи.xlsx", rows), "1", "2");
    const auto charts = testing::saved_charts(run.file);
    // ASSERT, since at would throw for a missing sheet.
    ASSERT_EQ(charts.count("Сумма"), 1u);
    // Rows 2 to 51 are the first 50 groups; the 51st, in row 52, stays in the table but not in the
    // chart.
    EXPECT_EQ(charts.at("Сумма"), (Charts{{"col",
                                           "Сумма (первые 50 групп из 51)",
                                           "'Сумма'!$A$2:$A$51",
                                           {"'Сумма'!$B$2:$B$51"},
                                           {"'Сумма'!$B$1"}}}));
    EXPECT_EQ(charts.at("Количество").front().title, "Количество (первые 50 групп из 51)");
}

TEST(GenerateSvod, ATableWithoutRowsGivesNoCharts) {
    const SvodRun run = svod(testing::save_book("шапка.xlsx", {{"Ключ", "Число"}}), "1", "2");
    EXPECT_TRUE(testing::saved_charts(run.file).empty());
}

// ---- Checks in their order ------------------------------------------------------------------

struct CheckCase {
    // The typed sheet name, group columns and target columns, and the one box they must lead to.
    std::string sheet, groups, targets, box;
};

class SvodChecks : public ::testing::TestWithParam<CheckCase> {};

// One header row and one data row with ten columns. The width is what the cases use to tell
// existing column numbers from those beyond the table.
std::string ten_column_book() {
    Rows rows{{}, {}};
    for (int c = 1; c <= 10; ++c) {
        rows[0].emplace_back("К" + std::to_string(c));
        rows[1].emplace_back(c);
    }
    return testing::save_book("десять.xlsx", rows);
}

// Ties three outcomes together: a refused input writes no file and is logged, while a successful
// one writes a file and logs no failure. The log is set up before the run so that it sees what the
// run writes.
TEST_P(SvodChecks, StopWithTheirMessageInOrder) {
    const CheckCase& c = GetParam();
    testing::LogFile log;
    const SvodRun run = svod(ten_column_book(), c.groups, c.targets, c.sheet);
    EXPECT_EQ(run.boxes, Boxes{c.box});
    EXPECT_EQ(run.file.empty(), c.box != kDone);
    EXPECT_EQ(log.has_failure(), c.box != kDone);
}

const std::string kNotNumbers =
    "error: Введите порядковые номера колонок в виде цифр разделенных запятыми !";

// The numbers are given as they appear in the box, in braces and quotes, for example {'6', '7'}.
std::string same_columns(const std::string& numbers) {
    return "error: Указаны совпадающие номера колонок в списке колонок по которым будет вестись группировка и в списке колонок по которым будет вестись подсчет - " +
           numbers + "\nПорядковые номера колонок должны быть разными.";
}

std::string wrong_number(const std::string& number) {
    return "error: В таблице нет колонки с таким порядковым номером: " + number +
           " \nВ таблице только 10 колонок ";
}

// The sheet is checked first, then whether both lists hold numbers, then their overlap, then the
// range. So "6,99" with "7;6" reports the shared 6 and not 99. Overlap goes by the typed text,
// which is why "6" and "06" pass together. Range errors take the group columns first and the typed
// order within a list, so "14,13" names 14. The number is shown without leading zeros and in full,
// even when it is far too large for a 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvodChecks,
    ::testing::Values(
        CheckCase{"лист1", "абв", "1",
                  "error: В файле нет листа с названием: лист1. Проверьте написание!"},
        CheckCase{"Лист1", "", "1", kNotNumbers}, CheckCase{"Лист1", "абв", "1", kNotNumbers},
        CheckCase{"Лист1", "1", " , ", kNotNumbers},
        CheckCase{"Лист1", "6", "6", same_columns("{'6'}")},
        CheckCase{"Лист1", "6,99", "7;6", same_columns("{'6'}")},
        CheckCase{"Лист1", "6,7", "7 6 7", same_columns("{'6', '7'}")},
        CheckCase{"Лист1", "6", "06", kDone}, CheckCase{"Лист1", "1", "0", kDone},
        CheckCase{"Лист1", "1 0 1", "2", kDone}, CheckCase{"Лист1", "12", "1", wrong_number("12")},
        CheckCase{"Лист1", "012", "1", wrong_number("12")},
        CheckCase{"Лист1", "1,15", "14", wrong_number("15")},
        CheckCase{"Лист1", "1", "14,13", wrong_number("14")},
        CheckCase{"Лист1", "2", "99999999999999999999999",
                  wrong_number("99999999999999999999999")}));

// Problems with the files themselves get a box but no log entry, unlike the input checks above.
// One log spans all three runs, so a single entry from one of them fails the test.
TEST(SvodFailures, UnreadableFileAndMissingFolderAreNotLogged) {
    testing::LogFile log;
    testing::RecordingReporter damaged, no_folder, no_file;
    const std::string folder = testing::fresh_folder("вывод");
    run_operation(damaged, generate_svod_for_columns_operation(),
                  {testing::write_file("битый.xlsx", "not a zip"), "Лист1", folder, "1", "2"});
    // An empty path counts as a selection here and ends like a damaged file; a selection not made
    // at all is std::nullopt and gets another box.
    run_operation(no_file, generate_svod_for_columns_operation(), {"", "Лист1", folder, "1", "2"});
    run_operation(no_folder, generate_svod_for_columns_operation(),
                  {example_book(), "Лист1", testing::test_folder() + "/нет", "1", "2"});
    EXPECT_EQ(damaged.boxes, Boxes{"error: Не удалось обработать файл. Возможно файл поврежден"});
    EXPECT_EQ(no_file.boxes, Boxes{"error: Не удалось обработать файл. Возможно файл поврежден"});
    EXPECT_EQ(no_folder.boxes, Boxes{"error: " + std::string(kMoveFilesMessage)});
    EXPECT_FALSE(log.has_failure());
    // Covers the two runs that had a usable output folder: neither may leave a partial result.
    EXPECT_TRUE(testing::files_in(folder).empty());
}

// A missing selection is refused by the handler with its own message and, unlike an unreadable
// file, is written to the log.
TEST(SvodFailures, HandlerAsksForBothSelectionsAndLogsIt) {
    testing::LogFile log;
    testing::RecordingReporter reporter;
    run_operation(reporter, generate_svod_for_columns_operation(),
                  {std::nullopt, "Лист1", testing::fresh_folder("выбор"), "1", "2"});
    EXPECT_EQ(reporter.boxes,
              Boxes{"error: Выберите файлы с данными и папку куда будет генерироваться файл"});
    EXPECT_TRUE(log.has_failure());
}

}  // namespace
}  // namespace sornela
