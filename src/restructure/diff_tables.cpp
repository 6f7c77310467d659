#include "restructure/diff_tables.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/read_sheet.h"
#include "tables/sheet_set_writers.h"
#include "tables/table.h"
#include "tables/text_convert.h"
#include "tables/text_pool.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kNoSuchSheet =
    "В файлах нет листа с таким названием!\nПроверьте написание названия листа";
const char* const kUnreadable =
    "Не удалось обработать файлы . Возможно какой то из файлов используемых для сравнения поврежден";
const char* const kShapeDifference =
    "Не совпадают размеры таблиц, В первой таблице {r1}-стр. и {c1}-кол.\nВо второй таблице {r2}-стр. и {c2}-кол.";
const char* const kColumnsDifference =
    "Названия колонок в сравниваемых таблицах отличаются\nКолонок:{names}  нет во второй таблице !!!\nСделайте названия колонок одинаковыми.";
const char* const kBeyondSheet =
    "Отличий слишком много: результат не поместится на лист Excel.\nОтличающихся строк: {rows}, колонок: {columns}. На листе помещается не более {max_rows} строк и {max_columns} колонок.";
const char* const kFileInUse =
    "Не удалось сохранить файл {name}.\nЗакройте файлы Excel в конечной папке, открытые в других программах, и повторите сравнение таблиц.";
const char* const kUnexpected =
    "При сравнении таблиц возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";
const char* const kDone = "Таблицы успешно обработаны";

const char* const kFirstTable = "Первая таблица";
const char* const kSecondTable = "Вторая таблица";
const char* const kAbsDiff = "Разница между первым и вторым значением";
const char* const kPercentDiff = "% второго от первого значения";
const char* const kChangePercDiff = "Изменение в процентах";
const char* const kRowNumberLevel = "№ строки";
const char* const kTableLevel = "Таблица";

const char* const kByColumnsSheet = "По колонкам";
const char* const kByRowsSheet = "По строкам";
const char* const kMeasuresSheet = "Значение разницы";
const char* const kResultStem = "Разница между 2 таблицами ";

const SaveFailureTexts kSaveTexts{kFileInUse, kUnexpected};

// Stages of a run for the progress bar: two readings, the comparison, building, saving.
constexpr std::size_t kStages = 5;

// ---- Reading ----

