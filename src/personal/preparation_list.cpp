#include "personal/preparation_list.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <string_view>
#include <unordered_map>

#include "personal/unicode_text.h"
#include "tables/atomic_file.h"
#include "tables/conversions.h"
#include "tables/error_log.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/streaming_workbook.h"
#include "tables/support_functions.h"

namespace sornela {

namespace {

const char* const kChooseFiles = "Выберите файл с данными и папку куда будет генерироваться файл";
const char* const kUnreadable = "Не удалось обработать файл. Возможно файл поврежден";
const char* const kNoNumbers = "Введите числа через запятую. Например 3,8,25,1";
const char* const kNumberBeyond =
    "Введите числа не превышающие количество колонок в таблице которую вы хотите обработать";
const char* const kTooManyColumns =
    "В таблице больше 252 колонок.\nПоиск дубликатов и смешений по каждой колонке возможен только в таблицах "
    "не более чем из 252 колонок.";
const char* const kTooManySheets = "Не удалось создать файл {name}: в нем получилось бы больше 252 листов.";
const char* const kFileInUse =
    "Не удалось сохранить файл {name}.\nЗакройте файлы Excel в конечной папке, открытые в других "
    "программах, и повторите обработку.";
const char* const kUnexpected =
    "При обработке списка возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";
const char* const kDone = "Данные успешно обработаны";

const char* const kDuplicateNumber = "№ строки дубликата";
const char* const kDuplicateId = "ID_дубликата";
const char* const kErrorRowNumber = "№ строки с ошибкой в исходном файле";
const std::vector<std::string> kSpareSheets{"Sheet", "Sheet1", "Для подсчета"};

constexpr std::size_t kMaxPerColumnColumns = 252;
constexpr std::size_t kErrorSheetNameLength = 27;
constexpr double kCountValueWidth = 50;

//! A run that cannot go on, with the message to show.
struct Stop {
    std::string message;
};

std::string with_name(const char* pattern, const std::string& name) {
    std::string text = pattern;
    text.replace(text.find("{name}"), 6, name);
    return text;
}

bool yes(const std::string& flag) { return flag == "Yes"; }

// ---- Where the results go -------------------------------------------------------------------

// The output folder. Workbooks built whole are written at once under temporary names and appear
// when published, so that they can follow the per-column workbooks written meanwhile.
class ResultFolder {
public:
    ResultFolder(std::string folder, std::string time) : folder_(std::move(folder)), time_(std::move(time)) {}

    const std::string& time() const { return time_; }

    // No folder chosen (a cancelled dialog): nothing may be written outside a chosen folder.
    std::string path(const std::string& file) const {
        if (folder_.empty()) throw Stop{kMoveFilesMessage};
        return QDir(QString::fromUtf8(folder_)).filePath(QString::fromUtf8(file)).toStdString();
    }

    void save(const ResultWorkbook& workbook, const std::string& file) {
        WrittenFile written = workbook.save_pending(path(file));
        if (const auto* failure = std::get_if<SaveError>(&written)) stop_on_failure(*failure, file);
        held_.emplace_back(std::move(std::get<std::unique_ptr<PendingFile>>(written)), file);
    }

    //! Puts the held workbooks in place, in the order they were saved.
    void publish() {
        auto held = std::move(held_);
        for (auto& [pending, file] : held) stop_on_failure(pending->commit(), file);
    }

