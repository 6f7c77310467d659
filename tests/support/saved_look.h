#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tables/read_sheet.h"

namespace sornela::testing {

//! What a saved workbook shows beyond values: column widths and cell fills of one sheet, read
//! from the package parts.
struct SavedLook {
    //! 0-based column -> width in characters, as spreadsheet programs show it (the file stores
    //! it with the cell padding added).
    std::map<std::uint32_t, double> widths;
    std::map<std::string, std::string> fills;           //!< "B3" -> "FFA500"
    std::map<std::string, std::string> number_formats;  //!< "B3" -> format code
    //! "A1" -> the marks of a cell drawn as a header: "bold", "centred", "bordered" (thin on all
    //! four sides), joined by spaces in that order; cells without any mark are left out.
    std::map<std::string, std::string> emphasis;
    std::vector<std::string> merged;  //!< merged ranges as stored: "A2:A4"
};

SavedLook saved_look(const std::string& path, int sheet_number);

//! A sheet of a saved workbook read back without a header row, every row as data.
ReadResult<Table> read_back(const std::string& path, const std::string& sheet, ReadMode mode);

//! A value as "kind:text" ("int:7", "text:Омск", "missing:nan"), so that one string shows both.
std::string kind_text(const Value& value);

//! How a grid shows a cell holding the empty text.
enum class EmptyText {
    KindText,  //!< "text:", like any other cell
    Blank,     //!< "", so that filled cells stand out
};

//! Every cell of a table as "kind:text", row by row.
std::vector<std::vector<std::string>> kind_text_grid(const Table& table,
                                                     EmptyText empty = EmptyText::KindText);
//! A sheet read back (every row as data, typed, blanks kept) as a "kind:text" grid; fails the
//! test and gives an empty grid when the sheet cannot be read.
std::vector<std::vector<std::string>> sheet_kind_text_grid(const std::string& path,
                                                           const std::string& sheet,
                                                           EmptyText empty = EmptyText::KindText);

}  // namespace sornela::testing
