#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sornela::merging {

//! Rewriting of cell references for a new empty column inserted before column A of every sheet
//! of a workbook: every reference into the workbook moves one column to the right, absolute
//! ones too, as spreadsheet programs do on inserting a column.

//! "B3" or "$B$3" one column to the right; nothing for a reference past the last column or
//! no reference at all.
std::optional<std::string> shifted_cell(std::string_view reference);

//! A list of ranges separated by spaces ("A1:B2 D4", as sqref and ref attributes hold) one
//! column to the right. A range that ends in the last column keeps that end; a range that starts
//! there is dropped. Parts that are no references stay as they are.
std::string shifted_ranges(std::string_view ranges);

//! A formula with its references one column to the right: cells, cell ranges and whole columns,
//! with or without a sheet name. Whole rows, references into other workbooks ("[1]Лист!A1"),
//! texts in quotes, structured references ("Таблица1[Сумма]") and names stay. A cell pushed
//! past the last column becomes "#REF!".
std::string shifted_formula(std::string_view formula);

}  // namespace sornela::merging
