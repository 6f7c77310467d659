#include "restructure/comparsion_two_tables.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <string_view>

#include "files/atomic_file.h"
#include "files/error_log.h"
#include "restructure/join_pass.h"
#include "restructure/join_plan.h"
#include "restructure/join_sheets.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/streaming_workbook.h"
#include "tables/text_convert.h"
#include "tables/text_pool.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

using namespace joining;

const char* const kNoFirstSheet =
    "В первом файле нет листа с таким названием!\nПроверьте написание названия листа";
const char* const kNoSecondSheet =
    "Во втором файле нет листа с таким названием!\nПроверьте написание названия листа";
// The "c" of "файл c параметрами" is a Latin letter, as the users know the message.
const char* const kUnreadableParameters =
    "Не удалось обработать файл c параметрами соединения. Возможно файл поврежден";
const char* const kNoColumn = "В таблице нет такой колонки!\nПроверьте написание названия колонки";
const char* const kCheckKeyNumbers =
    "Проверьте порядковые номера колонок которые вы хотите обработать.";
const char* const kMoveFiles =
    "Перенесите файлы которые вы хотите обработать в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам";
const char* const kDone = kDataProcessedMessage;
const char* const kBadDate = "Не удалось конвертировать дату.Проверьте значение ячейки!!!";

const char* const kTooManyRows =
    "Соединение {pass} дало бы {rows} строк, а лист Excel вмещает не более {limit} строк.\n"
    "{reason}\n"
    "Файлы этого соединения не созданы.";
const char* const kTooManyColumns =
    "Соединение дало бы {columns} колонок, а лист Excel вмещает не более {limit} колонок.\n"
    "В первой таблице {first} колонок, во второй {second}, и соединение добавляет еще 2:\n"
    "«ID_объединения» и «_merge». Уберите лишние колонки из таблиц.\n"
    "Файлы соединения не созданы.";
const char* const kNoKeyNumbers =
    "В файле с параметрами слияния {file} нет порядковых номеров колонок {tables}!\n"
    "В колонке A укажите номера колонок первой таблицы, в колонке B второй:\n"
    "целые числа начиная с 1, по одному в ячейке.\n"
    "Файлы соединения не созданы.";
const char* const kFirstTable = "первой таблицы";
const char* const kSecondTable = "второй таблицы";
const char* const kBothTables = "обеих таблиц";
const char* const kRepeatedKey =
    "Ключ {key} есть в {first} строках первой таблицы и в {second} строках второй, и каждая такая строка первой таблицы соединяется с каждой такой строкой второй.\n"
    "Проверьте порядковые номера колонок в файле с параметрами слияния или уберите повторы ключей.";
const char* const kUnmatchedRows =
    "Строки без пары из обеих таблиц вместе не помещаются на лист:\n"
    "{first} строк есть только в первой таблице и {second} только во второй.\n"
    "Проверьте номера колонок в файле с параметрами слияния или разделите таблицы на части.";
const char* const kRowsOfBothTables =
    "Строки обеих таблиц вместе не помещаются на лист:\n"
    "{first} строк есть только в первой таблице, {second} только во второй, {matched} совпадают.\n"
    "Проверьте номера колонок в файле с параметрами слияния или разделите таблицы на части.";
constexpr std::size_t kShownKeyCharacters = 50;

const Pass kLoosePass{true, "Дубликаты без учета пробелов и регистра {time}",
                      "Соединение БЕЗ учета регистра и пробелов {time}",
                      "Обновленная таблица БЕЗ учета регистра и пробелов от {time}",
                      "без учета регистра и пробелов"};
const Pass kStrictPass{false, "Дубликаты с учетом пробелов и регистра {time}",
                       "Соединение С учетом регистра и пробелов {time}",
                       "Обновленная таблица С учетом регистра и пробелов {time}",
                       "с учетом регистра и пробелов"};

// ---- Reading --------------------------------------------------------------------------------

// Shows the reading failure of a data workbook, if any: true when the table was read.
bool reading_succeeded(Reporter& reporter, const ReadResult<JoinTable>& read,
                       const std::string& file, const char* no_sheet_message) {
    if (read) return true;
    reporter.error(kMessageTitle,
                   read.error().kind == ReadErrorKind::SheetNotFound
                       ? no_sheet_message
                       : unreadable_message(read.error(), file, kUnreadableFileMessage));
    return false;
}

struct KeyNumbers {
    std::vector<std::int64_t> first, second;
};

