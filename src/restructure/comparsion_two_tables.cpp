#include "restructure/comparsion_two_tables.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <string_view>

#include "tables/atomic_file.h"
#include "tables/conversions.h"
#include "tables/operation_kit.h"
#include "tables/read_sheet.h"
#include "tables/streaming_workbook.h"
#include "tables/support_functions.h"
#include "tables/text_convert.h"
#include "tables/text_pool.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kChooseFiles = "Выберите файлы с данными и папку куда будет генерироваться файл";
const char* const kNoFirstSheet =
    "В первом файле нет листа с таким названием!\nПроверьте написание названия листа";
const char* const kNoSecondSheet =
    "Во втором файле нет листа с таким названием!\nПроверьте написание названия листа";
const char* const kUnreadable = "Не удалось обработать файл. Возможно файл поврежден";
// The "c" of "файл c параметрами" is a Latin letter, as the users know the message.
const char* const kUnreadableParameters =
    "Не удалось обработать файл c параметрами соединения. Возможно файл поврежден";
const char* const kNoColumn = "В таблице нет такой колонки!\nПроверьте написание названия колонки";
const char* const kCheckKeyNumbers =
    "Проверьте порядковые номера колонок которые вы хотите обработать.";
const char* const kGeneralFailure =
    "Возникла ошибка!!! Подробности ошибки в файле error.log. Возможно обрабатываемые файлы повреждены.";
const char* const kMoveFiles =
    "Перенесите файлы которые вы хотите обработать в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам";
const char* const kDone = "Данные успешно обработаны";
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

const char* const kJoinId = "ID_объединения";
const char* const kMergeColumn = "_merge";
const char* const kFromFirst = "Данные из первой таблицы";
const char* const kFromSecond = "Данные из второй таблицы";
const char* const kMatched = "Совпадающие данные";
const char* const kDateMarker = "дата";

const char* const kFirstOnlySheet = "Таблица 1";
const char* const kSecondOnlySheet = "Таблица 2";
const char* const kMatchedSheet = "Совпадающие данные";
const char* const kUpdatedSheet = "Обновленная таблица";
const char* const kCombinedSheet = "Объединённая таблица";
const char* const kFirstDuplicatesSheet = "1 таблица Дубликаты";
const char* const kSecondDuplicatesSheet = "2 таблица Дубликаты";
const char* const kExportSheet = "Sheet1";

//! What tells the two passes apart: how keys become identifiers, and the names of their files.
struct Pass {
    bool loose;  //!< keys trimmed, joined without separator, spaces removed, upper case
    const char* duplicates_file;
    const char* join_file;
    const char* updated_file;
    const char* name;  //!< as the size message names it
};

const Pass kLoosePass{true, "Дубликаты без учета пробелов и регистра {time}",
                      "Соединение БЕЗ учета регистра и пробелов {time}",
                      "Обновленная таблица БЕЗ учета регистра и пробелов от {time}",
                      "без учета регистра и пробелов"};
const Pass kStrictPass{false, "Дубликаты с учетом пробелов и регистра {time}",
                       "Соединение С учетом регистра и пробелов {time}",
                       "Обновленная таблица С учетом регистра и пробелов {time}",
                       "с учетом регистра и пробелов"};

constexpr std::size_t kWorkbooks = 6;

// ---- Texts of keys --------------------------------------------------------------------------

// White space at the ends of a key: the ASCII controls \t to \r and \x1c to \x1f, the space,
// and the Unicode spaces and separators (the no-break space among them).
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that ends at `end` (exclusive) and where it starts.
std::pair<char32_t, std::size_t> code_point_before(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    if (static_cast<unsigned char>(text[start]) < 0x80)
        return {static_cast<char32_t>(text[start]), start};
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::u32string decoded = to_qstring(text.substr(start, end - start)).toStdU32String();
    return {decoded.empty() ? 0 : decoded.front(), start};
}

