/*
 * Builds small Word packages in memory and turns Word XML or a PDF back into plain text.
 * docx_bytes wraps the caller's body, header and footer XML in the parts a package needs and hands
 * them to zip_parts; paragraph makes XML fit for those arguments. In the other direction word_text
 * parses one part and lets collect walk it, while pdf_text runs an external program on a file.
 */
#include "support/docx_fixture.h"

#include <QProcess>
#include <pugixml.hpp>
#include <stdexcept>
#include <vector>

#include "support/workbook_fixture.h"

namespace sornela::testing {

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Walks depth first and appends to one shared string. Elements without a rule of their own, such
// as w:r, add nothing and are only passed through. Names are compared with their prefix, since
// pugixml does not resolve namespaces.
void collect(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        const std::string name = child.name();
        if (name == "w:t")
            out += child.text().get();
        else if (name == "w:br")
            out += "\n";
        else if (name == "w:tab")
            out += "\t";
        else if (name == "w:p") {
            // The separator depends on the text gathered so far, not on a paragraph count: empty
            // paragraphs before any text leave no mark, while "a", "" and "b" give "a||b".
            if (!out.empty()) out += "|";
            collect(child, out);
        } else
            collect(child, out);
    }
}

}  // namespace

std::string paragraph(const std::string& text) {
    // The text goes in unescaped, so & and < must arrive as entities.
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string word_text(const std::string& xml) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text made of spaces alone. By default pugixml drops it, and a run
    // holding just the space between two words would vanish.
    if (!doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
        throw std::runtime_error("not XML: " + xml.substr(0, 200));
    std::string out;
    collect(doc, out);
    return out;
}

std::string docx_bytes(const std::string& body, const std::string& header,
                       const std::string& footer) {
    const std::string ns = std::string("xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR + "\"";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string section;
    std::vector<std::pair<std::string, std::string>> parts;
    if (!header.empty()) {
        // The Id must equal the r:id of the reference added to the section below, which is what
        // ties the section to its header. kR serves here as the stem of the relationship type.
        rels += std::string("<Relationship Id=\"rIdH\" Type=\"") + kR +
                "/header\" Target=\"header1.xml\"/>";
        section += "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>";
        parts.emplace_back("word/header1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr " +
                                                   ns + ">" + header + "</w:hdr>");
    }
    if (!footer.empty()) {
        rels += std::string("<Relationship Id=\"rIdF\" Type=\"") + kR +
                "/footer\" Target=\"footer1.xml\"/>";
        section += "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
        parts.emplace_back("word/footer1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr " +
                                                   ns + ">" + footer + "</w:ftr>");
    }
    rels += "</Relationships>";
    // Inserted in front, so the list starts with [Content_Types].xml and a header or footer comes
    // last. rels and section are copied here and must be complete by now.
    parts.insert(
        parts.begin(),
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/header1.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
          "<Override PartName=\"/word/footer1.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
          "</Types>"},
         {"_rels/.rels",
          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"") +
              kR + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns +
                                   "><w:body>" + body + "<w:sectPr>" + section +
                                   "</w:sectPr></w:body></w:document>"},
         {"word/_rels/document.xml.rels", rels}});
    return zip_parts(parts);
}

std::string pdf_text(const std::string& pdf) {
    QProcess process;
    // The dash sends the text to standard output, which is read back after a wait of up to 60
    // seconds.
    process.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

}  // namespace sornela::testing
