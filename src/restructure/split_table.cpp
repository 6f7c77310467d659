#include "restructure/split_table.h"

#include <QFileInfo>
#include <QString>
#include <unordered_map>

#include "files/error_log.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/streaming_workbook.h"
#include "tables/text_convert.h"
#include "tables/text_pool.h"

namespace sornela {

namespace {

const char* const kNotWholeNumber = "Введите целое числа начиная с 1 !!!";
const char* const kNumberBelowOne = "Порядковые номера колонок начинаются с 1 !!!";
const char* const kNoSuchColumn = "В таблице нет колонки с таким порядковым номером";
// Variant A makes a sheet per value, at most kMaxResultSheets (252) of them; "больше 253" is how
// the message has always put it, and it stays so.
const char* const kTooManyValues =
    "Количество уникальных значений в выбранной колонке больше 253!!!\nВыберите вариант Б для создания отдельных файлов или уменьшите количество уникальных значений";
const char* const kFileInUse =
    "Не удалось сохранить файл {name}.\nЗакройте файлы Excel в конечной папке, открытые в других программах, и повторите разделение.";
const char* const kUnexpected =
    "При разделении таблицы возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";
const char* const kDone = "Разделение таблицы завершено!";

constexpr std::size_t kFileNameLength = 40;
// Besides what a file name cannot hold, a file name made from a value loses these (square
// brackets stay).
constexpr std::string_view kFileNameAlsoReplaced = "'+() ";

std::string file_name_of(const std::string& value) {
    std::u32string chars = QString::fromUtf8(value).toStdU32String();
    if (chars.size() > kFileNameLength) chars.resize(kFileNameLength);
    return safe_file_name(replace_characters(QString::fromStdU32String(chars).toStdString(),
                                             kFileNameAlsoReplaced, '_'));
}

// The same file for the file system: the part that would replace the table being split.
bool same_file(const std::string& path, const std::string& other) {
    const QFileInfo a(to_qstring(path)), b(to_qstring(other));
    if (!a.exists() || !b.exists()) return false;
    return a.canonicalFilePath() == b.canonicalFilePath();
}

// Missing values, the empty text and a single space become "Не заполнено".
void clean_split_column(Table& table, std::size_t column) {
    for (Value& v : table.column(column).mutable_values())
        if (v.is_missing() || (v.is_text() && (v.text().empty() || v.text() == " ")))
            v = Value(kNotFilled);
}

//! Row positions of each distinct value, the values in order of first appearance.
using Parts = std::vector<std::pair<std::string, std::vector<std::size_t>>>;

// A long text that many cells show is held once: its part is looked up at its first cell only.
Parts parts_of(const Table& table, std::size_t column) {
    Parts parts;
    std::unordered_map<std::string, std::size_t> index;
    SharedTextMemo<std::size_t> part_of_held_text;
    const auto& values = table.column(column).values();
    for (std::size_t row = 0; row < values.size(); ++row) {
        const std::size_t part = part_of_held_text.get(values[row], [&] {
            std::string key = values[row].to_text();
            const auto [it, added] = index.emplace(key, parts.size());
            if (added) parts.push_back({std::move(key), {}});
            return it->second;
        });
        parts[part].second.push_back(row);
    }
    return parts;
}

// The widths of a part's sheet: each column's longest text, header included, + 2.
void set_part_widths(StreamingWorkbook& book, const Table& table,
                     const std::vector<std::size_t>& rows) {
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const Column& column = table.column(c);
        std::size_t longest = column.name().is_text() ? text_length(column.name().text()) : 0;
        SharedTextMemo<std::size_t> length_of_held_text;
        for (const std::size_t row : rows) {
            const Value& value = column[row];
            if (!value.is_text()) continue;
            longest = std::max(
                longest, length_of_held_text.get(value, [&] { return text_length(value.text()); }));
        }
        book.set_column_width(static_cast<std::uint32_t>(c), static_cast<double>(longest + 2));
    }
}

// A part's sheet: the header row of column names, then its rows, written straight from the
// table rather than from a copy of the part.
void write_part(StreamingWorkbook& book, const std::string& sheet_name, const Table& table,
                const std::vector<std::size_t>& rows) {
    const auto last_column = static_cast<std::uint32_t>(table.column_count() - 1);
    book.add_sheet(sheet_name, std::pair{static_cast<std::uint32_t>(rows.size()), last_column});
    set_part_widths(book, table, rows);
    for (std::size_t c = 0; c < table.column_count(); ++c)
        book.write_cell(static_cast<std::uint32_t>(c), table.column(c).name());
    book.end_row();
    for (const std::size_t row : rows) {
        for (std::size_t c = 0; c < table.column_count(); ++c)
            book.write_cell(static_cast<std::uint32_t>(c), table.column(c)[row]);
        book.end_row();
    }
}

const SaveFailureTexts kSaveTexts{kFileInUse, kUnexpected};

// The value sheets in the order of the values, then the default sheet "Sheet", empty. A run
// stopped on the way leaves no file.
void split_into_sheets(Reporter& reporter, const Table& table, const Parts& parts,
                       OutputFolder& folder, const std::string& time) {
    const std::string file = folder.fresh_name("Вариант А один файл " + time, "xlsx");
    folder.save(file, [&](const std::string& path) {
        StreamingWorkbook book(path);
        UniqueNames names({ResultWorkbook::kDefaultSheet});
        for (std::size_t p = 0; p < parts.size(); ++p) {
            stop_if_cancelled(reporter);
            write_part(book, names.take(shortened_sheet_name(parts[p].first), p), table,
                       parts[p].second);
            reporter.progress(p + 1, parts.size() + 1);
        }
        book.add_sheet(ResultWorkbook::kDefaultSheet);
        return book.close();
    });
    reporter.progress(parts.size() + 1, parts.size() + 1);
}

void split_into_files(Reporter& reporter, const Table& table, const Parts& parts,
                      const OutputFolder& folder, const std::string& input) {
    UniqueNames names;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        stop_if_cancelled(reporter);
        std::string file = names.take(file_name_of(parts[p].first), p) + ".xlsx";
        if (same_file(folder.path(file), input))
            file = names.take(file.substr(0, file.size() - 5), p) + ".xlsx";
        folder.save(file, [&](const std::string& path) {
            StreamingWorkbook book(path);
            write_part(book, ResultWorkbook::kDefaultSheet, table, parts[p].second);
            return book.close();
        });
        reporter.progress(p + 1, parts.size());
    }
}

