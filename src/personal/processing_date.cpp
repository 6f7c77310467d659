#include "personal/processing_date.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/error_log.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/streaming_workbook.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kNoSuchColumn =
    "В таблице нет такой колонки!\nПроверьте написание названия колонки";
const char* const kNoReferenceDate =
    "Введите дату на которую нужно подсчитать текущий возраст.\nПример корректной даты 01.09.2022";
const char* const kBadReferenceDate =
    "Введена некорректная дата относительно которой нужно провести обработку\nПример корректной даты 01.09.2022";
// "работаете", as this run writes it; kMoveFilesMessage writes "работете": the two spellings are
// deliberate.
const char* const kMoveFiles =
    "Перенесите файлы, конечную папку с которой вы работаете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";
const char* const kNoRoomForColumns =
    "В таблице нет места для колонок с результатами обработки!\n"
    "В таблице {columns} колонок, обработка добавит еще {added}, а лист вмещает не более {limit}.\n"
    "Удалите лишние колонки из таблицы и повторите обработку.";
const char* const kFailure = kSeeErrorLogMessage;
const char* const kDone = kDataProcessedMessage;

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
                            failure_text(FailureKind::Value,
                                         "the reference date is not a date: '" + raw_date + "'")};
    return *reference;
}

Value label_or_wrong(const std::optional<std::string>& label) {
    return label ? Value(*label) : Value(kWrongValue);
}

// ---- The derived columns ---------------------------------------------------------------------

struct SchemeColumn {
    AgeScheme scheme;
    const char* name;
};

const SchemeColumn kSchemeColumns[] = {{AgeScheme::Form1PK, k1PKColumn},
                                       {AgeScheme::Form1PO, k1POColumn},
                                       {AgeScheme::FormSPO1, kSPO1Column},
                                       {AgeScheme::Rosstat, kRosstatColumn}};

//! The nine derived columns in the order they are added.
const std::array<const char*, 9> kDerivedColumns{
    kAgeColumn, kMaturityColumn, kMonthNumberColumn, kMonthNameColumn, kYearColumn,
    k1PKColumn, k1POColumn,      kSPO1Column,        kRosstatColumn};

using DerivedRow = std::array<Value, kDerivedColumns.size()>;

// A row without a birth date gets the wrong-value mark in each derived column.
DerivedRow without_birth_date() {
    DerivedRow row;
    row.fill(Value(kWrongValue));
    return row;
}

DerivedRow derived_row(const CivilDate& born, const CivilDate& reference) {
    DerivedRow row;
    const std::int64_t age = calculate_age(born, reference);
    row[0] = Value(age);
    row[1] = Value(calculation_maturity(age));
    row[2] = Value(extract_number_month(born));
    row[3] = Value(extract_name_month(born));
    row[4] = Value(extract_year(born));
    for (std::size_t s = 0; s < std::size(kSchemeColumns); ++s)
        row[5 + s] = label_or_wrong(age_band(kSchemeColumns[s].scheme, age));
    return row;
}

//! Where a column of "Итоговая таблица" takes its cells from: a column of the table as read, a
//! derived column, or the birth dates as the result shows them.
struct ResultColumn {
    enum class Source { Table, Derived, ShownBirth } source;
    std::size_t index;  //!< of the table column or the derived column
    Value name;
};

// The table's columns, a derived column overwriting the one of its name in its place or going at
// the right end, and the birth-date column showing its display texts.
std::vector<ResultColumn> result_columns(const Table& table, std::size_t birth_column) {
    std::vector<ResultColumn> columns;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        columns.push_back({ResultColumn::Source::Table, c, table.column(c).name()});
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        const ResultColumn derived{ResultColumn::Source::Derived, d, Value(kDerivedColumns[d])};
        if (const auto at = table.find_column_by_text(kDerivedColumns[d]))
            columns[*at] = derived;
        else
            columns.push_back(derived);
    }
    columns[birth_column] = {ResultColumn::Source::ShownBirth, birth_column,
                             table.column(birth_column).name()};
    return columns;
}

//! The rows of "Итоговая таблица", made one at a time: a full sheet's derived cells would take
//! several times the memory of the table itself.
class ResultRows {
  public:
    ResultRows(const Table& table, std::size_t birth_column,
               const std::vector<std::optional<CivilDate>>& births,
               const std::optional<CivilDate>& reference)
        : table_(table),
          birth_column_(birth_column),
          births_(births),
          reference_(reference),
          columns_(result_columns(table, birth_column)) {}

    const std::vector<ResultColumn>& columns() const { return columns_; }

