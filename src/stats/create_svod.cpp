#include "stats/create_svod.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "run/operation_kit.h"
#include "run/report.h"
#include "stats/careful_sum.h"
#include "stats/value_ids.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/text_convert.h"

namespace sornela {

namespace {

const char* const kNotSheet = "В файле нет листа с названием: {sheet}. Проверьте написание!";
const char* const kNotNumbers =
    "Введите порядковые номера колонок в виде цифр разделенных запятыми !";
const char* const kSameColumns =
    "Указаны совпадающие номера колонок в списке колонок по которым будет вестись группировка и в списке колонок по которым будет вестись подсчет - {numbers}\nПорядковые номера колонок должны быть разными.";
const char* const kWrongNumber =
    "В таблице нет колонки с таким порядковым номером: {number} \nВ таблице только {count} колонок ";
const char* const kUnexpected =
    "Возникла ошибка!!! Подробности ошибки в файле error.log. Возможно обрабатываемый файл поврежден.";
const char* const kDone = kDataProcessedMessage;

const char* const kCountHeader = "Количество";
const char* const kShareInGroup = "Доля в % внутри группы";
const char* const kShareOfAll = "Доля в % от общего количества";
const char* const kFileStem = "Сводные данные ";

// Sheets in workbook order.
const char* const kSumSheet = "Сумма";
const char* const kMeanSheet = "Среднее";
const char* const kMedianSheet = "Медиана";
const char* const kMinimumSheet = "Минимум";
const char* const kMaximumSheet = "Максимум";
const char* const kCountSheet = "Количество";
const char* const kUniqueSheet = "Количество уникальных";
const char* const kTopSheet = "Самое частое";
const char* const kTopCountSheet = "Количество самых частых";
const char* const kDuplicateSheet = "Количество дубликатов";
constexpr std::size_t kSheetCount = 10;
// The charts of the sum, mean and count sheets show the first groups.
constexpr std::size_t kChartedGroups = 50;
const char* const kFirstGroupsTitle = " (первые 50 групп из ";

// ---- Column numbers -------------------------------------------------------------------------

//! The runs of decimal digits of a typed text, in order: "2, 4;8" gives "2", "4", "8".
std::vector<std::string> digit_runs(const std::string& text) {
    std::vector<std::string> runs;
    bool in_run = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !in_run) runs.emplace_back();
        if (digit) runs.back() += c;
        in_run = digit;
    }
    return runs;
}

// A typed number as users read it: "012" is 12.
std::string number_of_run(const std::string& run) {
    const std::size_t first = run.find_first_not_of('0');
    return first == std::string::npos ? "0" : run.substr(first);
}

// Digit runs that stand in both texts, compared as typed, in the order of the first text:
// "{'6', '7'}".
std::string common_runs(const std::vector<std::string>& groups,
                        const std::vector<std::string>& targets) {
    std::vector<std::string> common;
    for (const std::string& run : groups)
        if (std::count(targets.begin(), targets.end(), run) &&
            !std::count(common.begin(), common.end(), run))
            common.push_back(run);
    std::string text;
    for (const std::string& run : common) text += (text.empty() ? "'" : ", '") + run + "'";
    return common.empty() ? "" : "{" + text + "}";
}

// The table position a typed number names (0 and 1 both name the first column).
std::size_t column_position(const std::string& run, std::size_t column_count) {
    const std::string number = number_of_run(run);
    const auto value = parse_number<std::uint64_t>(number);  // nothing for a number too large
    const std::uint64_t position = !value ? UINT64_MAX : *value == 0 ? 1 : *value;
    if (position > column_count) {
        const std::string message =
            fill_in(fill_in(kWrongNumber, "number", number), "count", std::to_string(column_count));
        throw OperationStop{message, "WrongNumberColumn: " + number};
    }
    return static_cast<std::size_t>(position - 1);
}

// The named columns in typed order, each once.
std::vector<std::size_t> column_positions(const std::vector<std::string>& runs,
                                          std::size_t column_count) {
    std::vector<std::size_t> positions;
    for (const std::string& run : runs) {
        const std::size_t position = column_position(run, column_count);
        if (std::find(positions.begin(), positions.end(), position) == positions.end())
            positions.push_back(position);
    }
    return positions;
}

