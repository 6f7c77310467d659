/*
 * Splits byte strings into UTF-8 units and builds such strings from code points. The work rests on
 * one decoder, text_unit_at, which classifies the unit at an offset and says how many bytes it
 * took. The scanning functions start at byte 0 and advance by that length; it is never zero, so
 * each scan ends even on broken input. Nothing is kept between calls.
 */
#include "package/utf8.h"

namespace sornela::package {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Lead byte: the sequence's length and the bits it carries; length 0 for a byte that leads none.
struct Lead {
    std::size_t length;
    char32_t bits;
};

// C0 and C1 are left out because they could only spell codes below U+0080, which take one byte; F5
// and above would pass U+10FFFF. Continuation bytes also end up with length 0.
Lead lead_of(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, static_cast<char32_t>(byte & 0x1F)};
    if (byte >= 0xE0 && byte <= 0xEF) return {3, static_cast<char32_t>(byte & 0x0F)};
    if (byte >= 0xF0 && byte <= 0xF4) return {4, static_cast<char32_t>(byte & 0x07)};
    return {0, 0};
}

// The second byte's range narrows for some leads: no overlong forms, nothing past U+10FFFF.
// Surrogates (lead ED, second byte A0..BF) are let through here and told apart by their code.
bool second_byte_fits(unsigned char lead, unsigned char second) {
    // E0 9F BF would be U+07FF, which fits two bytes; F0 8F BF BF would be U+FFFF, which fits
    // three; F4 90 80 80 would be U+110000.
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return is_continuation(second);
}

}  // namespace

TextUnit text_unit_at(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {TextUnitKind::Character, byte, 1};
    const Lead lead = lead_of(byte);
    if (lead.length == 0) return {TextUnitKind::Invalid, 0, 1};
    // Each continuation byte adds six low bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t code = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        if (at + i >= text.size()) return {TextUnitKind::Invalid, 0, i};
        const auto next = static_cast<unsigned char>(text[at + i]);
        const bool fits = i == 1 ? second_byte_fits(byte, next) : is_continuation(next);
        // The byte that failed is not counted, since it may begin a unit of its own: E2 82 41
        // gives an invalid unit of 2 bytes, then the letter "A".
        if (!fits) return {TextUnitKind::Invalid, 0, i};
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return {surrogate ? TextUnitKind::Surrogate : TextUnitKind::Character, code, lead.length};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // A shortcut past the full decoder; it must accept only what text_unit_at would call a
        // Character.
        if (is_two_byte_character_at(text, i)) {
            i += 2;
            continue;
        }
        const TextUnit unit = text_unit_at(text, i);
        if (unit.kind != TextUnitKind::Character) return false;
        i += unit.length;
    }
    return true;
}

std::string valid_utf8(std::string_view text) {
    std::string out;
    // Only a first guess at the size: one invalid byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TextUnit unit = text_unit_at(text, i);
        if (unit.kind == TextUnitKind::Character)
            out.append(text.data() + i, unit.length);
        else
            out += kReplacementCharacter;
        i += unit.length;
    }
    return out;
}

// Expects a code of at most U+10FFFF and does not check it. The shortest form is chosen, so U+20AC
// falls in the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
    char bytes[4];
    std::size_t length;
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        length = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        length = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        length = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
        length = 4;
    }
    out.append(bytes, length);
}

bool is_xml_character(char32_t code) {
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    return code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

bool is_xml_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const TextUnit unit = text_unit_at(text, i);
        if (unit.kind != TextUnitKind::Character || !is_xml_character(unit.code)) return false;
        i += unit.length;
    }
    return true;
}

std::u32string xml_characters(std::string_view text, char32_t replacement) {
    std::u32string characters;
    // Enough for any input, as each unit takes at least one byte and yields one character.
    characters.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TextUnit unit = text_unit_at(text, i);
        const bool held = unit.kind == TextUnitKind::Character && is_xml_character(unit.code);
        characters += held ? unit.code : replacement;
        i += unit.length;
    }
    return characters;
}

}  // namespace sornela::package
