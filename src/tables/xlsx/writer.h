#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_workbook.h"

namespace sornela::xlsx {

//! Most characters a sheet name holds.
constexpr std::size_t kMaxSheetNameCharacters = 31;

//! Why a sheet name cannot be used in a workbook, or nothing when it can: empty, too long, a
//! character a workbook refuses, an apostrophe at either end.
std::optional<std::string> sheet_name_problem(const std::string& name);

//! A result workbook written as a package, part by part, straight from the cells: sheets one
//! after another, each cell once in row order. Texts go into one shared table, each text once;
//! numbers with at most 16 significant digits. Parts are compressed on a second thread while the
//! next one is generated; a sheet too large to hold goes into the archive in pieces as it grows.
class PackageWriter {
  public:
    //! Writes to the file at a UTF-8 path; `styles` stay alive and may grow until closing.
    PackageWriter(const std::string& path, const std::vector<CellStyle>& styles);
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    //! Starts the next sheet (ending the one before): its name, its column widths (0-based
    //! column -> width in characters) and, when known, the last row and column it uses.
    //! False, with the failure kept, when the name is refused.
    bool begin_sheet(const std::string& name, const std::map<std::uint32_t, double>& widths,
                     std::optional<std::pair<std::uint32_t, std::uint32_t>> extent = {});
    //! Adds a chart to the current sheet, before its first cell: the chart keeps a copy of the
    //! cells it shows as they are written.
    void add_chart(ChartRequest chart);
    //! Sets a column's width in characters, before the sheet's first cell.
    void set_column_width(std::uint32_t column, double width);
    //! Writes a cell of the current sheet in a style (-1: none). Rows come in ascending order,
    //! cells of a row in ascending column order. A missing value leaves the cell empty, or blank
    //! in its style.
    void write_cell(std::uint32_t row, std::uint32_t column, const Value& value, int style);
    void write_text(std::uint32_t row, std::uint32_t column, std::string_view text, int style);
    //! The number of a text that is not empty among the workbook's shared strings: a text written
    //! many times is then written by its number, without being looked up again.
    std::uint32_t share_text(std::string_view text);
    //! As share_text of its text, found by identity when the value holds a text held once.
    std::uint32_t share_text_of(const Value& text);
    //! Writes a cell holding the text `share_text` numbered, as write_text writes the text.
    void write_shared_text(std::uint32_t row, std::uint32_t column, std::uint32_t shared,
                           int style);
    //! Ends the current sheet with its merged ranges.
    void end_sheet(const std::vector<MergedRange>& merged = {});
    //! Writes the remaining parts and closes the file; the first failure met on the way.
    std::optional<std::string> close();

  private:
    void write_text_value(std::uint32_t row, std::uint32_t column, const Value& text, int style);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela::xlsx