// ---- Order of groups and names --------------------------------------------------------------

// Numbers (booleans as 0 and 1), then date-times, then times; texts after all of them.
int order_class(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Whole:
        case ValueKind::Fractional:
        case ValueKind::Boolean:
            return 0;
        case ValueKind::DateTime:
            return 1;
        case ValueKind::Time:
            return 2;
        case ValueKind::Missing:
            return 3;
        case ValueKind::Text:
            return 4;
    }
    return 4;
}

double as_number(const Value& value) {
    return value.kind() == ValueKind::Boolean ? (value.boolean() ? 1.0 : 0.0) : value.number();
}

//! Values that are not texts first, in ascending order, then texts by character code. Values
//! that are equal in order but of different kinds (1 and 1.0) are kept apart by their kind.
bool pivot_less(const Value& a, const Value& b) {
    const int class_a = order_class(a), class_b = order_class(b);
    if (class_a != class_b) return class_a < class_b;
    switch (class_a) {
        case 0:
            if (a.kind() == ValueKind::Whole && b.kind() == ValueKind::Whole)
                return a.whole() < b.whole();
            if (as_number(a) != as_number(b)) return as_number(a) < as_number(b);
            return a.kind() < b.kind();
        case 1:
            return a.date_time() < b.date_time();
        case 2:
            return a.time() < b.time();
        case 4:
            return a.text() < b.text();  // UTF-8 bytes sort as character codes
        default:
            return false;
    }
}

// The place of each row's value among the column's distinct values in pivot order.
std::vector<std::uint32_t> ranks_in_pivot_order(const Column& column, CancelPoints& safe_points) {
    const DistinctValues distinct = number_distinct_values(column.values());
    std::vector<std::uint32_t> ordered(distinct.count());
    std::iota(ordered.begin(), ordered.end(), 0);
    std::sort(ordered.begin(), ordered.end(), [&](std::uint32_t a, std::uint32_t b) {
        safe_points.step();
        return pivot_less(column[distinct.first_positions[a]], column[distinct.first_positions[b]]);
    });
    std::vector<std::uint32_t> rank_of_id(distinct.count());
    for (std::uint32_t rank = 0; rank < ordered.size(); ++rank) rank_of_id[ordered[rank]] = rank;
    std::vector<std::uint32_t> ranks(column.size());
    for (std::size_t row = 0; row < column.size(); ++row)
        ranks[row] = rank_of_id[distinct.ids[row]];
    return ranks;
}

// ---- Groups ---------------------------------------------------------------------------------

//! The rows of a table grouped by the values of the group columns, groups in pivot order.
struct Grouping {
    std::vector<std::size_t> rows;    //!< table rows, group after group
    std::vector<std::size_t> starts;  //!< group g is rows[starts[g]] up to rows[starts[g + 1]]
    //! Per group, the number of its block: the groups that agree in all group columns but the last.
    std::vector<std::size_t> blocks;

    std::size_t count() const { return starts.size() - 1; }
    std::size_t size(std::size_t group) const { return starts[group + 1] - starts[group]; }
    std::size_t first_row(std::size_t group) const { return rows[starts[group]]; }
};

Grouping group_rows(const Table& table, const std::vector<std::size_t>& group_columns,
                    CancelPoints& safe_points) {
    std::vector<std::vector<std::uint32_t>> ranks;
    for (std::size_t column : group_columns)
        ranks.push_back(ranks_in_pivot_order(table.column(column), safe_points));
    Grouping grouping;
    grouping.rows.resize(table.row_count());
    std::iota(grouping.rows.begin(), grouping.rows.end(), 0);
    std::stable_sort(grouping.rows.begin(), grouping.rows.end(), [&](std::size_t a, std::size_t b) {
        safe_points.step();
        for (const auto& r : ranks)
            if (r[a] != r[b]) return r[a] < r[b];
        return false;
    });
    // The first group column in which two rows differ; ranks.size() when they are of one group.
    const auto first_difference = [&](std::size_t a, std::size_t b) {
        std::size_t level = 0;
        while (level < ranks.size() && ranks[level][a] == ranks[level][b]) ++level;
        return level;
    };
    grouping.starts.push_back(0);
    std::size_t block = 0;
    for (std::size_t i = 0; i < grouping.rows.size(); ++i) {
        safe_points.step();
        if (i > 0) {
            const std::size_t level = first_difference(grouping.rows[i - 1], grouping.rows[i]);
            if (level == ranks.size()) continue;
            grouping.starts.push_back(i);
            if (level + 1 < ranks.size()) ++block;
        }
        grouping.blocks.push_back(block);
    }
    if (!grouping.rows.empty()) grouping.starts.push_back(grouping.rows.size());
    return grouping;
}

