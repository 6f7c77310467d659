#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sornela::testing {

//! What a saved workbook shows beyond values: column widths and cell fills of one sheet, read
//! from the package parts.
struct SavedLook {
    //! 0-based column -> width in characters, as spreadsheet programs show it (the file stores
    //! it with the cell padding added).
    std::map<std::uint32_t, double> widths;
    std::map<std::string, std::string> fills;          //!< "B3" -> "FFA500"
    std::map<std::string, std::string> number_formats; //!< "B3" -> format code
};

SavedLook saved_look(const std::string& path, int sheet_number);

}  // namespace sornela::testing
