#pragma once

#include <string>

namespace sornela {

//! Unicode white space; the no-break space is white space.
bool is_white_space(char32_t c);
//! Unicode white space or one of the information separators U+001C to U+001F.
bool is_white_space_or_separator(char32_t c);
//! A character of the Unicode decimal-digit class, of any script.
bool is_decimal_digit(char32_t c);
//! A letter, digit or mark of any script, or the underscore.
bool is_word_character(char32_t c);

std::u32string to_code_points(const std::string& text);
std::string to_utf8(const std::u32string& text);

//! Full Unicode lower case. (Names are compared by `name_key`, files/result_names.h.)
std::string lower_case(const std::string& text);
//! Full Unicode upper case; one character may become several ("ß" gives "SS").
std::u32string upper_case(char32_t c);
//! Leading and trailing white space removed and every run of white space inside made one space.
std::string collapse_white_space(const std::string& text);
//! Leading and trailing white space removed.
std::string trim_white_space(const std::string& text);
//! Every white-space character removed.
std::string remove_white_space(const std::string& text);
//! The decimal digits of a text, in order, as they are written.
std::u32string decimal_digits(const std::string& text);

}  // namespace sornela