// ---- Aggregates -----------------------------------------------------------------------------

// Numbers count as themselves, booleans as 0 and 1, everything else (texts, dates, the fill
// text) as 0.
std::vector<double> numeric_view(const Column& column) {
    std::vector<double> numbers(column.size(), 0.0);
    for (std::size_t row = 0; row < column.size(); ++row) {
        const Value& v = column[row];
        if (v.is_number() || v.kind() == ValueKind::Boolean) numbers[row] = as_number(v);
    }
    return numbers;
}

//! The numeric aggregates of one target column, one value per group.
struct NumericAggregates {
    std::vector<Value> sum, mean, median, minimum, maximum;
};

double median_of(std::vector<double>& numbers) {
    const std::size_t middle = numbers.size() / 2;
    std::nth_element(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(middle),
                     numbers.end());
    const double upper = numbers[middle];
    if (numbers.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

NumericAggregates numeric_aggregates(const Column& column, const Grouping& groups,
                                     CancelPoints& safe_points) {
    const std::vector<double> numbers = numeric_view(column);
    NumericAggregates result;
    std::vector<double> members;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        safe_points.step();
        members.clear();
        CarefulSum sum;
        for (std::size_t i = groups.starts[g]; i < groups.starts[g + 1]; ++i) {
            members.push_back(numbers[groups.rows[i]]);
            sum.add(members.back());
        }
        result.sum.emplace_back(sum.value());
        result.mean.emplace_back(sum.value() / static_cast<double>(members.size()));
        result.minimum.emplace_back(*std::min_element(members.begin(), members.end()));
        result.maximum.emplace_back(*std::max_element(members.begin(), members.end()));
        result.median.emplace_back(median_of(members));
    }
    return result;
}

//! How often each distinct text occurs among a group's values, in the order in which the texts
//! first appear in the column.
using TextTally = std::vector<std::size_t>;

std::int64_t count_uniq(const TextTally& tally) { return static_cast<std::int64_t>(tally.size()); }

// Of equally frequent texts the one that first appears in the column.
std::size_t find_top_value(const TextTally& tally) {
    return static_cast<std::size_t>(std::max_element(tally.begin(), tally.end()) - tally.begin());
}

std::int64_t count_top_value(const TextTally& tally) {
    return static_cast<std::int64_t>(*std::max_element(tally.begin(), tally.end()));
}

// Every occurrence of a text that occurs more than once: a, a, b give 2.
std::int64_t count_dupl_value(const TextTally& tally) {
    std::size_t repeated = 0;
    for (std::size_t count : tally)
        if (count > 1) repeated += count;
    return static_cast<std::int64_t>(repeated);
}

//! The text view of a column: each row's text form numbered, equal texts alike.
struct TextView {
    std::vector<std::uint32_t> ids;  //!< per row, numbered in order of first appearance
    std::vector<std::string> texts;  //!< per number
};

TextView text_view(const Column& column) {
    const DistinctValues distinct = number_distinct_values(column.values());
    TextView view;
    std::unordered_map<std::string, std::uint32_t> numbers;
    std::vector<std::uint32_t> text_of_value(distinct.count());
    for (std::uint32_t id = 0; id < distinct.count(); ++id) {
        std::string text = column[distinct.first_positions[id]].to_text();
        const auto [it, added] =
            numbers.emplace(text, static_cast<std::uint32_t>(view.texts.size()));
        if (added) view.texts.push_back(std::move(text));
        text_of_value[id] = it->second;
    }
    view.ids.reserve(column.size());
    for (std::uint32_t id : distinct.ids) view.ids.push_back(text_of_value[id]);
    return view;
}

//! The text aggregates of one target column, one value per group.
struct TextAggregates {
    std::vector<Value> unique, top, top_count, duplicates;
};

TextAggregates text_aggregates(const Column& column, const Grouping& groups,
                               CancelPoints& safe_points) {
    const TextView view = text_view(column);
    TextAggregates result;
    std::vector<std::uint32_t> members;
    TextTally tally;
    std::vector<std::uint32_t> tallied;  // the text of each tally entry
    for (std::size_t g = 0; g < groups.count(); ++g) {
        safe_points.step();
        members.clear();
        for (std::size_t i = groups.starts[g]; i < groups.starts[g + 1]; ++i)
            members.push_back(view.ids[groups.rows[i]]);
        std::sort(members.begin(), members.end());
        tally.clear();
        tallied.clear();
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i == 0 || members[i] != members[i - 1]) {
                tally.push_back(0);
                tallied.push_back(members[i]);
            }
            ++tally.back();
        }
        result.unique.emplace_back(count_uniq(tally));
        result.top.emplace_back(view.texts[tallied[find_top_value(tally)]]);
        result.top_count.emplace_back(count_top_value(tally));
        result.duplicates.emplace_back(count_dupl_value(tally));
    }
    return result;
}

