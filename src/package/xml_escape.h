#pragma once

#include <string>
#include <string_view>

namespace sornela::package {

//! The quotes spelt as entities besides `&`, `<` and `>`.
enum class QuoteEscapes { None, Double, DoubleAndSingle };

//! The entity that spells a markup character, or nothing where the character stands as itself.
const char* markup_entity(char c, QuoteEscapes quotes);

//! Appends text with its markup characters as entities; every other byte as it is.
void append_escaped(std::string& out, std::string_view text, QuoteEscapes quotes);

//! Appends text as element content that office packages give back exactly: markup characters as
//! entities, every control character but tab and line feed (NUL included), a lone surrogate,
//! U+FFFE and U+FFFF as `_xHHHH_`, and a literal `_xHHHH_` kept by spelling its `_` so too
//! (also where the character after `_xHHHH` is itself written as an escape).
//! Bytes that are not UTF-8 become U+FFFD: the part stays well-formed whatever the text holds.
void append_office_text(std::string& out, std::string_view text);

//! Appends the character that begins at byte `at` of a text if XML can hold it, else U+FFFD
//! (for a lone surrogate, U+FFFE, U+FFFF, a control character, or bytes that are not UTF-8);
//! the number of bytes it took. For text that has no escape form of its own.
std::size_t append_xml_character(std::string& out, std::string_view text, std::size_t at);

}  // namespace sornela::package
