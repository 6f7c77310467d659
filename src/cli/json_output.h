#pragma once

#include <string>
#include <string_view>

#include "tables/value.h"

namespace sornela::cli {

//! A JSON string literal of UTF-8 text, quotes included: always valid UTF-8; a lone surrogate
//! as its `\uDXXX` escape, bytes that are not UTF-8 as U+FFFD.
std::string json_string(std::string_view text);
//! A value as the pair [KIND, TEXT].
std::string json_value(const Value& value);

}  // namespace sornela::cli
