#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "tables/result_workbook.h"
#include "tables/value.h"
#include "tables/xlsx/cell_references.h"

namespace sornela {

//! A workbook for very large sheets, written row by row in one pass with little memory: rows go
//! to disk as they come, in order. Column widths are set before a sheet's first row. The file
//! appears at its path only when closed without failure.
class StreamingWorkbook {
  public:
    //! Most rows a sheet holds.
    static constexpr std::uint32_t kMaxRows = xlsx::kMaxRows;

    explicit StreamingWorkbook(const std::string& path);
    ~StreamingWorkbook();
    StreamingWorkbook(const StreamingWorkbook&) = delete;
    StreamingWorkbook& operator=(const StreamingWorkbook&) = delete;

    //! Index of a style for the cells written with one; equal styles share one index.
    int add_style(const CellStyle& style);
    //! Starts the next sheet; false when the name is refused. `extent`, when known beforehand, is
    //! the last row and column (0-based) the sheet will use: the sheet's dimension.
    bool add_sheet(const std::string& name,
                   std::optional<std::pair<std::uint32_t, std::uint32_t>> extent = {});
    void set_column_width(std::uint32_t column, double width);
    //! Adds a chart drawn from the current sheet's cells, before the sheet's first row.
    void add_chart(ChartRequest chart);
    void write_row(const std::vector<Value>& values);
    //! Writes one cell of the current row in a style (-1: none); `end_row` moves on to the next.
    //! A missing value leaves the cell empty, or blank in the style.
    void write_cell(std::uint32_t column, const Value& value, int style = -1);
    //! Writes a text cell as `write_cell` does, without making a value of it.
    void write_text(std::uint32_t column, std::string_view text, int style = -1);
    //! The number of a text that is not empty in the workbook: a text written in many cells (as
    //! when sheets show the same cells in different orders) is written by its number with
    //! `write_shared_text`, without being looked up again each time.
    std::uint32_t share_text(std::string_view text);
    //! As share_text of its text, found by identity when the value holds a text held once.
    std::uint32_t share_text_of(const Value& text);
    //! Writes a text cell as `write_text` does, the text given by its number from `share_text`.
    void write_shared_text(std::uint32_t column, std::uint32_t shared, int style = -1);
    void end_row();
    //! Writes the file out; the first failure met on the way, if any. A workbook that was given
    //! no sheet gets the default sheet "Sheet".
    std::optional<SaveError> close();
    //! Writes the file out as `close` does, but leaves it under its temporary name until the
    //! returned pending file is committed.
    WrittenFile close_pending();

  private:
    //! Whether a cell can go into the current row; a row past the last one fails the workbook.
    bool within_sheet();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela
