#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"
#include "tables/workbook.h"

namespace sornela {

// What the runs that walk a folder of filled-in forms share: summing report ranges and taking
// values from fixed cells.

//! Where the forms are: every sheet of one workbook, or the named sheets of several.
enum class FormLayout { OneWorkbook, ManyWorkbooks };

//! One workbook in the walk holds its forms on every sheet; several hold one form each.
FormLayout form_layout(std::size_t workbooks);

//! Headers of the errors and check tables.
inline constexpr const char* kFileColumn = "Название файла";
inline constexpr const char* kSheetColumn = "Название листа";
inline constexpr const char* kDescriptionColumn = "Описание ошибки";

//! The header of the check tables' column that tells the forms apart: the sheet when one
//! workbook holds them, the file when several do.
const char* form_column(FormLayout layout);

//! A row of the errors table. The sheet is empty where the problem is not one sheet's.
struct ErrorRow {
    std::string file;
    std::string sheet;
    std::string description;
};

//! The file named in the errors table's rows about the parameter file.
inline constexpr const char* kParametersFileRow = "Ошибка в файле параметров";

//! Which columns the errors table has.
enum class ErrorColumns { FileAndDescription, FileSheetAndDescription };

//! The errors table, a row per problem in the order met; an empty sheet is an empty cell.
Table errors_table(const std::vector<ErrorRow>& errors, ErrorColumns columns);

//! A cell of a parameter table; nothing beyond its columns.
const Value& cell_of(const Table& table, std::size_t column, std::size_t row);

//! The number of column letters that start a cell address ("AB" of "AB14"): one to three
//! upper-case Latin letters followed by a digit; nothing when the text does not start so.
std::optional<std::size_t> column_letters(std::string_view address);

//! The named sheets of a workbook, every one parsed before any value is taken, so that a damaged
//! sheet leaves the whole workbook unread rather than half counted; nothing when one fails.
std::optional<std::vector<const SheetCells*>> load_sheets(Workbook& book,
                                                          const std::vector<std::string>& names);

}  // namespace sornela
