/*
 * Stores a sheet's cells as small fixed-size records and makes full values from them on request. A
 * record's payload is either the value's own bits, an offset into the sheet's text store, or an
 * index into the shared strings, and the kind says which. Cells are added in whatever order they
 * come. Sorting has to happen before rows are cut off or merged ranges are applied, since both of
 * those steps rely on row order.
 */
#include "tables/xlsx/parsed_sheet.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace sornela::xlsx {

namespace {

// Compares position only, so two records for the same cell count as equal whatever they hold.
bool before(const StoredCell& a, const StoredCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

bool same_place(const StoredCell& a, const StoredCell& b) {
    return a.row == b.row && a.column == b.column;
}

}  // namespace

void SharedStringValues::add(std::string text) {
    if (text.size() >= kTextHeldOnceBytes) {
        // The position is taken before the text is stored, so it is the index the text is about to
        // get. A short text's low byte is its length, at most 63, and so cannot be mistaken for
        // the mark.
        entries_.push_back((std::uint64_t{held_.size()} << 8) | kHeldMark);
        held_.push_back(std::make_shared<const std::string>(std::move(text)));
        return;
    }
    // With "abc" stored first, "de" starts at offset 3 and its entry is 3 * 256 + 2 = 770; reading
    // takes 770 >> 8 = 3 and 770 & 0xFF = 2.
    entries_.push_back((std::uint64_t{bytes_.size()} << 8) | text.size());
    bytes_ += text;
}

// The index must be below size(), as it is not checked. A view of a packed text points into the
// common buffer, so a later add may invalidate it.
std::string_view SharedStringValues::text(std::size_t index) const {
    const std::uint64_t entry = entries_[index];
    if ((entry & 0xFF) == kHeldMark) return *held_[entry >> 8];
    return std::string_view(bytes_).substr(entry >> 8, entry & 0xFF);
}

Value SharedStringValues::value(std::size_t index) const {
    const std::uint64_t entry = entries_[index];
    // A long text is passed on as the shared pointer, without copying its characters; a short one
    // is copied into a string of its own.
    if ((entry & 0xFF) == kHeldMark) return Value(held_[entry >> 8]);
    return Value(std::string(text(index)));
}

std::shared_ptr<const SharedStringValues> shared_string_values(std::vector<std::string> strings) {
    auto values = std::make_shared<SharedStringValues>();
    for (std::string& text : strings) values->add(std::move(text));
    return values;
}

// Numbers, times and flags go into the payload bit for bit, and value() reverses each conversion,
// so a new kind needs a case in both. An error cannot arrive this way, because a Value does not
// tell it from text; it has to come through add_text with the error kind.
void ParsedSheet::add(std::uint32_t row, std::uint32_t column, const Value& value) {
    switch (value.kind()) {
        case ValueKind::Missing:
            return push(row, column, StoredKind::Missing, 0);
        case ValueKind::Text:
            return add_text(row, column, value.text());
        case ValueKind::Whole:
            return push(row, column, StoredKind::Whole, static_cast<std::uint64_t>(value.whole()));
        case ValueKind::Fractional:
            return push(row, column, StoredKind::Fractional,
                        std::bit_cast<std::uint64_t>(value.fractional()));
        case ValueKind::DateTime:
            return push(row, column, StoredKind::DateTime,
                        static_cast<std::uint64_t>(value.date_time().micros));
        case ValueKind::Time:
            return push(row, column, StoredKind::Time,
                        static_cast<std::uint64_t>(value.time().micros));
        case ValueKind::Boolean:
            return push(row, column, StoredKind::Boolean, value.boolean() ? 1 : 0);
    }
}

void ParsedSheet::add_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                           StoredKind kind) {
    // The offset must be taken before the store grows, since it marks where the length prefix will
    // begin. In an empty store "abc" gets offset 0 and fills 7 bytes, so the next text gets offset
    // 7.
    push(row, column, kind, texts_.size());
    const auto length = static_cast<std::uint32_t>(text.size());
    texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
    texts_.append(text);
}

void ParsedSheet::add_shared_string(std::uint32_t row, std::uint32_t column, std::size_t index) {
    push(row, column, StoredKind::SharedString, index);
}

std::string_view ParsedSheet::stored_text(std::uint64_t offset) const {
    std::uint32_t length = 0;
    // Texts follow each other without padding, so a length may lie at an unaligned address; it is
    // copied out rather than read through a pointer.
    std::memcpy(&length, texts_.data() + offset, sizeof length);
    return std::string_view(texts_).substr(offset + sizeof length, length);
}

// Both parts must refer to the same shared strings: indexes are kept as they are and the later
// part's own pointer is dropped. The cells are joined without sorting.
void ParsedSheet::append(ParsedSheet&& later) {
    const std::uint64_t shift = texts_.size();
    cells_.reserve(cells_.size() + later.cells_.size());
    for (StoredCell cell : later.cells_) {
        // Only these two kinds hold offsets into the text store. If this sheet's store has 7
        // bytes, a later text at offset 0 is found at 7 after the join.
        if (cell.kind == StoredKind::Text || cell.kind == StoredKind::Error) cell.payload += shift;
        cells_.push_back(cell);
    }
    texts_ += later.texts_;
    later = ParsedSheet();
}

