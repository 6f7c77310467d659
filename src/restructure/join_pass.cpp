/*
 * Turns two tables read column by column into the form a join works on: every cell, column name
 * and row identifier becomes the number of a pooled text. Columns arrive through add_join_column;
 * prepare_pass then builds both sides for one pass, strict or loose, and relates their columns by
 * name. Both sides must share one TextPool, because rows match by comparing identifier numbers,
 * which mean the same text only within one pool. The input tables stay unchanged, so the same
 * Inputs can serve each pass.
 */
#include "restructure/join_pass.h"

#include <QString>
#include <algorithm>
#include <string_view>

#include "restructure/comparsion_two_tables.h"
#include "tables/conversions.h"
#include "tables/text_convert.h"
#include "tables/unicode_text.h"

namespace sornela::joining {

namespace {

// Lower case, because is_date_column lowers the column name before searching for it.
const char* const kDateMarker = "дата";

// ---- Texts of keys --------------------------------------------------------------------------

// The code point that ends at `end` (exclusive) and where it starts.
std::pair<char32_t, std::size_t> code_point_before(std::string_view text, std::size_t end) {
    // Needs end > 0. UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them
    // reaches the lead byte: in "aд" (61 D0 B4) with end 3, B4 is skipped and the result is U+0434
    // starting at 1.
    std::size_t start = end - 1;
    if (static_cast<unsigned char>(text[start]) < 0x80)
        return {static_cast<char32_t>(text[start]), start};
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::u32string decoded = to_qstring(text.substr(start, end - start)).toStdU32String();
    return {decoded.empty() ? 0 : decoded.front(), start};
}

// The forward counterpart: the code point that starts at `start`, which must lie inside the text,
// and the offset just past it. Text that decodes to nothing gives code point 0.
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
    // Letters beyond ASCII, such as Cyrillic, need Unicode upper-casing; plain ASCII takes the
    // loop below and is spared the round trip through UTF-16.
    if (!is_ascii(joined)) return to_utf8(to_qstring(joined).toUpper());
    for (char& c : joined)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return joined;
}

bool is_date_column(const std::string& name) {
    return to_qstring(name).toLower().contains(QString::fromUtf8(kDateMarker));
}

}  // namespace

void add_join_column(JoinTable& table, Column column, const std::vector<std::int64_t>& key_numbers,
                     TextPool& pool) {
    // Taken before the name is added, so it is the 0-based index of this column.
    const std::size_t position = table.names.size();
    table.names.push_back(column.name().to_text());
    std::vector<std::uint32_t>& cells = table.cells.emplace_back();
    cells.reserve(column.size());
    for (const Value& v : column.values())
        cells.push_back(v.is_text() ? pool.add(v.text()) : TextPool::kEmpty);
    // Key numbers count from 1: the third column has position 2 and answers to key number 3.
    const auto number = static_cast<std::int64_t>(position + 1);
    // The column is moved away only here, after its name and values have been read above.
    if (std::find(key_numbers.begin(), key_numbers.end(), number) != key_numbers.end())
        table.key_columns.emplace(position, std::move(column));
}

//! The texts of a key column as the pass takes them: as text (trimmed in the loose pass), and
//! in a column named as a date, as the document date or the text that asks to check the cell.
std::vector<std::string> key_texts(const Column& column, const Pass& pass) {
    const bool date = is_date_column(column.name().to_text());
    std::vector<std::string> texts;
    texts.reserve(column.size());
    for (const Value& v : column.values()) {
        std::string text = v.to_text();
        // Trimming comes before the date conversion, so the loose pass converts the text without
        // its outer white space.
        if (pass.loose) text = trim_key_text(text);
        if (date)
            text =
                comparsion_two_tables::date_or_check_text(date_from_text(Value(std::move(text))));
        texts.push_back(std::move(text));
    }
    return texts;
}

bool is_reserved(const std::string& name) { return name == kJoinId || name == kMergeColumn; }

