#pragma once

// The XML of a written worksheet, generated straight from the values, and the shared table of
// its texts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/result_workbook.h"
#include "tables/text_pool.h"

namespace sornela::xlsx {

//! How a sheet looks before its cells: whether its tab is the selected one, its column widths
//! (0-based column -> width in characters) and, when known, the last row and column it uses.
struct SheetLayout {
    bool selected = false;
    std::map<std::uint32_t, double> widths;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> extent;
};

//! Everything before the first row: the worksheet element, its dimension, view, format and
//! columns, and the start of its data.
void append_sheet_start(std::string& xml, const SheetLayout& layout);
//! Everything after the last row: the merged ranges, the page margins and, when the sheet has
//! charts, its drawing (relationship "rId1").
void append_sheet_end(std::string& xml, const std::vector<MergedRange>& merged,
                      bool with_drawing = false);

//! The shortest decimal that reads back as the value rounded to 16 significant digits; callers
//! keep it finite.
void append_double(std::string& out, double value);
//! A cell's reference as "B7", 0-based row and column.
void append_reference(std::string& out, std::uint32_t row, std::uint32_t column);

//! Whether a value that is no text is stored in its cell: a missing value and a number that is
//! not finite leave the cell blank.
bool stores_a_value(const Value& value);
//! The rest of a cell whose opening tag was written up to its attributes: its type and value for
//! a number, date, time or boolean, or the end of an empty cell.
void append_cell_end(std::string& xml, const Value& value);

//! The texts of a workbook, each once, in the order of first use.
class SharedStrings {
  public:
    //! The index of a text that is not empty in the table, adding it at its first use.
    std::uint32_t add(std::string_view text) {
        return texts_.add(text) - 1;  // the pool's number 0 is the empty text, never written
    }
    //! The index of a text value that is not empty: a held text (shown by many cells) is looked
    //! up by its content once, and by its identity after that.
    std::uint32_t add(const Value& text) {
        return held_.get(text, [&] { return add(std::string_view(text.text())); });
    }
    //! The text of an index `add` gave.
    std::string_view text(std::uint32_t index) const { return texts_.text(index + 1); }
    //! Counts one more cell showing a text of the table.
    void count_use() { ++uses_; }
    std::string part() const;

  private:
    TextPool texts_;
    SharedTextMemo<std::uint32_t> held_;
    std::uint64_t uses_ = 0;
};

}  // namespace sornela::xlsx