// A file that opens but is no zip package at all (a text, a picture, an empty file): its workbook
// format cannot be told. A damaged package, an old binary workbook and a file that cannot be
// opened are read failures of another kind.
bool in_no_workbook_format(const std::string& path) {
    if (path.empty()) return false;
    QFile file(to_qstring(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(8);
    const QByteArray zip_signature("PK");
    const QByteArray compound_signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return !head.startsWith(zip_signature) && !head.startsWith(compound_signature);
}

//! A table as the comparison keeps it: the column names, and every cell as the number of its
//! text among the run's texts, so that two full sheets fit in memory side by side.
struct ComparedTable {
    static constexpr std::uint32_t kMissing = std::numeric_limits<std::uint32_t>::max();

    std::vector<Value> names;
    std::size_t rows = 0;
    std::vector<std::vector<std::uint32_t>> cells;  //!< by column, then row

    std::size_t column_count() const { return names.size(); }
};

// Read a column at a time, each pooled before the next is made.
ReadResult<ComparedTable> read_compared_table(const std::string& path,
                                              const std::string& sheet_name, TextPool& pool) {
    ReadOptions options;
    options.sheet = sheet_name;
    options.mode = ReadMode::Text;
    ComparedTable table;
    const auto rows = read_sheet_columns(path, options, [&](Column column) {
        table.names.push_back(column.name());
        std::vector<std::uint32_t>& cells = table.cells.emplace_back();
        cells.reserve(column.size());
        for (const Value& v : column.values())
            cells.push_back(v.is_text() ? pool.add(v.text()) : ComparedTable::kMissing);
    });
    if (!rows) return rows.error();
    table.rows = *rows;
    return table;
}

ComparedTable table_or_stop(ReadResult<ComparedTable> read, const std::string& path) {
    if (read) return std::move(*read);
    if (read.error().kind == ReadErrorKind::SheetNotFound || in_no_workbook_format(path))
        throw OperationStop{kNoSuchSheet};
    throw OperationStop{unreadable_message(read.error(), path, kUnreadable)};
}

// ---- Compatibility ----

void check_shapes(const ComparedTable& first, const ComparedTable& second) {
    if (first.rows == second.rows && first.column_count() == second.column_count()) return;
    std::string message = kShapeDifference;
    message = fill_in(message, "r1", std::to_string(first.rows));
    message = fill_in(message, "c1", std::to_string(first.column_count()));
    message = fill_in(message, "r2", std::to_string(second.rows));
    throw OperationStop{fill_in(message, "c2", std::to_string(second.column_count()))};
}

// Names written as a set: {'Сумма', 2024}; "set()" when there are none.
std::string names_as_set(const std::vector<Value>& names) {
    if (names.empty()) return "set()";
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ", ";
        text += names[i].is_text() ? "'" + names[i].text() + "'" : names[i].to_text();
    }
    return text + "}";
}

void check_column_names(const ComparedTable& first, const ComparedTable& second) {
    const std::vector<Value>& first_names = first.names;
    const std::vector<Value>& second_names = second.names;
    if (first_names == second_names) return;
    std::vector<Value> lacking;
    for (const Value& name : first_names)
        if (std::find(second_names.begin(), second_names.end(), name) == second_names.end())
            lacking.push_back(name);
    throw OperationStop{fill_in(kColumnsDifference, "names", names_as_set(lacking))};
}

// ---- Differences ----

// Equal texts have the same number; a missing value equals only a missing value.
bool cell_differs(const ComparedTable& first, const ComparedTable& second, std::size_t row,
                  std::size_t column) {
    return first.cells[column][row] != second.cells[column][row];
}

//! The values of the compared cells, made only for the cells that differ.
class CellValues {
  public:
    explicit CellValues(const TextPool& pool) : pool_(pool) {}

    Value operator()(const ComparedTable& table, std::size_t row, std::size_t column) const {
        const std::uint32_t text = table.cells[column][row];
        if (text == ComparedTable::kMissing) return Value();
        return Value(std::string(pool_.text(text)));
    }

  private:
    const TextPool& pool_;
};

//! The rows and columns that hold at least one differing cell, in table order.
struct Differences {
    std::vector<std::size_t> rows;
    std::vector<std::size_t> columns;
};

Differences find_differences(const ComparedTable& first, const ComparedTable& second) {
    Differences found;
    std::vector<bool> row_differs(first.rows, false);
    for (std::size_t c = 0; c < first.column_count(); ++c) {
        const std::vector<std::uint32_t>& a = first.cells[c];
        const std::vector<std::uint32_t>& b = second.cells[c];
        bool column_differs = false;
        for (std::size_t r = 0; r < a.size(); ++r) {
            if (a[r] == b[r]) continue;
            row_differs[r] = true;
            column_differs = true;
        }
        if (column_differs) found.columns.push_back(c);
    }
    for (std::size_t r = 0; r < row_differs.size(); ++r)
        if (row_differs[r]) found.rows.push_back(r);
    return found;
}

// "По строкам" takes two sheet rows per differing row below its two header rows, "Значение
// разницы" five sheet columns per differing column beside the row numbers; beyond a sheet's
// limits the workbook could not be saved.
void check_result_fits_on_sheets(const Differences& found) {
    const std::uint64_t rows = 2 + 2 * std::uint64_t{found.rows.size()};
    const std::uint64_t columns = 1 + 5 * std::uint64_t{found.columns.size()};
    if (rows <= xlsx::kMaxRows && columns <= xlsx::kMaxColumns) return;
    std::string message = fill_in(kBeyondSheet, "rows", std::to_string(found.rows.size()));
    message = fill_in(message, "columns", std::to_string(found.columns.size()));
    message = fill_in(message, "max_rows", std::to_string(xlsx::kMaxRows));
    throw OperationStop{fill_in(message, "max_columns", std::to_string(xlsx::kMaxColumns))};
}

// The row number of the source sheet: the header stands in row 1.
Value sheet_row_number(std::size_t row) { return Value(static_cast<std::int64_t>(row + 2)); }

Value measure_value(const std::optional<double>& measure) {
    return measure ? Value(*measure) : Value();
}

// One row per differing row: under each differing column's name the first and the second value
// and, with measures, the three measures of the pair; empty where the column agrees in that row.
Table pairs_by_columns(const ComparedTable& first, const ComparedTable& second,
                       const CellValues& value_of, const Differences& found, bool with_measures) {
    const std::size_t count = found.rows.size();
    std::vector<Column> columns;
    for (std::size_t c : found.columns) {
        std::vector<Value> a(count), b(count), abs_diff, percent_diff, change_perc_diff;
        if (with_measures) {
            abs_diff.resize(count);
            percent_diff.resize(count);
            change_perc_diff.resize(count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t r = found.rows[i];
            if (!cell_differs(first, second, r, c)) continue;
            a[i] = value_of(first, r, c);
            b[i] = value_of(second, r, c);
            if (!with_measures) continue;
            const PairMeasures measures = pair_measures(a[i], b[i]);
            abs_diff[i] = measure_value(measures.abs_diff);
            percent_diff[i] = measure_value(measures.percent_diff);
            change_perc_diff[i] = measure_value(measures.change_perc_diff);
        }
        const Value& name = first.names[c];
        columns.emplace_back(std::vector<Value>{name, Value(kFirstTable)}, std::move(a));
        columns.emplace_back(std::vector<Value>{name, Value(kSecondTable)}, std::move(b));
        if (!with_measures) continue;
        columns.emplace_back(std::vector<Value>{name, Value(kAbsDiff)}, std::move(abs_diff));
        columns.emplace_back(std::vector<Value>{name, Value(kPercentDiff)},
                             std::move(percent_diff));
        columns.emplace_back(std::vector<Value>{name, Value(kChangePercDiff)},
                             std::move(change_perc_diff));
    }
    LabelLevel numbers{Value(kRowNumberLevel), {}};
    for (std::size_t r : found.rows) numbers.values.push_back(sheet_row_number(r));
    return Table(std::move(columns), {std::move(numbers)});
}

// Two rows per differing row, the first table's values above the second's, one column per
// differing column; empty where the column agrees in that row.
Table pairs_by_rows(const ComparedTable& first, const ComparedTable& second,
                    const CellValues& value_of, const Differences& found) {
    const std::size_t count = found.rows.size();
    std::vector<Column> columns;
    for (std::size_t c : found.columns) {
        std::vector<Value> values(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t r = found.rows[i];
            if (!cell_differs(first, second, r, c)) continue;
            values[2 * i] = value_of(first, r, c);
            values[2 * i + 1] = value_of(second, r, c);
        }
        columns.emplace_back(first.names[c], std::move(values));
    }
    LabelLevel numbers{Value(kRowNumberLevel), {}};
    LabelLevel sources{Value(kTableLevel), {}};
    for (std::size_t r : found.rows) {
        numbers.values.insert(numbers.values.end(), 2, sheet_row_number(r));
        sources.values.emplace_back(kFirstTable);
        sources.values.emplace_back(kSecondTable);
    }
    return Table(std::move(columns), {std::move(numbers), std::move(sources)});
}

// ---- Numbers ----

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional point, at least one digit, an optional exponent; a sign may lead.
bool is_decimal_number(std::string_view text) {
    std::size_t i = 0;
    const auto digits_from = [&] {
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = digits_from();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += digits_from();
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits_from() == 0) return false;
    }
    return i == text.size();
}

// Whether a decimal number beyond the range of double is too large rather than too small: the
// order of its first significant digit plus its exponent is positive.
bool beyond_largest_double(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = number[i] == '-';
        if (number[i] == '+' || number[i] == '-') ++i;
        // Capped: far beyond either end of the range already.
        for (; i < number.size() && exponent < 100000; ++i)
            exponent = exponent * 10 + (number[i] - '0');
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first_significant = mantissa.find_first_of("123456789");
    if (first_significant == std::string_view::npos) return false;
    const long long order = first_significant < point
                                ? static_cast<long long>(point - first_significant) - 1
                                : -static_cast<long long>(first_significant - point);
    return order + exponent > 0;
}

double parse_decimal(std::string_view number) {
    const bool negative = number.front() == '-';
    if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
    double value = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)stop;
    if (error == std::errc::result_out_of_range)
        value = beyond_largest_double(number) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

}  // namespace