// ---- Counts and shares ----------------------------------------------------------------------

//! The decimal with three places nearest to a share's exact binary value, ties to the even last
//! digit, as the double nearest to that decimal: 0.0625 gives 0.062, 0.1875 gives 0.188.
double round_to_thousandths(double share) {
    if (!(share > 0) || share > 1) return share;  // shares lie between 0 and 1
    int exponent = 0;
    const double fraction = std::frexp(share, &exponent);  // share = fraction * 2^exponent
    constexpr int kMantissaBits = 53;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
    const int shift = kMantissaBits - exponent;    // share = mantissa / 2^shift, shift >= 52
    const std::uint64_t scaled = mantissa * 1000;  // below 2^63: share * 1000 = scaled / 2^shift
    if (shift >= 64) return 0.0;                   // below half a thousandth
    std::uint64_t thousandths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && thousandths % 2 == 1)) ++thousandths;
    return static_cast<double>(thousandths) / 1000;
}

Value percent_share(std::size_t part, std::size_t whole) {
    return Value(round_to_thousandths(static_cast<double>(part) / static_cast<double>(whole)) *
                 100);
}

// Each group's count as a share of the counts of its block (the groups that agree with it in all
// group columns but the last).
std::vector<Value> shares_in_blocks(const Grouping& groups) {
    std::vector<std::size_t> block_totals;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        if (groups.blocks[g] == block_totals.size()) block_totals.push_back(0);
        block_totals[groups.blocks[g]] += groups.size(g);
    }
    std::vector<Value> shares;
    for (std::size_t g = 0; g < groups.count(); ++g)
        shares.push_back(percent_share(groups.size(g), block_totals[groups.blocks[g]]));
    return shares;
}

std::vector<Value> shares_of_all(const Grouping& groups) {
    std::vector<Value> shares;
    for (std::size_t g = 0; g < groups.count(); ++g)
        shares.push_back(percent_share(groups.size(g), groups.rows.size()));
    return shares;
}

// ---- Sheets ---------------------------------------------------------------------------------

//! One pivot sheet: the names and values of its columns after the group columns, and how many
//! of them its chart shows, a series each (none: the sheet has no chart).
struct PivotSheet {
    const char* name;
    std::vector<Value> headers;
    std::vector<std::vector<Value>> columns;
    std::size_t charted = 0;
};

// A column chart over the first groups, the group values of a row together as its category.
void add_pivot_chart(ResultSheet& sheet, const PivotSheet& pivot, std::size_t group_columns,
                     std::size_t groups) {
    if (pivot.charted == 0 || groups == 0) return;
    const auto first_series = static_cast<std::uint32_t>(group_columns);
    const auto last_row = static_cast<std::uint32_t>(std::min(groups, kChartedGroups));
    std::string title = pivot.name;
    if (groups > kChartedGroups) title += kFirstGroupsTitle + std::to_string(groups) + ")";
    ChartRequest chart{
        ChartKind::Column, std::move(title), {1, 0, last_row, first_series - 1}, {}, {}};
    for (std::uint32_t s = 0; s < pivot.charted; ++s)
        chart.series.push_back(
            {0, first_series + s, {1, first_series + s, last_row, first_series + s}});
    const auto last_column = static_cast<std::uint32_t>(group_columns + pivot.columns.size() - 1);
    chart.place = chart_place_beside(last_column, chart);
    sheet.add_chart(std::move(chart));
}

