// Text into XML: markup characters as entities, and office text that comes back exactly.
#include "package/xml_escape.h"

#include <gtest/gtest.h>

namespace sornela::package {
namespace {

struct EscapeCase {
    const char* what;
    std::string text;
    QuoteEscapes quotes;
    std::string expected;
};

TEST(XmlEscape, MarkupCharactersBecomeEntities) {
    // The last case passes its length of 5 explicitly, because a string built from the bare
    // literal would stop at the NUL. An entity already spelt out has its ampersand escaped again,
    // so that reading it back gives the same text.
    const std::vector<EscapeCase> cases{
        {"plain text", "Иванов И.И.", QuoteEscapes::None, "Иванов И.И."},
        {"empty", "", QuoteEscapes::DoubleAndSingle, ""},
        {"markup", "<a>&b", QuoteEscapes::None, "&lt;a&gt;&amp;b"},
        {"an entity spelt out", "&amp;", QuoteEscapes::None, "&amp;amp;"},
        {"quotes kept", "\"о'к\"", QuoteEscapes::None, "\"о'к\""},
        {"double quotes", "\"о'к\"", QuoteEscapes::Double, "&quot;о'к&quot;"},
        {"both quotes", "\"о'к\"", QuoteEscapes::DoubleAndSingle, "&quot;о&apos;к&quot;"},
        {"control characters as they are", std::string("a\0\x01\tb", 5), QuoteEscapes::Double,
         std::string("a\0\x01\tb", 5)},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a markup character shows that the function appends and leaves what is
        // already in the output unescaped.
        std::string out = "<";
        append_escaped(out, c.text, c.quotes);
        EXPECT_EQ(out, "<" + c.expected);
    }
}

struct OfficeTextCase {
    const char* what;
    std::string text;
    std::string expected;
};

TEST(XmlEscape, OfficeTextSpellsWhatXmlCannotHold) {
    // A character XML cannot hold is spelt _xHHHH_ with its code in hexadecimal, so text that
    // already looks like that has its first underscore spelt _x005F_. The closing underscore may
    // come from the next escape: _x0041 followed by code 1 would give _x0041_x0001_, which reads
    // back as an A, so the first underscore is escaped there too. Before a stray byte it is not,
    // since U+FFFD follows instead of an underscore. A carriage return is escaped because XML
    // parsers turn a raw one into a line feed.
    const std::vector<OfficeTextCase> cases{
        {"plain text", "Ёжик 🦔", "Ёжик 🦔"},
        {"markup, quotes kept", "<c r=\"A1\"/> & 'x'", "&lt;c r=\"A1\"/&gt; &amp; 'x'"},
        {"NUL", std::string("А\0Б", 5), "А_x0000_Б"},
        {"control characters", "a\x01\x1F\r\x7F", "a_x0001__x001F__x000D_\x7F"},
        {"tab and line feed as they are", "a\tb\nc", "a\tb\nc"},
        {"a literal escape", "_x0041_", "_x005F_x0041_"},
        {"lower-case digits", "_x00e9_", "_x005F_x00e9_"},
        {"an escaped underscore", "_x005F_", "_x005F_x005F_"},
        {"almost escapes", "_x004_ _x00G1_ _X0041_ _x0041", "_x004_ _x00G1_ _X0041_ _x0041"},
        {"an escape at the end", "Итог_x0001_", "Итог_x005F_x0001_"},
        {"a lone surrogate", "а\xED\xA0\x80б", "а_xD800_б"},
        {"an escape's text before an escaped control character", "_x0041\x01",
         "_x005F_x0041_x0001_"},
        {"an escape's text before a lone surrogate", "_xD83D\xED\xB8\x80", "_x005F_xD83D_xDE00_"},
        {"an escape's text before bytes that are not UTF-8", "_x0041\xFF", "_x0041\xEF\xBF\xBD"},
        {"a pair held as two surrogates", "\xED\xA0\xBD\xED\xB8\x80", "_xD83D__xDE00_"},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE-\xEF\xBF\xBF", "_xFFFE_-_xFFFF_"},
        {"U+FFFD as it is", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"bytes that are not UTF-8", "a\xFF<\xC3", "a\xEF\xBF\xBD&lt;\xEF\xBF\xBD"},
        {"a sequence broken off", "\xE2\x82z", "\xEF\xBF\xBDz"},
        {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // Replacement characters count units: E2 82 broken off by a letter gives one, but C0 AF gives
    // two, because neither byte can begin or continue a sequence there.
    for (const OfficeTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        append_office_text(out, c.text);
        EXPECT_EQ(out, c.expected);
    }
}

// Text with no escape form of its own (a Word document's runs) gets U+FFFD for what XML cannot
// hold.
TEST(XmlEscape, CharactersXmlCannotHoldBecomeTheReplacementCharacter) {
    const std::vector<OfficeTextCase> cases{
        {"a letter", "Ж", "Ж"},
        {"a character beyond U+FFFF", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a lone surrogate", "\xED\xB0\x80", "\xEF\xBF\xBD"},
        {"U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBD"},
        {"a byte that is not UTF-8", "\xFE", "\xEF\xBF\xBD"},
    };
    for (const OfficeTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        // The return value is the number of input bytes used, not of bytes written: the stray byte
        // FE returns 1 though U+FFFD takes three bytes in the output. The added z shows that the
        // call stops after one character.
        EXPECT_EQ(append_xml_character(out, c.text + "z", 0), c.text.size());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(XmlEscape, EntitiesOfEachCharacter) {
    EXPECT_STREQ(markup_entity('&', QuoteEscapes::None), "&amp;");
    EXPECT_STREQ(markup_entity('"', QuoteEscapes::Double), "&quot;");
    // A null result means that the character needs no entity under these quote rules and can be
    // written as it is.
    EXPECT_EQ(markup_entity('\'', QuoteEscapes::Double), nullptr);
    EXPECT_STREQ(markup_entity('\'', QuoteEscapes::DoubleAndSingle), "&apos;");
    EXPECT_EQ(markup_entity('a', QuoteEscapes::DoubleAndSingle), nullptr);
}

}  // namespace
}  // namespace sornela::package
