#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/operation_kit.h"
#include "tables/table.h"

// The parts of list preparation that find equal values and repeated rows, and the workbook of
// duplicates over several key columns.
namespace sornela::list_preparation {

//! The message for a result workbook that would take more sheets than a workbook holds.
inline constexpr const char* kTooManyListSheets =
    "Не удалось создать файл {name}: в нем получилось бы больше 252 листов.";

//! One number per row that is equal for rows of equal values: 0 for missing cells, the other
//! values numbered from 1 in the order of their first row.
std::vector<std::uint32_t> value_ids(const Column& column);
//! Rows whose id occurs more than once, in table order.
std::vector<std::size_t> repeated_rows(const std::vector<std::uint32_t>& ids);
//! The row number the user sees in the source sheet: header in row 1, data from row 2.
Value sheet_row_number(const Table& table, std::size_t row);
//! A key cell as it is compared and shown: its text without surrounding white space.
Value trimmed_text(const Value& value);

//! Sheets "n" down to "1": duplicates over the first k key columns, a sheet where there are any
//! ("Дублей не обнаружено.xlsx" when there are none). Ends the run when a sheet or the workbook
//! would exceed a workbook's limits, before anything is written.
void write_duplicates_over_keys(const Table& table, const std::vector<std::size_t>& keys,
                                OutputFolder& folder, const std::string& file);

}  // namespace sornela::list_preparation