// Row 1 the column names, then a row per group: all its group values, then its aggregates.
void write_pivot_sheet(ResultSheet& sheet, const Table& table,
                       const std::vector<std::size_t>& group_columns, const Grouping& groups,
                       const PivotSheet& pivot, CancelPoints& safe_points) {
    std::uint32_t column = 0;
    for (std::size_t c : group_columns) sheet.set(0, column++, table.column(c).name());
    for (const Value& header : pivot.headers) sheet.set(0, column++, header);
    for (std::size_t g = 0; g < groups.count(); ++g) {
        safe_points.step();
        const auto row = static_cast<std::uint32_t>(g + 1);
        column = 0;
        for (std::size_t c : group_columns)
            sheet.set(row, column++, table.column(c)[groups.first_row(g)]);
        for (const auto& values : pivot.columns) sheet.set(row, column++, values[g]);
    }
    set_automatic_widths(sheet);
    add_pivot_chart(sheet, pivot, group_columns.size(), groups.count());
}

PivotSheet count_sheet(const Grouping& groups, std::size_t group_column_count) {
    // The chart shows the counts, not their shares.
    PivotSheet sheet{kCountSheet, {Value(kCountHeader)}, {{}}, 1};
    for (std::size_t g = 0; g < groups.count(); ++g)
        sheet.columns[0].emplace_back(static_cast<std::int64_t>(groups.size(g)));
    if (group_column_count > 1) {
        sheet.headers.emplace_back(kShareInGroup);
        sheet.columns.push_back(shares_in_blocks(groups));
    }
    sheet.headers.emplace_back(kShareOfAll);
    sheet.columns.push_back(shares_of_all(groups));
    return sheet;
}

// The ten sheets in workbook order; target columns sorted by their names.
std::vector<PivotSheet> pivot_sheets(const Table& table,
                                     const std::vector<std::size_t>& group_columns,
                                     std::vector<std::size_t> targets, const Grouping& groups,
                                     CancelPoints& safe_points) {
    std::sort(targets.begin(), targets.end(), [&](std::size_t a, std::size_t b) {
        return pivot_less(table.column(a).name(), table.column(b).name());
    });
    // The sum and the mean are charted for every target column.
    std::vector<PivotSheet> sheets{{kSumSheet, {}, {}, targets.size()},
                                   {kMeanSheet, {}, {}, targets.size()},
                                   {kMedianSheet, {}, {}},
                                   {kMinimumSheet, {}, {}},
                                   {kMaximumSheet, {}, {}},
                                   count_sheet(groups, group_columns.size()),
                                   {kUniqueSheet, {}, {}},
                                   {kTopSheet, {}, {}},
                                   {kTopCountSheet, {}, {}},
                                   {kDuplicateSheet, {}, {}}};
    for (std::size_t target : targets) {
        const Column& column = table.column(target);
        NumericAggregates numeric = numeric_aggregates(column, groups, safe_points);
        TextAggregates text = text_aggregates(column, groups, safe_points);
        std::vector<Value>* per_sheet[] = {
            &numeric.sum, &numeric.mean, &numeric.median, &numeric.minimum, &numeric.maximum,
            nullptr,      &text.unique,  &text.top,       &text.top_count,  &text.duplicates};
        for (std::size_t s = 0; s < kSheetCount; ++s) {
            if (per_sheet[s] == nullptr) continue;
            sheets[s].headers.push_back(column.name());
            sheets[s].columns.push_back(std::move(*per_sheet[s]));
        }
    }
    return sheets;
}

// ---- The run --------------------------------------------------------------------------------

