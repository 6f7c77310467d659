#pragma once

#include <optional>
#include <string>

#include "run/report.h"

namespace sornela {

//! The extraction tab's action: checks that the three selections were made (unset ones are
//! nothing) and runs extract_data_from_hard_xlsx.
void calculate_data(Reporter& reporter, bool count_text,
                    const std::optional<std::string>& file_params,
                    const std::optional<std::string>& path_to_files,
                    const std::optional<std::string>& path_to_end_folder);

//! Takes the value at every cell address of the parameter workbook from every form of a folder
//! tree (every sheet of a single workbook, or one named sheet of each of several) and writes the
//! totals (`count_text` false) or the counts of the texts met (`count_text` true), a check table
//! of every value taken and the errors met.
void extract_data_from_hard_xlsx(Reporter& reporter, bool count_text,
                                 const std::string& file_params, const std::string& path_to_files,
                                 const std::string& path_to_end_folder);

}  // namespace sornela
