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
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw DocumentError("damaged part: " + what);
    return doc;
}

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
    if (!package.has_part(name)) return rels;
    try {
        for (Relationship& rel : package::parse_relationships(package.part(name), part))
            rels[rel.id] = std::move(rel);
    } catch (const package::ReadFailure& e) {
        throw DocumentError(e.what());
    }
    return rels;
}

// Every element and attribute below `node` that refers to a relationship ("r:id", "r:embed", ...).
template <class F>
void for_each_relationship_attribute(pugi::xml_node node, const std::string& prefix, F&& f) {
    for (pugi::xml_attribute a : node.attributes())
        if (std::string_view(a.name()).substr(0, prefix.size()) == prefix) f(a);
    for (pugi::xml_node child : node.children()) for_each_relationship_attribute(child, prefix, f);
}

// The prefix that a document's root gives the office relationships namespace ("r:").
std::string relationship_prefix(pugi::xml_node root) {
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        if (name.substr(0, 6) == "xmlns:" && std::string_view(a.value()) == kOfficeRelations)
            return std::string(name.substr(6)) + ":";
    }
    return "r:";
}

}  // namespace

struct DocxComposer::State {
    DocxPackage package;
    pugi::xml_document document, rels, styles, numbering, content_types;
    bool has_styles = false, has_numbering = false;
    std::string main, rels_name, prefix;
    pugi::xml_node body, final_section;
    int next_rel = 1, next_num = 1, next_abstract = 0, copies = 0;
    //! Parts by extension and size, to store identical parts once without inflating every part.
    std::unordered_multimap<std::string, std::string> parts_by_size;

    explicit State(DocxPackage base) : package(std::move(base)) {
        main = package.main_part_name();
        document = parse(package.part(main), main);
        body = document.document_element().child("w:body");
        if (!body) throw DocumentError("no document body");
        final_section = body.last_child().name() == std::string("w:sectPr") ? body.last_child()
                                                                            : pugi::xml_node();
        prefix = relationship_prefix(document.document_element());
        rels_name = package::rels_part_of(main);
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
        for (pugi::xml_node n : numbering.document_element().children("w:num"))
            next_num = std::max(next_num, n.attribute("w:numId").as_int() + 1);
        for (pugi::xml_node n : numbering.document_element().children("w:abstractNum"))
            next_abstract = std::max(next_abstract, n.attribute("w:abstractNumId").as_int() + 1);
        for (const std::string& name : package.part_names())
            parts_by_size.emplace(size_key(package, name), name);
    }

    static std::string size_key(const DocxPackage& owner, const std::string& name) {
        return extension_of(name) + ":" + std::to_string(owner.part_size(name));
    }