std::optional<double> numeric_reading(const Value& value) {
    if (value.is_number()) return value.number();
    if (!value.is_text()) return std::nullopt;
    const std::string text = to_utf8(to_qstring(value.text()).trimmed());
    if (!is_decimal_number(text)) return std::nullopt;
    return parse_decimal(text);
}

double round_to_4_places(double value) {
    if (!std::isfinite(value)) return value;
    // Fixed notation of the largest double: 309 digits, a sign, the point and 4 places.
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

PairMeasures pair_measures(const Value& first, const Value& second) {
    const std::optional<double> a = numeric_reading(first);
    const std::optional<double> b = numeric_reading(second);
    if (!a || !b) return {};
    PairMeasures measures;
    measures.abs_diff = std::fabs(*a - *b);
    if (*a == 0) return measures;
    measures.percent_diff = round_to_4_places(*b / *a) * 100;
    measures.change_perc_diff = round_to_4_places((*b - *a) / *a) * 100;
    return measures;
}

namespace {

void find_diffrence(Reporter& reporter, const DiffRequest& request) {
    const std::string &first_file = request.first_file.value(),
                      &second_file = request.second_file.value(),
                      &end_folder = request.folder.value();
    // Known from the start, so that a run stopped early names it too.
    reporter.report_output_folder(end_folder);
    // One after the other, into one pool of texts: the first one's failure is told first.
    TextPool pool;
    const ComparedTable first =
        table_or_stop(read_compared_table(first_file, request.first_sheet, pool), first_file);
    reporter.progress(1, kStages);
    stop_if_cancelled(reporter);
    const ComparedTable second =
        table_or_stop(read_compared_table(second_file, request.second_sheet, pool), second_file);
    reporter.progress(2, kStages);
    stop_if_cancelled(reporter);
    check_shapes(first, second);
    check_column_names(first, second);
    const Differences found = find_differences(first, second);
    check_result_fits_on_sheets(found);
    reporter.progress(3, kStages);
    stop_if_cancelled(reporter);
    const SheetSet sheets{
        {kByColumnsSheet, pairs_by_columns(first, second, CellValues(pool), found, false)},
        {kByRowsSheet, pairs_by_rows(first, second, CellValues(pool), found)},
        {kMeasuresSheet, pairs_by_columns(first, second, CellValues(pool), found, true)},
    };
    const std::string time = run_time_stamp();
    const ResultWorkbook workbook = workbook_of_tables(sheets, true);
    reporter.progress(4, kStages);
    stop_if_cancelled(reporter);
    OutputFolder output(end_folder, kSaveTexts);
    output.save(workbook, output.fresh_name(kResultStem + time, "xlsx"));
    reporter.progress(kStages, kStages);
    reporter.success(kMessageTitle, kDone);
}

}  // namespace

const Operation<DiffRequest>& find_diffrence_operation() {
    static const Operation<DiffRequest> operation{
        "find_diffrence",
        "Lists the cell differences of two tables; \"diffrence\" is the old spelling the command "
        "and error.log keep.",
        {text_argument("SHEET1", &DiffRequest::first_sheet),
         text_argument("SHEET2", &DiffRequest::second_sheet),
         file_argument("FILE1", &DiffRequest::first_file),
         file_argument("FILE2", &DiffRequest::second_file),
         folder_argument("FOLDER", &DiffRequest::folder)},
        {{{&DiffRequest::first_file}, {&DiffRequest::second_file}, {&DiffRequest::folder}},
         kChooseDataFiles},
        kUnexpected,
        {__FILE__, "find_diffrence", __LINE__},
        find_diffrence,
        {SORNELA_MESSAGE(kFileInUse), SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kNoSuchSheet),
         SORNELA_MESSAGE(kUnreadable), SORNELA_MESSAGE(kShapeDifference),
         SORNELA_MESSAGE(kColumnsDifference), SORNELA_MESSAGE(kBeyondSheet), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kChooseDataFiles)},
    };
    return operation;
}

}  // namespace sornela
