#pragma once

#include <string>

#include "run/operation.h"

namespace sornela {

//! What the pivot tab asks for, in the command line's order.
struct SvodRequest {
    Slot data_file;
    //! The sheet, as typed.
    std::string sheet_name;
    Slot output_folder;
    //! The numbers of the columns to group by and of those to aggregate, as typed.
    std::string group_columns;
    std::string target_columns;
};

//! Ten pivot tables of one sheet, one per aggregate (sum, mean, median, minimum, maximum, count
//! with shares, distinct values, most frequent value, its count, repeated values): the rows
//! grouped by the columns numbered in `group_columns`, the columns numbered in `target_columns`
//! aggregated per group. Column numbers are the runs of digits in the texts, 1-based (0 is the
//! first column too).
const Operation<SvodRequest>& generate_svod_for_columns_operation();

}  // namespace sornela
