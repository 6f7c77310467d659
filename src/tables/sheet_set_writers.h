#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/table.h"

// The writers that build a new workbook from an ordered set of named tables.

namespace sornela {

//! Named tables in the order in which their sheets appear.
using SheetSet = std::vector<std::pair<std::string, Table>>;

//! Each table on a sheet of its own; empty tables give empty sheets placed after the others;
//! the default sheet is removed when there are two or more sheets.
ResultWorkbook workbook_of_tables(const SheetSet& tables, bool write_labels);
//! Shortened unique names, rows whose first cell holds "Итого" highlighted. Nothing for 253 or
//! more tables.
std::optional<ResultWorkbook> workbook_with_totals_highlighted(const SheetSet& tables,
                                                               bool write_labels);
//! Shortened unique names, rows with "Ошибка" past the first column highlighted, widths capped
//! at 40. Nothing for 253 or more tables.
std::optional<ResultWorkbook> workbook_with_errors_highlighted(const SheetSet& tables,
                                                               bool write_labels);
//! Names as given, widths capped at 60. Nothing for 253 or more tables.
std::optional<ResultWorkbook> workbook_of_list_findings(const SheetSet& tables, bool write_labels);
//! Removes the sheets of these exact names; absent names are passed over.
ResultWorkbook& remove_sheets(ResultWorkbook& workbook, const std::vector<std::string>& names);

}  // namespace sornela
