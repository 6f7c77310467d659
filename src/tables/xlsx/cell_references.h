#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sornela::xlsx {

//! The grid limits of a worksheet.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

//! "B3" gives row 2, column 1; false for anything outside A1:XFD1048576.
bool parse_cell_reference(std::string_view reference, std::uint32_t& row, std::uint32_t& column);
//! "AB" gives 27; false for anything outside A:XFD.
bool parse_column_letters(std::string_view letters, std::uint32_t& column);
std::string column_letters(std::uint32_t column);

//! A shared formula moved by the given rows and columns: relative references follow.
std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t columns);

}  // namespace sornela::xlsx
