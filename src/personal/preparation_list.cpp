#include "personal/preparation_list.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>

#include "files/atomic_file.h"
#include "files/error_log.h"
#include "personal/list_duplicates.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/sheet_set_writers.h"
#include "tables/streaming_workbook.h"
#include "tables/text_pool.h"
#include "tables/unicode_text.h"

namespace sornela {

using list_preparation::duplicates_over_keys;
using list_preparation::kTooManyListRows;
using list_preparation::kTooManyListSheets;
using list_preparation::repeated_rows;
using list_preparation::RepeatedRows;
using list_preparation::sheet_row_number;
using list_preparation::trimmed_text;
using list_preparation::value_ids;
using list_preparation::write_duplicates_over_keys;

namespace {

const char* const kNoNumbers = "Введите числа через запятую. Например 3,8,25,1";
const char* const kNumberBeyond =
    "Введите числа не превышающие количество колонок в таблице которую вы хотите обработать";
const char* const kTooManyColumns =
    "В таблице больше 252 колонок.\nПоиск дубликатов и смешений по каждой колонке возможен только в таблицах не более чем из 252 колонок.";
const char* const kFileInUse =
    "Не удалось сохранить файл {name}.\nЗакройте файлы Excel в конечной папке, открытые в других программах, и повторите обработку.";
const char* const kUnexpected =
    "При обработке списка возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";
const char* const kDone = kDataProcessedMessage;

const char* const kErrorRowNumber = "№ строки с ошибкой в исходном файле";
const std::vector<std::string> kSpareSheets{"Sheet", "Sheet1", "Для подсчета"};

// Each column gets a sheet of its own.
constexpr std::size_t kMaxPerColumnColumns = kMaxResultSheets;
constexpr std::size_t kErrorSheetNameLength = 27;
constexpr double kCountValueWidth = 50;

const SaveFailureTexts kSaveTexts{kFileInUse, kUnexpected};

// Ascending by value: texts by character code, missing values last; equal values keep table order.
void sort_by_value(std::vector<std::size_t>& rows, const Column& column) {
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        const Value& x = column[a];
        const Value& y = column[b];
        if (x.is_missing() || y.is_missing()) return !x.is_missing() && y.is_missing();
        if (x == y) return false;  // cells showing one held text, without comparing it again
        if (x.is_text() && y.is_text()) return x.text() < y.text();
        return x.to_text() < y.to_text();
    });
}

// ---- Reading and checking the input -------------------------------------------------------

Table read_list(const std::string& file) {
    auto read = read_sheet(file);
    if (!read) throw OperationStop{unreadable_message(read.error(), file, kUnreadableFileMessage)};
    Table table = std::move(*read);
    table.names_to_text();
    return table;
}

std::vector<std::size_t> key_columns(const std::string& entry, const Table& table) {
    const std::vector<long long> positions = column_positions_of_entry(entry);
    if (positions.empty()) {
        SORNELA_LOG_FAILURE("NoMoreNumberColumn: " + entry);
        throw OperationStop{kNoNumbers};
    }
    std::vector<std::size_t> keys;
    for (long long p : positions) {
        if (p < 0 || static_cast<unsigned long long>(p) >= table.column_count()) {
            SORNELA_LOG_FAILURE("NotNumberColumn: " + entry);
            throw OperationStop{kNumberBeyond};
        }
        keys.push_back(static_cast<std::size_t>(p));
    }
    return keys;
}

// ---- Duplicates and mixed alphabets per column ----------------------------------------------

using RowsOfColumn = std::function<std::vector<std::size_t>(std::size_t column)>;

// Writes the cells of a table into a workbook whose sheets show the same cells many times over:
// each text is found among the workbook's shared strings once, at its first writing, and written
// by its number after that.
class RepeatedCellWriter {
  public:
    RepeatedCellWriter(StreamingWorkbook& book, const Table& table)
        : book_(book), table_(table), numbers_(table.column_count()) {}

    void write(std::uint32_t to_column, std::size_t column, std::size_t row) {
        std::vector<std::uint32_t>& numbers = numbers_[column];
        if (numbers.empty()) numbers.assign(table_.row_count(), kNotSeen);
        std::uint32_t& number = numbers[row];
        if (number == kNotSeen) number = shared_number(table_.column(column)[row]);
        if (number == kNoText)
            book_.write_cell(to_column, table_.column(column)[row]);
        else
            book_.write_shared_text(to_column, number);
    }

