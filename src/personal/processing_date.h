#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tables/report.h"
#include "tables/value.h"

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

//! A cell read as a calendar date, the day before the month: a date-time, or a text such as
//! «25.12.2024», «5/3/2001», «25-12-2024 10:30», «25.12.2024 г.», «2001-03-05» or
//! «2001-03-05 00:00:00». Impossible dates, numbers and other values give nothing.
std::optional<CivilDate> read_day_first_date(const Value& value);

//! Whole years from the birth date to the reference date; negative for a birth after it. Who is
//! born on 29 February grows a year older on 1 March in a year that is not a leap year.
std::int64_t calculate_age(CivilDate born, CivilDate reference);

//! "совершеннолетний", "несовершеннолетний" or "отрицательный возраст".
std::string calculation_maturity(std::int64_t age);

int extract_number_month(CivilDate date);
//! "Январь" … "Декабрь", the same on every system.
std::string extract_name_month(CivilDate date);
int extract_year(CivilDate date);

//! The statistical schemes of age groups.
enum class AgeScheme { Form1PK, Form1PO, FormSPO1, Rosstat };

//! The group label of an age in a scheme; nothing for an age in no group of it.
std::optional<std::string> age_band(AgeScheme scheme, std::int64_t age);

}  // namespace sornela
