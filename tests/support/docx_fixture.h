#pragma once

#include <string>

namespace sornela::testing {

//! A minimal Word document: the body XML (inside <w:body>), and optional header and footer
//! paragraphs XML. Returns the package bytes.
std::string docx_bytes(const std::string& body, const std::string& header = "",
                       const std::string& footer = "");

//! The text of a Word XML part: paragraphs joined by "|", line breaks as "\n", tabs as "\t".
std::string word_text(const std::string& xml);

//! A paragraph with one run of text.
std::string paragraph(const std::string& text);
//! The text of a PDF file as pdftotext gives it; empty when it cannot be read.
std::string pdf_text(const std::string& pdf);

}  // namespace sornela::testing
