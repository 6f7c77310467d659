/*
 * Reads the texts of string items from XML into a list or a packed table, in the order they stand.
 * One template drives the reader and hands each finished item to a callback, so the public parsers
 * differ in where the texts go and in whether a read failure ends the list or reaches the caller.
 * An item's runs are joined first, and the joined text is then repaired and unescaped once.
 */
#include "tables/xlsx/shared_strings.h"

#include <optional>

#include "package/read_failure.h"
#include "package/utf8.h"
#include "package/xml_reader.h"
#include "tables/xlsx/parsed_sheet.h"

namespace sornela::xlsx {

using package::XmlReader;

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit an "_xHHHH_" escape at `at` spells, or nothing.
std::optional<char32_t> escaped_unit(std::string_view text, std::size_t at) {
    // The length is tested first, so the indexes after it stay inside the text; `at` may equal the
    // size but not pass it.
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return std::nullopt;
    char32_t code = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return std::nullopt;
        code = code * 16 + static_cast<char32_t>(digit);
    }
    return code;
}

bool is_high_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Replaces the escapes of a text that is valid UTF-8. A character beyond U+FFFF comes as two
// escapes, its surrogates, and is joined into one; a surrogate without its partner stays on its
// own (see package/utf8.h).
std::string replace_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::optional<char32_t> code = escaped_unit(text, i);
        if (!code) {
            out += text[i];
            continue;
        }
        // Six steps here and one by the loop pass the whole escape, so what it spells is not read
        // again: "_x005F_x000D_" gives "_x000D_".
        i += 6;
        if (is_high_surrogate(*code)) {
            const std::optional<char32_t> low = escaped_unit(text, i + 1);
            if (low && is_low_surrogate(*low)) {
                // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
                code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            }
        }
        package::append_utf8(out, *code);
    }
    return out;
}

}  // namespace

std::string unescape_ooxml(std::string text) {
    if (!package::is_valid_utf8(text)) text = package::valid_utf8(text);
    if (text.find("_x") == std::string::npos) return text;
    return replace_escapes(text);
}

std::string read_string_item(XmlReader& reader) {
    std::string text;
    const std::size_t level = reader.depth();
    while (true) {
        const XmlReader::Event e = reader.next();
        // The end of a run or text inside the item does not bring the depth below `level`; only
        // the end of the item does.
        if (e == XmlReader::Event::EndElement && reader.depth() < level) break;
        if (e != XmlReader::Event::StartElement) continue;
        if (reader.name() == "t")
            text += reader.element_text();
        else if (reader.name() == "rPh" || reader.name() == "phoneticPr")
            reader.skip_element();
    }
    // Unescaping waits for the joined text, so a surrogate pair split between two runs still
    // becomes one character.
    return unescape_ooxml(std::move(text));
}

namespace {

// An empty item is handed on too: cells refer to strings by position, and a gap would shift the
// later indexes.
template <class Take>
void read_string_items(std::string_view xml, Take&& take) {
    XmlReader reader(xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e == XmlReader::Event::StartElement && reader.name() == "si")
            take(read_string_item(reader));
    }
}

}  // namespace

std::vector<std::string> parse_shared_strings(std::string_view xml) {
    std::vector<std::string> strings;
    read_string_items(xml, [&](std::string text) { strings.push_back(std::move(text)); });
    return strings;
}

std::shared_ptr<const SharedStringValues> parse_shared_string_values(std::string_view xml) {
    auto values = std::make_shared<SharedStringValues>();
    read_string_items(xml, [&](std::string text) { values->add(std::move(text)); });
    return values;
}

std::vector<std::string> parse_first_shared_strings(std::string_view xml_beginning) {
    std::vector<std::string> strings;
    // An item is added only once it has been read to its end, so one cut short leaves nothing
    // behind.
    try {
        read_string_items(xml_beginning,
                          [&](std::string text) { strings.push_back(std::move(text)); });
    } catch (const package::ReadFailure&) {
        // The beginning ends inside an item or an element: the whole items stand.
    }
    return strings;
}

}  // namespace sornela::xlsx
