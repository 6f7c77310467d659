#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/docx_package.h"
#include "documents/template_renderer.h"

namespace sornela::docs {

//! A Word template parsed once: the parts that hold tags (body, headers, footers, footnotes,
//! endnotes) are compiled, every other part is passed on unchanged.
class DocxTemplate {
public:
    //! Throws DocumentError for an unusable document, TemplateSyntaxError for bad template text.
    static DocxTemplate open(const std::string& path);
    explicit DocxTemplate(DocxPackage package);

    //! A fresh document rendered from the template as stored. Throws TemplateRenderError.
    DocxPackage render(const RenderContext& context) const;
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

//! A value as literal document text: XML characters escaped, line breaks and tabs as Word's
//! own, characters that XML cannot hold left out.
void escape_word_text(std::string& out, std::string_view text);

}  // namespace sornela::docs
