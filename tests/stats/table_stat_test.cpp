/*
 * Runs two operations on whole tables, the counts of each column's values and the basic
 * statistics, from a workbook on disk to the message boxes and the workbook they save. Most tests
 * write a small book with save_book, pass it to run_stat and compare the saved sheets as grids of
 * "kind:text" cells. Tests that need their own folder or reporter call run_operation themselves.
 * Failure tests also look at the error log, which has to be started before the run, and at what is
 * left in the folder. The last test calls number_distinct_values directly.
 */
#include "stats/table_stat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "stats/stat_books.h"
#include "stats/value_ids.h"
#include "support/recording_reporter.h"
#include "support/saved_charts.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::Grid;
using testing::Rows;
using testing::sheet_kind_text_grid;
using testing::sheet_names;

// The recorder keeps a box as its kind, a colon and its text. The tests compare the whole string,
// so a change to a message in the program, even to a line break inside it, has to be repeated
// here.
const std::string kDone = "info: Данные успешно обработаны";
const std::string kUnexpected = "error: Возникла ошибка!!! Подробности ошибки в файле error.log";
// The two runs word a file or folder that is not there differently, while kDone and kUnexpected
// are shared by both.
const std::string kCountsNotFound =
    "error: Перенесите файлы которые вы хотите обработать в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам";
const std::string kStatsNotFound =
    "error: Перенесите файлы, конечную папку с которой вы работете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";

enum class StatKind { Counts, Stats };

struct StatResult {
    Boxes boxes;
    std::string folder;
    std::string file;  //!< the result workbook, empty when none was written
};

// Runs one operation into a folder of its own and gathers what it showed and saved. The result
// workbook is recognised as the single file in that folder, not by its name, so the folder has to
// be empty at the start. The checks inside are EXPECT ones: GoogleTest's ASSERT macros return
// without a value and cannot stand in a function that returns a result.
StatResult run_stat(StatKind run, const std::string& book,
                    const std::string& folder_name = "результат") {
    testing::RecordingReporter reporter;
    StatResult result{{}, testing::fresh_folder(folder_name), {}};
    if (run == StatKind::Counts)
        run_operation(reporter, counting_by_category_operation(), {book, result.folder});
    else
        run_operation(reporter, counting_quantitative_stat_operation(), {book, result.folder});
    result.boxes = reporter.boxes;
    // This is checked after failed runs too, so the expected list is asked from the reporter,
    // which knows the boxes shown, and is not written out here.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, result.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    const auto files = testing::files_in(result.folder);
    // With two or more files the path stays empty, as it does with none; the check below then
    // tells the two apart by failing the test.
    if (files.size() == 1) result.file = result.folder + "/" + files.front();
    EXPECT_LE(files.size(), 1u);
    return result;
}

DateTime day(int year, int month, int d) { return DateTime::from_parts(year, month, d); }

// "Число": 3, 3, empty, 5; "Дата": two equal dates, an earlier one, an empty cell; "Текст";
// "Смесь" of texts and booleans.
std::string mixed_book() {
    // A cell given as {} is a missing value, for which save_book writes nothing. Each column has
    // one value that occurs twice, so its most frequent value is never a tie: 3, 10 May 2024, "б"
    // and true.
    return testing::save_book("смесь.xlsx", {{"Число", "Дата", "Текст", "Смесь"},
                                             {3, day(2024, 5, 10), "б", true},
                                             {3, day(2024, 5, 10), "а", "да"},
                                             {{}, day(2023, 1, 1), {}, true},
                                             {5, {}, "б", {}}});
}

// ---- Counts by value ------------------------------------------------------------------------

