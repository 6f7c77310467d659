#include "tables/xlsx/shared_strings.h"

#include <cctype>

#include "package/read_failure.h"
#include "package/xml_reader.h"

namespace sornela::xlsx {

using package::XmlReader;

namespace {

bool is_hex_escape(std::string_view s) {
    if (s.size() < 7 || s[0] != '_' || s[1] != 'x' || s[6] != '_') return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

std::string unescape_ooxml(std::string text) {
    if (text.find("_x") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = std::string_view(text).substr(i);
        if (!is_hex_escape(rest)) {
            out += text[i];
            continue;
        }
        const unsigned cp =
            static_cast<unsigned>(std::stoul(std::string(rest.substr(2, 4)), nullptr, 16));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i += 6;
    }
    return out;
}

std::string read_string_item(XmlReader& reader) {
    std::string text;
    const std::size_t level = reader.depth();
    while (true) {
        const XmlReader::Event e = reader.next();
        if (e == XmlReader::Event::EndElement && reader.depth() < level) break;
        if (e != XmlReader::Event::StartElement) continue;
        if (reader.name() == "t")
            text += reader.element_text();
        else if (reader.name() == "rPh" || reader.name() == "phoneticPr")
            reader.skip_element();
    }
    return unescape_ooxml(std::move(text));
}

std::vector<std::string> parse_shared_strings(std::string_view xml) {
    std::vector<std::string> strings;
    XmlReader reader(xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e == XmlReader::Event::StartElement && reader.name() == "si")
            strings.push_back(read_string_item(reader));
    }
    return strings;
}

std::vector<std::string> parse_first_shared_strings(std::string_view xml_beginning) {
    std::vector<std::string> strings;
    try {
        XmlReader reader(xml_beginning);
        for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
            if (e == XmlReader::Event::StartElement && reader.name() == "si")
                strings.push_back(read_string_item(reader));
        }
    } catch (const package::ReadFailure&) {
        // The beginning ends inside an item or an element: the whole items stand.
    }
    return strings;
}

}  // namespace sornela::xlsx
