#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/value.h"

namespace sornela {

//! The whole number a text spells: digits with surrounding spaces and one leading sign allowed.
std::optional<std::int64_t> read_whole_number(std::string_view text);
//! Whole number from a cell value; 0 where the value spells none.
std::int64_t convert_to_int(const Value& value);
//! Number from a cell value (a fractional number); the whole number 0 where it spells none.
Value number_or_zero(const Value& value);
//! Date-time from a date text; the empty text where the text is no recognisable date.
Value date_from_text(const Value& value);
//! "%d.%m.%Y" text of a date-time; the empty text for anything else.
std::string day_month_year_text(const Value& value);

//! Column numbers typed by a user as 0-based positions: "." counts as ",", other characters
//! than digits and "," are dropped, "0" counts as 1; a piece that names no column (such as
//! "00") gives -1.
std::vector<long long> column_positions_of_entry(const std::string& text);

}  // namespace sornela