TEST(CountingByCategory, CountsEveryValueOfEveryColumnMostFrequentFirst) {
    const StatResult run = run_stat(StatKind::Counts, mixed_book());
    EXPECT_EQ(run.boxes, Boxes{kDone});
    ASSERT_FALSE(run.file.empty());
    // QDir::dirName returns the last part of a path, which here is the file name. The three pairs
    // of digits are matched by shape alone, so the test depends on no particular values in them.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^Подсчет частоты значений для всех колонок таблицы от \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
            .match(QDir(QString::fromStdString(run.file)).dirName())
            .hasMatch());
    EXPECT_EQ(sheet_names(run.file), (std::vector<std::string>{"Число", "Дата", "Текст", "Смесь"}));
    // Equal counts keep the order of first appearance; values keep their kinds.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Число"), (Grid{{"text:", "text:Количество"},
                                                             {"int:3", "int:2"},
                                                             {"text:Не заполнено", "int:1"},
                                                             {"int:5", "int:1"}}));
    // The empty cell of this column is in the last row, after the 2023 date, so of the two values
    // counted once the date comes first. In "Число" the empty cell stands before the 5 and
    // therefore leads it.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Дата"),
              (Grid{{"text:", "text:Количество"},
                    {"datetime:2024-05-10 00:00:00", "int:2"},
                    {"datetime:2023-01-01 00:00:00", "int:1"},
                    {"text:Не заполнено", "int:1"}}));
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Смесь"), (Grid{{"text:", "text:Количество"},
                                                             {"bool:True", "int:2"},
                                                             {"text:да", "int:1"},
                                                             {"text:Не заполнено", "int:1"}}));
    // Sheets are numbered from 1 here, columns from 0. Column A gets the width 50, and column B
    // must have no width of its own, which shows as a missing key in the map.
    for (int sheet = 1; sheet <= 4; ++sheet) {
        const auto widths = testing::saved_look(run.file, sheet).widths;
        EXPECT_DOUBLE_EQ(widths.at(0), 50);
        EXPECT_EQ(widths.count(1), 0u);
    }
}

TEST(CountingByCategory, EmptyColumnCountsItsRowsAsNotFilled) {
    // Nothing is written under "Пусто", so it is the filled "Имя" beside it that makes the table
    // three rows long. Those three rows are what the count of the empty column reports.
    const std::string book =
        testing::save_book("пустая.xlsx", {{"Имя", "Пусто"}, {"а", {}}, {"б", {}}, {"в", {}}});
    const StatResult run = run_stat(StatKind::Counts, book);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Пусто"),
              (Grid{{"text:", "text:Количество"}, {"text:Не заполнено", "int:3"}}));
}

// A number cell stored as "NaN" holds no number: it is read as an empty cell, so all of them
// are one value, counted at once.
TEST(CountingByCategory, NumberCellsStoredAsNaNAreNotFilled) {
    // The book has 3001 data rows: 3000 with "NaN" in "Группа" and a last one with 1. "Число" is
    // filled in all of them, hence its 3001.
    const StatResult run = run_stat(StatKind::Counts, testing::nan_cells_book(3000));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Группа"), (Grid{{"text:", "text:Количество"},
                                                              {"text:Не заполнено", "int:3000"},
                                                              {"int:1", "int:1"}}));
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Число"),
              (Grid{{"text:", "text:Количество"}, {"int:2", "int:3001"}}));
}

