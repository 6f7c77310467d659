#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tables/table.h"
#include "tables/value.h"

// Normalisers of personal-data columns. Each finds its columns by words in their headers and
// rewrites every cell: a good value in one fixed form, a bad or empty one as a text that begins
// with "Ошибка" and quotes the value. They never fail and never report.
namespace sornela {

//! The word by which a cell is known to hold an error.
inline constexpr const char* kErrorWord = "Ошибка";
//! The text of an empty cell that is an error.
inline constexpr const char* kNotFilledError = "Ошибка: Не заполнено";
//! What a mixed-alphabet finding says, as searched for in the cells.
inline constexpr const char* kMixingMarker = "найдено смешение русского и английского:";

bool contains_error(const Value& value);

//! Each word with its first character in upper case and the others in lower case.
std::string capitalize_fio(const std::string& text);

//! A calendar date or the error text that replaces a bad one.
using DateReading = std::variant<CivilDate, std::string>;
DateReading convert_to_date_prep_list(const std::string& text, CivilDate today);

namespace preparation_list {
//! A date as "dd.mm.yyyy"; anything else as "Ошибка - " followed by it.
std::string date_reading_text(const DateReading& reading);
}  // namespace preparation_list

std::string check_snils(const Value& value);
std::string check_inn(const Value& value);
std::string check_series_passport(const Value& value);
std::string check_number_passport(const Value& value);
std::string check_code_passport(const Value& value);
std::string check_phone_number(const Value& value);
//! The finding for a word that mixes Cyrillic and Latin letters.
std::optional<std::string> check_mixing(const std::string& word);
//! The cell, or the error text listing its mixed words.
Value find_mixing_alphabets(const Value& value);

//! Today's local calendar date.
CivilDate local_today();

Table prepare_fio_text_columns(Table table, const std::vector<std::string>& keywords);
Table prepare_date_column(Table table, const std::vector<std::string>& keywords,
                          CivilDate today = local_today());
Table prepare_snils(Table table, const std::string& keyword);
Table prepare_inn_column(Table table, const std::vector<std::string>& keywords);
Table prepare_passport_column(Table table);
Table prepare_phone_columns(Table table, const std::string& keyword);
Table prepare_email_columns(Table table, const std::string& keyword);
//! The mixed-alphabet check on every cell of the table.
Table mark_mixing_alphabets(Table table);

}  // namespace sornela
