#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sornela::package {

class Archive;

//! One relationship of a part: internal targets resolved to part names, external ones as written.
struct Relationship {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;

    //! The type's last path segment is `kind` ("officeDocument", "styles", "image").
    bool is(std::string_view kind) const;
};

//! The relationships part of a part: "word/document.xml" → "word/_rels/document.xml.rels";
//! "" (the package itself) → "_rels/.rels".
std::string rels_part_of(std::string_view part);

//! A relationship target resolved against the folder of its source part; a target that would
//! leave the package is a ReadFailure.
std::string resolve_target(std::string_view source_part, std::string_view target);

//! The relationships listed in the XML of `source_part`'s relationships part, in document order.
std::vector<Relationship> parse_relationships(std::string_view rels_xml,
                                              std::string_view source_part);

//! The relationships of a part in an archive; none when it has no relationships part.
std::vector<Relationship> read_relationships(const Archive& archive, std::string_view source_part);

//! The part the package relationships name as its main document (a workbook, a Word document);
//! nothing when there is none.
std::optional<std::string> office_document_part(const Archive& archive);

}  // namespace sornela::package
