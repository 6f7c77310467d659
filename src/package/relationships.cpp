/*
 * Finds and reads the relationship parts that link one package part to another. read_relationships
 * derives the name of a part's relationship file, reads it from the archive and parses it, turning
 * internal targets into full part names that can be passed back to the archive.
 * office_document_part starts the chain from the package root.
 */
#include "package/relationships.h"

#include "package/archive.h"
#include "package/read_failure.h"
#include "package/xml_reader.h"

namespace sornela::package {

// Compares the text after the last slash of the type, so types that differ in what precedes it
// match alike; a type without a slash is compared whole.
bool Relationship::is(std::string_view kind) const {
    const std::size_t slash = type.rfind('/');
    return std::string_view(type).substr(slash == std::string::npos ? 0 : slash + 1) == kind;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package root
// gives "_rels/.rels".
std::string rels_part_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// From "xl/worksheets/sheet1.xml", "../media/a.png" resolves to "xl/media/a.png". A target
// starting with a slash is taken from the package root.
std::string resolve_target(std::string_view source_part, std::string_view target) {
    std::vector<std::string_view> segments;
    auto push_path = [&segments](std::string_view path) {
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view segment = path.substr(0, slash);
            path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
            if (segment.empty() || segment == ".") continue;
            if (segment == "..") {
                if (segments.empty()) throw ReadFailure("relationship target outside the package");
                segments.pop_back();
            } else {
                segments.push_back(segment);
            }
        }
    };
    if (target.empty()) throw ReadFailure("empty relationship target");
    if (target.front() != '/') {
        const std::size_t slash = source_part.rfind('/');
        if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
    }
    push_path(target);
    std::string out;
    for (std::string_view s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    if (out.empty()) throw ReadFailure("empty relationship target");
    return out;
}

std::vector<Relationship> parse_relationships(std::string_view rels_xml,
                                              std::string_view source_part) {
    std::vector<Relationship> result;
    XmlReader reader(rels_xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e != XmlReader::Event::StartElement || reader.name() != "Relationship") continue;
        Relationship rel;
        rel.id = reader.attribute("Id");
        rel.type = reader.attribute("Type");
        rel.external = reader.attribute("TargetMode") == "External";
        // An external target is kept as written, since it names no part of the package and
        // resolving it could alter or refuse it.
        rel.target = rel.external ? std::string(reader.attribute("Target"))
                                  : resolve_target(source_part, reader.attribute("Target"));
        result.push_back(std::move(rel));
    }
    return result;
}

std::vector<Relationship> read_relationships(const Archive& archive, std::string_view source_part) {
    const std::string rels_part = rels_part_of(source_part);
    // A part need not have relationships, so a missing file means an empty list.
    if (!archive.contains(rels_part)) return {};
    return parse_relationships(archive.read(rels_part), source_part);
}

std::optional<std::string> office_document_part(const Archive& archive) {
    for (const Relationship& rel : read_relationships(archive, ""))
        if (!rel.external && rel.is("officeDocument")) return rel.target;
    return std::nullopt;
}

}  // namespace sornela::package
