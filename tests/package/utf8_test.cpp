// Bytes of a text as UTF-8 units: characters, lone surrogates kept in their three bytes, and
// bytes that are not UTF-8.
#include "package/utf8.h"

#include <gtest/gtest.h>

namespace sornela::package {
namespace {

// The length is the number of bytes the unit takes, which can be fewer than the text has. An
// Invalid unit has code 0, as the NUL character does, so the kind has to be compared as well.
struct UnitCase {
    const char* what;
    std::string text;
    TextUnitKind kind;
    char32_t code;
    std::size_t length;
};

TEST(Utf8, UnitsOfEachKind) {
    // An invalid unit ends before the first byte that cannot continue it. E2 82 followed by z has
    // length 2 and leaves the letter to the next unit, while E0 9F has length 1, because 9F is
    // already out of range after E0. F4 90 stops at one byte for the same reason: it would lead
    // beyond U+10FFFF.
    const std::vector<UnitCase> cases{
        {"ASCII", "a", TextUnitKind::Character, U'a', 1},
        {"NUL", std::string(1, '\0'), TextUnitKind::Character, 0, 1},
        {"Cyrillic", "Ж", TextUnitKind::Character, U'Ж', 2},
        {"three bytes", "€", TextUnitKind::Character, U'€', 3},
        {"four bytes", "\xF0\x9F\x98\x80", TextUnitKind::Character, 0x1F600, 4},
        {"the last character", "\xF4\x8F\xBF\xBF", TextUnitKind::Character, 0x10FFFF, 4},
        {"U+FFFE is a character", "\xEF\xBF\xBE", TextUnitKind::Character, 0xFFFE, 3},
        {"a high surrogate", "\xED\xA0\x80", TextUnitKind::Surrogate, 0xD800, 3},
        {"a low surrogate", "\xED\xBF\xBFx", TextUnitKind::Surrogate, 0xDFFF, 3},
        {"a continuation byte alone", "\x80", TextUnitKind::Invalid, 0, 1},
        {"an overlong lead", "\xC1\xBF", TextUnitKind::Invalid, 0, 1},
        {"an overlong three-byte form", "\xE0\x9F\xBF", TextUnitKind::Invalid, 0, 1},
        {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", TextUnitKind::Invalid, 0, 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TextUnitKind::Invalid, 0, 1},
        {"no lead at all", "\xFF", TextUnitKind::Invalid, 0, 1},
        {"broken off by a letter", "\xE2\x82z", TextUnitKind::Invalid, 0, 2},
        {"broken off by the end", "\xF0\x9F\x98", TextUnitKind::Invalid, 0, 3},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TextUnit unit = text_unit_at(c.text, 0);
        EXPECT_EQ(unit.kind, c.kind);
        EXPECT_EQ(unit.code, c.code);
        EXPECT_EQ(unit.length, c.length);
    }
}

TEST(Utf8, ValidTextsAndTheirRepair) {
    // U+FFFF is valid UTF-8 although XML text may not hold it; the two checks must stay separate.
    EXPECT_TRUE(is_valid_utf8("Иванов 🦔 \xEF\xBF\xBF"));
    EXPECT_FALSE(is_valid_utf8("a\xED\xA0\x80"));
    EXPECT_FALSE(is_valid_utf8("Ж\xD0"));
    EXPECT_EQ(valid_utf8("Иванов"), "Иванов");
    // The repair goes by unit, not by byte: the three bytes of the surrogate, the lone FF and the
    // broken-off E2 82 become one U+FFFD each.
    EXPECT_EQ(valid_utf8("a\xED\xA0\x80z\xFF\xE2\x82"), "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, CharactersXmlHolds) {
    EXPECT_TRUE(is_xml_character(U'\t'));
    EXPECT_TRUE(is_xml_character(U'\r'));
    EXPECT_FALSE(is_xml_character(0x1));
    EXPECT_FALSE(is_xml_character(0xDC00));
    EXPECT_FALSE(is_xml_character(0xFFFE));
    EXPECT_TRUE(is_xml_character(0xFFFD));
    EXPECT_TRUE(is_xml_character(0x10000));
    EXPECT_TRUE(is_xml_text("Лист 1"));
    EXPECT_FALSE(is_xml_text("Лист\x01"));
    EXPECT_FALSE(is_xml_text("Лист\xEF\xBF\xBF"));
    // The surrogate, U+FFFE, the control character and the stray byte give one underscore each,
    // four in a row.
    EXPECT_EQ(xml_characters("a\xED\xA0\x80\xEF\xBF\xBE\x01\xFFЖ", U'_'), U"a____Ж");
}

TEST(Utf8, AppendsEachLength) {
    std::string out;
    // A surrogate code is written out in its three bytes instead of being refused, matching the
    // form text_unit_at reads.
    for (char32_t c : {U'a', U'Ж', U'€', char32_t{0xD800}, char32_t{0x1F600}}) append_utf8(out, c);
    EXPECT_EQ(out, "aЖ€\xED\xA0\x80\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace sornela::package
