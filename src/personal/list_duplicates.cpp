#include "personal/list_duplicates.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "tables/result_workbook.h"
#include "tables/streaming_workbook.h"
#include "tables/support_functions.h"
#include "tables/unicode_text.h"

namespace sornela::list_preparation {

namespace {

const char* const kTooManyRows =
    "Не удалось создать файл {name}: на листе {sheet} получилось бы больше 1048576 строк.";
const char* const kDuplicateNumber = "№ строки дубликата";
const char* const kDuplicateId = "ID_дубликата";

// Ids of the pairs (first, second) row by row.
std::vector<std::uint32_t> pair_ids(const std::vector<std::uint32_t>& first,
                                    const std::vector<std::uint32_t>& second) {
    std::unordered_map<std::uint64_t, std::uint32_t> ids;
    std::vector<std::uint32_t> result;
    result.reserve(first.size());
    for (std::size_t row = 0; row < first.size(); ++row) {
        const std::uint64_t key = (std::uint64_t{first[row]} << 32) | second[row];
        result.push_back(ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return result;
}

// The sheets of duplicates over the first k key columns are written straight from the list,
// row by row, so that no copy of them is ever held in memory.
class DuplicateSheet {
  public:
    DuplicateSheet(const Table& table, const std::vector<std::size_t>& rows,
                   const std::vector<std::size_t>& keys)
        : table_(table), rows_(rows), is_key_(table.column_count(), false) {
        for (std::size_t key : keys) is_key_[key] = true;
        ids_.reserve(rows.size());
        for (std::size_t row : rows) ids_.push_back(id_of(row, keys));
    }

    void write(StreamingWorkbook& book, const std::string& name) const {
        book.add_sheet(name);
        const std::vector<double> widths = column_widths();
        for (std::size_t c = 0; c < widths.size(); ++c)
            book.set_column_width(static_cast<std::uint32_t>(c), widths[c]);
        write_header(book);
        const Value separator{std::string()};
        for (const auto& group : groups()) {
            for (std::size_t at : group) write_row(book, at);
            for (std::size_t c = 0; c < widths.size(); ++c)
                book.write_cell(static_cast<std::uint32_t>(c), separator);
            book.end_row();
        }
    }

  private:
    static constexpr double kWidthCap = 60.0;

    Value key_text(std::size_t row, std::size_t column) const {
        return trimmed_text(table_.column(column)[row]);
    }

    std::string id_of(std::size_t row, const std::vector<std::size_t>& keys) const {
        std::string id;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (k > 0) id += '_';
            id += key_text(row, keys[k]).text();
        }
        return id;
    }

    // Positions in `rows_` grouped by ID, in the order of each group's first row.
    std::vector<std::vector<std::size_t>> groups() const {
        std::vector<std::vector<std::size_t>> groups;
        std::unordered_map<std::string_view, std::size_t> index;
        for (std::size_t at = 0; at < ids_.size(); ++at) {
            const auto [it, added] = index.emplace(ids_[at], groups.size());
            if (added) groups.emplace_back();
            groups[it->second].push_back(at);
        }
        return groups;
    }

    // Every cell of a row goes through `visit(column, value)`: the row's number in the source
    // sheet, its ID, then the list's cells.
    template <typename Visit>
    void visit_row(std::size_t at, Visit&& visit) const {
        const std::size_t row = rows_[at];
        visit(0, sheet_row_number(table_, row));
        visit(1, Value(ids_[at]));
        for (std::size_t c = 0; c < table_.column_count(); ++c)
            if (is_key_[c])
                visit(c + 2, key_text(row, c));
            else
                visit(c + 2, table_.column(c)[row]);
    }

    void write_header(StreamingWorkbook& book) const {
        book.write_cell(0, Value(kDuplicateNumber));
        book.write_cell(1, Value(kDuplicateId));
        for (std::size_t c = 0; c < table_.column_count(); ++c)
            book.write_cell(static_cast<std::uint32_t>(c + 2), table_.column(c).name());
        book.end_row();
    }

    void write_row(StreamingWorkbook& book, std::size_t at) const {
        visit_row(at, [&](std::size_t column, const Value& value) {
            book.write_cell(static_cast<std::uint32_t>(column), value);
        });
        book.end_row();
    }

    // The longest text of each column, header included, plus two characters, at most 60.
    std::vector<double> column_widths() const {
        std::vector<std::size_t> longest(table_.column_count() + 2, 0);
        const auto measure = [&](std::size_t column, const Value& value) {
            if (value.is_text())
                longest[column] = std::max(longest[column], text_length(value.text()));
        };
        measure(0, Value(kDuplicateNumber));
        measure(1, Value(kDuplicateId));
        for (std::size_t c = 0; c < table_.column_count(); ++c)
            measure(c + 2, table_.column(c).name());
        for (std::size_t at = 0; at < rows_.size(); ++at) visit_row(at, measure);
        std::vector<double> widths;
        for (std::size_t length : longest)
            widths.push_back(std::min(static_cast<double>(length + 2), kWidthCap));
        return widths;
    }

    const Table& table_;
    const std::vector<std::size_t>& rows_;
    std::vector<bool> is_key_;
    std::vector<std::string> ids_;
};

// Rows a sheet of duplicates takes: the header, the repeated rows, a separator after each group.
std::size_t duplicate_sheet_rows(const std::vector<std::uint32_t>& ids,
                                 const std::vector<std::size_t>& rows) {
    std::unordered_set<std::uint32_t> groups;
    for (std::size_t row : rows) groups.insert(ids[row]);
    return 1 + rows.size() + groups.size();
}

// The repeated rows over the first k key columns, for k from 1 to n. The limits of a workbook are
// checked before anything is written.
std::vector<std::vector<std::size_t>> repeated_rows_over_keys(const Table& table,
                                                              const std::vector<std::size_t>& keys,
                                                              const std::string& file) {
    if (keys.size() > kMaxResultSheets)
        throw OperationStop{fill_in(kTooManyListSheets, "name", file)};
    std::vector<std::vector<std::size_t>> rows_by_k;
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto column_ids = value_ids(table.column(keys[k]));
        ids = k == 0 ? column_ids : pair_ids(ids, column_ids);
        rows_by_k.push_back(repeated_rows(ids));
        if (duplicate_sheet_rows(ids, rows_by_k.back()) > StreamingWorkbook::kMaxRows)
            throw OperationStop{
                fill_in(fill_in(kTooManyRows, "name", file), "sheet", std::to_string(k + 1))};
    }
    return rows_by_k;
}

}  // namespace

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

std::vector<std::size_t> repeated_rows(const std::vector<std::uint32_t>& ids) {
    // Ids are small numbers given in order, so they index the counts directly.
    std::vector<std::uint32_t> counts(
        ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + std::size_t{1});
    for (std::uint32_t id : ids) ++counts[id];
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < ids.size(); ++row)
        if (counts[ids[row]] > 1) rows.push_back(row);
    return rows;
}