Table read_filled_table(const std::string& file, const std::string& sheet_name) {
    ReadOptions options;
    options.sheet = sheet_name;
    options.mode = ReadMode::Typed;
    auto read = read_sheet(file, options);
    if (!read && read.error().kind == ReadErrorKind::SheetNotFound)
        throw OperationStop{fill_in(kNotSheet, "sheet", sheet_name), "NotSheet: " + sheet_name};
    if (!read) throw OperationStop{unreadable_message(read.error(), file, kUnreadableFileMessage)};
    Table table = std::move(*read);
    table.fill_missing(Value(kNotFilled));
    return table;
}

std::vector<std::string> typed_numbers(const std::string& text) {
    std::vector<std::string> runs = digit_runs(text);
    if (runs.empty()) throw OperationStop{kNotNumbers, "NotNumberStr: " + text};
    return runs;
}

void run_svod(Reporter& reporter, const std::string& file, const std::string& sheet_name,
              const std::string& folder_path, const std::string& group_text,
              const std::string& target_text) {
    const Table table = read_filled_table(file, sheet_name);
    const std::vector<std::string> group_runs = typed_numbers(group_text);
    const std::vector<std::string> target_runs = typed_numbers(target_text);
    const std::string common = common_runs(group_runs, target_runs);
    if (!common.empty())
        throw OperationStop{fill_in(kSameColumns, "numbers", common), "SameColumns: " + common};
    const std::vector<std::size_t> group_columns =
        column_positions(group_runs, table.column_count());
    const std::vector<std::size_t> target_columns =
        column_positions(target_runs, table.column_count());
    // A folder that is not there, most often because its path is too long.
    if (!QFileInfo(to_qstring(folder_path)).isDir()) throw OperationStop{kMoveFilesMessage};
    OutputFolder folder(reporter, folder_path, SaveFailureTexts{kUnexpected, kUnexpected});
    stop_if_cancelled(reporter);

    // The grouping, the aggregates and the sheets of a table of many groups take a while: the
    // run looks whether to stop as it goes.
    CancelPoints safe_points(reporter);
    const Grouping groups = group_rows(table, group_columns, safe_points);
    const std::vector<PivotSheet> sheets =
        pivot_sheets(table, group_columns, target_columns, groups, safe_points);
    ResultWorkbook workbook;
    workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        stop_if_cancelled(reporter);
        write_pivot_sheet(workbook.create_sheet(sheets[s].name), table, group_columns, groups,
                          sheets[s], safe_points);
        reporter.progress(s + 1, sheets.size() + 1);
    }
    folder.save(workbook, folder.fresh_name(kFileStem + run_time_stamp(), "xlsx"));
    reporter.progress(sheets.size() + 1, sheets.size() + 1);
    reporter.success(kMessageTitle, kDone);
}

void generate_svod_for_columns(Reporter& reporter, const SvodRequest& request) {
    run_svod(reporter, request.data_file.value(), request.sheet_name, request.output_folder.value(),
             request.group_columns, request.target_columns);
}

}  // namespace

const Operation<SvodRequest>& generate_svod_for_columns_operation() {
    using R = SvodRequest;
    static const Operation<R> operation{
        "generate_svod_for_columns",
        "Pivot summaries of one sheet; \"svod\" is a pivot summary (сводная таблица).",
        {file_argument("INPUT", &R::data_file), text_argument("SHEET", &R::sheet_name),
         folder_argument("FOLDER", &R::output_folder),
         text_argument("GROUPS", &R::group_columns, ArgumentKind::Number),
         text_argument("TARGETS", &R::target_columns, ArgumentKind::Number)},
        {{{&R::data_file}, {&R::output_folder}}, kChooseDataFiles},
        kUnexpected,
        {__FILE__, "generate_svod_for_columns", __LINE__},
        generate_svod_for_columns,
        {SORNELA_MESSAGE(kWrongNumber), SORNELA_MESSAGE(kNotSheet),
         SORNELA_MESSAGE(kUnreadableFileMessage), SORNELA_MESSAGE(kNotNumbers),
         SORNELA_MESSAGE(kSameColumns), SORNELA_MESSAGE(kMoveFilesMessage),
         SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseDataFiles)},
    };
    return operation;
}

}  // namespace sornela
