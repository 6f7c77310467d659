#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/value.h"

namespace sornela {

// Birth dates as cells hold them, and what follows from one: the age at a date, the adult/minor
// status, the month and year, the age groups of the statistical schemes.

inline constexpr const char* kAdultLabel = "совершеннолетний";
inline constexpr const char* kMinorLabel = "несовершеннолетний";
inline constexpr const char* kNegativeAgeLabel = "отрицательный возраст";

inline constexpr std::array<const char*, 12> kMonthNames = {
    "Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
    "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

//! A cell read as a calendar date, the day before the month: a date-time, or a text such as
//! «25.12.2024», «5/3/2001», «25-12-2024 10:30», «25.12.2024 г.», «2001-03-05» or
//! «2001-03-05 00:00:00». Impossible dates, numbers and other values give nothing.
std::optional<CivilDate> read_day_first_date(const Value& value);

//! The text without the spaces, tabs, line breaks and no-break spaces (U+00A0) around it.
std::string_view trimmed_spaces(std::string_view text);

//! "25.12.2024".
std::string civil_date_text(CivilDate date);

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

//! The group labels of a scheme, youngest group first.
std::vector<const char*> age_band_labels(AgeScheme scheme);

}  // namespace sornela