    // A part of the base with the same extension and content, if there is one. Only parts of
    // the same size are inflated to compare them.
    std::optional<std::string> stored_copy(const DocxPackage& source,
                                           const std::string& name) const {
        const auto [first, last] = parts_by_size.equal_range(size_key(source, name));
        for (auto it = first; it != last; ++it)
            if (package.part(it->second) == source.part(name)) return it->second;
        return std::nullopt;
    }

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
        if (external) r.append_attribute("TargetMode") = "External";
        return id;
    }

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
        if (!type.empty()) {
            pugi::xml_node o = root.append_child("Override");
            o.append_attribute("PartName") = absolute(target).c_str();
            o.append_attribute("ContentType") = type.c_str();
            return;
        }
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
    // stored once. Returns the part's name in the base.
    std::string copy_part(const DocxPackage& source, const pugi::xml_document& source_types,
                          const std::string& name, int depth) {
        if (auto same = stored_copy(source, name)) return *same;
        std::string target = name;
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
        if (!inner.empty() && depth < 4) {
            pugi::xml_document inner_rels;
            pugi::xml_node root = inner_rels.append_child("Relationships");
            root.append_attribute("xmlns") = kRelationshipsNs;
            for (const auto& [id, rel] : inner) {
                pugi::xml_node r = root.append_child("Relationship");
                r.append_attribute("Id") = id.c_str();
                r.append_attribute("Type") = rel.type.c_str();
                if (rel.external || !source.has_part(rel.target)) {
                    r.append_attribute("Target") = rel.target.c_str();
                    if (rel.external) r.append_attribute("TargetMode") = "External";
                    continue;
                }
                const std::string copied_target =
                    copy_part(source, source_types, rel.target, depth + 1);
                r.append_attribute("Target") = absolute(copied_target).c_str();
            }
            package.set_part(package::rels_part_of(target), serialize(inner_rels));
        }
        package.copy_part_from(source, name, target);
        parts_by_size.emplace(size_key(package, target), target);
        declare_content_type(source_types, name, target);
        return target;
    }

    void merge_styles(const DocxPackage& source,
                      const std::map<std::string, Relationship>& source_rels) {
        if (!has_styles) return;
        for (const auto& [id, rel] : source_rels) {
            if (!rel.is("styles") || !source.has_part(rel.target)) continue;
            const pugi::xml_document theirs = parse(source.part(rel.target), rel.target);
            pugi::xml_node ours = styles.document_element();
            for (pugi::xml_node style : theirs.document_element().children("w:style")) {
                const char* style_id = style.attribute("w:styleId").value();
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
        if (used.empty()) return renumbered;
        ensure_numbering_part();
        pugi::xml_node ours = numbering.document_element();
        std::map<std::string, std::string> abstract_ids;
        for (const std::string& num_id : used) {
            if (renumbered.count(num_id) || num_id == "0") continue;
            pugi::xml_node num = theirs.document_element().find_child_by_attribute(
                "w:num", "w:numId", num_id.c_str());
            if (!num) continue;
            const std::string abstract_id = num.child("w:abstractNumId").attribute("w:val").value();
            if (!abstract_ids.count(abstract_id)) {
                pugi::xml_node abstract = theirs.document_element().find_child_by_attribute(
                    "w:abstractNum", "w:abstractNumId", abstract_id.c_str());
                if (!abstract) continue;
                pugi::xml_node first_num = ours.child("w:num");
                pugi::xml_node copy = first_num ? ours.insert_copy_before(abstract, first_num)
                                                : ours.append_copy(abstract);
                const std::string new_abstract = std::to_string(next_abstract++);
                copy.attribute("w:abstractNumId").set_value(new_abstract.c_str());
                copy.remove_child("w:nsid");  // a list of its own, not merged with the base's
                abstract_ids[abstract_id] = new_abstract;
            }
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
        add_relationship(std::string(kOfficeRelations) + "/numbering", "numbering.xml", false);
        pugi::xml_node o = content_types.document_element().append_child("Override");
        o.append_attribute("PartName") = absolute(target).c_str();
        o.append_attribute("ContentType") =
            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
        has_numbering = true;
    }

    void append(const DocxPackage& source) {
        const std::string source_main = source.main_part_name();
        pugi::xml_document theirs = parse(source.part(source_main), source_main);
        pugi::xml_node their_body = theirs.document_element().child("w:body");
        if (!their_body) throw DocumentError("no document body");
        std::vector<pugi::xml_node> content;
        for (pugi::xml_node n : their_body.children())
            if (n != their_body.last_child() || std::string(n.name()) != "w:sectPr")
                content.push_back(n);

        const auto source_rels = relationships_of(source, source_main);
        const pugi::xml_document source_types =
            parse(source.part("[Content_Types].xml"), "[Content_Types].xml");
        merge_styles(source, source_rels);
        const auto lists = merge_numbering(source, source_rels, content);
        const std::string their_prefix = relationship_prefix(theirs.document_element());
        std::map<std::string, std::string> new_ids;
        for (pugi::xml_node node : content) {
            for_each_relationship_attribute(node, their_prefix, [&](pugi::xml_attribute a) {
                const std::string old_id = a.value();
                auto known = new_ids.find(old_id);
                if (known == new_ids.end()) {
                    const auto rel = source_rels.find(old_id);
                    if (rel == source_rels.end()) return;
                    std::string target = rel->second.target;
                    if (!rel->second.external) {
                        if (!source.has_part(target)) return;
                        target = absolute(copy_part(source, source_types, target, 0));
                    }
                    known = new_ids
                                .emplace(old_id, add_relationship(rel->second.type, target,
                                                                  rel->second.external))
                                .first;
                }
                a.set_value(known->second.c_str());
            });
            if (!lists.empty())
                for (pugi::xpath_node n : node.select_nodes(".//w:numId")) {
                    const auto found = lists.find(n.node().attribute("w:val").value());
                    if (found != lists.end())
                        n.node().attribute("w:val").set_value(found->second.c_str());
                }
            pugi::xml_node copy = final_section ? body.insert_copy_before(node, final_section)
                                                : body.append_copy(node);
            if (their_prefix != prefix) rename_prefix(copy, their_prefix);
        }
    }

    void rename_prefix(pugi::xml_node node, const std::string& theirs) {
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string name = a.name();
            if (name.rfind(theirs, 0) == 0)
                a.set_name((prefix + name.substr(theirs.size())).c_str());
        }
        for (pugi::xml_node child : node.children()) rename_prefix(child, theirs);
    }

    DocxPackage result() const {
        DocxPackage out = package;
        out.set_part(main, serialize(document));
        out.set_part(rels_name, serialize(rels));
        out.set_part("[Content_Types].xml", serialize(content_types));
        for (const auto& [id, rel] : relationships_of(out, main)) {
            if (has_styles && rel.is("styles")) out.set_part(rel.target, serialize(styles));
            if (has_numbering && rel.is("numbering"))
                out.set_part(rel.target, serialize(numbering));
        }
        return out;
    }
};

DocxComposer::DocxComposer(DocxPackage base) : state_(std::make_unique<State>(std::move(base))) {}
DocxComposer::~DocxComposer() = default;
DocxComposer::DocxComposer(DocxComposer&&) noexcept = default;

void DocxComposer::append(const DocxPackage& document) { state_->append(document); }

DocxPackage DocxComposer::result() const { return state_->result(); }

}  // namespace sornela::docs
