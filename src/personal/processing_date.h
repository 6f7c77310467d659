#pragma once

#include <optional>
#include <string>

#include "personal/birth_dates.h"
#include "run/report.h"

namespace sornela {

//! The birth-date tab's action: checks that a file and a folder were chosen (unset ones are
//! nothing) and runs proccessing_date.
void calculate_date(Reporter& reporter, const std::string& entry_date,
                    const std::string& entry_name_column,
                    const std::optional<std::string>& name_file_data,
                    const std::optional<std::string>& path_to_end_folder);

//! Adds to the first sheet of a workbook, for the birth dates in one column, the age at the
//! reference date, the adult/minor status, month and year of birth and the age groups of four
//! statistical schemes, and writes the table with eight summaries of them into the folder.
void proccessing_date(Reporter& reporter, const std::string& raw_date,
                      const std::string& name_column, const std::string& name_file_data,
                      const std::string& path_to_end_folder);

}  // namespace sornela
