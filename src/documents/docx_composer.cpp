/*
 * Joins Word documents by appending the bodies of others to a base document, together with the
 * styles, lists, images, headers and footers they use. State keeps the base as a package plus
 * parsed trees of the parts that change; copied parts go into the package at once, while edits to
 * the trees reach it only in result(). Each append first merges styles and lists, then rewrites
 * the ids inside the incoming content and only then copies that content into the base's body.
 * Where either side has headers or footers, the base's last section is closed before the content
 * is added and a new one is opened after it.
 */
#include "documents/docx_composer.h"

#include <map>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <unordered_map>

#include "package/read_failure.h"
#include "package/relationships.h"
#include "package/xml_reader.h"

namespace sornela::docs {

namespace {

constexpr const char* kRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kOfficeRelations =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// "/word/media/image1.png": a part name as content types and relationship targets write it.
std::string absolute(const std::string& part) {
    std::string name = "/";
    name += part;
    return name;
}

// A dot in a folder name does not count: "word/media/image1.png" gives "png", but "a.b/item" gives
// an empty text because its last dot stands before the last slash.
std::string extension_of(const std::string& part) {
    const std::size_t dot = part.rfind('.');
    const std::size_t slash = part.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? ""
               : part.substr(dot + 1);
}

pugi::xml_document parse(const std::string& xml, const std::string& what) {
    // Read strictly first, as every part of a package is: no DOCTYPE, no unknown entity, nesting
    // within the bound (the walks below recurse over the elements).
    try {
        package::check_well_formed(xml);
    } catch (const package::ReadFailure& e) {
        throw DocumentError("damaged part: " + what + ": " + e.what());
    }
    // Whitespace between elements is dropped, while a text that is only a space, as between two
    // words in runs of their own, is kept when it is its element's only child. The checks on the
    // body's last child depend on this, since no stray text node can follow the section
    // properties.
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw DocumentError("damaged part: " + what);
    return doc;
}

// Raw format adds no indentation or line breaks, which could otherwise end up as text in the
// document.
std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

using package::Relationship;

// Relationships of a part by id.
std::map<std::string, Relationship> relationships_of(const DocxPackage& package,
                                                     const std::string& part) {
    std::map<std::string, Relationship> rels;
    const std::string name = package::rels_part_of(part);
    // Many parts refer to nothing and have no relationships part; for them the map is empty and
    // this is no error.
    if (!package.has_part(name)) return rels;
    try {
        for (Relationship& rel : package::parse_relationships(package.part(name), part))
            rels[rel.id] = std::move(rel);
    } catch (const package::ReadFailure& e) {
        // Turned into the error type that parse() uses, so a damaged package reaches the caller as
        // one kind of failure.
        throw DocumentError(e.what());
    }
    return rels;
}

// Every element and attribute below `node` that refers to a relationship ("r:id", "r:embed", ...).
template <class F>
void for_each_relationship_attribute(pugi::xml_node node, const std::string& prefix, F&& f) {
    // The prefix includes its colon, so "r:" matches "r:embed" but not an attribute such as
    // "rsidR". The node's own attributes are visited as well as those below it.
    for (pugi::xml_attribute a : node.attributes())
        if (std::string_view(a.name()).substr(0, prefix.size()) == prefix) f(a);
    for (pugi::xml_node child : node.children()) for_each_relationship_attribute(child, prefix, f);
}

// The prefix that a document's root gives the office relationships namespace ("r:").
std::string relationship_prefix(pugi::xml_node root) {
    // Only the root's declarations are read. A root that declares the namespace as "xmlns:rel"
    // gives "rel:", the first 6 characters being cut off.
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        if (name.substr(0, 6) == "xmlns:" && std::string_view(a.value()) == kOfficeRelations)
            return std::string(name.substr(6)) + ":";
    }
    return "r:";
}

bool named(pugi::xml_node node, std::string_view name) { return name == node.name(); }

// Body elements that hold content; the others (bookmark and comment ranges, proofing marks) only
// mark places in it.
bool holds_content(pugi::xml_node node) {
    return named(node, "w:p") || named(node, "w:tbl") || named(node, "w:sdt") ||
           named(node, "w:customXml") || named(node, "w:altChunk");
}

// An empty node answers false, so a document without closing section properties counts as having
// no header or footer.
bool has_header_or_footer(pugi::xml_node section) {
    return section && (section.child("w:headerReference") || section.child("w:footerReference"));
}

// A paragraph that holds nothing but a page break: the one that ends each record of a combined
// document.
bool only_page_break(pugi::xml_node paragraph) {
    bool page_break = false;
    for (pugi::xml_node child : paragraph.children()) {
        // Paragraph properties do not matter here, but any other element that is not a run, a
        // bookmark or a hyperlink for instance, makes the answer false: the paragraph then has
        // something to lose.
        if (child.type() != pugi::node_element || named(child, "w:pPr")) continue;
        if (!named(child, "w:r")) return false;
        for (pugi::xml_node inside : child.children()) {
            if (inside.type() != pugi::node_element || named(inside, "w:rPr") ||
                named(inside, "w:lastRenderedPageBreak"))
                continue;
            // A break without a type is a line break, and text or a picture is content; both
            // answer false.
            if (!named(inside, "w:br") ||
                std::string_view(inside.attribute("w:type").value()) != "page")
                return false;
            page_break = true;
        }
    }
    // A paragraph with no break at all also answers false, so an empty paragraph is not taken for
    // the end of a record.
    return page_break;
}

}  // namespace