// A table without key numbers would give every row the empty identifier, and every row would
// pair with every row of the other table.
void refuse_tables_without_keys(const KeyNumbers& numbers, const std::string& parameters) {
    if (!numbers.first.empty() && !numbers.second.empty()) return;
    const char* tables =
        numbers.first.empty() ? (numbers.second.empty() ? kBothTables : kFirstTable) : kSecondTable;
    const std::string file = to_utf8(QFileInfo(to_qstring(parameters)).fileName());
    throw OperationStop{fill_in(fill_in(kNoKeyNumbers, "file", file), "tables", tables)};
}

ReadResult<Table> read_parameters(const std::string& parameters) {
    ReadOptions options;
    options.mode = ReadMode::TypedKeepBlanks;
    options.header = false;
    return read_sheet(parameters, options);
}

// The key numbers as the parameter sheet gives them, before anything is checked: the columns a
// table keeps as read while the rest of it is pooled.
KeyNumbers key_numbers_given(const ReadResult<Table>& read) {
    if (!read || read->column_count() < 2) return {};
    return {key_column_numbers(read->column(0).values()),
            key_column_numbers(read->column(1).values())};
}

// A data table in the join's form, pooled a column at a time as it is read: a full sheet is
// never held as a table.
ReadResult<JoinTable> read_join_table(const std::string& file, const std::string& sheet,
                                      const std::vector<std::int64_t>& key_numbers,
                                      TextPool& pool) {
    ReadOptions options;
    options.sheet = sheet;
    options.mode = ReadMode::TextKeepBlanks;
    JoinTable table;
    const auto rows = read_sheet_columns(file, options, [&](Column column) {
        add_join_column(table, std::move(column), key_numbers, pool);
    });
    if (!rows) return rows.error();
    table.rows = *rows;
    return table;
}

std::optional<KeyNumbers> read_key_numbers(Reporter& reporter, const ReadResult<Table>& read,
                                           const std::string& parameters) {
    if (!read) {
        reporter.error(kMessageTitle,
                       unreadable_message(read.error(), parameters, kUnreadableParameters));
        return std::nullopt;
    }
    if (read->column_count() < 2)
        throw OperationStop{
            kNoColumn, failure_text(FailureKind::Key, "the join parameter sheet has no column B")};
    KeyNumbers numbers{key_column_numbers(read->column(0).values()),
                       key_column_numbers(read->column(1).values())};
    refuse_tables_without_keys(numbers, parameters);
    return numbers;
}

// 0-based key positions of a table, with a box for each number beyond its columns.
std::vector<std::size_t> key_positions(Reporter& reporter, const std::vector<std::int64_t>& numbers,
                                       const JoinTable& table, bool& all_within) {
    std::vector<std::size_t> positions;
    for (const std::int64_t number : numbers) {
        if (static_cast<std::uint64_t>(number) > table.names.size()) {
            reporter.error(kMessageTitle, kCheckKeyNumbers);
            all_within = false;
            continue;
        }
        positions.push_back(static_cast<std::size_t>(number - 1));
    }
    return positions;
}

// ---- The size of a join ---------------------------------------------------------------------

std::string shown_key(const std::string& key) {
    if (key.empty()) return "«» (пустой)";
    std::u32string chars = to_qstring(key).toStdU32String();
    const bool cut = chars.size() > kShownKeyCharacters;
    if (cut) chars.resize(kShownKeyCharacters);
    return "«" + to_utf8(QString::fromStdU32String(chars)) + (cut ? "…»" : "»");
}

//! Rows of a join by where they come from.
struct JoinRowCounts {
    std::uint64_t first_only = 0, second_only = 0, matched = 0;
    //! The rows if no key repeated in both tables: a group of matched rows gives its larger side.
    std::uint64_t without_repeats = 0;
};

JoinRowCounts join_row_counts(const JoinPlan& plan) {
    JoinRowCounts counts;
    for (std::size_t g = 0; g < plan.groups(); ++g) {
        const std::uint64_t first = plan.first_count(g), second = plan.second_count(g);
        if (first > 0 && second > 0) {
            counts.matched += first * second;
            counts.without_repeats += std::max(first, second);
        } else {
            counts.first_only += first;
            counts.second_only += second;
            counts.without_repeats += first + second;
        }
    }
    return counts;
}

// The key whose rows pair the most, with its rows in each table.
std::string repeated_key_reason(const PassData& data, const TextPool& pool) {
    std::size_t largest = 0;
    for (std::size_t g = 1; g < data.plan.groups(); ++g)
        if (data.plan.join_rows(g) > data.plan.join_rows(largest)) largest = g;
    const std::uint32_t first_row =
        data.plan.first_count(largest) > 0
            ? data.first.ids[data.plan.first_rows[data.plan.first_start[largest]]]
            : data.second.ids[data.plan.second_rows[data.plan.second_start[largest]]];
    std::string reason = fill_in(kRepeatedKey, "key", shown_key(std::string(pool.text(first_row))));
    reason = fill_in(reason, "first", std::to_string(data.plan.first_count(largest)));
    return fill_in(reason, "second", std::to_string(data.plan.second_count(largest)));
}