// Columns of 1, 2, 21, 20,000 and 20,001 distinct values; the first value of each twice.
std::string distinct_values_book() {
    Rows rows{{"Одно", "Два", "Двадцать одно", "Предел", "Больше предела"}};
    const std::int64_t kRows = 20'001;
    for (std::int64_t r = 0; r < kRows; ++r) {
        // Rows 0 and 1 both give 0, and from there the values go round: for 21 they are 0, 0, 1, 2
        // and so on up to 20, then 0 again. Without the max, row 0 would give -1 % distinct, which
        // is -1 in C++, and the column would have one distinct value too many.
        const auto at_most = [&](std::int64_t distinct) {
            return Value(std::max<std::int64_t>(r - 1, 0) % distinct);
        };
        // Row 20,000, the last one, gives 19,999 in "Предел", so that column has exactly 20,000
        // distinct values. The last column holds the row number itself and reaches 20,001, one
        // past the limit for a chart.
        rows.push_back({Value("да"), at_most(2), at_most(21), at_most(20'000), Value(r)});
    }
    return testing::save_book("различные.xlsx", rows);
}

// A bar chart of the most frequent values: from A2, their counts from B2.
testing::SavedChart counts_chart(const std::string& sheet, const std::string& title, int values) {
    // The sheet name is put in quotes because names with spaces, such as "Двадцать одно", need
    // them in a cell reference.
    const std::string quoted = "'" + sheet + "'!";
    // Row 1 is the header, so the last value stands one row lower than its number: 20 values take
    // A2 to A21.
    const std::string last = std::to_string(values + 1);
    return {
        "bar", title, quoted + "$A$2:$A$" + last, {quoted + "$B$2:$B$" + last}, {quoted + "$B$1"}};
}

TEST(CountingByCategory, ChartsTheFirstTwentyValuesOfAColumnOfTwoToTwentyThousand) {
    const StatResult run = run_stat(StatKind::Counts, distinct_values_book());
    EXPECT_EQ(run.boxes, Boxes{kDone});
    using Charts = std::vector<testing::SavedChart>;
    // "Одно", with a single value, and "Больше предела", with 20,001, are left out because their
    // sheets must have no chart. The title tells of the cut only where there is one: two values
    // fit whole and keep the plain column name, while 21 are shown as the first 20.
    const std::map<std::string, Charts> expected{
        {"Два", {counts_chart("Два", "Два", 2)}},
        {"Двадцать одно", {counts_chart("Двадцать одно", "Двадцать одно (первые 20 из 21)", 20)}},
        {"Предел", {counts_chart("Предел", "Предел (первые 20 из 20000)", 20)}}};
    EXPECT_EQ(testing::saved_charts(run.file), expected);
    // The most frequent value heads the chart as it heads the sheet.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Двадцать одно")[1],
              (std::vector<std::string>{"int:0", "int:954"}));
}

TEST(CountingQuantitativeStat, GivesNoCharts) {
    const StatResult run = run_stat(StatKind::Stats, mixed_book());
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_TRUE(testing::saved_charts(run.file).empty());
}

// ---- Basic statistics -----------------------------------------------------------------------

TEST(CountingQuantitativeStat, EachColumnGetsTheStatisticsOfItsKind) {
    const StatResult run = run_stat(StatKind::Stats, mixed_book());
    EXPECT_EQ(run.boxes, Boxes{kDone});
    ASSERT_FALSE(run.file.empty());
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^Подсчет базовых статистик для всех колонок таблицы от \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
            .match(QDir(QString::fromStdString(run.file)).dirName())
            .hasMatch());
    EXPECT_EQ(sheet_names(run.file), (std::vector<std::string>{"Число", "Дата", "Текст", "Смесь"}));
    const Grid numbers = sheet_kind_text_grid(run.file, "Число");
    // The loop and the checks below index rows up to 9, so a sheet of another length has to end
    // the test here. Ten rows are the header and nine statistics.
    ASSERT_EQ(numbers.size(), 10u);
    const std::vector<std::string> labels{"text:",
                                          "text:Количество значений",
                                          "text:Среднее",
                                          "text:Стандартное отклонение",
                                          "text:Минимальное значение",
                                          "text:25%(Первый квартиль)",
                                          "text:Медиана",
                                          "text:75%(Третий квартиль)",
                                          "text:Максимальное значение",
                                          "text:Сумма"};
    for (std::size_t r = 0; r < labels.size(); ++r) EXPECT_EQ(numbers[r][0], labels[r]);
    EXPECT_EQ(numbers[0][1], "text:Число");
    // 3, 3, 5: the missing cell is not counted.
    EXPECT_EQ(numbers[1][1], "int:3");
    // The mean is 11 / 3. The squared distances from it are 4/9, 4/9 and 16/9, together 8/3, and
    // divided by n - 1 = 2 they give 4/3: this is the deviation of a sample, not of a whole
    // population. Both results are fractions, so they are compared as numbers with a tolerance and
    // not as text.
    EXPECT_NEAR(testing::sheet_cell(run.file, "Число", 2, 1).number(), 11.0 / 3, 1e-15);
    EXPECT_NEAR(testing::sheet_cell(run.file, "Число", 3, 1).number(), std::sqrt(4.0 / 3), 1e-15);
    // A quantile q stands at position q * (n - 1) of the sorted values. For 3, 3, 5 the third
    // quartile is at 1.5, halfway between 3 and 5, which is 4. The first is at 0.5, between two
    // equal values, and stays 3.
    EXPECT_EQ((std::vector<std::string>{numbers[4][1], numbers[5][1], numbers[6][1], numbers[7][1],
                                        numbers[8][1], numbers[9][1]}),
              (std::vector<std::string>{"int:3", "int:3", "int:3", "int:4", "int:5", "int:11"}));

    // "first" and "last" are the earliest and the latest date, not the first and last row: 1
    // January 2023 stands below both May dates in the book. A date column has English labels and
    // no mean or sum.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Дата"),
              (Grid{{"text:", "text:Дата"},
                    {"text:count", "int:3"},
                    {"text:unique", "int:2"},
                    {"text:top", "datetime:2024-05-10 00:00:00"},
                    {"text:freq", "int:2"},
                    {"text:first", "datetime:2023-01-01 00:00:00"},
                    {"text:last", "datetime:2024-05-10 00:00:00"}}));
    // The empty cell is neither counted nor one of the unique values: "б", "а", "б" give 3 and 2.
    // The counting run differs here, as it lists empty cells as a value of their own.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Текст"),
              (Grid{{"text:", "text:Текст"},
                    {"text:Количество значений", "int:3"},
                    {"text:Количество уникальных значений", "int:2"},
                    {"text:Самое частое значение", "text:б"},
                    {"text:Количество повторений самого частого значения", "int:2"}}));
    // The most frequent value keeps its kind.
    EXPECT_EQ(sheet_kind_text_grid(run.file, "Смесь")[3],
              (std::vector<std::string>{"text:Самое частое значение", "bool:True"}));
    EXPECT_DOUBLE_EQ(testing::saved_look(run.file, 1).widths.at(0), 50);
}