Value ParsedSheet::value(const StoredCell& cell) const {
    switch (cell.kind) {
        case StoredKind::Missing:
            return Value();
        case StoredKind::Text:
        case StoredKind::Error:
            return Value(std::string(stored_text(cell.payload)));
        case StoredKind::SharedString:
            // Needs a sheet built with shared strings and an index within them; neither is checked
            // here.
            return shared_strings_->value(cell.payload);
        case StoredKind::Whole:
            return Value(static_cast<std::int64_t>(cell.payload));
        case StoredKind::Fractional:
            return Value(std::bit_cast<double>(cell.payload));
        case StoredKind::DateTime:
            return Value(DateTime{static_cast<std::int64_t>(cell.payload)});
        case StoredKind::Time:
            return Value(TimeOfDay{static_cast<std::int64_t>(cell.payload)});
        case StoredKind::Boolean:
            return Value(cell.payload != 0);
    }
    return Value();
}

void ParsedSheet::sort_and_drop_repeats() {
    // Cells already in order without repeats are left alone, which saves the sort and the copy.
    // Looking only at neighbours finds every repeat because the order has been checked first.
    if (std::is_sorted(cells_.begin(), cells_.end(), before) &&
        std::adjacent_find(cells_.begin(), cells_.end(), same_place) == cells_.end())
        return;
    // The sort must be stable: repeats keep the order they were stored in, so the overwrite below
    // leaves the last one. B2 = 1, A1 = 5, B2 = 7 ends as A1 = 5, B2 = 7.
    std::stable_sort(cells_.begin(), cells_.end(), before);
    std::vector<StoredCell> unique;
    unique.reserve(cells_.size());
    for (const StoredCell& cell : cells_) {
        if (!unique.empty() && same_place(unique.back(), cell))
            unique.back() = cell;
        else
            unique.push_back(cell);
    }
    cells_ = std::move(unique);
}

void ParsedSheet::keep_rows_to(std::uint32_t last_row) {
    // Relies on sorted rows, as everything behind the first cell past the limit goes. With cells
    // in rows 0, 1, 4 and 6 and a limit of 2, rows 0, 1 and 4 remain; the extra cell shows that
    // more data follows.
    const auto past = std::find_if(cells_.begin(), cells_.end(),
                                   [&](const StoredCell& cell) { return cell.row > last_row; });
    if (past != cells_.end()) cells_.erase(past + 1, cells_.end());
}

// Only the top-left cell of a merged range holds its value; whatever else the range stores is
// hidden by the merge. One sweep down the rows keeps the ranges that reach the current row by
// their first column (ranges of a sheet do not overlap).
void ParsedSheet::drop_cells_hidden_by(std::vector<MergedArea> merges) {
    if (merges.empty() || cells_.empty()) return;
    std::sort(merges.begin(), merges.end(),
              [](const MergedArea& a, const MergedArea& b) { return a.first_row < b.first_row; });
    std::map<std::uint32_t, MergedArea> reaching;  // by first column
    std::size_t next = 0;
    // Expects cells in row order, because `next` only moves forward and ended ranges are
    // forgotten. State is captured by reference, so it stays common to all copies of the predicate
    // the algorithm may make.
    const auto hidden = [&](const StoredCell& cell) {
        while (next < merges.size() && merges[next].first_row <= cell.row) {
            const MergedArea& m = merges[next++];
            // Ranges that ended in rows without cells are skipped. One that starts in the same
            // column as an earlier range replaces it, which must have ended by now as ranges do
            // not overlap.
            if (m.last_row >= cell.row) reaching[m.first_column] = m;
        }
        // Steps back from the first range that starts right of the cell to the nearest one
        // starting at or left of it. An ended range is erased and the search goes on to the left.
        for (auto it = reaching.upper_bound(cell.column); it != reaching.begin();) {
            --it;
            if (it->second.last_row < cell.row) {  // ended above this row
                it = reaching.erase(it);
                continue;
            }
            const MergedArea& m = it->second;
            // The nearest range still open decides alone: one further left must end before this
            // one starts. For B2:C3, cell B2 is kept as the top-left, C2 is hidden, and D2 lies
            // past the last column and is kept.
            return cell.column <= m.last_column &&
                   !(cell.row == m.first_row && cell.column == m.first_column);
        }
        return false;
    };
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(), hidden), cells_.end());
}

std::vector<CellEntry> ParsedSheet::entries() const {
    std::vector<CellEntry> entries;
    entries.reserve(cells_.size());
    for (const StoredCell& cell : cells_)
        entries.push_back(
            CellEntry{cell.row, cell.column, cell.kind == StoredKind::Error, value(cell)});
    return entries;
}

}  // namespace sornela::xlsx
