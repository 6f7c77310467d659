#include "personal/processing_date.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tables/operation_kit.h"
#include "tables/read_sheet.h"
#include "tables/report.h"
#include "tables/result_workbook.h"
#include "tables/support_functions.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kNoSuchColumn =
    "В таблице нет такой колонки!\nПроверьте написание названия колонки";
const char* const kNoReferenceDate =
    "Введите дату на которую нужно подсчитать текущий возраст.\nПример корректной даты 01.09.2022";
const char* const kBadReferenceDate =
    "Введена некорректная дата относительно которой нужно провести обработку\nПример корректной даты 01.09.2022";
const char* const kMoveFiles =
    "Перенесите файлы, конечную папку с которой вы работаете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";
const char* const kNoRoomForColumns =
    "В таблице нет места для колонок с результатами обработки!\n"
    "В таблице {columns} колонок, обработка добавит еще {added}, а лист вмещает не более {limit}.\n"
    "Удалите лишние колонки из таблицы и повторите обработку.";
const char* const kFailure = "Возникла ошибка!!! Подробности ошибки в файле error.log";
const char* const kDone = "Данные успешно обработаны";

const char* const kWrongValue = "Ошибочное значение!!!";
const char* const kNotADate = "Некорректное значение - ";
const char* const kEmptyCell = "Пустая ячейка";
const char* const kCount = "Количество";
const char* const kResultSheet = "Итоговая таблица";
const char* const kFileName = "Результат обработки колонки {column} от {time}";

const char* const kAgeColumn = "Текущий возраст";
const char* const kMaturityColumn = "Совершеннолетие";
const char* const kMonthNumberColumn = "Порядковый номер месяца рождения";
const char* const kMonthNameColumn = "Название месяца рождения";
const char* const kYearColumn = "Год рождения";
const char* const k1PKColumn = "1-ПК Категория";
const char* const k1POColumn = "1-ПО Категория";
const char* const kSPO1Column = "СПО-1 Категория";
const char* const kRosstatColumn = "Росстат Категория";

const std::array<const char*, 4> kMaturityLabels{kAdultLabel, kMinorLabel, kNegativeAgeLabel,
                                                 kWrongValue};

// ---- One row's facts -------------------------------------------------------------------------

bool is_empty_cell(const Value& value) {
    return value.is_missing() || (value.is_text() && value.text().empty());
}

// The birth-date cell as the result shows it.
Value display_text(const Value& cell, const std::optional<CivilDate>& born) {
    if (born) return Value(civil_date_text(*born));
    return Value(kNotADate + (is_empty_cell(cell) ? std::string(kEmptyCell) : cell.to_text()));
}

// The reference date the ages are counted at; a missing or wrong one ends the run.
CivilDate read_reference_date(const std::string& raw_date) {
    if (trimmed_spaces(raw_date).empty()) throw OperationStop{kNoReferenceDate};
    const auto reference = read_day_first_date(Value(raw_date));
    if (!reference)
        throw OperationStop{kBadReferenceDate,
                            "ValueError: the reference date is not a date: '" + raw_date + "'"};
    return *reference;
}

Value label_or_wrong(const std::optional<std::string>& label) {
    return label ? Value(*label) : Value(kWrongValue);
}

// ---- The derived columns ---------------------------------------------------------------------

struct DerivedColumn {
    const char* name;
    std::vector<Value> values;
};

struct SchemeColumn {
    AgeScheme scheme;
    const char* name;
};

const SchemeColumn kSchemeColumns[] = {{AgeScheme::Form1PK, k1PKColumn},
                                       {AgeScheme::Form1PO, k1POColumn},
                                       {AgeScheme::FormSPO1, kSPO1Column},
                                       {AgeScheme::Rosstat, kRosstatColumn}};

// The nine columns in the order they are added; a row without a birth date gets the wrong-value
// mark in each of them. The reference date is there whenever there are rows.
std::vector<DerivedColumn> derived_columns(const std::vector<std::optional<CivilDate>>& births,
                                           const std::optional<CivilDate>& reference,
                                           CancelPoints& safe_points) {
    std::vector<DerivedColumn> columns{{kAgeColumn, {}},
                                       {kMaturityColumn, {}},
                                       {kMonthNumberColumn, {}},
                                       {kMonthNameColumn, {}},
                                       {kYearColumn, {}}};
    for (const SchemeColumn& scheme : kSchemeColumns) columns.push_back({scheme.name, {}});
    for (DerivedColumn& column : columns) column.values.reserve(births.size());
    for (const auto& born : births) {
        safe_points.step();
        if (!born) {
            for (DerivedColumn& column : columns) column.values.emplace_back(kWrongValue);
            continue;
        }
        const std::int64_t age = calculate_age(*born, *reference);
        columns[0].values.emplace_back(age);
        columns[1].values.emplace_back(calculation_maturity(age));
        columns[2].values.emplace_back(extract_number_month(*born));
        columns[3].values.emplace_back(extract_name_month(*born));
        columns[4].values.emplace_back(extract_year(*born));
        for (std::size_t s = 0; s < std::size(kSchemeColumns); ++s)
            columns[5 + s].values.push_back(
                label_or_wrong(age_band(kSchemeColumns[s].scheme, age)));
    }
    return columns;
}

