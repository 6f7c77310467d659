#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/read_failure.h"
#include "tables/value.h"
#include "tables/xlsx/cell_references.h"
#include "tables/xlsx/parsed_sheet.h"

namespace sornela::xlsx {

class CellFormats;

struct SheetContext {
    //! The workbook's shared strings, as the values of the cells that refer to them.
    std::shared_ptr<const SharedStringValues> shared_strings;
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
ParsedSheet parse_sheet_cells(std::string_view xml, const SheetContext& context);

//! As parse_sheet_cells, the part handed over: it is released as soon as it has been read,
//! before the cells that its two halves gave are put together.
ParsedSheet parse_sheet_part(std::string xml, const SheetContext& context);

//! The cells of the rows up to `last_row` (0-based), and the first value after them, which shows
//! that the sheet goes on: parsing stops there, so `xml` may be the beginning of the part as long
//! as it reaches that value or the end. A part cut short before then fails as a read failure.
ParsedSheet parse_sheet_rows(std::string_view xml, const SheetContext& context,
                             std::uint32_t last_row);

//! A spreadsheet serial number as a date-time, rounded to the millisecond as spreadsheet
//! programs do; nothing for serials outside the years 1..9999 and for the 29 February 1900 that
//! the 1900 system counts (serials from 60 to 61).
std::optional<DateTime> date_time_from_serial(double serial, bool date1904);

}  // namespace sornela::xlsx
