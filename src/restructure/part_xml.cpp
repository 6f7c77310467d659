/*
 * Loads package parts into pugixml trees, writes trees back as text, and moves the cell references
 * held in one attribute or text node. A part enters through load_part, is changed in place by the
 * shift helpers, and leaves through serialised. The shift helpers leave a missing attribute
 * missing.
 */
#include "restructure/part_xml.h"

#include <charconv>

#include "package/read_failure.h"
#include "package/xml_reader.h"
#include "restructure/column_insertion.h"

namespace sornela::merging {

using package::ReadFailure;

namespace {

const char* const kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

std::string_view local_name(const char* qualified) { return package::local_part(qualified); }

// Prefixes are ignored, so row and x:row both match "row". A null node gives false, so callers may
// pass a parent that does not exist.
bool named(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && local_name(node.name()) == local;
}

// The strict reader refuses what is hostile (a DOCTYPE, entities, nesting beyond its limit)
// before the part is loaded for editing.
pugi::xml_document load_part(const std::string& xml, const std::string& part) {
    package::XmlReader check(xml);
    while (check.next() != package::XmlReader::Event::End) {
    }
    pugi::xml_document document;
    // Whitespace-only text stays when it is an element's sole child, so a cell holding one space
    // keeps it. Comments, processing instructions and the declaration are not loaded.
    const unsigned options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
    if (!document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8) ||
        !document.document_element())
        throw ReadFailure("malformed part: " + part);
    return document;
}

std::string serialised(const pugi::xml_document& document) {
    StringWriter writer;
    writer.text = kXmlDeclaration;
    // Raw format adds no indentation, and the declaration is already in the buffer.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.text);
}

void shift_attribute_ranges(pugi::xml_node node, const char* attribute) {
    if (pugi::xml_attribute a = node.attribute(attribute))
        a.set_value(shifted_ranges(a.value()).c_str());
}

void shift_attribute_cell(pugi::xml_node node, const char* attribute) {
    if (pugi::xml_attribute a = node.attribute(attribute))
        if (const auto moved = shifted_cell(a.value())) a.set_value(moved->c_str());
}

void shift_text_formula(pugi::xml_node node) {
    // A formula element without text, such as a follower of a shared formula, has no child and
    // stays as it is.
    if (pugi::xml_node text = node.first_child(); text && text.type() == pugi::node_pcdata)
        text.set_value(shifted_formula(text.value()).c_str());
}

// Reading stops at the first non-digit: "12x" gives 12, while missing, non-numeric or overflowing
// input gives 0.
std::uint32_t as_count(const pugi::xml_attribute& a) {
    std::uint32_t value = 0;
    const std::string_view text = a.value();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace sornela::merging
