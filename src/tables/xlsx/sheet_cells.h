#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/read_failure.h"
#include "tables/value.h"

namespace sornela::xlsx {

class CellFormats;

//! The grid limits of a worksheet.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;
//! Cells holding values that one sheet may store: several times any sheet users keep.
inline constexpr std::size_t kMaxStoredCells = 30'000'000;

//! One stored cell, 0-based. An error cell holds its error text ("#N/A").
struct CellEntry {
    std::uint32_t row;
    std::uint32_t column;
    bool error;
    Value value;
};

struct SheetContext {
    const std::vector<std::string>& shared_strings;
    const CellFormats& formats;
    bool date1904 = false;
    //! Formula cells read as their formula text ("=SUM(A1:A3)") instead of the saved result.
    bool formulas = false;
    //! Only the first of the shared strings are at hand: a cell beyond them throws
    //! SharedStringsShort rather than a read failure.
    bool shared_strings_partial = false;
};

//! A cell refers to a shared string past those read so far.
class SharedStringsShort : public package::ReadFailure {
  public:
    SharedStringsShort() : ReadFailure("shared string index out of range") {}
};

//! The cells of a worksheet part that hold something, sorted by row and column, each once.
std::vector<CellEntry> parse_sheet_cells(std::string_view xml, const SheetContext& context);

//! The cells of the rows up to `last_row` (0-based), and the first value after them, which shows
//! that the sheet goes on: parsing stops there, so `xml` may be the beginning of the part as long
//! as it reaches that value or the end. A part cut short before then fails as a read failure.
std::vector<CellEntry> parse_sheet_rows(std::string_view xml, const SheetContext& context,
                                        std::uint32_t last_row);

//! "B3" gives row 2, column 1; false for anything outside A1:XFD1048576.
bool parse_cell_reference(std::string_view reference, std::uint32_t& row, std::uint32_t& column);
//! "AB" gives 27; false for anything outside A:XFD.
bool parse_column_letters(std::string_view letters, std::uint32_t& column);
std::string column_letters(std::uint32_t column);

//! A spreadsheet serial number as a date-time, rounded to the millisecond as spreadsheet
//! programs do; nothing for serials outside the years 1..9999 and for the 29 February 1900 that
//! the 1900 system counts (serials from 60 to 61).
std::optional<DateTime> date_time_from_serial(double serial, bool date1904);

//! A shared formula moved by the given rows and columns: relative references follow.
std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t columns);

}  // namespace sornela::xlsx
