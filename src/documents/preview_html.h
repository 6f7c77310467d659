#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "documents/docx_package.h"
#include "documents/template_renderer.h"

namespace sornela::docs {

//! Marks each value a rendering writes in the rendered text, so that the text view can show the
//! columns it came from. Only for showing: a document rendered with marks is never saved.
class ValueMarks : public RenderObserver {
  public:
    void value_written(std::string& out, std::size_t begin, const ValueOrigin& origin) override;
    //! The origin of the mark numbered `id`; nothing for a number never given.
    const ValueOrigin* origin(std::size_t id) const;

  private:
    std::vector<ValueOrigin> origins_;
};

//! Colours of the text view.
inline constexpr const char* kValueBackground = "#fff0a0";
inline constexpr const char* kMissingColour = "#b04000";

//! A rendered document as HTML for a text view: paragraphs with bold, italic, underline and
//! alignment; tables as tables; headers and footers labelled; images as placeholders with their
//! size; page breaks marked. Values marked by `marks` are highlighted with the columns they came
//! from as tool tip, fields the table lacks in the warning colour.
std::string document_html(const DocxPackage& document, const ValueMarks& marks);

}  // namespace sornela::docs