  private:
    static constexpr std::uint32_t kNotSeen = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t kNoText = kNotSeen - 1;

    std::uint32_t shared_number(const Value& value) {
        if (!value.is_text() || value.text().empty()) return kNoText;
        return book_.share_text_of(value);
    }

    StreamingWorkbook& book_;
    const Table& table_;
    std::vector<std::vector<std::uint32_t>> numbers_;  // by column, then row
};

void write_column_sheet(StreamingWorkbook& book, RepeatedCellWriter& cells, const Table& table,
                        const std::string& number_header, const std::vector<std::size_t>& rows) {
    book.write_cell(0, Value(number_header));
    for (std::size_t c = 0; c < table.column_count(); ++c)
        book.write_cell(static_cast<std::uint32_t>(c + 1), table.column(c).name());
    book.end_row();
    for (std::size_t row : rows) {
        book.write_cell(0, sheet_row_number(table, row));
        for (std::size_t c = 0; c < table.column_count(); ++c)
            cells.write(static_cast<std::uint32_t>(c + 1), c, row);
        book.end_row();
    }
}

// A sheet per column that has rows to show, written row by row in one pass.
// A run asked to stop leaves the workbook unwritten.
void write_per_column_workbook(const Reporter& reporter, const Table& table,
                               const OutputFolder& folder, const std::string& file,
                               const std::string& number_header, const RowsOfColumn& rows_of) {
    StreamingWorkbook book(folder.path(file));
    RepeatedCellWriter cells(book, table);
    UniqueNames names;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        stop_if_cancelled(reporter);
        std::vector<std::size_t> rows = rows_of(c);
        if (rows.empty()) continue;
        sort_by_value(rows, table.column(c));
        book.add_sheet(names.take(shortened_sheet_name(table.column(c).name().to_text()), c));
        write_column_sheet(book, cells, table, number_header, rows);
    }
    stop_on_save_failure(book.close(), file, kSaveTexts);
}

std::vector<std::size_t> rows_with_mixing(const Column& column) {
    std::vector<std::size_t> rows;
    SharedTextMemo<bool> marked;
    for (std::size_t row = 0; row < column.size(); ++row) {
        const Value& cell = column[row];
        if (marked.get(cell, [&] {
                return cell.is_text() && cell.text().find(kMixingMarker) != std::string::npos;
            }))
            rows.push_back(row);
    }
    return rows;
}

// ---- Value counts ---------------------------------------------------------------------------

// The values of a column that occur in it, each as its first row and its count, largest first.
using ValueCounts = std::vector<std::pair<std::size_t, std::int64_t>>;

ValueCounts count_values(const Column& column) {
    const std::vector<std::uint32_t> ids = value_ids(column);
    ValueCounts counts;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        if (column[row].is_missing()) continue;
        const std::size_t value = ids[row] - 1;
        if (value == counts.size()) counts.push_back({row, 0});
        ++counts[value].second;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}

// The counts of every column; a sheet that would not hold its values, between the header and the
// total, ends the run before anything is written.
std::vector<ValueCounts> count_every_column(const Table& table, const std::string& file) {
    std::vector<ValueCounts> columns;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        columns.push_back(count_values(table.column(c)));
        if (columns.back().size() + 2 > StreamingWorkbook::kMaxRows)
            throw OperationStop{
                fill_in(fill_in(kTooManyListRows, "name", file), "sheet", std::to_string(c + 1))};
    }
    return columns;
}

void fill_count_sheet(ResultSheet& sheet, const Column& column, const ValueCounts& counts) {
    sheet.set(0, 1, Value("Количество"));
    std::int64_t total = 0;
    std::uint32_t r = 1;
    for (const auto& [row, count] : counts) {
        sheet.set(r, 0, column[row]);
        sheet.set(r, 1, Value(count));
        total += count;
        ++r;
    }
    sheet.set(r, 0, Value("Итого"));
    sheet.set(r, 1, Value(total));
    sheet.set_column_width(0, kCountValueWidth);
}

ResultWorkbook value_counts(const Table& table, const std::vector<ValueCounts>& counts) {
    ResultWorkbook workbook;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        fill_count_sheet(workbook.create_sheet(std::to_string(c + 1), c), table.column(c),
                         counts[c]);
    if (table.column_count() > 0) workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    return workbook;
}