std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t start) {
    std::size_t end = start + 1;
    if (static_cast<unsigned char>(text[start]) < 0x80)
        return {static_cast<char32_t>(text[start]), end};
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const std::u32string decoded = to_qstring(text.substr(start, end - start)).toStdU32String();
    return {decoded.empty() ? 0 : decoded.front(), end};
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string loose_identifier(std::string joined) {
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    if (!is_ascii(joined)) return to_utf8(to_qstring(joined).toUpper());
    for (char& c : joined)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return joined;
}

bool is_date_column(const std::string& name) {
    return to_qstring(name).toLower().contains(QString::fromUtf8(kDateMarker));
}

// ---- Reading --------------------------------------------------------------------------------

// Shows the reading failure of a data workbook, if any: true when the table was read.
bool reading_succeeded(Reporter& reporter, const ReadResult<Table>& read, const std::string& file,
                       const char* no_sheet_message) {
    if (read) return true;
    reporter.error(kMessageTitle, read.error().kind == ReadErrorKind::SheetNotFound
                                      ? no_sheet_message
                                      : unreadable_message(read.error(), file, kUnreadable));
    return false;
}

// Both tables, or nothing after their reading failures were shown (the first one's first).
std::optional<std::pair<Table, Table>> read_data_tables(Reporter& reporter,
                                                        const JoinRequest& request) {
    const auto read_one = [](const std::string& file, const std::string& sheet) {
        ReadOptions options;
        options.sheet = sheet;
        options.mode = ReadMode::TextKeepBlanks;
        return read_sheet(file, options);
    };
    // The second workbook is read meanwhile.
    auto second_reading =
        std::async(std::launch::async, read_one, request.second_file, request.second_sheet);
    ReadResult<Table> first = read_one(request.first_file, request.first_sheet);
    ReadResult<Table> second = second_reading.get();
    const bool first_read = reading_succeeded(reporter, first, request.first_file, kNoFirstSheet);
    const bool second_read =
        reading_succeeded(reporter, second, request.second_file, kNoSecondSheet);
    if (!first_read || !second_read) return std::nullopt;
    first->names_to_text();
    second->names_to_text();
    return std::pair{std::move(*first), std::move(*second)};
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

std::optional<KeyNumbers> read_key_numbers(Reporter& reporter, const std::string& parameters) {
    ReadOptions options;
    options.mode = ReadMode::TypedKeepBlanks;
    options.header = false;
    auto read = read_sheet(parameters, options);
    if (!read) {
        reporter.error(kMessageTitle,
                       unreadable_message(read.error(), parameters, kUnreadableParameters));
        return std::nullopt;
    }
    if (read->column_count() < 2)
        throw OperationStop{kNoColumn, "KeyError: the join parameter sheet has no column B"};
    KeyNumbers numbers{convert_params_columns_to_int(read->column(0).values()),
                       convert_params_columns_to_int(read->column(1).values())};
    refuse_tables_without_keys(numbers, parameters);
    return numbers;
}

// 0-based key positions of a table, with a box for each number beyond its columns.
std::vector<std::size_t> key_positions(Reporter& reporter, const std::vector<std::int64_t>& numbers,
                                       const Table& table, bool& all_within) {
    std::vector<std::size_t> positions;
    for (const std::int64_t number : numbers) {
        if (static_cast<std::uint64_t>(number) > table.column_count()) {
            reporter.error(kMessageTitle, kCheckKeyNumbers);
            all_within = false;
            continue;
        }
        positions.push_back(static_cast<std::size_t>(number - 1));
    }
    return positions;
}

// ---- The tables of a pass -------------------------------------------------------------------

//! A table as the join writes it: column names, cells as numbers of pooled texts row by row,
//! and the join identifier of each row.
struct JoinSide {
    std::vector<std::string> names;
    std::size_t width = 0;
    std::vector<std::uint32_t> cells;
    std::vector<std::uint32_t> ids;

    std::size_t rows() const { return ids.size(); }
    const std::uint32_t* row(std::size_t r) const { return cells.data() + r * width; }
};

using PooledColumns = std::vector<std::vector<std::uint32_t>>;

//! Every cell of a table pooled once, for both passes; blanks and unreadable cells are empty.
PooledColumns pool_cells(const Table& table, TextPool& pool) {
    PooledColumns cells(table.column_count());
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        cells[c].reserve(table.row_count());
        for (const Value& v : table.column(c).values())
            cells[c].push_back(v.is_text() ? pool.add(v.text()) : TextPool::kEmpty);
    }
    return cells;
}

//! The texts of a key column as the pass takes them: as text (trimmed in the loose pass), and
//! in a column named as a date, as the document date or the text that asks to check the cell.
std::vector<std::string> key_texts(const Column& column, const Pass& pass) {
    const bool date = is_date_column(column.name().to_text());
    std::vector<std::string> texts;
    texts.reserve(column.size());
    for (const Value& v : column.values()) {
        std::string text = v.to_text();
        if (pass.loose) text = trim_key_text(text);
        if (date)
            text = comparsion_two_tables::create_doc_convert_date(
                convert_to_date(Value(std::move(text))));
        texts.push_back(std::move(text));
    }
    return texts;
}

bool is_reserved(const std::string& name) { return name == kJoinId || name == kMergeColumn; }

std::vector<std::uint32_t> join_identifiers(const std::vector<std::vector<std::string>>& key_values,
                                            const std::vector<std::size_t>& keys, std::size_t rows,
                                            const Pass& pass, TextPool& pool) {
    std::vector<std::uint32_t> ids;
    ids.reserve(rows);
    std::string joined;
    for (std::size_t row = 0; row < rows; ++row) {
        joined.clear();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (!pass.loose && k > 0) joined += ' ';
            joined += key_values[keys[k]][row];
        }
        ids.push_back(pool.add(pass.loose ? loose_identifier(joined) : joined));
    }
    return ids;
}