// One identifier per row, its key texts joined in the order of `keys`. Keys "ab" and "12" give "ab
// 12" in the strict pass and "AB12" in the loose one.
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

JoinSide prepare_side(const JoinTable& table, const std::vector<std::size_t>& keys,
                      const Pass& pass, TextPool& pool) {
    // A copy, because key cells are overwritten below with the texts of this pass while the table
    // itself serves other passes.
    PooledColumns cells = table.cells;
    std::vector<std::vector<std::string>> key_values(table.names.size());
    for (const std::size_t key : keys) {
        // A column listed twice among the keys is converted once; with no rows there is nothing to
        // convert.
        if (!key_values[key].empty() || table.rows == 0) continue;
        // at() throws unless add_join_column kept this column, so each key must be a position
        // whose 1-based number was passed there.
        key_values[key] = key_texts(table.key_columns.at(key), pass);
        for (std::size_t row = 0; row < table.rows; ++row)
            cells[key][row] = pool.add(key_values[key][row]);
    }
    JoinSide side;
    // Identifiers are made before the reserved columns are dropped, while key positions still
    // index the table's full column list.
    side.ids = join_identifiers(key_values, keys, table.rows, pass, pool);
    // Columns of an earlier join give way to the ones this join makes.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < table.names.size(); ++c) {
        if (is_reserved(table.names[c])) continue;
        side.names.push_back(table.names[c]);
        kept.push_back(c);
    }
    side.width = kept.size();
    // Laid out row by row, as JoinSide::row expects: with width 3, row 2 starts at cell 6.
    side.cells.reserve(side.width * table.rows);
    for (std::size_t row = 0; row < table.rows; ++row)
        for (const std::size_t c : kept) side.cells.push_back(cells[c][row]);
    return side;
}

std::vector<std::uint32_t> pooled_names(const std::vector<std::string>& names, TextPool& pool) {
    std::vector<std::uint32_t> numbers;
    for (const std::string& name : names) numbers.push_back(pool.add(name));
    return numbers;
}

// Links columns of equal name in both directions. First names {A, B} and second {B, C} give
// partner {-1, 0}, first_column {1, -1} and second_only {1}.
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

PassData prepare_pass(const Pass& pass, const Inputs& in, TextPool& pool) {
    PassData data;
    // Only the address is kept, so the Pass must outlive the returned data.
    data.pass = &pass;
    data.first = prepare_side(in.first, in.first_keys, pass, pool);
    data.second = prepare_side(in.second, in.second_keys, pass, pool);
    // Names are taken from the prepared sides, not the input tables, so they line up with cells
    // that no longer include reserved columns.
    data.first_names = pooled_names(data.first.names, pool);
    data.second_names = pooled_names(data.second.names, pool);
    const SideBySideNames side_by_side =
        side_by_side_names(data.first.names, data.second.names, in.first_base, in.second_base);
    data.first_side_names = pooled_names(side_by_side.first, pool);
    data.second_side_names = pooled_names(side_by_side.second, pool);
    pair_columns(data);
    return data;
}

}  // namespace sornela::joining

namespace sornela {

using joining::code_point_at;
using joining::code_point_before;
using joining::kJoinId;

// Names found in both tables get "_" and their own table's base appended; the others and the join
// identifier stay as they are. {Sum, Qty} and {Sum, Tax} with bases "a" and "b" become {Sum_a,
// Qty} and {Sum_b, Tax}.
SideBySideNames side_by_side_names(const std::vector<std::string>& first_names,
                                   const std::vector<std::string>& second_names,
                                   const std::string& first_base, const std::string& second_base) {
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

// Works on byte offsets but moves by whole code points, so a multi-byte space is removed entirely.
// A text of white space alone ends with begin equal to end and gives an empty string.
std::string trim_key_text(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto [c, next] = code_point_at(text, begin);
        if (!is_white_space_or_separator(c)) break;
        begin = next;
    }
    while (end > begin) {
        const auto [c, start] = code_point_before(text, end);
        if (!is_white_space_or_separator(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace sornela
