#pragma once

#include <optional>
#include <string>

#include "personal/birth_dates.h"
#include "run/operation.h"

namespace sornela {

//! What the birth-date tab asks for: the reference date and the column as typed, the workbook
//! and the folder.
struct BirthDatesRequest {
    std::string date_entry;
    std::string name_column;
    Slot data_file;
    Slot output_folder;
};

//! Adds to the first sheet of a workbook, for the birth dates in one column, the age at the
//! reference date, the adult/minor status, month and year of birth and the age groups of four
//! statistical schemes, and writes the table with eight summaries of them into the folder.
const Operation<BirthDatesRequest>& proccessing_date_operation();

}  // namespace sornela
