#pragma once

#include <xlsxwriter.h>

#include <map>
#include <utility>
#include <vector>

#include "tables/result_workbook.h"

namespace sornela::xlsx {

//! The display format a value needs in a result cell.
enum class NumberFormat { None, Date, DateTime, Time };

//! The libxlsxwriter formats of a workbook being written, one per style and number format.
class XlsxFormats {
  public:
    XlsxFormats(lxw_workbook* workbook, const std::vector<CellStyle>& styles);
    lxw_format* get(int style, NumberFormat number);

  private:
    static void apply(lxw_format* format, const CellStyle& style);

    lxw_workbook* workbook_;
    const std::vector<CellStyle>& styles_;
    std::map<std::pair<int, NumberFormat>, lxw_format*> cache_;
};

//! Writes one text cell; a text longer than a cell holds is cut at a character boundary, an
//! empty one leaves the cell empty (blank when it has a format).
lxw_error write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
                     lxw_format* format);

//! Writes one cell: numbers with at most 16 significant digits, not-a-number and infinity as
//! empty cells, date-times and times with a readable day-first format.
lxw_error write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Value& value,
                     int style, XlsxFormats& formats);

}  // namespace sornela::xlsx
