#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/value.h"

namespace sornela::xlsx {

//! Cells holding values that one sheet may store: several times any sheet users keep.
inline constexpr std::size_t kMaxStoredCells = 30'000'000;

//! Texts at least this long are held once for every cell that refers to them.
inline constexpr std::size_t kTextHeldOnceBytes = 64;

//! The shared strings of a workbook, packed one after another (8 bytes of bookkeeping each): the
//! value of a cell that refers to one is made only when it is asked for. A long text is held
//! once, and every value made from it shares it.
class SharedStringValues {
  public:
    void add(std::string text);
    std::size_t size() const { return entries_.size(); }
    std::string_view text(std::size_t index) const;
    Value value(std::size_t index) const;

  private:
    //! A packed text's offset in `bytes_` above its length (below 64) in the low byte; a text
    //! held once as its position in `held_` above kHeldMark.
    static constexpr std::uint64_t kHeldMark = 0xFF;
    std::vector<std::uint64_t> entries_;
    std::string bytes_;
    std::vector<std::shared_ptr<const std::string>> held_;
};
std::shared_ptr<const SharedStringValues> shared_string_values(std::vector<std::string> strings);

//! One stored cell, 0-based. An error cell holds its error text ("#N/A").
struct CellEntry {
    std::uint32_t row;
    std::uint32_t column;
    bool error;
    Value value;
};

//! What a stored cell holds. A number, date or flag stands in the cell itself; a text in the
//! sheet's text store or, by its number, in the shared strings.
enum class StoredKind : std::uint8_t {
    Missing,
    Text,
    SharedString,
    Error,
    Whole,
    Fractional,
    DateTime,
    Time,
    Boolean
};

struct StoredCell {
    std::uint32_t row;
    std::uint16_t column;
    StoredKind kind;
    std::uint64_t payload;
};

//! A merged range of a sheet, 0-based and inclusive.
struct MergedArea {
    std::uint32_t first_row, first_column, last_row, last_column;
};

//! The stored cells of a sheet, 16 bytes each, their texts kept apart: a shared string is
//! copied into a value only when the value is asked for.
class ParsedSheet {
  public:
    ParsedSheet() = default;
    explicit ParsedSheet(std::shared_ptr<const SharedStringValues> shared_strings)
        : shared_strings_(std::move(shared_strings)) {}

    const std::vector<StoredCell>& cells() const { return cells_; }
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void reserve(std::size_t cells) { cells_.reserve(cells); }

    void add(std::uint32_t row, std::uint32_t column, const Value& value);
    void add_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                  StoredKind kind = StoredKind::Text);
    void add_shared_string(std::uint32_t row, std::uint32_t column, std::size_t index);
    //! The cells of another part of the same sheet placed after these.
    void append(ParsedSheet&& later);

    //! The value a cell holds; an error cell's is its error text.
    Value value(const StoredCell& cell) const;
    //! Sorts cells stored out of order by row and column; of a repeated cell the last is kept.
    void sort_and_drop_repeats();
    //! Keeps the cells of the rows up to `last_row` and the first cell after them.
    void keep_rows_to(std::uint32_t last_row);
    //! Drops the cells that merged ranges hide: all but the top-left cell of each range.
    void drop_cells_hidden_by(std::vector<MergedArea> merges);

    std::vector<CellEntry> entries() const;

  private:
    void push(std::uint32_t row, std::uint32_t column, StoredKind kind, std::uint64_t payload) {
        cells_.push_back(StoredCell{row, static_cast<std::uint16_t>(column), kind, payload});
    }
    std::string_view stored_text(std::uint64_t offset) const;

    std::vector<StoredCell> cells_;
    //! Each text as its length in 4 bytes followed by its bytes; a cell holds its offset.
    std::string texts_;
    std::shared_ptr<const SharedStringValues> shared_strings_;
};

}  // namespace sornela::xlsx