    static void stop_on_failure(const std::optional<SaveError>& failure, const std::string& file) {
        if (!failure) return;
        switch (failure->kind) {
            case SaveErrorKind::AccessDenied:
                SORNELA_LOG_FAILURE("PermissionError: " + failure->detail);
                throw Stop{with_name(kFileInUse, file)};
            case SaveErrorKind::PathNotFound: throw Stop{kMoveFilesMessage};
            case SaveErrorKind::General: SORNELA_LOG_FAILURE(failure->detail); throw Stop{kUnexpected};
        }
    }

private:
    std::string folder_;
    std::string time_;
    std::vector<std::pair<std::unique_ptr<PendingFile>, std::string>> held_;
};

// ---- Equal values and repeated rows ---------------------------------------------------------

// One number per row that is equal for rows of equal values: 0 for missing cells, the other
// values numbered from 1 in the order of their first row.
std::vector<std::uint32_t> value_ids(const Column& column) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::deque<std::string> other_keys;  // text forms of values that are not texts
    std::vector<std::uint32_t> result;
    result.reserve(column.size());
    constexpr std::uint32_t kMissingId = 0;
    for (const Value& v : column.values()) {
        if (v.is_missing()) {
            result.push_back(kMissingId);
            continue;
        }
        std::string_view key;
        if (v.is_text()) {
            key = v.text();
        } else {
            other_keys.push_back(std::string(1, '\0') + value_kind_name(v.kind()) + v.to_text());
            key = other_keys.back();
        }
        const auto [it, added] = ids.emplace(key, static_cast<std::uint32_t>(ids.size() + 1));
        result.push_back(it->second);
    }
    return result;
}

// Ids of the pairs (first, second) row by row.
std::vector<std::uint32_t> pair_ids(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second) {
    std::unordered_map<std::uint64_t, std::uint32_t> ids;
    std::vector<std::uint32_t> result;
    result.reserve(first.size());
    for (std::size_t row = 0; row < first.size(); ++row) {
        const std::uint64_t key = (std::uint64_t{first[row]} << 32) | second[row];
        result.push_back(ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return result;
}

// Rows whose id occurs more than once, in table order.
std::vector<std::size_t> repeated_rows(const std::vector<std::uint32_t>& ids) {
    // Ids are small numbers given in order, so they index the counts directly.
    std::vector<std::uint32_t> counts(ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + std::size_t{1});
    for (std::uint32_t id : ids) ++counts[id];
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < ids.size(); ++row)
        if (counts[ids[row]] > 1) rows.push_back(row);
    return rows;
}

// The row number the user sees in the source sheet: header in row 1, data from row 2.
Value sheet_row_number(const Table& table, std::size_t row) {
    const Value& label = table.label(row);
    const std::int64_t position = label.kind() == ValueKind::Whole ? label.whole() : static_cast<std::int64_t>(row);
    return Value(position + 2);
}

// Ascending by value: texts by character code, missing values last; equal values keep table order.
void sort_by_value(std::vector<std::size_t>& rows, const Column& column) {
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        const Value& x = column[a];
        const Value& y = column[b];
        if (x.is_missing() || y.is_missing()) return !x.is_missing() && y.is_missing();
        if (x.is_text() && y.is_text()) return x.text() < y.text();
        return x.to_text() < y.to_text();
    });
}

// ---- Reading and checking the input -------------------------------------------------------

Table read_list(const std::string& file) {
    auto read = read_sheet(file);
    if (!read) throw Stop{kUnreadable};
    Table table = std::move(*read);
    table.names_to_text();
    return table;
}

std::vector<std::size_t> key_columns(const std::string& entry, const Table& table) {
    const std::vector<long long> positions = prepare_entry_str(entry);
    if (positions.empty()) {
        SORNELA_LOG_FAILURE("NoMoreNumberColumn: " + entry);
        throw Stop{kNoNumbers};
    }
    std::vector<std::size_t> keys;
    for (long long p : positions) {
        if (p < 0 || static_cast<unsigned long long>(p) >= table.column_count()) {
            SORNELA_LOG_FAILURE("NotNumberColumn: " + entry);
            throw Stop{kNumberBeyond};
        }
        keys.push_back(static_cast<std::size_t>(p));
    }
    return keys;
}

// ---- Duplicates and mixed alphabets per column ----------------------------------------------

using RowsOfColumn = std::function<std::vector<std::size_t>(std::size_t column)>;

void write_column_sheet(StreamingWorkbook& book, const Table& table, const std::string& number_header,
                        const std::vector<std::size_t>& rows) {
    book.write_cell(0, Value(number_header));
    for (std::size_t c = 0; c < table.column_count(); ++c)
        book.write_cell(static_cast<std::uint32_t>(c + 1), table.column(c).name());
    book.end_row();
    for (std::size_t row : rows) {
        book.write_cell(0, sheet_row_number(table, row));
        for (std::size_t c = 0; c < table.column_count(); ++c)
            book.write_cell(static_cast<std::uint32_t>(c + 1), table.column(c)[row]);
        book.end_row();
    }
}