void write_prep_sheets(SheetSet sheets, OutputFolder& folder, const std::string& file) {
    auto workbook = workbook_of_list_findings(sheets, false);
    sheets.clear();  // the workbook holds its own copy of every cell
    if (!workbook) throw OperationStop{fill_in(kTooManyListSheets, "name", file)};
    remove_sheets(*workbook, kSpareSheets);
    folder.hold(*workbook, file);
}

// ---- The cleaned list and its errors --------------------------------------------------------

// Whether a cell holds an error text, looked for once in a long text that many cells show.
class ErrorCells {
  public:
    bool operator()(const Value& cell) {
        return found_.get(cell, [&] { return contains_error(cell); });
    }

  private:
    SharedTextMemo<bool> found_;
};

// A row of the cleaned list is highlighted where a cell holds an error; the header row where a
// header past the first column does.
bool row_has_error(const Table& table, std::size_t row, ErrorCells& is_error) {
    for (std::size_t c = 0; c < table.column_count(); ++c)
        if (is_error(table.column(c)[row])) return true;
    return false;
}

bool header_has_error(const Table& table) {
    for (std::size_t c = 1; c < table.column_count(); ++c)
        if (contains_error(table.column(c).name())) return true;
    return false;
}

// The longest text of each column, header included, plus two characters, at most 40.
std::vector<double> cleaned_list_widths(const Table& table) {
    constexpr double kWidthCap = 40.0;
    std::vector<double> widths;
    SharedTextMemo<std::size_t> lengths;  // of the long texts that many cells show
    for (const Column& column : table.columns()) {
        std::size_t longest = column.name().is_text() ? text_length(column.name().text()) : 0;
        for (const Value& value : column.values())
            if (value.is_text())
                longest = std::max(longest,
                                   lengths.get(value, [&] { return text_length(value.text()); }));
        widths.push_back(std::min(static_cast<double>(longest + 2), kWidthCap));
    }
    return widths;
}

// The cleaned list on the sheet "Лист1", its rows with errors highlighted, streamed straight from
// the table so that no second copy of the list is ever held.
void write_cleaned_list(const Table& table, OutputFolder& folder, const std::string& file) {
    StreamingWorkbook book(folder.path(file));
    const int highlight = book.add_style(highlight_style());
    const std::size_t columns = table.column_count();
    book.add_sheet("Лист1",
                   std::pair{columns > 0 ? static_cast<std::uint32_t>(table.row_count()) : 0,
                             columns > 0 ? static_cast<std::uint32_t>(columns - 1) : 0});
    const std::vector<double> widths = cleaned_list_widths(table);
    for (std::size_t c = 0; c < widths.size(); ++c)
        book.set_column_width(static_cast<std::uint32_t>(c), widths[c]);
    const int header_style = header_has_error(table) ? highlight : -1;
    for (std::size_t c = 0; c < columns; ++c)
        book.write_cell(static_cast<std::uint32_t>(c), table.column(c).name(), header_style);
    book.end_row();
    ErrorCells is_error;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        const int style = row_has_error(table, row, is_error) ? highlight : -1;
        for (std::size_t c = 0; c < columns; ++c)
            book.write_cell(static_cast<std::uint32_t>(c), table.column(c)[row], style);
        book.end_row();
    }
    folder.hold(book, file);
}

Table error_rows(const Table& table, std::size_t column) {
    std::vector<Value> numbers, values;
    ErrorCells is_error;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (!is_error(table.column(column)[row])) continue;
        numbers.push_back(sheet_row_number(table, row));
        values.push_back(table.column(column)[row]);
    }
    std::vector<Column> columns;
    columns.emplace_back(Value(kErrorRowNumber), std::move(numbers));
    columns.emplace_back(table.column(column).name_levels(), std::move(values));
    return Table(std::move(columns));
}

void write_errors(const Table& table, OutputFolder& folder, const std::string& name) {
    SheetSet sheets;
    // The writer's own and spare sheet names stay apart from the made ones.
    UniqueNames names(kSpareSheets);
    std::size_t idx = 0;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const std::string header = table.column(c).name().to_text();
        if (header.find("Unnamed") != std::string::npos) continue;
        Table errors = error_rows(table, c);
        if (errors.row_count() > 0)
            sheets.emplace_back(
                names.take(shortened_sheet_name(header, kErrorSheetNameLength), idx),
                std::move(errors));
        ++idx;
    }
    if (sheets.empty())
        folder.hold(ResultWorkbook(), "Ошибок " + name + ".xlsx");
    else
        write_prep_sheets(std::move(sheets), folder, "Ошибки " + name + ".xlsx");
}

