#include "stats/table_stat.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string_view>
#include <vector>

#include "files/error_log.h"
#include "package/utf8.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "stats/careful_sum.h"
#include "stats/value_ids.h"
#include "tables/read_sheet.h"
#include "tables/sheet_rules.h"
#include "tables/streaming_workbook.h"
#include "tables/text_convert.h"
#include "tables/unicode_text.h"

namespace sornela {

namespace {

const char* const kCountsPathNotFound =
    "Перенесите файлы которые вы хотите обработать в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам";
const char* const kUnexpected = kSeeErrorLogMessage;
const char* const kTooManyColumns =
    "В таблице больше 252 колонок.\nПодсчет по всем колонкам возможен только в таблицах не более чем из 252 колонок.";
const char* const kDone = kDataProcessedMessage;

const char* const kCountHeader = "Количество";
const char* const kPositionName = "Колонка №";
const char* const kCountsFileStem = "Подсчет частоты значений для всех колонок таблицы от ";
const char* const kStatsFileStem = "Подсчет базовых статистик для всех колонок таблицы от ";

// Statistic labels of a numeric column, in sheet order.
const char* const kCountLabel = "Количество значений";
const char* const kMeanLabel = "Среднее";
const char* const kDeviationLabel = "Стандартное отклонение";
const char* const kMinimumLabel = "Минимальное значение";
const char* const kFirstQuartileLabel = "25%(Первый квартиль)";
const char* const kMedianLabel = "Медиана";
const char* const kThirdQuartileLabel = "75%(Третий квартиль)";
const char* const kMaximumLabel = "Максимальное значение";
const char* const kSumLabel = "Сумма";
// Labels of any other column.
const char* const kUniqueLabel = "Количество уникальных значений";
const char* const kTopLabel = "Самое частое значение";
const char* const kTopCountLabel = "Количество повторений самого частого значения";

//! Characters of a column name that are compared, and that make its sheet name.
constexpr std::size_t kNameLength = 30;
constexpr double kLabelColumnWidth = 50;
// A column sheet's chart shows the most frequent values. A column of more distinct values than
// kMostDistinctCharted lists identifiers (names, numbers) whose counts a chart would not tell
// apart: it gets none, as does a column of a single value.
constexpr std::size_t kChartedValues = 20;
constexpr std::size_t kMostDistinctCharted = 20'000;
const char* const kFirstValuesTitle = " (первые 20 из ";
//! Characters deleted from column names: a sheet name cannot hold them.
constexpr std::u32string_view kDeletedCharacters = U"/*'[]\\:?";

// ---- Column names and sheet names -----------------------------------------------------------

std::u32string first_characters(const std::u32string& text) { return text.substr(0, kNameLength); }

// Names of empty header cells, or names that agree in the characters a sheet name keeps, cannot
// tell the columns apart.
bool names_need_positions(const std::vector<std::u32string>& names) {
    std::set<std::u32string> beginnings;
    for (const std::u32string& name : names) {
        if (name.find(U"Unnamed") != std::u32string::npos) return true;
        if (!beginnings.insert(first_characters(name)).second) return true;
    }
    return false;
}

//! The names of the columns as their sheets show them.
std::vector<std::u32string> prepared_column_names(const Table& table) {
    std::vector<std::u32string> names;
    for (const Column& column : table.columns())
        names.push_back(package::xml_characters(column.name().to_text(), U'_'));
    if (names_need_positions(names)) {
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = to_qstring(kPositionName + std::to_string(i + 1)).toStdU32String();
    }
    for (std::u32string& name : names)
        std::erase_if(name, [](char32_t c) {
            return kDeletedCharacters.find(c) != std::u32string_view::npos;
        });
    return names;
}

// The first characters of a prepared name; control characters, which no sheet name holds,
// become "_". A name with nothing left, or one that another column's name gives too (letter
// case aside), ends the run.
std::vector<std::string> column_sheet_names(const std::vector<std::u32string>& names) {
    std::vector<std::string> sheets;
    std::set<QString> taken;
    for (const std::u32string& name : names) {
        std::u32string sheet = first_characters(name);
        std::replace_if(
            sheet.begin(), sheet.end(), [](char32_t c) { return c < 0x20 || c == 0x7F; }, U'_');
        if (sheet.empty())
            throw OperationStop{kUnexpected, failure_text(FailureKind::Value,
                                                          "not a sheet name: " + to_utf8(name))};
        const QString text = QString::fromStdU32String(sheet);
        if (!taken.insert(text.toLower()).second)
            throw OperationStop{kUnexpected,
                                failure_text(FailureKind::Value,
                                             "two columns give the sheet name " + to_utf8(text))};
        sheets.push_back(to_utf8(text));
    }
    return sheets;
}

Value whole(std::size_t number) { return Value(static_cast<std::int64_t>(number)); }

// ---- Counts by value ------------------------------------------------------------------------

// A bar chart of the first values by count, titled with the column's name.
void add_value_counts_chart(StreamingWorkbook& book, const std::string& name,
                            std::size_t distinct) {
    if (distinct < 2 || distinct > kMostDistinctCharted) return;
    std::string title = name;
    if (distinct > kChartedValues) title += kFirstValuesTitle + std::to_string(distinct) + ")";
    const auto charted = static_cast<std::uint32_t>(std::min(distinct, kChartedValues));
    book.add_chart(count_chart(ChartKind::Bar, std::move(title), 1, charted));
}

void write_value_counts(StreamingWorkbook& book, const Column& column, const std::string& name,
                        CancelPoints& safe_points) {
    const DistinctValues distinct = number_distinct_values(column.values());
    const std::vector<std::size_t> counts = distinct.occurrences();
    std::vector<std::uint32_t> order(distinct.count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return counts[a] > counts[b]; });
    book.set_column_width(0, kLabelColumnWidth);
    add_value_counts_chart(book, name, distinct.count());
    book.write_cell(1, Value(kCountHeader));
    book.end_row();
    for (std::uint32_t id : order) {
        safe_points.step();  // the workbook being written is left unwritten
        book.write_cell(0, column[distinct.first_positions[id]]);
        book.write_cell(1, whole(counts[id]));
        book.end_row();
    }
}

// ---- Basic statistics -----------------------------------------------------------------------

enum class StatLayout { Numeric, Date, Other };

// A column with no value at all counts as numeric.
StatLayout layout_of(const Column& column) {
    bool all_numbers = true, all_dates = true;
    for (const Value& v : column.values()) {
        if (v.is_missing()) continue;
        all_numbers = all_numbers && v.is_number();
        all_dates = all_dates && v.kind() == ValueKind::DateTime;
    }
    if (all_numbers) return StatLayout::Numeric;
    return all_dates ? StatLayout::Date : StatLayout::Other;
}

// The value at fraction p of sorted numbers, interpolated between the two nearest positions.
double quantile(const std::vector<double>& sorted, double p) {
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double t = position - static_cast<double>(below);
    if (t == 0) return sorted[below];
    const double a = sorted[below], b = sorted[below + 1];
    // From the nearer end, so that the result stays between the two values.
    return t < 0.5 ? a + (b - a) * t : b - (b - a) * (1 - t);
}

double sample_deviation(const std::vector<double>& numbers, double mean) {
    double squares = 0;
    for (double x : numbers) squares += (x - mean) * (x - mean);
    return std::sqrt(squares / static_cast<double>(numbers.size() - 1));
}

using Statistics = std::vector<std::pair<const char*, Value>>;

// A statistic that cannot be computed stays missing, an empty cell.
Statistics numeric_statistics(const Column& column) {
    std::vector<double> numbers;
    for (const Value& v : column.values())
        if (v.is_number()) numbers.push_back(v.number());
    CarefulSum careful;
    for (double x : numbers) careful.add(x);
    const double sum = careful.value();
    Statistics stats{{kCountLabel, whole(numbers.size())},
                     {kMeanLabel, {}},
                     {kDeviationLabel, {}},
                     {kMinimumLabel, {}},
                     {kFirstQuartileLabel, {}},
                     {kMedianLabel, {}},
                     {kThirdQuartileLabel, {}},
                     {kMaximumLabel, {}},
                     {kSumLabel, Value(sum)}};
    if (numbers.empty()) return stats;
    std::sort(numbers.begin(), numbers.end());
    const double mean = sum / static_cast<double>(numbers.size());
    stats[1].second = Value(mean);
    if (numbers.size() > 1) stats[2].second = Value(sample_deviation(numbers, mean));
    stats[3].second = Value(numbers.front());
    stats[4].second = Value(quantile(numbers, 0.25));
    stats[5].second = Value(quantile(numbers, 0.5));
    stats[6].second = Value(quantile(numbers, 0.75));
    stats[7].second = Value(numbers.back());
    return stats;
}

//! The filled cells of a column: how many, how many distinct values, and the most frequent.
struct Tally {
    std::size_t count = 0;
    std::size_t unique = 0;
    std::size_t top_position = 0;
    std::size_t top_count = 0;
};

// Of equally frequent values the one that comes first in the column is the most frequent.
Tally tally_filled(const Column& column) {
    const DistinctValues distinct = number_distinct_values(column.values());
    const std::vector<std::size_t> counts = distinct.occurrences();
    Tally tally;
    for (std::uint32_t id = 0; id < distinct.count(); ++id) {
        const std::size_t position = distinct.first_positions[id];
        if (column[position].is_missing()) continue;
        tally.count += counts[id];
        ++tally.unique;
        if (counts[id] > tally.top_count) {
            tally.top_count = counts[id];
            tally.top_position = position;
        }
    }
    return tally;
}

// Only called for a column with at least one date.
Statistics date_statistics(const Column& column) {
    const Tally tally = tally_filled(column);
    DateTime first{INT64_MAX}, last{INT64_MIN};
    for (const Value& v : column.values()) {
        if (v.is_missing()) continue;
        first = std::min(first, v.date_time());
        last = std::max(last, v.date_time());
    }
    return {{"count", whole(tally.count)},
            {"unique", whole(tally.unique)},
            {"top", column[tally.top_position]},
            {"freq", whole(tally.top_count)},
            {"first", Value(first)},
            {"last", Value(last)}};
}

// Only called for a column with at least one value.
Statistics other_statistics(const Column& column) {
    const Tally tally = tally_filled(column);
    return {{kCountLabel, whole(tally.count)},
            {kUniqueLabel, whole(tally.unique)},
            {kTopLabel, column[tally.top_position]},
            {kTopCountLabel, whole(tally.top_count)}};
}

// A statistic that is missing leaves its cell empty.
void write_statistics(StreamingWorkbook& book, const Column& column, const std::string& name,
                      CancelPoints&) {
    Statistics stats;
    switch (layout_of(column)) {
        case StatLayout::Numeric:
            stats = numeric_statistics(column);
            break;
        case StatLayout::Date:
            stats = date_statistics(column);
            break;
        case StatLayout::Other:
            stats = other_statistics(column);
            break;
    }
    book.set_column_width(0, kLabelColumnWidth);
    book.write_cell(1, Value(name));
    book.end_row();
    for (const auto& [label, value] : stats) {
        book.write_cell(0, Value(label));
        book.write_cell(1, value);
        book.end_row();
    }
}

// ---- The run --------------------------------------------------------------------------------

//! What tells the two runs apart.
struct StatRun {
    const char* path_not_found;
    bool fills_missing;
    void (*write_sheet)(StreamingWorkbook& book, const Column& column, const std::string& name,
                        CancelPoints& safe_points);
    const char* file_stem;
};

const StatRun kCountsRun{kCountsPathNotFound, true, write_value_counts, kCountsFileStem};
const StatRun kStatsRun{kMoveFilesMessage, false, write_statistics, kStatsFileStem};

Table read_table(const std::string& file) {
    ReadOptions options;
    options.mode = ReadMode::Typed;
    auto read = read_sheet(file, options);
    if (!read)
        throw OperationStop{unreadable_message(read.error(), file, kUnexpected),
                            "ReadFailure: " + read.error().detail};
    return std::move(*read);
}

void run_table_stat(Reporter& reporter, const std::string& file, const std::string& folder_path,
                    const StatRun& run) {
    // A file or folder that is not there, most often because its path is too long.
    if (file.empty() || !QFileInfo::exists(to_qstring(file)) ||
        !QFileInfo(to_qstring(folder_path)).isDir())
        throw OperationStop{run.path_not_found};
    OutputFolder folder(reporter, folder_path,
                        SaveFailureTexts{kUnexpected, kUnexpected, run.path_not_found});
    Table table = read_table(file);
    // A sheet per column: a workbook holds only so many sheets being written at once.
    if (table.column_count() > kMaxResultSheets) throw OperationStop{kTooManyColumns};
    const std::vector<std::u32string> names = prepared_column_names(table);
    const std::vector<std::string> sheet_names = column_sheet_names(names);
    if (run.fills_missing) table.fill_missing(Value(kNotFilled));
    // Sheets go out as they are made: the result holds about as many rows as the table.
    const std::string file_name = folder.fresh_name(run.file_stem + run_time_stamp(), "xlsx");
    StreamingWorkbook book(folder.path(file_name));
    CancelPoints safe_points(reporter);
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        stop_if_cancelled(reporter);  // the workbook being written is left unwritten
        book.add_sheet(sheet_names[c]);
        run.write_sheet(book, table.column(c), to_utf8(names[c]), safe_points);
        reporter.progress(c + 1, table.column_count() + 1);
    }
    stop_on_save_failure(book.close(), file_name, folder.texts());
    reporter.progress(table.column_count() + 1, table.column_count() + 1);
    reporter.success(kMessageTitle, kDone);
}