JoinSide prepare_side(const Table& table, PooledColumns cells, const std::vector<std::size_t>& keys,
                      const Pass& pass, TextPool& pool) {
    std::vector<std::vector<std::string>> key_values(table.column_count());
    for (const std::size_t key : keys) {
        if (!key_values[key].empty() || table.row_count() == 0) continue;
        key_values[key] = key_texts(table.column(key), pass);
        for (std::size_t row = 0; row < table.row_count(); ++row)
            cells[key][row] = pool.add(key_values[key][row]);
    }
    JoinSide side;
    side.ids = join_identifiers(key_values, keys, table.row_count(), pass, pool);
    // Columns of an earlier join give way to the ones this join makes.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const std::string name = table.column(c).name().to_text();
        if (is_reserved(name)) continue;
        side.names.push_back(name);
        kept.push_back(c);
    }
    side.width = kept.size();
    side.cells.reserve(side.width * table.row_count());
    for (std::size_t row = 0; row < table.row_count(); ++row)
        for (const std::size_t c : kept) side.cells.push_back(cells[c][row]);
    return side;
}

// ---- The join -------------------------------------------------------------------------------

//! The full outer join on the identifiers: groups of equal identifiers in join order (first
//! table order, then the identifiers only the second table has), with the rows of each table
//! per group in table order.
struct JoinPlan {
    std::vector<std::uint32_t> first_start, second_start;  // group g: rows [start[g], start[g + 1])
    std::vector<std::uint32_t> first_rows, second_rows;
    std::vector<std::uint32_t> first_group, second_group;  // the group of each row
    std::uint64_t rows = 0;                                // rows of the full join

    std::size_t groups() const { return first_start.size() - 1; }
    std::uint32_t first_count(std::size_t g) const { return first_start[g + 1] - first_start[g]; }
    std::uint32_t second_count(std::size_t g) const {
        return second_start[g + 1] - second_start[g];
    }
    std::uint64_t join_rows(std::size_t g) const {
        const std::uint64_t first = first_count(g), second = second_count(g);
        return first > 0 && second > 0 ? first * second : first + second;
    }
};

constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;

// Row positions per group, in table order: `start` gets the offsets, `rows` the positions.
void rows_by_group(const std::vector<std::uint32_t>& group_of_row, std::size_t groups,
                   std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& rows) {
    start.assign(groups + 1, 0);
    for (const std::uint32_t g : group_of_row) ++start[g + 1];
    for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    rows.resize(group_of_row.size());
    for (std::size_t row = 0; row < group_of_row.size(); ++row)
        rows[next[group_of_row[row]]++] = static_cast<std::uint32_t>(row);
}

