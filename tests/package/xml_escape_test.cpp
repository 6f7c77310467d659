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
    };
    for (const OfficeTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        append_office_text(out, c.text);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(XmlEscape, EntitiesOfEachCharacter) {
    EXPECT_STREQ(markup_entity('&', QuoteEscapes::None), "&amp;");
    EXPECT_STREQ(markup_entity('"', QuoteEscapes::Double), "&quot;");
    EXPECT_EQ(markup_entity('\'', QuoteEscapes::Double), nullptr);
    EXPECT_STREQ(markup_entity('\'', QuoteEscapes::DoubleAndSingle), "&apos;");
    EXPECT_EQ(markup_entity('a', QuoteEscapes::DoubleAndSingle), nullptr);
}

}  // namespace
}  // namespace sornela::package
