#pragma once

#include <string>

#include "run/operation.h"

namespace sornela {

//! What the extraction tab asks for, in the command line's order.
struct ExtractionRequest {
    //! Count the texts met instead of adding up numbers.
    bool count_text = false;
    Slot params_file;
    Slot data_folder;
    Slot output_folder;
};

//! Takes the value at every cell address of the parameter workbook from every form of a folder
//! tree (every sheet of a single workbook, or one named sheet of each of several) and writes the
//! totals (`count_text` false) or the counts of the texts met (`count_text` true), a check table
//! of every value taken and the errors met.
const Operation<ExtractionRequest>& extract_data_from_hard_xlsx_operation();

}  // namespace sornela