JoinPlan plan_join(const std::vector<std::uint32_t>& first_ids,
                   const std::vector<std::uint32_t>& second_ids, std::uint32_t pool_size) {
    std::vector<std::uint32_t> group_of_id(pool_size, kNoGroup);
    std::uint32_t groups = 0;
    const auto group_rows = [&](const std::vector<std::uint32_t>& ids) {
        std::vector<std::uint32_t> group_of_row;
        group_of_row.reserve(ids.size());
        for (const std::uint32_t id : ids) {
            if (group_of_id[id] == kNoGroup) group_of_id[id] = groups++;
            group_of_row.push_back(group_of_id[id]);
        }
        return group_of_row;
    };
    JoinPlan plan;
    plan.first_group = group_rows(first_ids);
    plan.second_group = group_rows(second_ids);
    rows_by_group(plan.first_group, groups, plan.first_start, plan.first_rows);
    rows_by_group(plan.second_group, groups, plan.second_start, plan.second_rows);
    for (std::size_t g = 0; g < groups; ++g) plan.rows += plan.join_rows(g);
    return plan;
}

enum class Origin { First, Second, Both };

//! Calls `visit(origin, first_row, second_row)` for each row of the join, in join order; the row
//! of a side the join row lacks is 0.
template <class Visit>
void for_each_join_row(const JoinPlan& plan, Visit&& visit) {
    for (std::size_t g = 0; g < plan.groups(); ++g) {
        const std::uint32_t* first = plan.first_rows.data() + plan.first_start[g];
        const std::uint32_t* second = plan.second_rows.data() + plan.second_start[g];
        const std::uint32_t first_count = plan.first_count(g), second_count = plan.second_count(g);
        if (first_count > 0 && second_count > 0) {
            for (std::uint32_t i = 0; i < first_count; ++i)
                for (std::uint32_t j = 0; j < second_count; ++j)
                    visit(Origin::Both, first[i], second[j]);
        } else {
            for (std::uint32_t i = 0; i < first_count; ++i) visit(Origin::First, first[i], 0u);
            for (std::uint32_t j = 0; j < second_count; ++j) visit(Origin::Second, 0u, second[j]);
        }
    }
}

// Rows of a table whose identifier it holds more than once, in table order.
std::vector<std::uint32_t> repeated_rows(const std::vector<std::uint32_t>& group_of_row,
                                         const std::vector<std::uint32_t>& start) {
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < group_of_row.size(); ++row) {
        const std::uint32_t g = group_of_row[row];
        if (start[g + 1] - start[g] > 1) rows.push_back(static_cast<std::uint32_t>(row));
    }
    return rows;
}

// ---- Everything a pass writes ---------------------------------------------------------------

//! The pooled texts the sheets put around the tables' own.
struct FixedTexts {
    std::uint32_t join_id, merge, from_first, from_second, matched, one_space;

    explicit FixedTexts(TextPool& pool)
        : join_id(pool.add(kJoinId)),
          merge(pool.add(kMergeColumn)),
          from_first(pool.add(kFromFirst)),
          from_second(pool.add(kFromSecond)),
          matched(pool.add(kMatched)),
          one_space(pool.add(" ")) {}
};

struct PassData {
    const Pass* pass = nullptr;
    JoinSide first, second;
    JoinPlan plan;
    std::vector<std::uint32_t> first_names, second_names;            // own names, pooled
    std::vector<std::uint32_t> first_side_names, second_side_names;  // names side by side, pooled
    std::vector<std::ptrdiff_t>
        partner;  // for each first-table column, the same-named second one or -1
    std::vector<std::ptrdiff_t>
        first_column;  // for each second-table column, the same-named first one or -1
    std::vector<std::size_t> second_only;  // second-table columns whose names the first lacks
};

std::vector<std::uint32_t> pooled_names(const std::vector<std::string>& names, TextPool& pool) {
    std::vector<std::uint32_t> numbers;
    for (const std::string& name : names) numbers.push_back(pool.add(name));
    return numbers;
}

void pair_columns(PassData& data) {
    data.partner.assign(data.first.names.size(), -1);
    data.first_column.assign(data.second.names.size(), -1);
    for (std::size_t s = 0; s < data.second.names.size(); ++s) {
        const auto found =
            std::find(data.first.names.begin(), data.first.names.end(), data.second.names[s]);
        if (found == data.first.names.end()) {
            data.second_only.push_back(s);
            continue;
        }
        const auto f = found - data.first.names.begin();
        data.partner[static_cast<std::size_t>(f)] = static_cast<std::ptrdiff_t>(s);
        data.first_column[s] = f;
    }
}

