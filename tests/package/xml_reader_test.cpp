/*
 * Reads one-element documents through XmlReader, checking that decimal and hexadecimal character
 * references and the five predefined entities decode to UTF-8, and that broken references throw
 * ReadFailure with the expected message.
 */
#include "package/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "package/read_failure.h"

namespace sornela::package {
namespace {

// The decoded text of the one element of a document.
std::string element_text_of(const std::string& document) {
    XmlReader reader(document);
    // The reader has to stand on the start tag before element_text() is asked for that element's
    // text.
    EXPECT_EQ(reader.next(), XmlReader::Event::StartElement);
    return reader.element_text();
}

TEST(XmlReader, CharacterReferencesOfEveryLengthDecodeToUtf8) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"&#65;&#x42;", "AB"},
        {"&#1060;&#x416;", "ФЖ"},
        {"&#x20AC;&#8364;", "€€"},
        {"&#x1F600;&#128512;", "😀😀"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"a &lt;b&gt; &amp; &quot;c&apos;", "a <b> & \"c'"},
        {"&#1055;&#1077;&#1090;&#1088; 12", "Петр 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element_text_of(std::string("<t>") + c.text + "</t>"), c.decoded) << c.text;
}

TEST(XmlReader, BrokenReferencesAreRefused) {
    // Zero, a surrogate and a code beyond 10FFFF are refused as values, 12a because a is no digit
    // without the x prefix. The name nbsp comes from HTML and is not predefined in XML. The last
    // reference has no semicolon before the closing tag.
    const struct {
        const char* text;
        const char* failure;
    } cases[] = {
        {"&#0;", "bad character reference"},
        {"&#xD800;", "bad character reference"},
        {"&#x110000;", "bad character reference"},
        {"&#12a;", "bad character reference"},
        {"&#;", "bad character reference"},
        {"&nbsp;", "unknown entity reference"},
        {"&#65", "malformed XML: bad entity reference"},
    };
    for (const auto& c : cases) {
        try {
            element_text_of(std::string("<t>") + c.text + "</t>");
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const ReadFailure& failure) {
            EXPECT_STREQ(failure.what(), c.failure) << c.text;
        }
    }
}

}  // namespace
}  // namespace sornela::package
