#include "personal/list_duplicates.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/streaming_workbook.h"
#include "tables/text_pool.h"
#include "tables/unicode_text.h"

namespace sornela::list_preparation {

namespace {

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
    DuplicateSheet(const Table& table, const RepeatedRows& repeated,
                   const std::vector<std::size_t>& keys)
        : table_(table),
          rows_(repeated.rows),
          is_key_(table.column_count(), false),
          key_texts_(table.column_count()) {
        for (std::size_t key : keys) is_key_[key] = true;
        // Rows of one key combination share one ID, made once.
        std::unordered_map<std::uint32_t, Value> id_of_combination;
        ids_.reserve(rows_.size());
        for (std::size_t at = 0; at < rows_.size(); ++at) {
            auto [it, added] = id_of_combination.try_emplace(repeated.combinations[at]);
            if (added) it->second = held_once_if_long(Value(id_of(rows_[at], keys)));
            ids_.push_back(it->second);
        }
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

    // A long key text that many cells show is trimmed once and stays one text.
    Value key_text(std::size_t row, std::size_t column) const {
        return rewrite_held_text_once(key_texts_[column], table_.column(column)[row], trimmed_text);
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
        SharedTextMemo<std::size_t> group_of_held_id;
        for (std::size_t at = 0; at < ids_.size(); ++at) {
            const std::size_t group = group_of_held_id.get(ids_[at], [&] {
                return index.emplace(ids_[at].text(), groups.size()).first->second;
            });
            if (group == groups.size()) groups.emplace_back();
            groups[group].push_back(at);
        }
        return groups;
    }

    // Every cell of a row goes through `visit(column, value)`: the row's number in the source
    // sheet, its ID, then the list's cells.
    template <typename Visit>
    void visit_row(std::size_t at, Visit&& visit) const {
        const std::size_t row = rows_[at];
        visit(0, sheet_row_number(table_, row));
        visit(1, ids_[at]);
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
        SharedTextMemo<std::size_t> lengths;  // of the long texts that many cells show
        const auto measure = [&](std::size_t column, const Value& value) {
            if (!value.is_text()) return;
            const std::size_t length =
                lengths.get(value, [&] { return text_length(value.text()); });
            longest[column] = std::max(longest[column], length);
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
    mutable std::vector<SharedTextMemo<Value>> key_texts_;  // by column
    std::vector<Value> ids_;
};

// Rows a sheet of duplicates takes: the header, the repeated rows, a separator after each group.
// Combinations whose IDs read alike make one group, so this is the most it can take.
std::size_t duplicate_sheet_rows(const RepeatedRows& repeated) {
    std::unordered_set<std::uint32_t> groups(repeated.combinations.begin(),
                                             repeated.combinations.end());
    return 1 + repeated.rows.size() + groups.size();
}

// The rows whose combination occurs more than once, with their combinations.
RepeatedRows repeated_combinations(const std::vector<std::uint32_t>& ids) {
    RepeatedRows repeated{repeated_rows(ids), {}};
    repeated.combinations.reserve(repeated.rows.size());
    for (std::size_t row : repeated.rows) repeated.combinations.push_back(ids[row]);
    return repeated;
}

}  // namespace

std::vector<RepeatedRows> duplicates_over_keys(const Table& table,
                                               const std::vector<std::size_t>& keys,
                                               const std::string& file) {
    if (keys.size() > kMaxResultSheets)
        throw OperationStop{fill_in(kTooManyListSheets, "name", file)};
    std::vector<RepeatedRows> by_k;
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto column_ids = value_ids(table.column(keys[k]));
        ids = k == 0 ? column_ids : pair_ids(ids, column_ids);
        by_k.push_back(repeated_combinations(ids));
        if (duplicate_sheet_rows(by_k.back()) > StreamingWorkbook::kMaxRows)
            throw OperationStop{
                fill_in(fill_in(kTooManyListRows, "name", file), "sheet", std::to_string(k + 1))};
    }
    return by_k;
}

std::vector<std::uint32_t> value_ids(const Column& column) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::deque<std::string> other_keys;  // text forms of values that are not texts
    std::vector<std::uint32_t> result;
    result.reserve(column.size());
    constexpr std::uint32_t kMissingId = 0;
    // A long text that many cells show is hashed at its first cell only.
    SharedTextMemo<std::uint32_t> held_ids;
    const auto id_of = [&](const Value& v) {
        std::string_view key;
        if (v.is_text()) {
            key = v.text();
        } else {
            other_keys.push_back(std::string(1, '\0') + value_kind_name(v.kind()) + v.to_text());
            key = other_keys.back();
        }
        return ids.emplace(key, static_cast<std::uint32_t>(ids.size() + 1)).first->second;
    };
    for (const Value& v : column.values()) {
        if (v.is_missing())
            result.push_back(kMissingId);
        else
            result.push_back(held_ids.get(v, [&] { return id_of(v); }));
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
                                const std::vector<RepeatedRows>& duplicates, OutputFolder& folder,
                                const std::string& file) {
    if (std::all_of(duplicates.begin(), duplicates.end(),
                    [](const RepeatedRows& repeated) { return repeated.rows.empty(); })) {
        folder.hold(ResultWorkbook(), "Дублей не обнаружено.xlsx");
        return;
    }
    StreamingWorkbook book(folder.path(file));
    for (std::size_t k = keys.size(); k >= 1; --k) {
        if (duplicates[k - 1].rows.empty()) continue;
        const std::vector<std::size_t> first_keys(keys.begin(),
                                                  keys.begin() + static_cast<std::ptrdiff_t>(k));
        DuplicateSheet(table, duplicates[k - 1], first_keys).write(book, std::to_string(k));
    }
    folder.hold(book, file);
}

}  // namespace sornela::list_preparation