struct Inputs {
    Table first, second;
    std::vector<std::size_t> first_keys, second_keys;
    std::string first_base, second_base;
};

PassData prepare_pass(const Pass& pass, const Inputs& in, const PooledColumns& first_cells,
                      const PooledColumns& second_cells, TextPool& pool) {
    PassData data;
    data.pass = &pass;
    data.first = prepare_side(in.first, first_cells, in.first_keys, pass, pool);
    data.second = prepare_side(in.second, second_cells, in.second_keys, pass, pool);
    data.first_names = pooled_names(data.first.names, pool);
    data.second_names = pooled_names(data.second.names, pool);
    const SideBySideNames side_by_side =
        clean_ending_columns(data.first.names, data.second.names, in.first_base, in.second_base);
    data.first_side_names = pooled_names(side_by_side.first, pool);
    data.second_side_names = pooled_names(side_by_side.second, pool);
    pair_columns(data);
    return data;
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

// ---- Sheets ---------------------------------------------------------------------------------

//! The rows of the sheet being written, with the run's texts by their pool numbers.
class PooledSheet {
  public:
    PooledSheet(StreamingWorkbook& book, const TextPool& pool) : book_(book), pool_(pool) {}

    //! The empty text leaves the cell empty (blank when styled).
    void text(std::uint32_t column, std::uint32_t number, int style = -1) {
        book_.write_text(column, pool_.text(number), style);
    }
    void whole(std::uint32_t column, std::int64_t number, int style = -1) {
        book_.write_cell(column, Value(number), style);
    }
    void end_row() { book_.end_row(); }

  private:
    StreamingWorkbook& book_;
    const TextPool& pool_;
};

//! Writes pooled texts from a column on: names, or the cells of one row.
class RowWriter {
  public:
    explicit RowWriter(PooledSheet& rows) : rows_(rows) {}

    RowWriter& texts(const std::vector<std::uint32_t>& numbers, int style = -1) {
        for (const std::uint32_t n : numbers) rows_.text(column_++, n, style);
        return *this;
    }
    RowWriter& cells(const JoinSide& side, std::uint32_t row) {
        const std::uint32_t* cells = side.row(row);
        for (std::size_t c = 0; c < side.width; ++c) rows_.text(column_++, cells[c]);
        return *this;
    }
    RowWriter& text(std::uint32_t number, int style = -1) {
        rows_.text(column_++, number, style);
        return *this;
    }
    RowWriter& skip(std::size_t columns) {
        column_ += static_cast<std::uint32_t>(columns);
        return *this;
    }
    RowWriter& whole(std::int64_t number, int style = -1) {
        rows_.whole(column_++, number, style);
        return *this;
    }
    void end() { rows_.end_row(); }

  private:
    PooledSheet& rows_;
    std::uint32_t column_ = 0;
};

void fill_first_only(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows).texts(d.first_names).text(fixed.join_id).end();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t) {
        if (origin == Origin::First)
            RowWriter(rows).cells(d.first, first).text(d.first.ids[first]).end();
    });
}

void fill_second_only(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows).text(fixed.join_id).texts(d.second_names).end();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t, std::uint32_t second) {
        if (origin == Origin::Second)
            RowWriter(rows).text(d.second.ids[second]).cells(d.second, second).end();
    });
}

void fill_matched(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows).texts(d.first_side_names).text(fixed.join_id).texts(d.second_side_names).end();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        if (origin == Origin::Both)
            RowWriter(rows)
                .cells(d.first, first)
                .text(d.first.ids[first])
                .cells(d.second, second)
                .end();
    });
}

void fill_combined(PooledSheet& rows, const PassData& d, const FixedTexts& fixed) {
    RowWriter(rows)
        .texts(d.first_side_names)
        .text(fixed.join_id)
        .texts(d.second_side_names)
        .text(fixed.merge)
        .end();
    const std::size_t first_width = d.first.names.size(), second_width = d.second.names.size();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        RowWriter row(rows);
        switch (origin) {
            case Origin::First:
                row.cells(d.first, first)
                    .text(d.first.ids[first])
                    .skip(second_width)
                    .text(fixed.from_first);
                break;
            case Origin::Second:
                row.skip(first_width)
                    .text(d.second.ids[second])
                    .cells(d.second, second)
                    .text(fixed.from_second);
                break;
            case Origin::Both:
                row.cells(d.first, first)
                    .text(d.first.ids[first])
                    .cells(d.second, second)
                    .text(fixed.matched);
                break;
        }
        row.end();
    });
}

