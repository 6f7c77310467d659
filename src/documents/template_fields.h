#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "documents/template_ast.h"

namespace sornela::docs {

//! A template tag that cannot be parsed, located for the user: the tag as written, the
//! paragraph it stands in, the part of the document (body, header, footer, notes) and what is
//! wrong with it.
class TemplateTagError : public std::runtime_error {
  public:
    TemplateTagError(const std::string& message, std::string tag_text, int paragraph_number,
                     std::string what_is_wrong)
        : std::runtime_error(message),
          tag(std::move(tag_text)),
          paragraph(paragraph_number),
          reason(std::move(what_is_wrong)) {}
    std::string tag;
    int paragraph;  //!< 1-based within its part
    std::string reason;
};

//! A member read from the records of a loop over a field: "r.Отдел" in
//! "{% for r in Итог %}{{ r.Отдел }}{% endfor %}".
struct LoopMember {
    std::string source;    //!< the field looped over
    std::string variable;  //!< the loop variable, as the template names it
    std::string member;
    //! As the template writes it: "r.Отдел".
    std::string written() const { return variable + "." + member; }
};

//! What a template reads from its context.
struct TemplateReads {
    std::vector<std::string> fields;  //!< see body_fields
    //! Members of the records of loops over fields, in order of first use, each source and member
    //! once (under the first loop variable that read it).
    std::vector<LoopMember> members;
};

//! The names the template's tags read from the row, in order of first use: top-level names of
//! outputs, conditions, loop sources, set values and filter arguments, without the names the
//! template binds itself (loop variables, "loop", names set before use).
std::vector<std::string> body_fields(const Body& body);
TemplateReads body_reads(const Body& body);

//! The fields of template text; throws TemplateSyntaxError.
std::vector<std::string> text_fields(std::string_view source);

//! What a Word template reads: body, headers, footers and notes together, in that order of parts.
//! Throws DocumentError for a file that cannot be read, TemplateTagError for a tag that cannot be
//! parsed.
TemplateReads docx_template_reads(const std::string& path);

//! True when a tag can read the name as it is: "Дата_рождения", not "Дата рождения".
bool is_field_name(const std::string& name);

//! A name that a missing field probably means: equal once spaces, "_" and letter case are set
//! aside.
struct NearColumn {
    std::string field;      //!< as the template writes it
    std::string column;     //!< the name as the table (or the constants sheet) writes it
    bool constant = false;  //!< a constant of the batch workbook's first sheet, not a column
    //! Not empty where the name can never reach a template as written: what to rename it to.
    std::string rename_to;
    //! A data column that a summary template can read only from the records of "Итог".
    bool only_in_records = false;
};

//! A name a missing field may mean, with where it stands.
struct NameCandidate {
    std::string name;
    bool constant = false;
    bool unusable = false;  //!< the name never reaches a template as written
};

//! The candidates by their loose form, for looking many fields up at once.
class NearNames {
  public:
    explicit NearNames(const std::vector<NameCandidate>& candidates);
    //! The only candidate that `field` matches loosely; nothing when none or several do.
    std::optional<NameCandidate> find(const std::string& field) const;

  private:
    std::unordered_map<std::string, std::optional<NameCandidate>> by_loose_name_;
};

//! The template's fields set against the table's columns.
struct FieldCheck {
    std::vector<std::string> fields;
    std::vector<std::string> missing;  //!< fields that are no column, in field order
    std::vector<std::string> unused;   //!< columns that no field reads, in column order
    std::vector<NearColumn> near;      //!< for missing fields that probably mean a column
    //! For a set of templates: the templates (by path within their folder) that read each
    //! missing field.
    std::map<std::string, std::vector<std::string>> templates_of;
    //! Lines to show beside the fields (how the data should be laid out).
    std::vector<std::string> notes;
};

FieldCheck check_fields(const std::vector<std::string>& fields,
                        const std::vector<std::string>& columns);

}  // namespace sornela::docs