// ---- The run --------------------------------------------------------------------------------

// The time-stamped names of a run, taken before anything is written: the per-column workbooks
// are written on a thread of their own.
struct ListFileNames {
    std::string per_column, mixing, counts, over_keys, cleaned;
};

ListFileNames list_file_names(OutputFolder& folder, const std::string& list_name) {
    const std::string time = run_time_stamp();
    return {folder.fresh_name("Дубликаты в каждой колонке " + time, "xlsx"),
            folder.fresh_name("Смешения русских и английских букв в словах " + time, "xlsx"),
            folder.fresh_name("Количество " + time, "xlsx"),
            folder.fresh_name("Дубли по нескольким колонкам " + time, "xlsx"),
            folder.fresh_name("Обработанный " + list_name + " " + time, "xlsx")};
}

// What the whole workbooks show that is found before anything is written: a result that would
// not fit a workbook ends the run there.
struct FoundBeforeWriting {
    std::vector<ValueCounts> counts;
    std::vector<RepeatedRows> over_keys;
};

FoundBeforeWriting find_before_writing(const Table& table, const std::vector<std::size_t>& keys,
                                       const PrepareListRequest& request,
                                       const ListFileNames& files) {
    FoundBeforeWriting found;
    found.counts = count_every_column(table, files.counts);
    if (request.duplicates_over_columns)
        found.over_keys = duplicates_over_keys(table, keys, files.over_keys);
    return found;
}

constexpr std::size_t kStages = 6;

// Runs a part of the run: the stop that ended it, if any. Unexpected failures are logged.
std::optional<OperationStop> stop_of(const std::function<void()>& part) {
    try {
        part();
    } catch (const OperationStop& stop) {
        return stop;
    } catch (const std::exception& failure) {
        return OperationStop{kUnexpected, failure.what()};
    }
    return std::nullopt;
}

void write_per_column_workbooks(const Reporter& reporter, const Table& table,
                                const OutputFolder& folder, const PrepareListRequest& request,
                                const ListFileNames& files) {
    if (request.duplicates_per_column)
        write_per_column_workbook(
            reporter, table, folder, files.per_column, "№ строки дубликата ",
            [&](std::size_t c) { return repeated_rows(value_ids(table.column(c))); });
    if (request.mixed_alphabets)
        write_per_column_workbook(reporter, table, folder, files.mixing, "№ строки смешения ",
                                  [&](std::size_t c) { return rows_with_mixing(table.column(c)); });
}

void write_whole_workbooks(Reporter& reporter, const Table& table,
                           const std::vector<std::size_t>& keys, FoundBeforeWriting& found,
                           OutputFolder& folder, const PrepareListRequest& request,
                           const ListFileNames& files) {
    stop_if_cancelled(reporter);
    folder.hold(value_counts(table, found.counts), files.counts);
    found.counts = {};  // the workbook holds them now
    reporter.progress(2, kStages);
    stop_if_cancelled(reporter);
    if (request.duplicates_over_columns)
        write_duplicates_over_keys(table, keys, found.over_keys, folder, files.over_keys);
    reporter.progress(3, kStages);
    stop_if_cancelled(reporter);
    write_cleaned_list(table, folder, files.cleaned);
    reporter.progress(4, kStages);
    stop_if_cancelled(reporter);
    write_errors(table, folder, list_base_name(request.data_file.value()));
    reporter.progress(5, kStages);
}