// The first table refreshed from the second: in a matched pair a clashing column takes the
// second table's value unless that is empty or one space; rows only the second table has are
// added under the same-named columns. Join order puts those rows last already.
void fill_updated(PooledSheet& rows, const PassData& d, const FixedTexts& fixed, int header_style) {
    RowWriter header(rows);
    header.texts(d.first_names, header_style);
    for (const std::size_t s : d.second_only) header.text(d.second_names[s], header_style);
    header.end();
    const std::size_t first_width = d.first.names.size();
    for_each_join_row(d.plan, [&](Origin origin, std::uint32_t first, std::uint32_t second) {
        const std::uint32_t* first_cells = origin == Origin::Second ? nullptr : d.first.row(first);
        const std::uint32_t* second_cells =
            origin == Origin::First ? nullptr : d.second.row(second);
        for (std::size_t f = 0; f < first_width; ++f) {
            const std::ptrdiff_t s = d.partner[f];
            std::uint32_t value = first_cells ? first_cells[f] : TextPool::kEmpty;
            if (s >= 0 && second_cells) {
                const std::uint32_t newer = second_cells[s];
                if (!first_cells || (newer != TextPool::kEmpty && newer != fixed.one_space))
                    value = newer;
            }
            rows.text(static_cast<std::uint32_t>(f), value);
        }
        if (second_cells)
            for (std::size_t i = 0; i < d.second_only.size(); ++i)
                rows.text(static_cast<std::uint32_t>(first_width + i),
                          second_cells[d.second_only[i]]);
        rows.end_row();
    });
}

void fill_duplicates(PooledSheet& rows, const JoinSide& side,
                     const std::vector<std::uint32_t>& names,
                     const std::vector<std::uint32_t>& repeated, const FixedTexts& fixed,
                     int header_style, int number_style) {
    RowWriter(rows)
        .text(TextPool::kEmpty, header_style)
        .texts(names, header_style)
        .text(fixed.join_id, header_style)
        .end();
    for (const std::uint32_t row : repeated)
        RowWriter(rows)
            .whole(std::int64_t{row} + 2, number_style)
            .cells(side, row)
            .text(side.ids[row])
            .end();
}

CellStyle row_number_style() {
    CellStyle style;
    style.bold = true;
    style.border = true;
    return style;
}

// ---- Workbooks ------------------------------------------------------------------------------

//! A workbook written under a temporary name, waiting to appear under its own.
struct HeldWorkbook {
    std::unique_ptr<PendingFile> file;
    std::string name;
};

//! The workbooks of a pass written in their order, up to the failure that stopped it, if any.
struct WrittenPass {
    std::vector<HeldWorkbook> workbooks;
    std::optional<OperationStop> stop;
    //! The run was asked to stop before the pass wrote all its workbooks.
    bool cancelled = false;
};

struct PassFiles {
    std::string duplicates, join, updated;
};

//! Writes the workbooks of a pass under temporary names; the passes may be written at the same
//! time, as the writer only reads what they share.
class PassWriter {
  public:
    PassWriter(const Reporter& reporter, const OutputFolder& folder, const TextPool& pool,
               const FixedTexts& fixed)
        : reporter_(reporter), folder_(folder), pool_(pool), fixed_(fixed) {}

    WrittenPass write(const PassData& d, const PassFiles& files) const {
        WrittenPass written;
        const std::function<void()> workbooks[] = {
            [&] { write_duplicates(d, files.duplicates, written); },
            [&] { write_join(d, files.join, written); },
            [&] { write_updated(d, files.updated, written); }};
        try {
            for (const auto& write_workbook : workbooks) {
                if (written.stop) break;
                stop_if_cancelled(reporter_);
                write_workbook();
            }
        } catch (const OperationCancelled&) {
            written.cancelled = true;
        } catch (const std::exception& failure) {
            written.stop = OperationStop{kGeneralFailure, failure.what()};
        }
        return written;
    }