// The rows of the tables themselves: most often those that found no partner.
std::string table_rows_reason(const JoinRowCounts& counts) {
    const bool unmatched_alone =
        counts.first_only + counts.second_only >= StreamingWorkbook::kMaxRows;
    std::string reason = unmatched_alone ? kUnmatchedRows : kRowsOfBothTables;
    reason = fill_in(reason, "first", std::to_string(counts.first_only));
    reason = fill_in(reason, "second", std::to_string(counts.second_only));
    return fill_in(reason, "matched", std::to_string(counts.matched));
}

// A join whose rows would not fit on a sheet is refused before anything of it is written. Keys
// repeated in many rows of both tables make every such row of one pair with many of the other;
// without that, the tables hold too many rows that the join keeps apart.
std::optional<OperationStop> join_too_large(const PassData& data, const TextPool& pool) {
    if (data.plan.rows < StreamingWorkbook::kMaxRows)
        return std::nullopt;  // the header takes a row too
    const JoinRowCounts counts = join_row_counts(data.plan);
    const std::string reason = counts.without_repeats >= StreamingWorkbook::kMaxRows
                                   ? table_rows_reason(counts)
                                   : repeated_key_reason(data, pool);
    std::string message = fill_in(kTooManyRows, "pass", data.pass->name);
    message = fill_in(message, "rows", std::to_string(data.plan.rows));
    message = fill_in(message, "limit", std::to_string(StreamingWorkbook::kMaxRows));
    return OperationStop{fill_in(message, "reason", reason)};
}

// ---- The run --------------------------------------------------------------------------------

// The key positions of both tables, after a box for every number beyond its table (column A's
// first); any such number ends the run.
void resolve_keys(Reporter& reporter, const KeyNumbers& numbers, Inputs& in) {
    bool all_within = true;
    in.first_keys = key_positions(reporter, numbers.first, in.first, all_within);
    in.second_keys = key_positions(reporter, numbers.second, in.second, all_within);
    if (!all_within)
        throw OperationStop{kGeneralFailure, failure_text(FailureKind::Index,
                                                          "a key column number beyond its table")};
}

std::size_t columns_kept(const JoinTable& table) {
    std::size_t kept = 0;
    for (const std::string& name : table.names) kept += !is_reserved(name);
    return kept;
}

// "Объединённая таблица", the widest sheet, holds both tables with the identifier and "_merge".
void refuse_tables_beyond_columns(const Inputs& in) {
    const std::size_t first = columns_kept(in.first), second = columns_kept(in.second);
    const std::size_t columns = first + second + 2;
    if (columns <= xlsx::kMaxColumns) return;
    std::string message = fill_in(kTooManyColumns, "columns", std::to_string(columns));
    message = fill_in(message, "limit", std::to_string(xlsx::kMaxColumns));
    message = fill_in(message, "first", std::to_string(first));
    throw OperationStop{fill_in(message, "second", std::to_string(second))};
}

