#pragma once

#include <string>

#include "run/operation.h"

namespace sornela {

//! What the split tab asks for.
struct SplitRequest {
    Slot file;
    //! The 1-based number of the column to split by, as typed.
    std::string column_entry;
    //! 0 puts each part on a sheet of one new workbook, any other variant writes a workbook per
    //! part.
    int variant = 0;
    Slot folder;
};

//! Divides the first sheet of a workbook by the values of one column.
const Operation<SplitRequest>& split_table_operation();

}  // namespace sornela