Value sheet_row_number(const Table& table, std::size_t row) {
    const Value& label = table.label(row);
    const std::int64_t position =
        label.kind() == ValueKind::Whole ? label.whole() : static_cast<std::int64_t>(row);
    return Value(position + 2);
}

Value trimmed_text(const Value& value) { return Value(trim_white_space(value.to_text())); }

void write_duplicates_over_keys(const Table& table, const std::vector<std::size_t>& keys,
                                OutputFolder& folder, const std::string& file) {
    const auto rows_by_k = repeated_rows_over_keys(table, keys, file);
    if (std::all_of(rows_by_k.begin(), rows_by_k.end(),
                    [](const auto& rows) { return rows.empty(); })) {
        folder.hold(ResultWorkbook(), "Дублей не обнаружено.xlsx");
        return;
    }
    StreamingWorkbook book(folder.path(file));
    for (std::size_t k = keys.size(); k >= 1; --k) {
        if (rows_by_k[k - 1].empty()) continue;
        const std::vector<std::size_t> first_keys(keys.begin(),
                                                  keys.begin() + static_cast<std::ptrdiff_t>(k));
        DuplicateSheet(table, rows_by_k[k - 1], first_keys).write(book, std::to_string(k));
    }
    folder.hold(book, file);
}

}  // namespace sornela::list_preparation