  private:
    void hold(StreamingWorkbook& book, const std::string& name, WrittenPass& written) const {
        WrittenFile file = book.close_pending();
        if (auto* pending = std::get_if<std::unique_ptr<PendingFile>>(&file)) {
            written.workbooks.push_back({std::move(*pending), name});
            return;
        }
        try {
            stop_on_save_failure(std::get<SaveError>(file), name, folder_.texts());
        } catch (const OperationStop& stop) {
            written.stop = stop;
        }
    }

    // A refused sheet name fails the workbook when it is closed.
    template <class Fill>
    void add_sheet(StreamingWorkbook& book, const char* name, Fill&& fill) const {
        if (!book.add_sheet(name)) return;
        PooledSheet rows(book, pool_);
        fill(rows);
    }

    void write_duplicates(const PassData& d, const std::string& name, WrittenPass& written) const {
        StreamingWorkbook book(folder_.path(name));
        const int header = book.add_style(header_style()),
                  number = book.add_style(row_number_style());
        const auto first_repeated = repeated_rows(d.plan.first_group, d.plan.first_start);
        add_sheet(book, kFirstDuplicatesSheet, [&](PooledSheet& rows) {
            fill_duplicates(rows, d.first, d.first_names, first_repeated, fixed_, header, number);
        });
        const auto second_repeated = repeated_rows(d.plan.second_group, d.plan.second_start);
        add_sheet(book, kSecondDuplicatesSheet, [&](PooledSheet& rows) {
            fill_duplicates(rows, d.second, d.second_names, second_repeated, fixed_, header,
                            number);
        });
        hold(book, name, written);
    }

    void write_join(const PassData& d, const std::string& name, WrittenPass& written) const {
        StreamingWorkbook book(folder_.path(name));
        add_sheet(book, kFirstOnlySheet,
                  [&](PooledSheet& rows) { fill_first_only(rows, d, fixed_); });
        add_sheet(book, kSecondOnlySheet,
                  [&](PooledSheet& rows) { fill_second_only(rows, d, fixed_); });
        add_sheet(book, kMatchedSheet, [&](PooledSheet& rows) { fill_matched(rows, d, fixed_); });
        add_sheet(book, kUpdatedSheet,
                  [&](PooledSheet& rows) { fill_updated(rows, d, fixed_, -1); });
        add_sheet(book, kCombinedSheet, [&](PooledSheet& rows) { fill_combined(rows, d, fixed_); });
        hold(book, name, written);
    }

    void write_updated(const PassData& d, const std::string& name, WrittenPass& written) const {
        StreamingWorkbook book(folder_.path(name));
        const int header = book.add_style(header_style());
        add_sheet(book, kExportSheet,
                  [&](PooledSheet& rows) { fill_updated(rows, d, fixed_, header); });
        hold(book, name, written);
    }

    const Reporter& reporter_;
    const OutputFolder& folder_;
    const TextPool& pool_;
    const FixedTexts& fixed_;
};

//! Puts the workbooks of a pass in place in their order; then the failure that stopped the
//! pass, if any, ends the run.
void publish(Reporter& reporter, WrittenPass& written, const OutputFolder& folder,
             std::size_t& done) {
    for (HeldWorkbook& held : written.workbooks) {
        stop_on_save_failure(held.file->commit(), held.name, folder.texts());
        reporter.progress(++done, kWorkbooks + 1);
    }
    if (written.stop) throw *written.stop;
}

PassFiles pass_files(const Pass& pass, OutputFolder& folder, const std::string& first_time,
                     const std::string& later_time) {
    const auto name = [&](const char* pattern, const std::string& time) {
        return folder.fresh_name(fill_in(pattern, "time", time), "xlsx");
    };
    return {name(pass.duplicates_file, first_time), name(pass.join_file, later_time),
            name(pass.updated_file, later_time)};
}

// ---- The run --------------------------------------------------------------------------------

