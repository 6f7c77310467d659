/*
 * Checks that the parts of a saved package are well-formed XML holding legal characters. Each part
 * is tested twice, as raw bytes and again after parsing, because a numeric reference to character
 * 1 is plain ASCII in the bytes and becomes a forbidden character only once decoded.
 */
#include "support/strict_xml.h"

#include <QList>
#include <QStringDecoder>
#include <pugixml.hpp>

#include "package/archive.h"

namespace sornela::testing {

namespace {

// The Char production of XML 1.0, written out apart from the code under test.
bool is_xml_1_0_character(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void expect_decoded_texts_legal(pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) EXPECT_TRUE(only_xml_characters(a.value()));
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        EXPECT_TRUE(only_xml_characters(node.value()));
    }
    for (pugi::xml_node child : node.children()) expect_decoded_texts_legal(child);
}

}  // namespace

::testing::AssertionResult only_xml_characters(const std::string& text) {
    // Stateless makes a sequence cut off at the end of the text an error; otherwise the decoder
    // would keep those bytes for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    if (decoder.hasError()) return ::testing::AssertionFailure() << "not UTF-8";
    // UCS-4 joins surrogate pairs, so U+1F600 is judged as one character and not as two halves
    // from the refused range D800 to DFFF.
    for (char32_t c : decoded.toUcs4())
        if (!is_xml_1_0_character(c))
            return ::testing::AssertionFailure() << "U+" << std::hex << unsigned(c);
    return ::testing::AssertionSuccess();
}

void expect_every_part_well_formed(const std::string& path) {
    const auto archive = package::Archive::open_file(path);
    ASSERT_FALSE(archive.names().empty());
    for (const std::string& name : archive.names()) {
        SCOPED_TRACE(name);
        const std::string xml = archive.read(name);
        EXPECT_TRUE(only_xml_characters(xml));
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer(
            xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration,
            pugi::encoding_utf8);
        // Fatal, so the tree of a part that failed to parse is not walked and the parts after it
        // are not looked at.
        ASSERT_TRUE(parsed) << parsed.description();
        expect_decoded_texts_legal(document);
    }
}

}  // namespace sornela::testing