// Overwrites the column of that name in its place, or appends it.
void put_column(Table& table, const std::string& name, std::vector<Value> values) {
    if (const auto at = table.find_column_by_text(name)) {
        Column& column = table.column(*at);
        column.mutable_values() = std::move(values);
        column.set_kind(ColumnKind::Mixed);
        return;
    }
    table.add_column(Column(Value(name), std::move(values), ColumnKind::Mixed));
}

// ---- Summaries -------------------------------------------------------------------------------

//! Distinct values of a column with the number of rows holding each.
using SummaryRows = std::vector<std::pair<Value, std::size_t>>;

SummaryRows tally(const std::vector<Value>& values) {
    SummaryRows rows;
    std::unordered_map<std::string, std::size_t> index;
    for (const Value& value : values) {
        // The kind goes into the key, so that the number 5 and the text "5" stay apart.
        std::string key = value.to_text();
        key += static_cast<char>('0' + static_cast<int>(value.kind()));
        const auto [it, added] = index.emplace(std::move(key), rows.size());
        if (added) rows.emplace_back(value, 0);
        ++rows[it->second].second;
    }
    return rows;
}

// Position of a text in a list of labels; texts not in it, the wrong-value mark among them, last.
template <typename Labels>
std::size_t rank_in(const Labels& labels, const Value& value) {
    if (!value.is_text()) return std::size(labels);
    const auto at = std::find_if(std::begin(labels), std::end(labels),
                                 [&](const auto& label) { return value.text() == label; });
    return static_cast<std::size_t>(at - std::begin(labels));
}

using SummaryOrder = std::function<void(SummaryRows&)>;

// Largest count first; equal counts in the order adult, minor, negative age, wrong value.
void by_count(SummaryRows& rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return rank_in(kMaturityLabels, a.first) < rank_in(kMaturityLabels, b.first);
    });
}

// Ascending numbers, then the wrong-value mark.
void numbers_then_wrong(SummaryRows& rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.first.is_number() != b.first.is_number()) return a.first.is_number();
        return a.first.is_number() && a.first.number() < b.first.number();
    });
}

// In the order of a list of labels, then the wrong-value mark.
template <typename Labels>
SummaryOrder in_label_order(const Labels& labels) {
    return [&labels](SummaryRows& rows) {
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            return rank_in(labels, a.first) < rank_in(labels, b.first);
        });
    };
}

// Ascending character codes: digits, then capital Cyrillic letters, then small ones.
void by_character_code(SummaryRows& rows) {
    // Comparing UTF-8 bytes as unsigned numbers orders by character code.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first.to_text() < b.first.to_text(); });
}

struct Summary {
    const char* sheet;
    const char* column;
    SummaryOrder order;
};

const std::vector<Summary>& summaries() {
    static const std::vector<const char*> kRosstatLabels = age_band_labels(AgeScheme::Rosstat);
    static const std::vector<Summary> all{
        {"Свод сов_несов", kMaturityColumn, by_count},
        {"Свод по возрастам", kAgeColumn, numbers_then_wrong},
        {"Свод по месяцам", kMonthNameColumn, in_label_order(kMonthNames)},
        {"Свод по годам", kYearColumn, numbers_then_wrong},
        {"Свод по 1-ПК", k1PKColumn, by_character_code},
        {"Свод по 1-ПО", k1POColumn, by_character_code},
        {"Свод по СПО-1", kSPO1Column, by_character_code},
        {"Свод по категориям Росстата", kRosstatColumn, in_label_order(kRosstatLabels)},
    };
    return all;
}

// A1 empty, "Количество" in B1, the counted column's name in A2, then a value and its count per
// row.
void write_summary(ResultSheet& sheet, const char* column, const SummaryRows& rows) {
    sheet.set(0, 1, Value(kCount));
    sheet.set(1, 0, Value(column));
    std::uint32_t row = 2;
    for (const auto& [value, count] : rows) {
        sheet.set(row, 0, value);
        sheet.set(row++, 1, Value(static_cast<std::int64_t>(count)));
    }
}

const std::vector<Value>& values_named(const std::vector<DerivedColumn>& columns,
                                       const char* name) {
    return std::find_if(columns.begin(), columns.end(),
                        [&](const DerivedColumn& c) { return std::string_view(c.name) == name; })
        ->values;
}

//! The rows of each summary sheet, in the order of the sheets.
std::vector<SummaryRows> summary_rows(const std::vector<DerivedColumn>& derived) {
    std::vector<SummaryRows> all;
    for (const Summary& summary : summaries()) {
        SummaryRows rows = tally(values_named(derived, summary.column));
        summary.order(rows);
        all.push_back(std::move(rows));
    }
    return all;
}

