#pragma once

#include <string_view>

#include "documents/template_ast.h"

namespace sornela::docs {

//! Parses template text: "{{ expression }}", "{% statement %}" (if/elif/else/endif, for/else/
//! endfor, set), "{# comment #}", "-" trimming whitespace beside a tag. Throws
//! TemplateSyntaxError.
Body parse_template(std::string_view source);

//! Parses one expression, all of the text. Throws TemplateSyntaxError.
ExprPtr parse_expression(std::string_view text);

}  // namespace sornela::docs