void run_split(Reporter& reporter, const std::string& file, std::int64_t number_column, int variant,
               const std::string& folder) {
    if (number_column < 1) throw OperationStop{kNumberBelowOne};
    auto read = read_sheet(file);
    if (!read) throw OperationStop{unreadable_message(read.error(), file, kUnreadableFileMessage)};
    Table table = std::move(*read);
    if (static_cast<std::uint64_t>(number_column) > table.column_count())
        throw OperationStop{kNoSuchColumn};
    const auto column = static_cast<std::size_t>(number_column - 1);
    clean_split_column(table, column);
    const auto parts = parts_of(table, column);
    if (variant == 0 && parts.size() > kMaxResultSheets) throw OperationStop{kTooManyValues};
    const std::string time = run_time_stamp();
    OutputFolder output(reporter, folder, kSaveTexts);
    if (variant == 0)
        split_into_sheets(reporter, table, parts, output, time);
    else
        split_into_files(reporter, table, parts, output, file);
    reporter.success(kMessageTitle, kDone);
}

// Converts the column-number entry before anything else is looked at.
bool processing_split_table(Reporter& reporter, const SplitRequest& request) {
    if (read_whole_number(request.column_entry)) return true;
    SORNELA_LOG_FAILURE(
        failure_text(FailureKind::Value, "not a whole number: " + request.column_entry));
    reporter.error(kMessageTitle, kNotWholeNumber);
    return false;
}

void split_table(Reporter& reporter, const SplitRequest& request) {
    run_split(reporter, request.file.value(), *read_whole_number(request.column_entry),
              request.variant, request.folder.value());
}

}  // namespace

const Operation<SplitRequest>& split_table_operation() {
    static const Operation<SplitRequest> operation{
        "split_table",
        "Splits a table by the values of one column.",
        {file_argument("FILE", &SplitRequest::file),
         text_argument("COLUMN_NUMBER", &SplitRequest::column_entry, ArgumentKind::Number),
         radio_argument("VARIANT", &SplitRequest::variant, 2),
         folder_argument("FOLDER", &SplitRequest::folder)},
        {{{&SplitRequest::file}, {&SplitRequest::folder}}, kChooseDataFiles},
        kUnexpected,
        {__FILE__, "split_table", __LINE__},
        split_table,
        {SORNELA_MESSAGE(kFileInUse), SORNELA_MESSAGE(kUnexpected),
         SORNELA_MESSAGE(kNumberBelowOne), SORNELA_MESSAGE(kUnreadableFileMessage),
         SORNELA_MESSAGE(kNoSuchColumn), SORNELA_MESSAGE(kTooManyValues), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kNotWholeNumber), SORNELA_MESSAGE(kChooseDataFiles)},
        processing_split_table,
    };
    return operation;
}

}  // namespace sornela