// One column for the statistics run. Its name serves both as the header and as the sheet to read,
// so it has to be one that the run leaves unchanged. The statistics are nine, in the order of the
// labels checked above: count, mean, deviation, minimum, three quartiles, maximum and sum.
struct NumericCase {
    std::string name;
    std::vector<Value> cells;
    std::vector<std::string> statistics;  //!< column B below the name, "text:" for an empty cell
};

class NumericStatistics : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericStatistics, FollowTheQuantileAndEmptyCellRules) {
    // The "Ключ" column is filled in each row so that rows whose tested cell is empty still exist
    // in the saved sheet. Without it the case of two empty cells would save a header and nothing
    // below.
    Rows rows{{"Ключ", GetParam().name}};
    for (const Value& cell : GetParam().cells) rows.push_back({"к", cell});
    const StatResult run = run_stat(StatKind::Stats, testing::save_book("числа.xlsx", rows));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Grid grid = sheet_kind_text_grid(run.file, GetParam().name);
    std::vector<std::string> column;
    // Row 0 holds the column name and is skipped. A grid row may end before column B when the
    // statistic is empty; it is then taken as "text:", which keeps the index within the row and
    // the list at its full length.
    for (std::size_t r = 1; r < grid.size(); ++r)
        column.push_back(grid[r].size() > 1 ? grid[r][1] : "text:");
    EXPECT_EQ(column, GetParam().statistics);
}

// In "Четыре" the first quartile lies at 0.75 between 1 and 2, so it is 1.75. In "Дроби" the
// sorted values are -1.5 and 0.5: the first quartile is -1.5 + 0.25 * 2 = -1 and the third is 0.
// Whole results are expected as "int" even where the cells hold fractions. With one value the
// deviation is left empty, since n - 1 would be 0, while the quartiles are all that value.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericStatistics,
    ::testing::Values(
        // No value at all: count and sum only.
        NumericCase{
            "Пусто",
            {{}, {}},
            {"int:0", "text:", "text:", "text:", "text:", "text:", "text:", "text:", "int:0"}},
        // One value has no deviation.
        NumericCase{
            "Одно",
            {7, {}},
            {"int:1", "int:7", "text:", "int:7", "int:7", "int:7", "int:7", "int:7", "int:7"}},
        // 1, 2, 3, 4: quartiles at positions 0.75, 1.5 and 2.25.
        NumericCase{"Четыре",
                    {4, 1, 3, 2},
                    {"int:4", "float:2.5", "float:1.290994448735806", "int:1", "float:1.75",
                     "float:2.5", "float:3.25", "int:4", "int:10"}},
        NumericCase{"Дроби",
                    {0.5, -1.5, {}},
                    {"int:2", "float:-0.5", "float:1.414213562373095", "float:-1.5", "int:-1",
                     "float:-0.5", "int:0", "float:0.5", "int:-1"}}));

// ---- Column names and sheet names -----------------------------------------------------------

struct NameCase {
    std::string label;
    std::vector<Value> headers;
    std::vector<std::string> sheets;
    std::vector<std::string> full_names;  //!< B1 of the statistics sheets
};

class ColumnNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ColumnNames, GiveTheSheetNamesAndTheNamesInB1) {
    const NameCase& c = GetParam();
    Rows rows{c.headers, {}};
    // Each column gets one number, its index, so its count in B2 is 1. This also gives a column
    // with an empty header something to hold, which keeps it in the table.
    for (std::size_t i = 0; i < c.headers.size(); ++i) rows[1].push_back(static_cast<int>(i));
    const std::string book = testing::save_book("имена.xlsx", rows);
    const StatResult stats = run_stat(StatKind::Stats, book);
    EXPECT_EQ(stats.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_names(stats.file), c.sheets);
    for (std::size_t i = 0; i < c.sheets.size(); ++i) {
        EXPECT_EQ(sheet_kind_text_grid(stats.file, c.sheets[i])[0][1], "text:" + c.full_names[i]);
        EXPECT_EQ(sheet_kind_text_grid(stats.file, c.sheets[i])[1][1], "int:1")
            << "one value in each column";
    }
    const StatResult counts = run_stat(StatKind::Counts, book);
    EXPECT_EQ(counts.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_names(counts.file), c.sheets);
}