void counting_by_category(Reporter& reporter, const StatRequest& request) {
    run_table_stat(reporter, request.data_file.value(), request.output_folder.value(), kCountsRun);
}

void counting_quantitative_stat(Reporter& reporter, const StatRequest& request) {
    run_table_stat(reporter, request.data_file.value(), request.output_folder.value(), kStatsRun);
}

// The two buttons share their arguments and their check; an unmade selection is not logged.
std::vector<Argument<StatRequest>> stat_arguments() {
    return {file_argument("INPUT", &StatRequest::data_file),
            folder_argument("FOLDER", &StatRequest::output_folder)};
}
const SelectionCheck<StatRequest> kStatSelections{
    {{&StatRequest::data_file}, {&StatRequest::output_folder}}, kChooseDataFile, false};

}  // namespace

const Operation<StatRequest>& counting_by_category_operation() {
    static const Operation<StatRequest> operation{
        "counting_by_category",
        "Counts the values of every column.",
        stat_arguments(),
        kStatSelections,
        kUnexpected,
        {__FILE__, "counting_by_category", __LINE__},
        counting_by_category,
        {SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kTooManyColumns), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kChooseDataFile), SORNELA_MESSAGE(kCountsPathNotFound),
         SORNELA_MESSAGE(kMoveFilesMessage)},
    };
    return operation;
}

const Operation<StatRequest>& counting_quantitative_stat_operation() {
    static const Operation<StatRequest> operation{
        "counting_quantitative_stat",
        "Basic statistics of every column.",
        stat_arguments(),
        kStatSelections,
        kUnexpected,
        {__FILE__, "counting_quantitative_stat", __LINE__},
        counting_quantitative_stat,
        {SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kTooManyColumns), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kChooseDataFile), SORNELA_MESSAGE(kCountsPathNotFound),
         SORNELA_MESSAGE(kMoveFilesMessage)},
    };
    return operation;
}

}  // namespace sornela
