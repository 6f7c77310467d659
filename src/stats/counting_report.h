#pragma once

#include <optional>
#include <string>

#include "run/report.h"

namespace sornela {

//! The report tab's action: refuses one folder chosen for the reports and the results, checks
//! that the three selections were made (unset ones are nothing) and runs counting_table_report.
void processing_counting_report(Reporter& reporter, const std::optional<std::string>& file_params,
                                const std::optional<std::string>& path_folder_report,
                                const std::optional<std::string>& path_end_folder);

//! Adds up cell by cell the ranges named in the parameter workbook over the report workbooks of
//! a folder tree (over every sheet of a single workbook, or over the named sheets of several)
//! and writes the totals, the values that went into them and the errors met.
void counting_table_report(Reporter& reporter, const std::string& file_params,
                           const std::string& path_folder_report,
                           const std::string& path_end_folder);

}  // namespace sornela
