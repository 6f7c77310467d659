#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/operation_kit.h"
#include "tables/table.h"

// The parts of list preparation that find equal values and repeated rows, and the workbook of
// duplicates over several key columns.
namespace sornela::list_preparation {

//! The message for a result workbook that would take more sheets than a workbook holds.
inline constexpr const char* kTooManyListSheets =
    "Не удалось создать файл {name}: в нем получилось бы больше 252 листов.";
//! The message for a result sheet that would take more rows than a sheet holds.
inline constexpr const char* kTooManyListRows =
    "Не удалось создать файл {name}: на листе {sheet} получилось бы больше 1048576 строк.";

//! One number per row that is equal for rows of equal values: 0 for missing cells, the other
//! values numbered from 1 in the order of their first row.
std::vector<std::uint32_t> value_ids(const Column& column);
//! Rows whose id occurs more than once, in table order.
std::vector<std::size_t> repeated_rows(const std::vector<std::uint32_t>& ids);
//! The row number the user sees in the source sheet: header in row 1, data from row 2.
Value sheet_row_number(const Table& table, std::size_t row);
//! A key cell as it is compared and shown: its text without surrounding white space.
Value trimmed_text(const Value& value);

//! The repeated rows of one sheet of duplicates, in table order, and the key combination of each:
//! rows of one combination have the same number.
struct RepeatedRows {
    std::vector<std::size_t> rows;
    std::vector<std::uint32_t> combinations;
};

//! The repeated rows over the first k key columns, for k from 1 to n. Ends the run when a sheet
//! or the workbook named `file` would exceed a workbook's limits, so that it is found before
//! anything is written.
std::vector<RepeatedRows> duplicates_over_keys(const Table& table,
                                               const std::vector<std::size_t>& keys,
                                               const std::string& file);

//! Sheets "n" down to "1" of the duplicates found by duplicates_over_keys: duplicates over the
//! first k key columns, a sheet where there are any ("Дублей не обнаружено.xlsx" when there are
//! none).
void write_duplicates_over_keys(const Table& table, const std::vector<std::size_t>& keys,
                                const std::vector<RepeatedRows>& duplicates, OutputFolder& folder,
                                const std::string& file);

}  // namespace sornela::list_preparation
