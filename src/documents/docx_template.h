#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/docx_package.h"
#include "documents/template_renderer.h"

namespace sornela::docs {

//! A template whose Word content cannot be used: a part that is not well-formed XML, holds a
//! DOCTYPE or an unknown entity, nests beyond the bound, a main part declared a Word document
//! that is none, or tags that leave a part broken once rendered. Callers meet it as
//! a template syntax error.
class TemplateDocumentError : public TemplateSyntaxError {
  public:
    using TemplateSyntaxError::TemplateSyntaxError;
};

//! A part that holds tags is at most this large, inflated.
inline constexpr std::size_t kMaxTemplatePartBytes = std::size_t{256} << 20;

//! A Word template parsed once: the parts that hold tags (body, headers, footers, footnotes,
//! endnotes) are compiled, every other part is passed on unchanged.
class DocxTemplate {
  public:
    //! Throws DocumentError for a file that cannot be read or is refused by a bound,
    //! TemplateSyntaxError (TemplateDocumentError) for bad template text or Word content.
    static DocxTemplate open(const std::string& path);
    explicit DocxTemplate(DocxPackage package);

    //! A fresh document rendered from the template as stored; `limits` hold for the document as a
    //! whole; `observer` is told of the values written. Throws TemplateRenderError,
    //! TemplateDocumentError when a rendered part is broken.
    DocxPackage render(const RenderContext& context, const RenderLimits& limits = {},
                       RenderObserver* observer = nullptr) const;
    const DocxPackage& package() const { return package_; }

  private:
    DocxPackage package_;
    std::vector<std::pair<std::string, std::shared_ptr<const CompiledTemplate>>> parts_;
};

//! Word XML made into template text: tags that Word split over several runs are joined into
//! the first run, quotes inside tags made plain, paragraph, table-row, table-cell and run tags
//! ("{%p ...%}", "{%tr ...%}", "{%tc ...%}", "{%r ...%}") put in place of their element, and
//! every text element told to keep its spaces.
std::string prepare_word_xml(std::string_view xml);

//! Whether a part of a Word package can hold tags: the main part, headers, footers, footnotes
//! and endnotes.
bool renderable_part(const std::string& name, const std::string& main_part);

//! A value as literal document text: XML characters escaped, line breaks and tabs as Word's
//! own, characters that XML cannot hold left out.
void escape_word_text(std::string& out, std::string_view text);

}  // namespace sornela::docs
