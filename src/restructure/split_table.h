#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/report.h"

namespace sornela {

//! The split tab's action: converts the column-number entry, checks the selections (unset ones
//! are nothing) and runs split_table.
void processing_split_table(Reporter& reporter, const std::optional<std::string>& file_data_split,
                            const std::string& number_column_entry, int split_variant,
                            const std::optional<std::string>& path_to_end_folder);

//! Divides the first sheet of a workbook by the values of one column (1-based number): variant
//! 0 puts each part on a sheet of one new workbook, any other variant writes a workbook per part.
void split_table(Reporter& reporter, const std::string& file_data_split, std::int64_t number_column,
                 int split_variant, const std::string& path_to_end_folder);

}  // namespace sornela