void prepare_list(Reporter& reporter, const PrepareListRequest& request) {
    Table table = read_list(request.data_file.value());
    const std::vector<std::size_t> keys = request.duplicates_over_columns
                                              ? key_columns(request.key_columns_entry, table)
                                              : std::vector<std::size_t>{};
    table = normalise_list(clean_list_texts(std::move(table)));
    reporter.progress(1, kStages);
    OutputFolder folder(reporter, request.output_folder.value(), kSaveTexts);
    // A sheet per column: the per-column workbooks are refused for wide tables before anything
    // is written.
    if ((request.duplicates_per_column || request.mixed_alphabets) &&
        table.column_count() > kMaxPerColumnColumns)
        throw OperationStop{kTooManyColumns};
    const ListFileNames files = list_file_names(folder, list_base_name(request.data_file.value()));
    FoundBeforeWriting found = find_before_writing(table, keys, request, files);
    // The per-column workbooks take longest; they are written on a thread of their own while
    // the others are built, and the others appear after them, as if written one by one.
    stop_if_cancelled(reporter);
    auto per_column = std::async(std::launch::async, [&] {
        return stop_of(
            [&] { write_per_column_workbooks(reporter, table, folder, request, files); });
    });
    // A run asked to stop keeps the workbooks it finished: the held ones are put in place too.
    bool cancelled = false;
    std::optional<OperationStop> later;
    try {
        later = stop_of(
            [&] { write_whole_workbooks(reporter, table, keys, found, folder, request, files); });
    } catch (const OperationCancelled&) {
        cancelled = true;
    }
    std::optional<OperationStop> earlier;
    try {
        earlier = per_column.get();
    } catch (const OperationCancelled&) {
        cancelled = true;
    }
    if (earlier) throw *earlier;
    folder.publish();
    if (later) throw *later;
    if (cancelled) throw OperationCancelled{};
    reporter.progress(kStages, kStages);
    reporter.success(kMessageTitle, kDone);
}

}  // namespace

Table clean_list_texts(Table table) {
    // A long text that many cells show is cleaned once and stays one text for all of them.
    SharedTextMemo<Value> cleaned;
    const auto clean = [](const Value& v) { return Value(collapse_white_space(v.text())); };
    for (std::size_t c = 0; c < table.column_count(); ++c)
        for (Value& v : table.column(c).mutable_values())
            if (v.is_text()) v = rewrite_held_text_once(cleaned, v, clean);
    return table;
}

Table normalise_list(Table table, CivilDate today) {
    table = prepare_fio_text_columns(std::move(table), {"фамилия", "имя", "отчество", "фио"});
    table = prepare_date_column(std::move(table), {"дата"}, today);
    table = prepare_snils(std::move(table), "снилс");
    table = prepare_inn_column(std::move(table), {"инн"});
    table = prepare_passport_column(std::move(table));
    table = prepare_phone_columns(std::move(table), "телефон");
    table = prepare_email_columns(std::move(table), "e-mail");
    return mark_mixing_alphabets(std::move(table));
}

Table convert_columns_to_str(Table table, const std::vector<std::size_t>& positions) {
    for (std::size_t c : positions)
        for (Value& v : table.column(c).mutable_values()) v = trimmed_text(v);
    return table;
}

std::string list_base_name(const std::string& path) {
    std::string name = QFileInfo(QString::fromUtf8(path)).fileName().toStdString();
    const bool xlsx = name.size() >= 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0;
    const std::size_t cut = name.find(xlsx ? ".xlsx" : ".xlsm");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

const Operation<PrepareListRequest>& prepare_list_operation() {
    using R = PrepareListRequest;
    static const Operation<R> operation{
        "prepare_list",
        "Cleans and checks a list of personal data; \"fio\" in the code is a full name "
        "(фамилия, имя, отчество).",
        {file_argument("INPUT", &R::data_file), folder_argument("FOLDER", &R::output_folder),
         flag_argument("DUPL_FLAG", &R::duplicates_per_column),
         flag_argument("MIX_FLAG", &R::mixed_alphabets),
         flag_argument("MANY_FLAG", &R::duplicates_over_columns),
         text_argument("ENTRY", &R::key_columns_entry, ArgumentKind::Number)},
        {{{&R::data_file}, {&R::output_folder}}, kChooseDataFile},
        kUnexpected,
        {__FILE__, "prepare_list", __LINE__},
        prepare_list,
        {SORNELA_MESSAGE(kFileInUse), SORNELA_MESSAGE(kUnexpected),
         SORNELA_MESSAGE(kUnreadableFileMessage), SORNELA_MESSAGE(kNoNumbers),
         SORNELA_MESSAGE(kNumberBeyond), SORNELA_MESSAGE(kTooManyListRows),
         SORNELA_MESSAGE(kTooManyListSheets), SORNELA_MESSAGE(kTooManyColumns),
         SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseDataFile)},
    };
    return operation;
}

}  // namespace sornela