// The base document while it is being extended. For the parts that have a tree here the tree is
// the current state and the package's own copy is out of date until result() writes it; the other
// parts are current in the package.
struct DocxComposer::State {
    DocxPackage package;
    pugi::xml_document document, rels, styles, numbering, content_types;
    bool has_styles = false, has_numbering = false;
    std::string main, rels_name, prefix;
    // Both are handles into the document tree, not copies. final_section is the section properties
    // that close the body and is empty when there are none, as also between end_section() and
    // start_section().
    pugi::xml_node body, final_section;
    // The next free ids of the base, and a count of the parts that had to be renamed. They only
    // grow, over all appended documents, so an id given out once is not given out again.
    int next_rel = 1, next_num = 1, next_abstract = 0, copies = 0;
    //! Parts by extension and size, to store identical parts once without inflating every part.
    std::unordered_multimap<std::string, std::string> parts_by_size;

    explicit State(DocxPackage base) : package(std::move(base)) {
        main = package.main_part_name();
        document = parse(package.part(main), main);
        body = document.document_element().child("w:body");
        if (!body) throw DocumentError("no document body");
        // Only the body's last child can be its own section properties; those inside a paragraph
        // close an earlier section and stay where they are.
        final_section = named(body.last_child(), "w:sectPr") ? body.last_child() : pugi::xml_node();
        prefix = relationship_prefix(document.document_element());
        rels_name = package::rels_part_of(main);
        // A base without relationships gets an empty tree with its root element, because the
        // lookups and additions below start from that root.
        if (package.has_part(rels_name))
            rels = parse(package.part(rels_name), rels_name);
        else
            rels.append_child("Relationships").append_attribute("xmlns") = kRelationshipsNs;
        content_types = parse(package.part("[Content_Types].xml"), "[Content_Types].xml");
        for (const auto& [id, rel] : relationships_of(package, main)) {
            if (rel.is("styles") && package.has_part(rel.target)) {
                styles = parse(package.part(rel.target), rel.target);
                has_styles = true;
            }
            if (rel.is("numbering") && package.has_part(rel.target)) {
                numbering = parse(package.part(rel.target), rel.target);
                has_numbering = true;
            }
        }
        // A base whose lists have the ids 1 and 4 continues with 5. Without a numbering part the
        // loops find nothing, and lists start at 1 and their abstract definitions at 0.
        for (pugi::xml_node n : numbering.document_element().children("w:num"))
            next_num = std::max(next_num, n.attribute("w:numId").as_int() + 1);
        for (pugi::xml_node n : numbering.document_element().children("w:abstractNum"))
            next_abstract = std::max(next_abstract, n.attribute("w:abstractNumId").as_int() + 1);
        for (const std::string& name : package.part_names())
            parts_by_size.emplace(size_key(package, name), name);
    }

