#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/operation.h"
#include "tables/value.h"

namespace sornela {

//! What a join of two tables is asked to do.
struct JoinRequest {
    //! The workbook listing the key column numbers: column A for the first table, B the second.
    Slot params_file;
    std::string first_sheet;
    std::string second_sheet;
    Slot first_file;
    Slot second_file;
    Slot output_folder;
};

//! Joins the tables of two named sheets on the key columns that a parameter workbook lists by
//! number, once ignoring case and spaces and once respecting them, and writes for each pass the
//! duplicate keys, the join and the updated first table into the folder.
const Operation<JoinRequest>& merging_two_tables_operation();

//! The key numbers of one parameter column: the cells holding a positive whole number, in order.
std::vector<std::int64_t> key_column_numbers(const std::vector<Value>& cells);

//! The name that marks a file's clashing columns: the file name cut before ".xlsx"; a name
//! without ".xlsx" (an .xlsm workbook) is kept whole.
std::string join_base_name(const std::string& path);

//! Column names for the sheets that show both tables side by side: a name both tables carry
//! gets "_{first base name}" on the first side and "_{second base name}" on the second.
struct SideBySideNames {
    std::vector<std::string> first, second;
};
SideBySideNames side_by_side_names(const std::vector<std::string>& first_names,
                                   const std::vector<std::string>& second_names,
                                   const std::string& first_base, const std::string& second_base);

//! Text with the white space at both ends removed (any Unicode white space, no-break space
//! included).
std::string trim_key_text(const std::string& text);

namespace comparsion_two_tables {
//! A date-time as "dd.mm.yyyy"; anything else as the text that asks to check the cell.
std::string date_or_check_text(const Value& value);
}  // namespace comparsion_two_tables

}  // namespace sornela