ResultWorkbook result_workbook(const Table& table, const std::vector<SummaryRows>& counted) {
    ResultWorkbook workbook;
    ResultSheet& whole = *workbook.sheet(ResultWorkbook::kDefaultSheet);
    whole.set_name(kResultSheet);
    table_to_rows(whole, table, false);
    set_automatic_widths(whole);
    for (std::size_t s = 0; s < summaries().size(); ++s)
        write_summary(workbook.create_sheet(summaries()[s].sheet), summaries()[s].column,
                      counted[s]);
    return workbook;
}

// The characters of the column name that become "_" where it stands in the file name.
constexpr std::string_view kColumnNameReplaced = "\r\b\n\t<> :\"?*|\\/";

const SaveFailureTexts kSaveTexts{kFailure, kFailure, kMoveFiles};

// The derived columns the table lacks go at its right end, within the sheet's last column.
void refuse_table_without_room(const Table& table) {
    std::size_t added = 0;
    for (const char* name : {kAgeColumn, kMaturityColumn, kMonthNumberColumn, kMonthNameColumn,
                             kYearColumn, k1PKColumn, k1POColumn, kSPO1Column, kRosstatColumn})
        added += !table.find_column_by_text(name);
    if (table.column_count() + added <= xlsx::kMaxColumns) return;
    std::string message =
        fill_in(kNoRoomForColumns, "columns", std::to_string(table.column_count()));
    message = fill_in(message, "added", std::to_string(added));
    throw OperationStop{fill_in(message, "limit", std::to_string(xlsx::kMaxColumns))};
}

void run_processing(Reporter& reporter, const std::string& raw_date, const std::string& name_column,
                    const std::string& name_file_data, const std::string& path_to_end_folder) {
    constexpr std::size_t kSteps = 3;
    // Known from the start, so that a run stopped early names it too.
    reporter.report_output_folder(path_to_end_folder);
    // Every value as stored: a column of codes typed as text ("007") keeps its leading zeros in
    // the result, as a column-wide typing would turn it into numbers.
    ReadOptions options;
    options.mode = ReadMode::TypedKeepBlanks;
    auto read = read_sheet(name_file_data, options);
    if (!read)
        throw OperationStop{
            unreadable_message(read.error(), name_file_data, kUnreadableFileMessage)};
    Table table = std::move(*read);
    const auto birth_column = table.find_column_by_text(name_column);
    if (!birth_column)
        throw OperationStop{kNoSuchColumn, "KeyError: no column '" + name_column + "'"};
    refuse_table_without_room(table);
    reporter.progress(1, kSteps);
    stop_if_cancelled(reporter);

    const std::vector<Value>& cells = table.column(*birth_column).values();
    std::vector<std::optional<CivilDate>> births;
    std::vector<Value> shown;
    births.reserve(cells.size());
    shown.reserve(cells.size());
    CancelPoints safe_points(reporter);
    for (const Value& cell : cells) {
        safe_points.step();
        births.push_back(read_day_first_date(cell));
        shown.push_back(display_text(cell, births.back()));
    }
    // The reference date is read with the first row's age: a table without rows never needs it.
    std::optional<CivilDate> reference;
    if (!births.empty()) reference = read_reference_date(raw_date);
    std::vector<DerivedColumn> derived = derived_columns(births, reference, safe_points);
    const std::vector<SummaryRows> counted = summary_rows(derived);
    for (DerivedColumn& column : derived) put_column(table, column.name, std::move(column.values));
    table.column(*birth_column).mutable_values() = std::move(shown);
    table.column(*birth_column).set_kind(ColumnKind::Mixed);
    reporter.progress(2, kSteps);
    stop_if_cancelled(reporter);

    const ResultWorkbook workbook = result_workbook(table, counted);
    stop_if_cancelled(reporter);
    OutputFolder folder(path_to_end_folder, kSaveTexts);
    std::string stem =
        fill_in(kFileName, "column", replace_characters(name_column, kColumnNameReplaced, '_'));
    stem = safe_file_name(fill_in(stem, "time", run_time_stamp()));
    folder.save(workbook, folder.fresh_name(stem, "xlsx"));
    reporter.progress(kSteps, kSteps);
    reporter.success(kMessageTitle, kDone);
}

}  // namespace

void proccessing_date(Reporter& reporter, const std::string& raw_date,
                      const std::string& name_column, const std::string& name_file_data,
                      const std::string& path_to_end_folder) {
    run_or_stop(reporter, kFailure, [&] {
        run_processing(reporter, raw_date, name_column, name_file_data, path_to_end_folder);
    });
}

void calculate_date(Reporter& reporter, const std::string& entry_date,
                    const std::string& entry_name_column,
                    const std::optional<std::string>& name_file_data,
                    const std::optional<std::string>& path_to_end_folder) {
    // A selection never made is the user's slip, not a failure: it is not logged.
    if (!name_file_data || !path_to_end_folder) {
        reporter.error(kMessageTitle, kChooseDataFile);
        return;
    }
    proccessing_date(reporter, entry_date, entry_name_column, *name_file_data, *path_to_end_folder);
}

}  // namespace sornela
