#include "package/xml_escape.h"

#include "package/utf8.h"

namespace sornela::package {

namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_escaped_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n'; }

// Whether the unit at `at` is written in the escape form, so that its output begins with "_".
bool written_as_escape(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return is_escaped_control(c);
    const TextUnit unit = text_unit_at(text, at);
    return unit.kind != TextUnitKind::Invalid && !is_xml_character(unit.code);
}

// "_xHHHH_" is how office packages spell a character XML cannot hold. A literal "_xHHHH" would
// be read as one where the next thing written is "_": the text's own "_" or an escape.
bool would_read_as_escape(std::string_view text, std::size_t at) {
    return text.size() - at >= 7 && text[at] == '_' && text[at + 1] == 'x' &&
           is_hex(text[at + 2]) && is_hex(text[at + 3]) && is_hex(text[at + 4]) &&
           is_hex(text[at + 5]) && (text[at + 6] == '_' || written_as_escape(text, at + 6));
}

void append_character_escape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escape[] = {'_',
                           'x',
                           kHex[(code >> 12) & 0xF],
                           kHex[(code >> 8) & 0xF],
                           kHex[(code >> 4) & 0xF],
                           kHex[code & 0xF],
                           '_'};
    out.append(escape, sizeof escape);
}

// A unit beyond ASCII that XML cannot hold: a lone surrogate, U+FFFE or U+FFFF in the escape
// form, bytes that are not UTF-8 as U+FFFD.
void append_office_replacement(std::string& out, const TextUnit& unit) {
    if (unit.kind == TextUnitKind::Invalid)
        out += kReplacementCharacter;
    else
        append_character_escape(out, static_cast<unsigned>(unit.code));
}

}  // namespace

const char* markup_entity(char c, QuoteEscapes quotes) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return quotes == QuoteEscapes::None ? nullptr : "&quot;";
        case '\'':
            return quotes == QuoteEscapes::DoubleAndSingle ? "&apos;" : nullptr;
        default:
            return nullptr;
    }
}

void append_escaped(std::string& out, std::string_view text, QuoteEscapes quotes) {
    std::size_t plain = 0;  // where the bytes not yet appended begin
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = markup_entity(text[i], quotes);
        if (!entity) continue;
        out.append(text.data() + plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

void append_office_text(std::string& out, std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Most such characters are letters that stand as they are, in the run.
            if (is_two_byte_character_at(text, i)) {
                ++i;
                continue;
            }
            const TextUnit unit = text_unit_at(text, i);
            if (unit.kind != TextUnitKind::Character || !is_xml_character(unit.code)) {
                out.append(text.data() + plain, i - plain);
                append_office_replacement(out, unit);
                plain = i + unit.length;
            }
            i += unit.length - 1;
            continue;
        }
        const char* entity = markup_entity(text[i], QuoteEscapes::None);
        const bool control = is_escaped_control(c);
        const bool literal_escape = would_read_as_escape(text, i);
        if (!entity && !control && !literal_escape) continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        if (entity) out += entity;
        if (control) append_character_escape(out, c);
        if (literal_escape) append_character_escape(out, '_');
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::size_t append_xml_character(std::string& out, std::string_view text, std::size_t at) {
    const TextUnit unit = text_unit_at(text, at);
    if (unit.kind == TextUnitKind::Character && is_xml_character(unit.code))
        out.append(text.data() + at, unit.length);
    else
        out += kReplacementCharacter;
    return unit.length;
}

}  // namespace sornela::package
