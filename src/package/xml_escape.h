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
//! entities, every control character but tab and line feed (NUL included) as `_xHHHH_`, and a
//! literal `_xHHHH_` kept by spelling its `_` so too.
void append_office_text(std::string& out, std::string_view text);

}  // namespace sornela::package