    //! Calls `visit(column, value)` for each cell of a data row, left to right.
    template <typename Visit>
    void visit_row(std::size_t row, const DerivedRow& derived, Visit&& visit) const {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const ResultColumn& column = columns_[c];
            switch (column.source) {
                case ResultColumn::Source::Table:
                    visit(c, table_.column(column.index)[row]);
                    break;
                case ResultColumn::Source::Derived:
                    visit(c, derived[column.index]);
                    break;
                case ResultColumn::Source::ShownBirth:
                    visit(c, display_text(table_.column(birth_column_)[row], births_[row]));
                    break;
            }
        }
    }

    DerivedRow derived(std::size_t row) const {
        if (!births_[row]) return without_birth_date();
        return derived_row(*births_[row], *reference_);
    }

  private:
    const Table& table_;
    std::size_t birth_column_;
    const std::vector<std::optional<CivilDate>>& births_;
    const std::optional<CivilDate>& reference_;
    std::vector<ResultColumn> columns_;
};

// ---- Summaries -------------------------------------------------------------------------------

//! Distinct values of a column with the number of rows holding each.
using SummaryRows = std::vector<std::pair<Value, std::size_t>>;

//! Counts the values of a column as they come.
class Tally {
  public:
    void add(const Value& value) {
        // The kind goes into the key, so that the number 5 and the text "5" stay apart.
        std::string key = value.to_text();
        key += static_cast<char>('0' + static_cast<int>(value.kind()));
        const auto [it, added] = index_.emplace(std::move(key), rows_.size());
        if (added) rows_.emplace_back(value, 0);
        ++rows_[it->second].second;
    }
    SummaryRows take() { return std::move(rows_); }

  private:
    SummaryRows rows_;
    std::unordered_map<std::string, std::size_t> index_;
};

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

// The derived column a summary counts.
std::size_t derived_index(const char* name) {
    const auto at = std::find_if(kDerivedColumns.begin(), kDerivedColumns.end(),
                                 [&](const char* c) { return std::string_view(c) == name; });
    return static_cast<std::size_t>(at - kDerivedColumns.begin());
}

//! What a pass over the rows finds before anything is written: the rows of each summary sheet,
//! in the order of the sheets, and the widths of the columns of "Итоговая таблица".
struct Measured {
    std::vector<SummaryRows> summaries;
    std::vector<std::size_t> longest_texts;
};

void widen_for(std::vector<std::size_t>& longest, std::size_t column, const Value& value) {
    if (value.is_text()) longest[column] = std::max(longest[column], text_length(value.text()));
}

Measured measure_rows(const ResultRows& rows, std::size_t row_count, CancelPoints& safe_points) {
    std::vector<Tally> tallies(summaries().size());
    Measured measured{{}, std::vector<std::size_t>(rows.columns().size(), 0)};
    for (std::size_t c = 0; c < rows.columns().size(); ++c)
        widen_for(measured.longest_texts, c, rows.columns()[c].name);
    std::vector<std::size_t> counted;
    for (const Summary& summary : summaries()) counted.push_back(derived_index(summary.column));
    for (std::size_t r = 0; r < row_count; ++r) {
        safe_points.step();
        const DerivedRow derived = rows.derived(r);
        for (std::size_t s = 0; s < tallies.size(); ++s) tallies[s].add(derived[counted[s]]);
        rows.visit_row(r, derived, [&](std::size_t column, const Value& value) {
            widen_for(measured.longest_texts, column, value);
        });
    }
    for (std::size_t s = 0; s < tallies.size(); ++s) {
        measured.summaries.push_back(tallies[s].take());
        summaries()[s].order(measured.summaries.back());
    }
    return measured;
}

// The header row, then the data rows, without row labels; each column as wide as its longest
// text + 2.
void write_whole_table(StreamingWorkbook& book, const ResultRows& rows, std::size_t row_count,
                       const std::vector<std::size_t>& longest_texts, CancelPoints& safe_points) {
    const auto& columns = rows.columns();
    const std::uint32_t last_row = static_cast<std::uint32_t>(row_count);
    const std::uint32_t last_column = static_cast<std::uint32_t>(columns.size() - 1);
    book.add_sheet(kResultSheet, std::pair{last_row, last_column});
    for (std::size_t c = 0; c < longest_texts.size(); ++c)
        book.set_column_width(static_cast<std::uint32_t>(c),
                              static_cast<double>(longest_texts[c] + 2));
    for (std::size_t c = 0; c < columns.size(); ++c)
        book.write_cell(static_cast<std::uint32_t>(c), columns[c].name);
    book.end_row();
    for (std::size_t r = 0; r < row_count; ++r) {
        safe_points.step();
        rows.visit_row(r, rows.derived(r), [&](std::size_t column, const Value& value) {
            book.write_cell(static_cast<std::uint32_t>(column), value);
        });
        book.end_row();
    }
}