// The two names share their first 30 characters, "Сумма выплат за первый квартал", and differ only
// in the year after them. Cut to 30, they would give the same sheet name.
const std::string k35a = "Сумма выплат за первый квартал 2024 года";
const std::string k35b = "Сумма выплат за первый квартал 2025 года";

// One empty header, or two names alike in their first 30 characters, renumbers all columns of the
// table, and B1 then shows the numbered name too. Deleted characters are gone from B1 as well,
// whereas a name that is merely too long is cut for the sheet and stays whole in B1. The literal
// with the lone surrogate is split before "b" because b is a hexadecimal digit and would be read
// as part of the \x80 escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnNames,
    ::testing::Values(NameCase{"empty header",
                               {"А", {}, "В"},
                               {"Колонка №1", "Колонка №2", "Колонка №3"},
                               {"Колонка №1", "Колонка №2", "Колонка №3"}},
                      NameCase{"same first 30",
                               {k35a, k35b},
                               {"Колонка №1", "Колонка №2"},
                               {"Колонка №1", "Колонка №2"}},
                      NameCase{"deleted characters",
                               {"Цена [руб/шт]", "A*'\\B"},
                               {"Цена рубшт", "AB"},
                               {"Цена рубшт", "AB"}},
                      NameCase{"long name",
                               {k35a, "Год"},
                               {"Сумма выплат за первый квартал", "Год"},
                               {k35a, "Год"}},
                      NameCase{"number header", {2024, "Год"}, {"2024", "Год"}, {"2024", "Год"}},
                      // Monthly columns under date headers, and the other two characters no sheet
                      // name holds, lose them like the rest.
                      NameCase{"date headers",
                               {day(2024, 1, 1), day(2024, 2, 1)},
                               {"2024-01-01 000000", "2024-02-01 000000"},
                               {"2024-01-01 000000", "2024-02-01 000000"}},
                      NameCase{"colon and question",
                               {"Время 10:00", "Да?"},
                               {"Время 1000", "Да"},
                               {"Время 1000", "Да"}},
                      // A lone surrogate, U+FFFE and U+FFFF, which no sheet name holds, become
                      // "_" as control characters do.
                      NameCase{"characters XML cannot hold",
                               {"Цена\xEF\xBF\xBE",
                                "a\xED\xA0\x80"
                                "b\xEF\xBF\xBF"},
                               {"Цена_", "a_b_"},
                               {"Цена_", "a_b_"}},
                      // The names of the runs' working columns are columns like any other.
                      NameCase{"working names",
                               {"Итого", "Для подсчета", "Sheet"},
                               {"Итого", "Для подсчета", "Sheet"},
                               {"Итого", "Для подсчета", "Sheet"}}),
    [](const auto& test) {
        // GoogleTest allows only letters, digits and underscores in the name of a parameterized
        // test, so "empty header" has to become "empty_header".
        std::string name = test.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(CountingQuantitativeStat, NumberCellsStoredAsNaNAreLeftOut) {
    const StatResult run = run_stat(StatKind::Stats, testing::nan_cells_book(3000));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Grid grid = sheet_kind_text_grid(run.file, "Группа");
    ASSERT_EQ(grid.size(), 10u);
    // Row 1 is the count and row 9 the sum. A single NaN taken as a number would turn the sum into
    // NaN, so the 1 shows that all 3000 such cells were left out.
    EXPECT_EQ(grid[1], (std::vector<std::string>{"text:Количество значений", "int:1"}));
    EXPECT_EQ(grid[9], (std::vector<std::string>{"text:Сумма", "int:1"}));
}

TEST(ColumnNames, UsersWorkingColumnKeepsItsOwnValuesInBothRuns) {
    const std::string book =
        testing::save_book("итого.xlsx", {{"Итого", "Для подсчета"}, {"а", 1}, {"а", 2}, {{}, 2}});
    const StatResult counts = run_stat(StatKind::Counts, book);
    EXPECT_EQ(
        sheet_kind_text_grid(counts.file, "Итого"),
        (Grid{{"text:", "text:Количество"}, {"text:а", "int:2"}, {"text:Не заполнено", "int:1"}}));
    // The 2 comes first although the 1 stands above it in the book, because frequency goes before
    // the order of appearance.
    EXPECT_EQ(sheet_kind_text_grid(counts.file, "Для подсчета"),
              (Grid{{"text:", "text:Количество"}, {"int:2", "int:2"}, {"int:1", "int:1"}}));
    const StatResult stats = run_stat(StatKind::Stats, book);
    EXPECT_EQ(sheet_kind_text_grid(stats.file, "Итого")[1],
              (std::vector<std::string>{"text:Количество значений", "int:2"}));
    // The sum is 1 + 2 + 2 = 5, taken from the user's own cells under this header.
    EXPECT_EQ(sheet_kind_text_grid(stats.file, "Для подсчета")[9],
              (std::vector<std::string>{"text:Сумма", "int:5"}));
}

// Control characters cannot stand in a sheet name; the full name keeps them.
TEST(ColumnNames, LineBreakInAHeaderBecomesAnUnderscoreInTheSheetName) {
    const StatResult stats =
        run_stat(StatKind::Stats, testing::save_book("перенос.xlsx", {{"Дата\nрождения"}, {1}}));
    EXPECT_EQ(stats.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_names(stats.file), std::vector<std::string>{"Дата_рождения"});
    // Deleted characters are missing from B1 too, but the line break that became "_" in the sheet
    // name is kept here, so the two names differ.
    EXPECT_EQ(sheet_kind_text_grid(stats.file, "Дата_рождения")[0][1], "text:Дата\nрождения");
}

// ---- Failures -------------------------------------------------------------------------------

struct RefusedNames {
    std::string label;
    std::vector<Value> headers;
};

class UnusableNames : public ::testing::TestWithParam<RefusedNames> {};

TEST_P(UnusableNames, EndTheRunWithTheLoggedMessageAndNoFile) {
    Rows rows{GetParam().headers, {}};
    for (std::size_t i = 0; i < GetParam().headers.size(); ++i) rows[1].push_back(1);
    const std::string book = testing::save_book("плохие имена.xlsx", rows);
    for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
        // The log has to be started before the run that writes to it. A new one for each turn
        // keeps a failure logged by the counting run from passing for one of the statistics run.
        testing::LogFile log;
        const StatResult result = run_stat(run, book);
        EXPECT_EQ(result.boxes, Boxes{kUnexpected});
        EXPECT_TRUE(result.file.empty());
        EXPECT_TRUE(log.has_failure());
    }
}