void merging_two_tables(Reporter& reporter, const JoinRequest& request) {
    const std::string &params_file = request.params_file.value(),
                      &first_file = request.first_file.value(),
                      &second_file = request.second_file.value(),
                      &output_folder = request.output_folder.value();
    const std::string time = run_time_stamp();
    // Known from the start, so that a run stopped early names it too.
    reporter.report_output_folder(output_folder);
    // The parameters are read first, so that each table keeps its key columns as read; their
    // failures are told after those of the tables, as the user picked the files.
    const ReadResult<Table> parameters = read_parameters(params_file);
    const KeyNumbers given = key_numbers_given(parameters);
    TextPool pool;
    const FixedTexts fixed(pool);
    ReadResult<JoinTable> first =
        read_join_table(first_file, request.first_sheet, given.first, pool);
    ReadResult<JoinTable> second =
        read_join_table(second_file, request.second_sheet, given.second, pool);
    const bool first_read = reading_succeeded(reporter, first, first_file, kNoFirstSheet);
    const bool second_read = reading_succeeded(reporter, second, second_file, kNoSecondSheet);
    if (!first_read || !second_read) return;
    const auto numbers = read_key_numbers(reporter, parameters, params_file);
    if (!numbers) return;
    stop_if_cancelled(reporter);
    Inputs in{std::move(*first),          std::move(*second),         {}, {},
              join_base_name(first_file), join_base_name(second_file)};
    resolve_keys(reporter, *numbers, in);
    refuse_tables_beyond_columns(in);

    std::vector<PassData> passes;
    for (const Pass* pass : {&kLoosePass, &kStrictPass})
        passes.push_back(prepare_pass(*pass, in, pool));
    in.first = JoinTable();
    in.second = JoinTable();
    for (PassData& d : passes) d.plan = plan_join(d.first.ids, d.second.ids, pool.size());
    reporter.progress(1, kWorkbooks + 1);
    stop_if_cancelled(reporter);

    OutputFolder folder(output_folder,
                        SaveFailureTexts{kGeneralFailure, kGeneralFailure, kMoveFiles});
    const PassData& loose = passes[0];
    const PassData& strict = passes[1];
    if (auto too_large = join_too_large(loose, pool)) throw *too_large;
    const std::optional<OperationStop> strict_too_large = join_too_large(strict, pool);
    const PassFiles loose_files = pass_files(kLoosePass, folder, time, time);
    // The last two workbooks of the strict pass carry the time they are written at.
    const PassFiles strict_files = pass_files(kStrictPass, folder, time, run_time_stamp());

    // The strict pass is written meanwhile; its workbooks appear after the loose pass's.
    const PassWriter writer(reporter, folder, pool, fixed);
    std::future<WrittenPass> strict_writing;
    if (!strict_too_large)
        strict_writing =
            std::async(std::launch::async, [&] { return writer.write(strict, strict_files); });
    WrittenPass loose_written = writer.write(loose, loose_files);
    WrittenPass strict_written = strict_writing.valid() ? strict_writing.get() : WrittenPass{};
    // A run asked to stop keeps the workbooks its passes finished.
    std::size_t done = 1;
    publish(reporter, loose_written, folder, done);
    if (strict_too_large && !loose_written.cancelled) throw *strict_too_large;
    publish(reporter, strict_written, folder, done);
    if (loose_written.cancelled || strict_written.cancelled) throw OperationCancelled{};
    reporter.success(kMessageTitle, kDone);
}

}  // namespace

std::vector<std::int64_t> key_column_numbers(const std::vector<Value>& cells) {
    // Numbers computed by formulas may come as whole fractional numbers (3.0).
    constexpr double kLargestExactWhole = 9007199254740992.0;
    std::vector<std::int64_t> numbers;
    for (const Value& v : cells) {
        if (v.kind() == ValueKind::Whole && v.whole() > 0) numbers.push_back(v.whole());
        if (v.kind() == ValueKind::Fractional && v.fractional() >= 1 &&
            v.fractional() <= kLargestExactWhole && std::floor(v.fractional()) == v.fractional())
            numbers.push_back(static_cast<std::int64_t>(v.fractional()));
    }
    return numbers;
}

std::string join_base_name(const std::string& path) {
    const std::string name = to_utf8(QFileInfo(to_qstring(path)).fileName());
    const std::size_t cut = name.find(".xlsx");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

namespace comparsion_two_tables {
std::string date_or_check_text(const Value& value) {
    if (value.kind() != ValueKind::DateTime) return kBadDate;
    return day_month_year_text(value);
}
}  // namespace comparsion_two_tables

const Operation<JoinRequest>& merging_two_tables_operation() {
    static const Operation<JoinRequest> operation{
        "merging_two_tables",
        "Joins two tables on key columns; its module keeps the old name "
        "\"comparsion_two_tables\" (sic), though it joins rather than compares.",
        {file_argument("PARAMS", &JoinRequest::params_file),
         text_argument("SHEET1", &JoinRequest::first_sheet),
         text_argument("SHEET2", &JoinRequest::second_sheet),
         file_argument("FILE1", &JoinRequest::first_file),
         file_argument("FILE2", &JoinRequest::second_file),
         folder_argument("FOLDER", &JoinRequest::output_folder)},
        {{{&JoinRequest::params_file},
          {&JoinRequest::first_file},
          {&JoinRequest::second_file},
          {&JoinRequest::output_folder}},
         kChooseDataFiles},
        kGeneralFailure,
        {__FILE__, "merging_two_tables", __LINE__},
        merging_two_tables,
        {SORNELA_MESSAGE(kUnreadableFileMessage), SORNELA_MESSAGE(kNoKeyNumbers),
         SORNELA_MESSAGE(kUnreadableParameters), SORNELA_MESSAGE(kNoColumn),
         SORNELA_MESSAGE(kCheckKeyNumbers), SORNELA_MESSAGE(kTooManyRows),
         SORNELA_MESSAGE(kGeneralFailure), SORNELA_MESSAGE(kTooManyColumns),
         SORNELA_MESSAGE(kNoFirstSheet), SORNELA_MESSAGE(kNoSecondSheet),
         SORNELA_MESSAGE(kMoveFiles), SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseDataFiles)},
    };
    return operation;
}

}  // namespace sornela