// A sheet per column that has rows to show, written row by row in one pass.
void write_per_column_workbook(const Table& table, const ResultFolder& folder, const std::string& file,
                               const std::string& number_header, const RowsOfColumn& rows_of) {
    StreamingWorkbook book(folder.path(file));
    UniqueNames names;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        std::vector<std::size_t> rows = rows_of(c);
        if (rows.empty()) continue;
        sort_by_value(rows, table.column(c));
        book.add_sheet(names.take(shortened_sheet_name(table.column(c).name().to_text()), c));
        write_column_sheet(book, table, number_header, rows);
    }
    ResultFolder::stop_on_failure(book.close(), file);
}

std::vector<std::size_t> rows_with_mixing(const Column& column) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < column.size(); ++row)
        if (column[row].is_text() && column[row].text().find(kMixingMarker) != std::string::npos) rows.push_back(row);
    return rows;
}

// ---- Value counts ---------------------------------------------------------------------------

void fill_count_sheet(ResultSheet& sheet, const Column& column) {
    const std::vector<std::uint32_t> ids = value_ids(column);
    std::vector<std::pair<std::size_t, std::int64_t>> counts;  // first row of a value, its count
    for (std::size_t row = 0; row < ids.size(); ++row) {
        if (column[row].is_missing()) continue;
        const std::size_t value = ids[row] - 1;
        if (value == counts.size()) counts.push_back({row, 0});
        ++counts[value].second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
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

ResultWorkbook value_counts(const Table& table) {
    ResultWorkbook workbook;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        fill_count_sheet(workbook.create_sheet(std::to_string(c + 1), c), table.column(c));
    if (table.column_count() > 0) workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    return workbook;
}

// ---- Duplicates over several columns --------------------------------------------------------

// Groups of rows by their duplicate ID, in the order of each group's first row.
std::vector<std::vector<std::size_t>> groups_by_id(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        const auto [it, added] = index.emplace(ids[row], groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(row);
    }
    return groups;
}

// The rows of `part` grouped, each group followed by a row of empty texts, under the number and
// ID columns.
Table grouped_duplicates(const Table& part, const std::vector<Value>& numbers, const std::vector<std::string>& ids) {
    const auto groups = groups_by_id(ids);
    std::vector<std::vector<Value>> columns(part.column_count() + 2);
    for (const auto& group : groups) {
        for (std::size_t row : group) {
            columns[0].push_back(numbers[row]);
            columns[1].push_back(Value(ids[row]));
            for (std::size_t c = 0; c < part.column_count(); ++c) columns[c + 2].push_back(part.column(c)[row]);
        }
        for (auto& column : columns) column.push_back(Value(std::string()));
    }
    std::vector<Column> result;
    result.emplace_back(Value(kDuplicateNumber), std::move(columns[0]));
    result.emplace_back(Value(kDuplicateId), std::move(columns[1]));
    for (std::size_t c = 0; c < part.column_count(); ++c)
        result.emplace_back(part.column(c).name_levels(), std::move(columns[c + 2]));
    return Table(std::move(result));
}

Table duplicates_by_keys(const Table& table, const std::vector<std::size_t>& rows, const std::vector<std::size_t>& keys) {
    std::vector<Value> numbers;
    for (std::size_t row : rows) numbers.push_back(sheet_row_number(table, row));
    const Table part = convert_columns_to_str(table.select_rows(rows), keys);
    std::vector<std::string> ids(part.row_count());
    for (std::size_t row = 0; row < part.row_count(); ++row)
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (k > 0) ids[row] += '_';
            ids[row] += part.column(keys[k])[row].text();
        }
    return grouped_duplicates(part, numbers, ids);
}

// Sheets "n" down to "1": duplicates over the first k key columns.
SheetSet duplicates_over_keys(const Table& table, const std::vector<std::size_t>& keys) {
    std::vector<std::vector<std::size_t>> rows_by_k;
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto column_ids = value_ids(table.column(keys[k]));
        ids = k == 0 ? column_ids : pair_ids(ids, column_ids);
        rows_by_k.push_back(repeated_rows(ids));
    }
    SheetSet sheets;
    for (std::size_t k = keys.size(); k >= 1; --k) {
        if (rows_by_k[k - 1].empty()) continue;
        const std::vector<std::size_t> first_keys(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k));
        sheets.emplace_back(std::to_string(k), duplicates_by_keys(table, rows_by_k[k - 1], first_keys));
    }
    return sheets;
}

