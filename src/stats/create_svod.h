#pragma once

#include <optional>
#include <string>

#include "run/report.h"

namespace sornela {

//! The pivot tab's action: checks both selections (unset ones are nothing), then runs
//! generate_svod_for_columns with the entries as typed.
void processing_svod(Reporter& reporter, const std::optional<std::string>& file_data,
                     const std::string& sheet_name,
                     const std::optional<std::string>& path_to_end_folder,
                     const std::string& group_columns, const std::string& target_columns);

//! Ten pivot tables of one sheet, one per aggregate (sum, mean, median, minimum, maximum, count
//! with shares, distinct values, most frequent value, its count, repeated values): the rows
//! grouped by the columns numbered in `group_columns`, the columns numbered in `target_columns`
//! aggregated per group. Column numbers are the runs of digits in the texts, 1-based (0 is the
//! first column too).
void generate_svod_for_columns(Reporter& reporter, const std::string& file_data,
                               const std::string& sheet_name, const std::string& path_to_end_folder,
                               const std::string& group_columns, const std::string& target_columns);

}  // namespace sornela