// A1 empty, "Количество" in B1, the counted column's name in A2, then a value and its count per
// row; the default widths. A column chart of the counts, in the rows' order, stands beside them.
void write_summary(StreamingWorkbook& book, const Summary& summary, const SummaryRows& rows) {
    constexpr std::uint32_t kFirstValueRow = 2;
    book.add_sheet(summary.sheet);
    if (!rows.empty())
        book.add_chart(count_chart(ChartKind::Column, summary.column, kFirstValueRow,
                                   static_cast<std::uint32_t>(rows.size())));
    book.write_cell(1, Value(kCount));
    book.end_row();
    book.write_cell(0, Value(summary.column));
    book.end_row();
    for (const auto& [value, count] : rows) {
        book.write_cell(0, value);
        book.write_cell(1, Value(static_cast<std::int64_t>(count)));
        book.end_row();
    }
}

// The characters of the column name that become "_" where it stands in the file name.
constexpr std::string_view kColumnNameReplaced = "\r\b\n\t<> :\"?*|\\/";

const SaveFailureTexts kSaveTexts{kFailure, kFailure, kMoveFiles};

// The derived columns the table lacks go at its right end, within the sheet's last column.
void refuse_table_without_room(const Table& table) {
    std::size_t added = 0;
    for (const char* name : kDerivedColumns) added += !table.find_column_by_text(name);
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
        throw OperationStop{kNoSuchColumn,
                            failure_text(FailureKind::Key, "no column '" + name_column + "'")};
    refuse_table_without_room(table);
    reporter.progress(1, kSteps);
    stop_if_cancelled(reporter);

    const std::vector<Value>& cells = table.column(*birth_column).values();
    std::vector<std::optional<CivilDate>> births;
    births.reserve(cells.size());
    CancelPoints safe_points(reporter);
    for (const Value& cell : cells) {
        safe_points.step();
        births.push_back(read_day_first_date(cell));
    }
    // The reference date is read with the first row's age: a table without rows never needs it.
    std::optional<CivilDate> reference;
    if (!births.empty()) reference = read_reference_date(raw_date);
    const ResultRows rows(table, *birth_column, births, reference);
    const Measured measured = measure_rows(rows, table.row_count(), safe_points);
    reporter.progress(2, kSteps);
    stop_if_cancelled(reporter);

    OutputFolder folder(path_to_end_folder, kSaveTexts);
    std::string stem =
        fill_in(kFileName, "column", replace_characters(name_column, kColumnNameReplaced, '_'));
    stem = safe_file_name(fill_in(stem, "time", run_time_stamp()));
    const std::string file_name = folder.fresh_name(stem, "xlsx");
    // Written row by row: the table is not copied into a workbook first. A run stopped on the
    // way leaves no file.
    folder.save(file_name, [&](const std::string& path) {
        StreamingWorkbook book(path);
        write_whole_table(book, rows, table.row_count(), measured.longest_texts, safe_points);
        for (std::size_t s = 0; s < summaries().size(); ++s)
            write_summary(book, summaries()[s], measured.summaries[s]);
        return book.close();
    });
    reporter.progress(kSteps, kSteps);
    reporter.success(kMessageTitle, kDone);
}

void proccessing_date(Reporter& reporter, const BirthDatesRequest& request) {
    run_processing(reporter, request.date_entry, request.name_column, request.data_file.value(),
                   request.output_folder.value());
}

}  // namespace

const Operation<BirthDatesRequest>& proccessing_date_operation() {
    using R = BirthDatesRequest;
    static const Operation<R> operation{
        "proccessing_date",
        "Ages and age groups from birth dates; \"proccessing\" is the old spelling the command "
        "and error.log keep.",
        {text_argument("DATE", &R::date_entry), text_argument("COLUMN", &R::name_column),
         file_argument("INPUT", &R::data_file), folder_argument("FOLDER", &R::output_folder)},
        // A selection never made is the user's slip, not a failure: it is not logged.
        {{{&R::data_file}, {&R::output_folder}}, kChooseDataFile, false},
        kFailure,
        {__FILE__, "proccessing_date", __LINE__},
        proccessing_date,
        {SORNELA_MESSAGE(kNoReferenceDate), SORNELA_MESSAGE(kBadReferenceDate),
         SORNELA_MESSAGE(kFailure), SORNELA_MESSAGE(kMoveFiles), SORNELA_MESSAGE(kNoRoomForColumns),
         SORNELA_MESSAGE(kUnreadableFileMessage), SORNELA_MESSAGE(kNoSuchColumn),
         SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseDataFile)},
    };
    return operation;
}

}  // namespace sornela