void write_prep_sheets(SheetSet sheets, ResultFolder& folder, const std::string& file) {
    auto workbook = write_df_to_excel_error_prep_list(sheets, false);
    sheets.clear();  // the workbook holds its own copy of every cell
    if (!workbook) throw Stop{with_name(kTooManySheets, file)};
    del_sheet(*workbook, kSpareSheets);
    folder.save(*workbook, file);
}

void write_duplicates_over_keys(const Table& table, const std::vector<std::size_t>& keys, ResultFolder& folder) {
    SheetSet sheets = duplicates_over_keys(table, keys);
    if (sheets.empty()) {
        folder.save(ResultWorkbook(), "Дублей не обнаружено.xlsx");
        return;
    }
    write_prep_sheets(std::move(sheets), folder, "Дубли по нескольким колонкам " + folder.time() + ".xlsx");
}

// ---- The cleaned list and its errors --------------------------------------------------------

// The writer looks for errors past the first column; a list's first column (often the names)
// holds errors too, and their rows are highlighted as well.
void highlight_first_column_errors(ResultWorkbook& workbook, ResultSheet& sheet, const Table& table) {
    const int style = workbook.add_style(highlight_style());
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (table.column_count() == 0 || !contains_error(table.column(0)[row])) continue;
        for (std::size_t c = 0; c < table.column_count(); ++c)
            sheet.set_style(static_cast<std::uint32_t>(row + 1), static_cast<std::uint32_t>(c), style);
    }
}

void write_cleaned_list(const Table& table, ResultFolder& folder, const std::string& name) {
    const std::string sheet_name = "Лист1";
    auto workbook = write_df_highlighting_error_to_excel({{sheet_name, table}}, false);
    highlight_first_column_errors(*workbook, *workbook->sheet(sheet_name), table);
    del_sheet(*workbook, kSpareSheets);
    folder.save(*workbook, "Обработанный " + name + " " + folder.time() + ".xlsx");
}

Table error_rows(const Table& table, std::size_t column) {
    std::vector<Value> numbers, values;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (!contains_error(table.column(column)[row])) continue;
        numbers.push_back(sheet_row_number(table, row));
        values.push_back(table.column(column)[row]);
    }
    std::vector<Column> columns;
    columns.emplace_back(Value(kErrorRowNumber), std::move(numbers));
    columns.emplace_back(table.column(column).name_levels(), std::move(values));
    return Table(std::move(columns));
}

void write_errors(const Table& table, ResultFolder& folder, const std::string& name) {
    SheetSet sheets;
    // The writer's own and spare sheet names stay apart from the made ones.
    UniqueNames names(kSpareSheets);
    std::size_t idx = 0;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const std::string header = table.column(c).name().to_text();
        if (header.find("Unnamed") != std::string::npos) continue;
        Table errors = error_rows(table, c);
        if (errors.row_count() > 0)
            sheets.emplace_back(names.take(shortened_sheet_name(header, kErrorSheetNameLength), idx), std::move(errors));
        ++idx;
    }
    if (sheets.empty()) folder.save(ResultWorkbook(), "Ошибок " + name + ".xlsx");
    else write_prep_sheets(std::move(sheets), folder, "Ошибки " + name + ".xlsx");
}

// ---- The run --------------------------------------------------------------------------------

struct ListRun {
    std::string file, folder;
    bool per_column, mixing, over_keys;
    std::string entry;
};

constexpr std::size_t kStages = 6;

// Runs a part of the run: the Stop that ended it, if any. Unexpected failures are logged.
std::optional<Stop> stop_of(const std::function<void()>& part) {
    try {
        part();
    } catch (const Stop& stop) {
        return stop;
    } catch (const std::exception& failure) {
        SORNELA_LOG_FAILURE(failure.what());
        return Stop{kUnexpected};
    }
    return std::nullopt;
}

