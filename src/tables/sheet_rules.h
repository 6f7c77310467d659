#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/result_names.h"
#include "tables/result_workbook.h"
#include "tables/table.h"

// How a Table goes onto a sheet: its rows, the column widths, sheet names and the styles that
// the writers share.

namespace sornela {

//! Most sheets a writer with a limit puts into one workbook. The split's message for more says
//! "больше 253": its own wording, kept.
inline constexpr std::size_t kMaxResultSheets = 252;
//! Characters of a value that make a sheet name.
inline constexpr std::size_t kSheetNameLength = 20;

//! Writes a table from the sheet's first row: header rows, the label-name row when labels are
//! written, then the data rows. Returns the number of header rows.
std::uint32_t table_to_rows(ResultSheet& sheet, const Table& table, bool write_labels);
//! Width of every column up to the last used one: longest text + 2, capped where a cap is given.
void set_automatic_widths(ResultSheet& sheet, std::optional<double> cap = std::nullopt);

//! The first characters of a value with the characters a sheet name cannot hold replaced by "_".
std::string shortened_sheet_name(const std::string& name, std::size_t length = kSheetNameLength);

//! The style rows are highlighted with: black text on orange.
CellStyle highlight_style();
//! The style of header cells of tables exported on their own: bold, centred, thin borders.
CellStyle header_style();

}  // namespace sornela