// The key positions of both tables, after a box for every number beyond its table (column A's
// first); any such number ends the run.
void resolve_keys(Reporter& reporter, const KeyNumbers& numbers, Inputs& in) {
    bool all_within = true;
    in.first_keys = key_positions(reporter, numbers.first, in.first, all_within);
    in.second_keys = key_positions(reporter, numbers.second, in.second, all_within);
    if (!all_within)
        throw OperationStop{kGeneralFailure, "IndexError: a key column number beyond its table"};
}

std::size_t columns_kept(const Table& table) {
    std::size_t kept = 0;
    for (const Column& column : table.columns()) kept += !is_reserved(column.name().to_text());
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

void run_join(Reporter& reporter, const JoinRequest& request) {
    const std::string time = run_time_stamp();
    // Known from the start, so that a run stopped early names it too.
    reporter.report_output_folder(request.output_folder);
    auto tables = read_data_tables(reporter, request);
    if (!tables) return;
    const auto numbers = read_key_numbers(reporter, request.params_file);
    if (!numbers) return;
    stop_if_cancelled(reporter);
    Inputs in{std::move(tables->first),           std::move(tables->second),          {}, {},
              join_base_name(request.first_file), join_base_name(request.second_file)};
    resolve_keys(reporter, *numbers, in);
    refuse_tables_beyond_columns(in);

    TextPool pool;
    // Every cell, and per pass the key cells and identifiers, may be a text of its own.
    pool.reserve((in.first.column_count() + 6) * in.first.row_count() +
                 (in.second.column_count() + 6) * in.second.row_count());
    const FixedTexts fixed(pool);
    std::vector<PassData> passes;
    {
        const auto first_cells = pool_cells(in.first, pool);
        const auto second_cells = pool_cells(in.second, pool);
        for (const Pass* pass : {&kLoosePass, &kStrictPass})
            passes.push_back(prepare_pass(*pass, in, first_cells, second_cells, pool));
    }
    in.first = Table();
    in.second = Table();
    for (PassData& d : passes) d.plan = plan_join(d.first.ids, d.second.ids, pool.size());
    reporter.progress(1, kWorkbooks + 1);
    stop_if_cancelled(reporter);

    OutputFolder folder(request.output_folder,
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

std::vector<std::int64_t> convert_params_columns_to_int(const std::vector<Value>& cells) {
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

SideBySideNames clean_ending_columns(const std::vector<std::string>& first_names,
                                     const std::vector<std::string>& second_names,
                                     const std::string& first_base,
                                     const std::string& second_base) {
    const auto mark = [](const std::vector<std::string>& names,
                         const std::vector<std::string>& other, const std::string& base) {
        std::vector<std::string> marked;
        for (const std::string& name : names) {
            const bool clash =
                name != kJoinId && std::find(other.begin(), other.end(), name) != other.end();
            marked.push_back(clash ? name + "_" + base : name);
        }
        return marked;
    };
    return {mark(first_names, second_names, first_base),
            mark(second_names, first_names, second_base)};
}

std::string trim_key_text(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto [c, next] = code_point_at(text, begin);
        if (!is_white_space(c)) break;
        begin = next;
    }
    while (end > begin) {
        const auto [c, start] = code_point_before(text, end);
        if (!is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

namespace comparsion_two_tables {
std::string create_doc_convert_date(const Value& value) {
    if (value.kind() != ValueKind::DateTime) return kBadDate;
    return ::sornela::create_doc_convert_date(value);
}
}  // namespace comparsion_two_tables

void merging_two_tables(Reporter& reporter, const JoinRequest& request) {
    run_or_stop(reporter, [&] {
        try {
            run_join(reporter, request);
        } catch (const std::exception& failure) {
            throw OperationStop{kGeneralFailure, failure.what()};
        }
    });
}

void processing_comparison(Reporter& reporter, const std::optional<std::string>& params_file,
                           const std::optional<std::string>& first_file,
                           const std::optional<std::string>& second_file,
                           const std::optional<std::string>& end_folder, JoinRequest request) {
    if (!selections_made(reporter,
                         {params_file.has_value(), first_file.has_value(), second_file.has_value(),
                          end_folder.has_value()},
                         kChooseFiles))
        return;
    request.params_file = *params_file;
    request.first_file = *first_file;
    request.second_file = *second_file;
    request.output_folder = *end_folder;
    merging_two_tables(reporter, request);
}

}  // namespace sornela