// None of these falls back to numbered columns, unlike an empty header or names alike in their
// first 30 characters. Sheet names that differ only in letter case count as equal in a workbook;
// "А/Б" loses its slash and meets "АБ"; "[]" and "::?" consist of deleted characters alone, so no
// name remains.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableNames,
                         ::testing::Values(RefusedNames{"letter_case", {"Сумма", "СУММА"}},
                                           RefusedNames{"coincide_after_deleting", {"А/Б", "АБ"}},
                                           RefusedNames{"nothing_left", {"[]", "Б"}},
                                           RefusedNames{"nothing_left_of_a_time", {"::?", "Б"}}),
                         [](const auto& test) { return test.param.label; });

TEST(TableStatFailures, MissingInputOrFolderGivesEachRunsOwnTextUnlogged) {
    const std::string book = mixed_book();
    const std::string folder = testing::fresh_folder("есть");
    const std::string absent = testing::test_folder() + "/нет/такого";
    struct Case {
        std::string file, folder;
    };
    // The file is empty or absent in the first two cases and the folder in the last two. An empty
    // string counts as something that is not there, not as a selection that was never made, which
    // has a message of its own.
    for (const Case& c :
         {Case{"", folder}, Case{absent + ".xlsx", folder}, Case{book, absent}, Case{book, ""}}) {
        testing::LogFile log;
        testing::RecordingReporter counts, stats;
        run_operation(counts, counting_by_category_operation(), {c.file, c.folder});
        run_operation(stats, counting_quantitative_stat_operation(), {c.file, c.folder});
        EXPECT_EQ(counts.boxes, Boxes{kCountsNotFound}) << c.file << " " << c.folder;
        EXPECT_EQ(stats.boxes, Boxes{kStatsNotFound}) << c.file << " " << c.folder;
        EXPECT_FALSE(log.has_failure());
    }
    // The first two cases pass this existing folder, so it would show a workbook started before
    // the input was checked.
    EXPECT_TRUE(testing::files_in(folder).empty());
}

