#pragma once

#include <string>

#include "run/operation.h"

namespace sornela {

//! What the report tab asks for, in the command line's order.
struct ReportRequest {
    Slot params_file;
    Slot report_folder;
    Slot output_folder;
};

//! Adds up cell by cell the ranges named in the parameter workbook over the report workbooks of
//! a folder tree (over every sheet of a single workbook, or over the named sheets of several)
//! and writes the totals, the values that went into them and the errors met.
const Operation<ReportRequest>& counting_table_report_operation();

}  // namespace sornela
