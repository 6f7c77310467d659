#pragma once

#include <cstddef>

#include "tables/table.h"

namespace sornela::docs {

//! The sheet row number of a data row read with the header in row 1: its label (its place among
//! the sheet's rows under the header, blank rows dropped later included) + 2.
inline std::size_t sheet_row_number(const Table& table, std::size_t row) {
    return static_cast<std::size_t>(table.label(row).whole()) + 2;
}

}  // namespace sornela::docs