TEST(TableStatFailures, UnreadableFileIsLogged) {
    // The text begins with the four bytes that open a ZIP archive, as a real workbook does, so the
    // first bytes alone do not give the damage away.
    const std::string damaged = testing::write_file("повреждён.xlsx", "PK\x03\x04 not a workbook");
    for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
        testing::LogFile log;
        const StatResult result = run_stat(run, damaged);
        EXPECT_EQ(result.boxes, Boxes{kUnexpected});
        EXPECT_TRUE(result.file.empty());
        EXPECT_TRUE(log.has_failure());
    }
}

struct DamagedBook {
    const char* what;
    testing::WorkbookFixture book;
};

// A workbook that is there but cannot be read, however it is damaged, gets the logged message;
// the message about long paths is kept for a file or folder that is not there.
TEST(TableStatFailures, EveryDamagedWorkbookIsLoggedWithTheGeneralMessage) {
    // A cell of type "s" holds an index into the shared strings, so this header needs a string
    // number 0. The first case never closes its si element. The second has one string, while A2
    // asks for number 7. In the third the strings are fine, but the sheet comes with 70 MiB of
    // spaces, which compress to a tiny part of their size.
    const std::string header_row = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
    const std::vector<DamagedBook> cases{
        {"shared strings not well-formed",
         testing::WorkbookFixture()
             .part("xl/sharedStrings.xml",
                   "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<si><t>Имя</t></sst>")
             .sheet("Лист1", header_row)},
        {"a shared string index out of range",
         testing::WorkbookFixture().shared_strings({"Имя"}).sheet(
             "Лист1", header_row + R"(<row r="2"><c r="A2" t="s"><v>7</v></c></row>)")},
        {"a part compressed below the ratio rule",
         testing::WorkbookFixture().shared_strings({"Имя"}).sheet(
             "Лист1", header_row, std::string(std::size_t{70} << 20, ' '))},
    };
    for (const DamagedBook& c : cases) {
        // The same checks serve all the cases, so a failure has to say which damage it was about.
        SCOPED_TRACE(c.what);
        const std::string path = c.book.save("повреждён.xlsx");
        for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
            testing::LogFile log;
            const StatResult result = run_stat(run, path);
            EXPECT_EQ(result.boxes, Boxes{kUnexpected});
            EXPECT_TRUE(result.file.empty());
            EXPECT_TRUE(log.has_failure());
        }
    }
}

TEST(TableStatFailures, OldBinaryWorkbookIsNamed) {
    // Here the box names the problem and the file, in place of the general text that damaged
    // workbooks get.
    const std::string legacy = testing::legacy_workbook("статистика.xls");
    for (StatKind run : {StatKind::Counts, StatKind::Stats})
        EXPECT_EQ(run_stat(run, legacy).boxes,
                  Boxes{"error: " + testing::legacy_workbook_message(legacy)});
}

// A sheet per column: a run stopped between them leaves the workbook unwritten.
TEST(TableStatFailures, ACancelledRunWritesNothing) {
    for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
        const std::string folder = testing::fresh_folder("отмена");
        testing::RecordingReporter reporter;
        // The book has four columns, so a wish to stop that comes after the first step finds the
        // run with work still to do.
        reporter.cancel_after_steps = 1;
        if (run == StatKind::Counts)
            run_operation(reporter, counting_by_category_operation(), {mixed_book(), folder});
        else
            run_operation(reporter, counting_quantitative_stat_operation(), {mixed_book(), folder});
        EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
        EXPECT_TRUE(testing::files_in(folder).empty());
    }
}

// Ctrl+C while the counts of a column of many values are written stops the run there.
TEST(TableStatFailures, ACancelInsideALongColumnStopsTheRun) {
    const std::string folder = testing::fresh_folder("отмена");
    testing::LookingReporter reporter;
    // The reporter keeps asking to stop at each later look as well, so the run cannot miss the
    // wish by looking again.
    reporter.stop_at = 2;  // the first look is before the first column
    run_operation(reporter, counting_by_category_operation(),
                  {testing::distinct_codes_book(20000), folder});
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    // No step was reported, so the run stopped inside the first column and did not first finish
    // its 20,000 values.
    EXPECT_TRUE(reporter.steps.empty());
    EXPECT_TRUE(testing::files_in(folder).empty());
}

