#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "documents/template_ast.h"

namespace sornela::docs {

//! A template tag that cannot be parsed, located for the user: the tag as written, the
//! paragraph it stands in and the part of the document (body, header, footer, notes).
class TemplateTagError : public std::runtime_error {
  public:
    TemplateTagError(const std::string& message, std::string tag_text, int paragraph_number)
        : std::runtime_error(message), tag(std::move(tag_text)), paragraph(paragraph_number) {}
    std::string tag;
    int paragraph;  //!< 1-based within its part
};

//! The names the template's tags read from the row, in order of first use: top-level names of
//! outputs, conditions, loop sources, set values and filter arguments, without the names the
//! template binds itself (loop variables, "loop", names set before use).
std::vector<std::string> body_fields(const Body& body);

//! The fields of template text; throws TemplateSyntaxError.
std::vector<std::string> text_fields(std::string_view source);

//! The fields of a Word template: body, headers, footers and notes together, in that order of
//! parts. Throws DocumentError for a file that cannot be read, TemplateTagError for a tag that
//! cannot be parsed.
std::vector<std::string> docx_template_fields(const std::string& path);

//! A missing field that matches a column once spaces, "_" and letter case are set aside.
struct NearColumn {
    std::string field;
    std::string column;
};

//! The template's fields set against the table's columns.
struct FieldCheck {
    std::vector<std::string> fields;
    std::vector<std::string> missing;  //!< fields that are no column, in field order
    std::vector<std::string> unused;   //!< columns that no field reads, in column order
    std::vector<NearColumn> near;      //!< for missing fields that probably mean a column
};

FieldCheck check_fields(const std::vector<std::string>& fields,
                        const std::vector<std::string>& columns);

//! The column a field probably means: equal once trimmed, letter case and the difference of
//! spaces and "_" set aside; nothing when no column or several columns match.
std::optional<std::string> probable_column(const std::string& field,
                                           const std::vector<std::string>& columns);

}  // namespace sornela::docs
