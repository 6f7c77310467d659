#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "documents/template_arithmetic.h"
#include "documents/template_value.h"

//! The filters of the template language ("upper", "replace", "join", "round"…) and the UTF-8
//! character walk the renderer slices texts with.
namespace sornela::docs::rendering {

//! A filter by its name, with its arguments.
TemplateValue apply_filter(const std::string& name, const TemplateValue& v,
                           const std::vector<TemplateValue>& args, Budget& budget);
//! Length of the UTF-8 character at `at`; an invalid byte counts as a character of its own.
std::size_t character_length(std::string_view text, std::size_t at);
std::size_t character_count(std::string_view text);

}  // namespace sornela::docs::rendering
