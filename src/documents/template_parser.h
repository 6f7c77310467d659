#pragma once

#include <cstddef>
#include <string_view>

#include "documents/template_ast.h"

namespace sornela::docs {

//! Expressions and blocks nest at most this deep: rendering walks them recursively.
inline constexpr std::size_t kMaxNestingDepth = 200;

//! Parses template text: "{{ expression }}", "{% statement %}" (if/elif/else/endif, for/else/
//! endfor, set), "{# comment #}", "-" trimming whitespace beside a tag. Throws
//! TemplateSyntaxError, also for nesting beyond kMaxNestingDepth.
Body parse_template(std::string_view source);

//! Parses one expression, all of the text. Throws TemplateSyntaxError.
ExprPtr parse_expression(std::string_view text);

//! The failure says that the text ended with a block still open ("нет {% endif %}"), as any
//! beginning of a good template does.
bool is_unclosed_block(const TemplateSyntaxError& failure);

}  // namespace sornela::docs