TEST(TableStatFailures, HandlersAskForBothSelectionsWithoutLogging) {
    const std::string chosen = mixed_book();
    const std::string folder = testing::fresh_folder("выбор");
    const Boxes choose{"error: Выберите файл с данными и папку куда будет генерироваться файл"};
    testing::LogFile log;
    // A selection that was not made is std::nullopt, and both runs answer it with the same request
    // to choose, whichever of the two is missing. An empty string would instead get the message
    // about a file that was not found.
    for (const auto& [file, out] :
         std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {std::nullopt, folder}, {chosen, std::nullopt}, {std::nullopt, std::nullopt}}) {
        testing::RecordingReporter counts, stats;
        run_operation(counts, counting_by_category_operation(), {file, out});
        run_operation(stats, counting_quantitative_stat_operation(), {file, out});
        EXPECT_EQ(counts.boxes, choose);
        EXPECT_EQ(stats.boxes, choose);
    }
    EXPECT_FALSE(log.has_failure());
    // This has to come before the last run, which has both selections and saves its workbook in
    // the same folder. That run also shows that the book and the folder were usable all along.
    EXPECT_TRUE(testing::files_in(folder).empty());
    testing::RecordingReporter reporter;
    run_operation(reporter, counting_quantitative_stat_operation(), {chosen, folder});
    EXPECT_EQ(reporter.boxes, Boxes{kDone});
}

// A table of one row whose columns are numbered.
std::string wide_book(int width) {
    // The names "К1", "К2" and so on are short and distinct, so nothing but the number of columns
    // can make a run refuse the table.
    Rows rows{{}, {}};
    for (int c = 1; c <= width; ++c) {
        rows[0].emplace_back("К" + std::to_string(c));
        rows[1].emplace_back(c);
    }
    return testing::save_book("широкая.xlsx", rows);
}

// A sheet per column: wider tables are refused before anything is written.
TEST(TableStatFailures, AtMost252Columns) {
    // Both sides of the limit are tried: 252 columns give 252 sheets, and one column more gives
    // the message and no file.
    const std::string widest = wide_book(252);
    for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
        const StatResult result = run_stat(run, widest);
        EXPECT_EQ(result.boxes, Boxes{kDone});
        EXPECT_EQ(sheet_names(result.file).size(), 252u);
    }
    const std::string too_wide = wide_book(253);
    for (StatKind run : {StatKind::Counts, StatKind::Stats}) {
        const StatResult result = run_stat(run, too_wide);
        EXPECT_EQ(
            result.boxes,
            Boxes{
                "error: В таблице больше 252 колонок.\nПодсчет по всем колонкам возможен только в таблицах не более чем из 252 колонок."});
        EXPECT_TRUE(result.file.empty());
    }
}

// Two runs in one second keep both workbooks.
TEST(TableStatFailures, ASecondRunNeverReplacesTheFirstWorkbook) {
    const std::string book = mixed_book();
    // The folder is made once, outside the loop, so that the second run finds the first workbook
    // in it. run_stat would not do here, as it asks for a fresh folder on each call and accepts
    // one file at most.
    const std::string folder = testing::fresh_folder("дважды");
    for (int i = 0; i < 2; ++i) {
        testing::RecordingReporter reporter;
        run_operation(reporter, counting_by_category_operation(), {book, folder});
        EXPECT_EQ(reporter.boxes, Boxes{kDone});
    }
    EXPECT_EQ(testing::files_in(folder).size(), 2u);
}

// A long text that many cells show is numbered by its first cell; equal texts, held or not, are
// one value.
TEST(ValueIds, HeldTextsAreOneValueWithTheTextsEqualToThem) {
    const std::string long_text(5000, 'a');
    const Value held(std::make_shared<const std::string>(long_text));
    // This holds an equal text in a string object of its own, so comparing the pointers alone
    // would wrongly number it as a new value.
    const Value alike(std::make_shared<const std::string>(long_text));
    const Value other(std::make_shared<const std::string>(std::string(5000, 'b')));
    const DistinctValues distinct =
        number_distinct_values({held, Value(long_text), held, alike, other, Value(), held});
    // Ids follow the order of first appearance: the text of "a" is 0, the other text is 1 and the
    // missing value, which is a value of its own, is 2. Their first positions in the list are 0, 4
    // and 5. Positions 0 to 3 and 6 hold the first text, which makes 5 occurrences.
    EXPECT_EQ(distinct.ids, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 2, 0}));
    EXPECT_EQ(distinct.first_positions, (std::vector<std::size_t>{0, 4, 5}));
    EXPECT_EQ(distinct.occurrences(), (std::vector<std::size_t>{5, 1, 1}));
}

}  // namespace
}  // namespace sornela
