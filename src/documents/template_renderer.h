#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "documents/template_ast.h"

namespace sornela::docs {

//! Writes a value's text into the output (escaping it for the document format).
using Escaper = std::function<void(std::string& out, std::string_view text)>;

//! Renders parsed template text with a context: values pass through `escape`, the template's own
//! text is copied as it is. Throws TemplateRenderError.
void render_template(const Body& body, const RenderContext& context, const Escaper& escape, std::string& out);

//! A template parsed once and rendered many times.
class CompiledTemplate {
public:
    //! Throws TemplateSyntaxError.
    explicit CompiledTemplate(std::string_view source);
    std::string render(const RenderContext& context, const Escaper& escape) const;

private:
    Body body_;
};

}  // namespace sornela::docs