    // A key looks like "png:2048". As the extension is part of it, a part is only ever shared with
    // one of the same extension, whatever its bytes.
    static std::string size_key(const DocxPackage& owner, const std::string& name) {
        return extension_of(name) + ":" + std::to_string(owner.part_size(name));
    }

    // A part of the base with the same extension and content, if there is one. Only parts of
    // the same size are inflated to compare them.
    std::optional<std::string> stored_copy(const DocxPackage& source,
                                           const std::string& name) const {
        // The key only narrows the search; whether two parts are the same is decided by comparing
        // their content.
        const auto [first, last] = parts_by_size.equal_range(size_key(source, name));
        for (auto it = first; it != last; ++it)
            if (package.part(it->second) == source.part(name)) return it->second;
        return std::nullopt;
    }

    // Tries "rIdC1", "rIdC2" and so on until the id is not in the tree. The tree is asked and not
    // the package, because relationships added since the start exist only there.
    std::string new_relationship_id() {
        std::string id;
        do {
            id = "rIdC";
            id += std::to_string(next_rel++);
        } while (
            rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id.c_str()));
        return id;
    }

    std::string add_relationship(const std::string& type, const std::string& target,
                                 bool external) {
        const std::string id = new_relationship_id();
        pugi::xml_node r = rels.child("Relationships").append_child("Relationship");
        r.append_attribute("Id") = id.c_str();
        r.append_attribute("Type") = type.c_str();
        r.append_attribute("Target") = target.c_str();
        // An absent mode means a target inside the package, so the attribute is written for
        // external targets alone.
        if (external) r.append_attribute("TargetMode") = "External";
        return id;
    }

    // An empty result means that the part has no entry of its own and takes its type from the
    // default for its extension.
    std::string content_type_override(const pugi::xml_document& types,
                                      const std::string& part) const {
        const std::string name = absolute(part);
        for (pugi::xml_node o : types.document_element().children("Override"))
            if (name == o.attribute("PartName").value()) return o.attribute("ContentType").value();
        return {};
    }

    void declare_content_type(const pugi::xml_document& source_types, const std::string& source,
                              const std::string& target) {
        pugi::xml_node root = content_types.document_element();
        const std::string type = content_type_override(source_types, source);
        // An entry that names the part has to be written again for the copy, under the name the
        // copy has in the base.
        if (!type.empty()) {
            pugi::xml_node o = root.append_child("Override");
            o.append_attribute("PartName") = absolute(target).c_str();
            o.append_attribute("ContentType") = type.c_str();
            return;
        }
        // Otherwise the type depends on the extension, which copy_part() keeps when it renames. A
        // default that the base already has for it stays, so the same extension is not declared
        // twice.
        const std::string extension = extension_of(target);
        if (extension.empty() ||
            root.find_child_by_attribute("Default", "Extension", extension.c_str()))
            return;
        pugi::xml_node source_default = source_types.document_element().find_child_by_attribute(
            "Default", "Extension", extension.c_str());
        if (!source_default) return;
        root.prepend_copy(source_default);
    }

    // Copies a part of `source` (and what it refers to) into the base; identical parts are
    // stored once, unless `share_identical` is false. Returns the part's name in the base.
    std::string copy_part(const DocxPackage& source, const pugi::xml_document& source_types,
                          const std::string& name, int depth, bool share_identical = true) {
        // A match needs neither a copy nor a content type, since the part found is already
        // declared in the base.
        if (share_identical)
            if (auto same = stored_copy(source, name)) return *same;
        std::string target = name;
        // The new name is built from the original one each time, so suffixes do not pile up. A
        // taken "word/media/image1.png" becomes "word/media/image1_c1.png"; the counter is shared
        // by all parts, so the next renamed one ends in "_c2".
        while (package.has_part(target)) {
            const std::string extension = extension_of(name);
            const std::string stem =
                extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
            target = stem;
            target += "_c";
            target += std::to_string(++copies);
            if (!extension.empty()) {
                target += '.';
                target += extension;
            }
        }
        const auto inner = relationships_of(source, name);
        // The depth ends the recursion where parts refer to each other in a ring. Relationships
        // are followed from depths 0 to 3; a part reached at depth 4 is copied without its own.
        if (!inner.empty() && depth < 4) {
            pugi::xml_document inner_rels;
            pugi::xml_node root = inner_rels.append_child("Relationships");
            root.append_attribute("xmlns") = kRelationshipsNs;
            for (const auto& [id, rel] : inner) {
                pugi::xml_node r = root.append_child("Relationship");
                // The ids stay as they were because the part's XML is copied unchanged and still
                // uses them. Only the targets can differ.
                r.append_attribute("Id") = id.c_str();
                r.append_attribute("Type") = rel.type.c_str();
                // A target outside the package, or one that the source does not hold, has nothing
                // to copy and is written down as it stands.
                if (rel.external || !source.has_part(rel.target)) {
                    r.append_attribute("Target") = rel.target.c_str();
                    if (rel.external) r.append_attribute("TargetMode") = "External";
                    continue;
                }
                // Sharing is on again for what a part refers to, so two headers that are stored
                // separately can still use one logo.
                const std::string copied_target =
                    copy_part(source, source_types, rel.target, depth + 1);
                // An absolute name holds whatever folder the referring part is in.
                r.append_attribute("Target") = absolute(copied_target).c_str();
            }
            package.set_part(package::rels_part_of(target), serialize(inner_rels));
        }
        package.copy_part_from(source, name, target);
        // The copy joins the index at once, so the same picture in the next appended document
        // finds it: thirty records with one logo store it once.
        parts_by_size.emplace(size_key(package, target), target);
        declare_content_type(source_types, name, target);
        return target;
    }

    void merge_styles(const DocxPackage& source,
                      const std::map<std::string, Relationship>& source_rels) {
        // Without a styles part in the base there is no tree to add to, and the appended content
        // comes without its style definitions.
        if (!has_styles) return;
        for (const auto& [id, rel] : source_rels) {
            if (!rel.is("styles") || !source.has_part(rel.target)) continue;
            const pugi::xml_document theirs = parse(source.part(rel.target), rel.target);
            pugi::xml_node ours = styles.document_element();
            for (pugi::xml_node style : theirs.document_element().children("w:style")) {
                const char* style_id = style.attribute("w:styleId").value();
                // A style id that the base knows keeps the base's definition, and the appended
                // text takes on that look. Added styles count as the base's own for the documents
                // appended later.
                if (!ours.find_child_by_attribute("w:style", "w:styleId", style_id))
                    ours.append_copy(style);
            }
        }
    }

    // Copies the lists the appended content uses under new ids; returns old id -> new id.
    std::map<std::string, std::string> merge_numbering(
        const DocxPackage& source, const std::map<std::string, Relationship>& source_rels,
        const std::vector<pugi::xml_node>& content) {
        std::map<std::string, std::string> renumbered;
        pugi::xml_document theirs;
        for (const auto& [id, rel] : source_rels)
            if (rel.is("numbering") && source.has_part(rel.target))
                theirs = parse(source.part(rel.target), rel.target);
        if (!theirs.document_element()) return renumbered;
        std::vector<std::string> used;
        for (pugi::xml_node node : content)
            for (pugi::xpath_node n : node.select_nodes(".//w:numId"))
                used.push_back(n.node().attribute("w:val").value());
        // Returning before the numbering part is made keeps a base without lists free of an empty
        // one.
        if (used.empty()) return renumbered;
        ensure_numbering_part();
        pugi::xml_node ours = numbering.document_element();
        std::map<std::string, std::string> abstract_ids;
        for (const std::string& num_id : used) {
            // List id 0 stands for no list in this format and has no definition, so it is not
            // given a new number. An id used by many paragraphs is handled once.
            if (renumbered.count(num_id) || num_id == "0") continue;
            pugi::xml_node num = theirs.document_element().find_child_by_attribute(
                "w:num", "w:numId", num_id.c_str());
            if (!num) continue;
            const std::string abstract_id = num.child("w:abstractNumId").attribute("w:val").value();
            // Several lists may share one abstract definition; it is copied for the first of them
            // and reused for the others. The map lasts for one appended document, so the next one
            // gets copies of its own.
            if (!abstract_ids.count(abstract_id)) {
                pugi::xml_node abstract = theirs.document_element().find_child_by_attribute(
                    "w:abstractNum", "w:abstractNumId", abstract_id.c_str());
                if (!abstract) continue;
                // The format wants all abstract definitions before the first list, hence the
                // insertion in front of it instead of at the end.
                pugi::xml_node first_num = ours.child("w:num");
                pugi::xml_node copy = first_num ? ours.insert_copy_before(abstract, first_num)
                                                : ours.append_copy(abstract);
                const std::string new_abstract = std::to_string(next_abstract++);
                copy.attribute("w:abstractNumId").set_value(new_abstract.c_str());
                copy.remove_child("w:nsid");  // a list of its own, not merged with the base's
                abstract_ids[abstract_id] = new_abstract;
            }
            // With lists 1 to 3 and abstract definitions 0 to 2 in the base, the first incoming
            // list becomes list 4 and points at abstract definition 3.
            pugi::xml_node copy = ours.append_copy(num);
            const std::string new_num = std::to_string(next_num++);
            copy.attribute("w:numId").set_value(new_num.c_str());
            copy.child("w:abstractNumId")
                .attribute("w:val")
                .set_value(abstract_ids[abstract_id].c_str());
            renumbered[num_id] = new_num;
        }
        return renumbered;
    }

    void ensure_numbering_part() {
        if (has_numbering) return;
        pugi::xml_node root = numbering.append_child("w:numbering");
        root.append_attribute("xmlns:w") =
            "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
        const std::string target = "word/numbering.xml";
        // Only the relationship and the content type are entered here. The part itself is written
        // by result(), which finds it through this relationship.
        add_relationship(std::string(kOfficeRelations) + "/numbering", "numbering.xml", false);
        pugi::xml_node o = content_types.document_element().append_child("Override");
        o.append_attribute("PartName") = absolute(target).c_str();
        o.append_attribute("ContentType") =
            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
        has_numbering = true;
    }

    // What an appended document brings along besides its body.
    struct Incoming {
        // Held by reference, so an Incoming must not outlive the append() that makes it.
        const DocxPackage& package;
        std::map<std::string, Relationship> rels;
        pugi::xml_document types;
        std::string prefix;                          //!< its prefix of the relationships namespace
        std::map<std::string, std::string> new_ids;  //!< its relationship ids -> ours
    };

    // The parts that the relationship attributes below `node` refer to are copied into the base
    // and the attributes point at them. Each section has header and footer parts of its own.
    void adopt_relationships(pugi::xml_node node, Incoming& in) {
        for_each_relationship_attribute(node, in.prefix, [&](pugi::xml_attribute a) {
            const std::string old_id = a.value();
            auto known = in.new_ids.find(old_id);
            // An id is resolved once per appended document: a picture used in two places is copied
            // once, and both places get the same new id, such as "rIdC1".
            if (known == in.new_ids.end()) {
                const auto rel = in.rels.find(old_id);
                if (rel == in.rels.end()) return;
                std::string target = rel->second.target;
                if (!rel->second.external) {
                    if (!in.package.has_part(target)) return;
                    // Headers and footers are copied even when the base has an identical part;
                    // anything else may share one.
                    const bool shared = !rel->second.is("header") && !rel->second.is("footer");
                    target = absolute(copy_part(in.package, in.types, target, 0, shared));
                }
                known = in.new_ids
                            .emplace(old_id, add_relationship(rel->second.type, target,
                                                              rel->second.external))
                            .first;
            }
            // This changes the incoming tree, so it has to run before the node is copied into the
            // base, and once per node: on a second pass the new id would be looked up as if it
            // were one of the source's.
            a.set_value(known->second.c_str());
        });
    }

    // A header or footer reference that leads to no part of the appended document would point
    // at whatever part of the base has its id: it goes.
    static void drop_unresolved_references(pugi::xml_node section, const Incoming& in) {
        const std::string id_attribute = in.prefix + "id";
        for (pugi::xml_node child = section.first_child(); child;) {
            // Taken before the child may be removed, since a removed node no longer leads to its
            // sibling.
            const pugi::xml_node next = child.next_sibling();
            if (named(child, "w:headerReference") || named(child, "w:footerReference")) {
                const auto rel = in.rels.find(child.attribute(id_attribute.c_str()).value());
                if (rel == in.rels.end() || rel->second.external ||
                    !in.package.has_part(rel->second.target))
                    section.remove_child(child);
            }
            child = next;
        }
    }

    // The section so far ends with the content appended last: its properties (page settings,
    // headers and footers) move into the last paragraph of that content. A paragraph that holds
    // only the page break ending a record gives the break up, as the next section starts on a
    // new page of its own: the pages stay as they were, without an empty one between records.
    void end_section() {
        // Bookmark ends and similar marks may follow the last content; the search goes back past
        // them to the paragraph or table that really ends the section.
        pugi::xml_node last = final_section ? final_section.previous_sibling() : body.last_child();
        while (last && !holds_content(last)) last = last.previous_sibling();
        pugi::xml_node paragraph;
        // Section properties can only sit in a paragraph, and a paragraph takes one set. After a
        // table, or a paragraph that already closes a section, an extra paragraph is added for
        // them, and an empty body gets one as well.
        if (last && named(last, "w:p") && !last.child("w:pPr").child("w:sectPr")) {
            paragraph = last;
            if (only_page_break(paragraph))
                while (pugi::xml_node run = paragraph.child("w:r")) paragraph.remove_child(run);
        } else {
            paragraph = last ? body.insert_child_after("w:p", last) : body.prepend_child("w:p");
        }
        pugi::xml_node properties = paragraph.child("w:pPr");
        // Paragraph properties have to be the first child of their paragraph, so they are put in
        // front of any runs.
        if (!properties) properties = paragraph.prepend_child("w:pPr");
        // Section properties come last in a paragraph's properties, but for a tracked change.
        const pugi::xml_node change = properties.child("w:pPrChange");
        if (final_section) {
            if (change)
                properties.insert_copy_before(final_section, change);
            else
                properties.append_copy(final_section);
            // Removed only after the copy above was taken from it.
            body.remove_child(final_section);
        } else if (change) {
            properties.insert_child_before("w:sectPr", change);
        } else {
            // A base without section properties gets an empty set here, which still divides its
            // content from what follows.
            properties.append_child("w:sectPr");
        }
        // With the handle emptied, append() adds the new content at the end of the body until
        // start_section() sets it again.
        final_section = pugi::xml_node();
    }

    // The appended document's own section closes the body: its page settings and its headers
    // and footers. It starts on a new page, even where its template flows on from the previous
    // section, since the pages of a section carry its headers and footers.
    void start_section(pugi::xml_node their_section) {
        final_section =
            their_section ? body.append_copy(their_section) : body.append_child("w:sectPr");
        // Without a type the attribute is empty and nothing changes, as a section starts on a new
        // page by default. Types such as "oddPage" already start one and are kept.
        pugi::xml_attribute type = final_section.child("w:type").attribute("w:val");
        const std::string_view value = type.value();
        if (value == "continuous" || value == "nextColumn") type.set_value("nextPage");
    }

    void append(const DocxPackage& source) {
        const std::string source_main = source.main_part_name();
        // A parsed copy of its own, so the ids in it can be rewritten while the source package
        // stays as it was.
        pugi::xml_document theirs = parse(source.part(source_main), source_main);
        pugi::xml_node their_body = theirs.document_element().child("w:body");
        if (!their_body) throw DocumentError("no document body");
        const pugi::xml_node their_section =
            named(their_body.last_child(), "w:sectPr") ? their_body.last_child() : pugi::xml_node();
        // The section properties are left out of the content, as they must not land in the middle
        // of the base's body. They are handled after the content or, in a shared section, not
        // used.
        std::vector<pugi::xml_node> content;
        for (pugi::xml_node n : their_body.children())
            if (n != their_section) content.push_back(n);

        Incoming in{source,
                    relationships_of(source, source_main),
                    parse(source.part("[Content_Types].xml"), "[Content_Types].xml"),
                    relationship_prefix(theirs.document_element()),
                    {}};
        merge_styles(source, in.rels);
        const auto lists = merge_numbering(source, in.rels, content);
        // Documents with headers or footers are sections of their own, so that each one's pages
        // carry its own; documents without them flow on in one section.
        const bool own_section =
            has_header_or_footer(final_section) || has_header_or_footer(their_section);
        // Has to come before the content is added, because it closes the section at whatever
        // stands last in the body.
        if (own_section) end_section();
        for (pugi::xml_node node : content) {
            adopt_relationships(node, in);
            if (!lists.empty())
                for (pugi::xpath_node n : node.select_nodes(".//w:numId")) {
                    // Ids without an entry, such as 0 or a list that the source does not define,
                    // stay as they are.
                    const auto found = lists.find(n.node().attribute("w:val").value());
                    if (found != lists.end())
                        n.node().attribute("w:val").set_value(found->second.c_str());
                }
            // The content goes in front of the closing section properties, which have to remain
            // the body's last element; the order of the nodes is kept.
            pugi::xml_node copy = final_section ? body.insert_copy_before(node, final_section)
                                                : body.append_copy(node);
            // The copy leaves behind the root that declared its prefix, so its attributes take the
            // one the base declares. This follows adopt_relationships(), which looks for the
            // source's prefix.
            if (in.prefix != prefix) rename_prefix(copy, in.prefix);
        }
        // In a shared section the base's page size and margins hold for the appended pages too.
        if (!own_section) return;
        if (their_section) {
            // Comes before the ids are rewritten, because it looks them up among the source's
            // relationships.
            drop_unresolved_references(their_section, in);
            adopt_relationships(their_section, in);
        }
        start_section(their_section);
        if (in.prefix != prefix) rename_prefix(final_section, in.prefix);
    }

    // Only attribute names change: "rel:embed" becomes "r:embed" in a base that uses "r:".
    // Elements keep their names.
    void rename_prefix(pugi::xml_node node, const std::string& theirs) {
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string name = a.name();
            if (name.rfind(theirs, 0) == 0)
                a.set_name((prefix + name.substr(theirs.size())).c_str());
        }
        for (pugi::xml_node child : node.children()) rename_prefix(child, theirs);
    }

    DocxPackage result() const {
        // Works on a copy of the package, so asking for the result changes nothing in the
        // composer, and more documents can be appended afterwards.
        DocxPackage out = package;
        out.set_part(main, serialize(document));
        out.set_part(rels_name, serialize(rels));
        out.set_part("[Content_Types].xml", serialize(content_types));
        // The relationships are read from the output, after its relationships part was written, so
        // a numbering part added during an append is found here and stored for the first time.
        for (const auto& [id, rel] : relationships_of(out, main)) {
            if (has_styles && rel.is("styles")) out.set_part(rel.target, serialize(styles));
            if (has_numbering && rel.is("numbering"))
                out.set_part(rel.target, serialize(numbering));
        }
        return out;
    }
};

DocxComposer::DocxComposer(DocxPackage base) : state_(std::make_unique<State>(std::move(base))) {}
// Defined here because destroying the pointer to State needs the complete type, which the header
// does not have.
DocxComposer::~DocxComposer() = default;
// Only the pointer moves, so the node handles inside State stay valid. The composer moved from has
// no state left, and append() or result() must not be called on it.
DocxComposer::DocxComposer(DocxComposer&&) noexcept = default;

void DocxComposer::append(const DocxPackage& document) { state_->append(document); }

DocxPackage DocxComposer::result() const { return state_->result(); }

}  // namespace sornela::docs
