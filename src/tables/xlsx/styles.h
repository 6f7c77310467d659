#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sornela::xlsx {

//! What a cell's number format says about how its number reads.
enum class NumberKind : std::uint8_t { Plain, DateTime, TimeOfDay };

//! Number kind of each cell format (the cell's "s" index), from the styles part.
class CellFormats {
  public:
    CellFormats() = default;
    explicit CellFormats(std::vector<NumberKind> kinds) : kinds_(std::move(kinds)) {}

    //! Throws ReadFailure for an index the styles part does not define.
    NumberKind kind(std::size_t style_index) const;

  private:
    std::vector<NumberKind> kinds_;
};

CellFormats parse_styles(std::string_view xml);

//! How a number format code shows a number: as a date (with or without time), a time only,
//! or a plain number.
NumberKind classify_format_code(std::string_view code);
NumberKind classify_builtin_format(int id);

}  // namespace sornela::xlsx