void write_per_column_workbooks(const Table& table, const ResultFolder& folder, const ListRun& run) {
    if (run.per_column)
        write_per_column_workbook(table, folder, "Дубликаты в каждой колонке " + folder.time() + ".xlsx",
                                  "№ строки дубликата ",
                                  [&](std::size_t c) { return repeated_rows(value_ids(table.column(c))); });
    if (run.mixing)
        write_per_column_workbook(table, folder,
                                  "Смешения русских и английских букв в словах " + folder.time() + ".xlsx",
                                  "№ строки смешения ", [&](std::size_t c) { return rows_with_mixing(table.column(c)); });
}

void write_whole_workbooks(Reporter& reporter, const Table& table, const std::vector<std::size_t>& keys,
                           ResultFolder& folder, const ListRun& run) {
    folder.save(value_counts(table), "Количество " + folder.time() + ".xlsx");
    reporter.progress(2, kStages);
    if (run.over_keys) write_duplicates_over_keys(table, keys, folder);
    reporter.progress(3, kStages);
    const std::string name = list_base_name(run.file);
    write_cleaned_list(table, folder, name);
    reporter.progress(4, kStages);
    write_errors(table, folder, name);
    reporter.progress(5, kStages);
}

void run_preparation(Reporter& reporter, const ListRun& run) {
    Table table = read_list(run.file);
    const std::vector<std::size_t> keys = run.over_keys ? key_columns(run.entry, table) : std::vector<std::size_t>{};
    table = normalise_list(clean_list_texts(std::move(table)));
    reporter.progress(1, kStages);
    ResultFolder folder(run.folder, QTime::currentTime().toString(QStringLiteral("HH_mm_ss")).toStdString());
    // A sheet per column: the per-column workbooks are refused for wide tables before anything
    // is written.
    if ((run.per_column || run.mixing) && table.column_count() > kMaxPerColumnColumns) throw Stop{kTooManyColumns};
    // The per-column workbooks take longest; they are written on a thread of their own while
    // the others are built, and the others appear after them, as if written one by one.
    auto per_column = std::async(std::launch::async, [&] {
        return stop_of([&] { write_per_column_workbooks(table, folder, run); });
    });
    const std::optional<Stop> later = stop_of([&] { write_whole_workbooks(reporter, table, keys, folder, run); });
    if (const std::optional<Stop> earlier = per_column.get()) throw *earlier;
    folder.publish();
    if (later) throw *later;
    reporter.progress(kStages, kStages);
    reporter.info(kMessageTitle, kDone);
}

}  // namespace

Table clean_list_texts(Table table) {
    for (std::size_t c = 0; c < table.column_count(); ++c)
        for (Value& v : table.column(c).mutable_values())
            if (v.is_text()) v = Value(collapse_white_space(v.text()));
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
        for (Value& v : table.column(c).mutable_values()) v = Value(trim_white_space(v.to_text()));
    return table;
}

std::string list_base_name(const std::string& path) {
    std::string name = QFileInfo(QString::fromUtf8(path)).fileName().toStdString();
    const bool xlsx = name.size() >= 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0;
    const std::size_t cut = name.find(xlsx ? ".xlsx" : ".xlsm");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

void prepare_list(Reporter& reporter, const std::string& name_file_data, const std::string& path_to_end_folder,
                  const std::string& mode_dupl_value, const std::string& mode_mix_alphabets,
                  const std::string& mode_many_dupl_value, const std::string& entry_many_dupl_value) {
    const ListRun run{name_file_data, path_to_end_folder, yes(mode_dupl_value), yes(mode_mix_alphabets),
                      yes(mode_many_dupl_value), entry_many_dupl_value};
    if (const std::optional<Stop> stop = stop_of([&] { run_preparation(reporter, run); }))
        reporter.error(kMessageTitle, stop->message);
}

void processing_preparation_file(Reporter& reporter, const std::optional<std::string>& name_file_data,
                                 const std::optional<std::string>& path_to_end_folder,
                                 const std::string& mode_dupl_value, const std::string& mode_mix_alphabets,
                                 const std::string& mode_many_dupl_value, const std::string& entry_many_dupl_value) {
    if (!name_file_data || !path_to_end_folder) {
        SORNELA_LOG_FAILURE("NameError: a selection was never made");
        reporter.error(kMessageTitle, kChooseFiles);
        return;
    }
    prepare_list(reporter, *name_file_data, *path_to_end_folder, mode_dupl_value, mode_mix_alphabets,
                 mode_many_dupl_value, entry_many_dupl_value);
}

}  // namespace sornela
