#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sornela::package {

// Texts read from workbooks are generalized UTF-8: well-formed UTF-8, except that a surrogate
// that a workbook spells on its own ("_xD800_", no partner after it) is kept as its own
// three-byte sequence (ED A0 80). Such a text says exactly what the workbook held, tells that
// surrogate apart from the literal text "_xD800_", and lets the writer spell it back as it came;
// anything that decodes it with a strict UTF-8 decoder sees one U+FFFD in its place.

//! The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

//! What a stretch of a text's bytes is.
enum class TextUnitKind {
    Character,  //!< a well-formed UTF-8 sequence
    Surrogate,  //!< a surrogate U+D800..U+DFFF written as a three-byte sequence
    Invalid,    //!< bytes that begin no sequence, or a sequence that breaks off
};

struct TextUnit {
    TextUnitKind kind;
    char32_t code;       //!< the character or surrogate; 0 for invalid bytes
    std::size_t length;  //!< bytes taken, at least one
};

//! The unit that begins at byte `at` (< size). Invalid bytes are taken as far as they could
//! still have begun a sequence, so that each broken sequence counts once.
TextUnit text_unit_at(std::string_view text, std::size_t at);

//! Whether the bytes at `at` are a two-byte character (U+0080..U+07FF), which XML holds: the
//! letters of Cyrillic text, told without decoding them.
inline bool is_two_byte_character_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
           (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80;
}

//! Whether every unit of a text is a well-formed character.
bool is_valid_utf8(std::string_view text);

//! The text with every surrogate and every invalid stretch replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

//! Appends a character in UTF-8; a surrogate as its three-byte sequence.
void append_utf8(std::string& out, char32_t code);

//! Whether XML 1.0 can hold a character: tab, line feed, carriage return, and everything from
//! U+0020 on but the surrogates, U+FFFE and U+FFFF.
bool is_xml_character(char32_t code);

//! Whether a text is valid UTF-8 of characters that XML can hold.
bool is_xml_text(std::string_view text);

//! The characters of a text, with `replacement` for each one XML cannot hold (a control
//! character but tab, line feed and carriage return, a surrogate, U+FFFE, U+FFFF) and for each
//! invalid stretch.
std::u32string xml_characters(std::string_view text, char32_t replacement);

}  // namespace sornela::package
