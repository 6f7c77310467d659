/*
 * Builds small Word packages in memory as lists of part names and XML, runs them through the
 * composer and the saving functions, and reads the result back as XML, plain text or PDF. The
 * helpers come in pairs: a builder places known text, images and settings in a package, and a
 * reader follows relationships from word/document.xml to the parts that should now hold them.
 * Saving tests start from an emptied folder and compare the files left there with the expected
 * names. PDF work goes through a queue that converts nothing until it is flushed, so several tests
 * look at the pending count or the intermediate .docx files first. Tests that need a real
 * converter skip themselves when none is installed.
 */
#include "documents/document_saving.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela::docs {
namespace {

using testing::paragraph;
using testing::word_text;

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Serves two purposes: it is the namespace bound to the r: prefix, and the stem of relationship
// types, so kR + "/image" is the type of a picture relationship.
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A document with a picture (its own image bytes), a hyperlink and, optionally, a numbered list.
DocxPackage illustrated(const std::string& title, const std::string& image_bytes, bool list) {
    const std::string ns =
        std::string("xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR +
        "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
    // The r:embed value rId5 must match the image relationship written into rels below. Every
    // document built here uses the same id, so a combined document needs new ids to keep the
    // pictures apart.
    const std::string picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/><wp:docPr id=\"1\" "
        "name=\"p\"/>"
        "<a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"i.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip "
        "r:embed=\"rId5\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"95250\" "
        "cy=\"95250\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>"
        "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    // The title goes into the text and also into the link target, which lets a test tell whose
    // link it found. The picture stands in a paragraph without text and so reads back as an empty
    // item: "Первый||ссылка".
    std::string body =
        paragraph(title) + picture +
        "<w:p><w:hyperlink r:id=\"rId6\"><w:r><w:t>ссылка</w:t></w:r></w:hyperlink></w:p>";
    // The list item refers to w:numId 1 in any document built with a list, so two such documents
    // clash on that number when they are combined.
    if (list)
        body +=
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>пункт</w:t></w:r></w:p>";
    // The closing tag is left off on purpose: the numbering relationship may still be added, and
    // the element is closed when the part is stored at the end.
    std::string rels =
        std::string(
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId5\" Type=\"" + kR + "/image\" Target=\"media/image1.png\"/>" +
        "<Relationship Id=\"rId6\" Type=\"" + kR + "/hyperlink\" Target=\"https://example.org/" +
        title + "\" TargetMode=\"External\"/>" + "<Relationship Id=\"rId7\" Type=\"" + kR +
        "/styles\" Target=\"styles.xml\"/>";
    // The style id depends on the list flag: "Особый" with a list, "Обычный" without. A document
    // without a list that later contains "Особый" must have taken that style from an appended one.
    std::vector<std::pair<std::string, std::string>> parts{
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
         "ContentType=\"image/png\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/styles.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
         "<Override PartName=\"/word/numbering.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/></Types>"},
        {"_rels/.rels",
         std::string("<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"") +
             kR + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
         "<w:document " + ns + "><w:body>" + body + "<w:sectPr/></w:body></w:document>"},
        {"word/media/image1.png", image_bytes},
        {"word/styles.xml", std::string("<w:styles xmlns:w=\"") + kW +
                                "\"><w:style w:type=\"paragraph\" w:styleId=\"" +
                                (list ? "Особый" : "Обычный") +
                                "\"><w:name w:val=\"x\"/></w:style></w:styles>"}};
    if (list) {
        rels += std::string("<Relationship Id=\"rId8\" Type=\"") + kR +
                "/numbering\" Target=\"numbering.xml\"/>";
        // The definition chain has two steps: w:num 1 points at w:abstractNum 0, which holds the
        // level format. Both ids are fixed, so a copy into another document has to renumber both
        // and keep the link between them.
        parts.emplace_back(
            "word/numbering.xml",
            std::string("<w:numbering xmlns:w=\"") + kW +
                "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
                "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText "
                "w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>");
    }
    parts.emplace_back("word/_rels/document.xml.rels", rels + "</Relationships>");
    return DocxPackage::from_bytes(sornela::testing::zip_parts(parts));
}

struct Relationship {
    std::string type, target, mode;
};

// Reads the relationships of the main document part, keyed by Id. An attribute that is absent
// reads as an empty string, so mode is "" for a target inside the package and "External" for a
// link that says so.
std::map<std::string, Relationship> relationships(const DocxPackage& document) {
    pugi::xml_document rels;
    rels.load_string(document.part("word/_rels/document.xml.rels").c_str());
    std::map<std::string, Relationship> out;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
        out[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                          r.attribute("Target").value(),
                                          r.attribute("TargetMode").value()};
    return out;
}

// Turns a relationship target into a part name. A leading slash means a path from the package
// root, so "/word/media/a.png" gives "word/media/a.png"; otherwise the path is relative to the
// main document's folder, so "media/a.png" gives the same. The target must not be empty, because
// front() needs a character.
std::string part_of_target(const std::string& target) {
    return target.front() == '/' ? target.substr(1) : "word/" + target;
}

// Landscape A4 with margins of its own: page settings no default would give.
const std::string kPageSettings =
    "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"567\" "
    "w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" w:header=\"283\" w:footer=\"397\" "
    "w:gutter=\"0\"/><w:cols w:space=\"708\"/>";

// A template whose pages carry headers and footers: the paragraphs of each header and footer by
// its type ("default", "first", "even"). Each header shows a picture of its own relationships.
struct PagedTemplate {
    // Pairs of type and paragraph XML. The position in the vector gives the part its number, so
    // the first header becomes header1.xml whatever its type.
    std::vector<std::pair<std::string, std::string>> headers, footers;
    std::string section_extra;  //!< more section properties, after the page settings
    bool even_and_odd = false;  //!< the document-wide setting that even pages have their own
};

// Builds the package in one pass: the add lambda appends to the content types, the document's
// relationships, the section's references and the part list together, and the strings are closed
// and stored afterwards. The body is placed before the single w:sectPr, so it must not bring a
// final one of its own.
std::string paged_template_bytes(const std::string& body, const PagedTemplate& t) {
    const std::string ns = std::string("xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR + "\"";
    const std::string relationships_open =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    std::string rels = relationships_open + "<Relationship Id=\"rIdS\" Type=\"" + kR +
                       "/settings\" Target=\"settings.xml\"/>";
    std::string references;
    std::vector<std::pair<std::string, std::string>> parts;
    // One word, kind, yields the file name, the id, the relationship type and the reference
    // element. For the first header that is header1.xml, rIdheader1, kR + "/header" and
    // w:headerReference; root is the element name inside the part, hdr or ftr.
    const auto add = [&](const char* kind, const char* root, const auto& list) {
        int n = 0;
        for (const auto& [type, xml] : list) {
            const std::string name = std::string(kind) + std::to_string(++n) + ".xml";
            const std::string id = std::string("rId") + kind + std::to_string(n);
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + kR + "/" + kind + "\" Target=\"" +
                    name + "\"/>";
            references += std::string("<w:") + kind + "Reference w:type=\"" + type + "\" r:id=\"" +
                          id + "\"/>";
            types += "<Override PartName=\"/word/" + name +
                     "\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.wordprocessingml." +
                     kind + "+xml\"/>";
            // A copy, since the list is const and headers get one more paragraph. That paragraph
            // has no text, which is why header texts read back with a trailing "|" and footer
            // texts do not.
            std::string content = xml;
            if (std::string(kind) == "header") {
                content +=
                    "<w:p><w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats."
                    "org/drawingml/2006/main\" r:embed=\"rIdLogo\"/></w:drawing></w:r></w:p>";
                // An r:embed inside a header is looked up in the header's own relationships part,
                // not in the document's. A header copied without this part would lose its picture.
                // The id rIdLogo repeats in each header, which is allowed because the ids are
                // local to their part.
                parts.emplace_back("word/_rels/" + name + ".rels",
                                   relationships_open + "<Relationship Id=\"rIdLogo\" Type=\"" +
                                       kR + "/image\" Target=\"media/logo.png\"/></Relationships>");
            }
            parts.emplace_back("word/" + name, std::string("<w:") + root + " " + ns + ">" +
                                                   content + "</w:" + root + ">");
        }
    };
    // Both calls must come before the parts below are stored, since these use the finished types,
    // references and rels strings.
    add("header", "hdr", t.headers);
    add("footer", "ftr", t.footers);
    parts.emplace_back("[Content_Types].xml", types + "</Types>");
    parts.emplace_back("_rels/.rels", relationships_open + "<Relationship Id=\"rId1\" Type=\"" +
                                          kR +
                                          "/officeDocument\" Target=\"word/document.xml\"/>"
                                          "</Relationships>");
    // The references come first inside w:sectPr, as the WordprocessingML schema orders them,
    // followed by the page settings and then whatever the test adds.
    parts.emplace_back("word/document.xml",
                       "<w:document " + ns + "><w:body>" + body + "<w:sectPr>" + references +
                           kPageSettings + t.section_extra + "</w:sectPr></w:body></w:document>");
    parts.emplace_back("word/_rels/document.xml.rels", rels + "</Relationships>");
    // Word processors ignore even-page headers unless this document-wide switch is present, so a
    // template with an "even" header needs even_and_odd set as well.
    parts.emplace_back("word/settings.xml", std::string("<w:settings xmlns:w=\"") + kW + "\">" +
                                                (t.even_and_odd ? "<w:evenAndOddHeaders/>" : "") +
                                                "</w:settings>");
    // The same text is expected in referenced_part, so the two literals have to change together.
    parts.emplace_back("word/media/logo.png", "PNG-логотип");
    return sornela::testing::zip_parts(parts);
}

// One section of a combined document as it reads back.
struct ReadSection {
    std::map<std::string, std::string> headers, footers;  //!< type -> text
    std::string page;                                     //!< its page settings, in short
    bool title_page = false;
    std::string starts;  //!< how it starts ("" stands for a new page)
};

// Follows the package convention: "word/header1.xml" gives "word/_rels/header1.xml.rels". For a
// name without a slash rfind returns npos, npos + 1 wraps to 0, and the result is "_rels/" plus
// the name and ".rels".
std::string relationships_part_of(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// The part a header or footer reference leads to; its picture must lead to the logo.
std::string referenced_part(const DocxPackage& document, pugi::xml_node reference) {
    // The entry is copied because the map is a temporary that is gone after this statement. A
    // reference whose id has no relationship makes at() throw, which fails the test.
    const auto rel = relationships(document).at(reference.attribute("r:id").value());
    const std::string part = part_of_target(rel.target);
    if (std::string(reference.name()) == "w:headerReference") {
        pugi::xml_document rels;
        rels.load_string(document.part(relationships_part_of(part)).c_str());
        // Takes the first relationship of the header, which is enough because the templates built
        // here give a header exactly one.
        const std::string image =
            rels.child("Relationships").child("Relationship").attribute("Target").value();
        EXPECT_EQ(document.part(part_of_target(image)), "PNG-логотип") << part;
    }
    return part;
}

// Collects every w:sectPr, both those inside paragraph properties, which end a section there, and
// the one at the end of the body, which describes the last section. In a combined document the
// entry at index i is therefore expected to belong to record i.
std::vector<ReadSection> sections_of(const DocxPackage& document) {
    pugi::xml_document doc;
    doc.load_string(document.part("word/document.xml").c_str());
    std::vector<ReadSection> sections;
    // Kept across all sections, so a header or footer part that two sections share is reported;
    // insert gives second == false the second time a part turns up.
    std::set<std::string> parts_seen;
    for (pugi::xpath_node found : doc.select_nodes("//w:sectPr")) {
        const pugi::xml_node section = found.node();
        ReadSection read;
        for (pugi::xml_node child : section.children()) {
            const std::string name = child.name();
            if (name != "w:headerReference" && name != "w:footerReference") continue;
            const std::string part = referenced_part(document, child);
            EXPECT_TRUE(parts_seen.insert(part).second) << part << " serves two sections";
            (name == "w:headerReference" ? read.headers
                                         : read.footers)[child.attribute("w:type").value()] =
                word_text(document.part(part));
        }
        // A missing element gives a null node whose attributes read as empty strings. A section
        // that lost its page settings thus yields a different text and fails the comparison
        // instead of crashing.
        const pugi::xml_node size = section.child("w:pgSz");
        const pugi::xml_node margins = section.child("w:pgMar");
        read.page =
            std::string(size.attribute("w:w").value()) + "x" + size.attribute("w:h").value() + " " +
            size.attribute("w:orient").value() + ", " + margins.attribute("w:top").value() + " " +
            margins.attribute("w:right").value() + " " + margins.attribute("w:bottom").value() +
            " " + margins.attribute("w:left").value();
        // Only the presence of the element counts here; its value is not read.
        read.title_page = static_cast<bool>(section.child("w:titlePg"));
        read.starts = section.child("w:type").attribute("w:val").value();
        sections.push_back(read);
    }
    return sections;
}

// kPageSettings in the form sections_of produces: width x height, orientation, then the top,
// right, bottom and left margins. A change to either the settings or that format has to be
// repeated here.
const char* const kLandscapePage = "16838x11906 landscape, 567 850 1134 1701";

// The records of a combined document whose template has a header and a footer of fields.
const std::vector<std::string> kNames{"Иванов", "Петров", "Сидоров"};
// Runs parallel to kNames: people() pairs the entries by index, so both lists must have the same
// length.
const std::vector<std::string> kPhones{"+7 900 111-11-11", "+7 900 222-22-22", "+7 900 333-33-33"};

std::vector<RenderContext> people() {
    std::vector<RenderContext> records;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        records.push_back({{"ФИО", kNames[i]}, {"Телефон", kPhones[i]}});
    return records;
}

// The phone number occurs only in the footer, so finding it proves that placeholders outside the
// body were filled in for the right record.
std::string footed_template() {
    PagedTemplate t;
    t.headers = {{"default", paragraph("Справка на {{ ФИО }}")}};
    t.footers = {{"default", paragraph("Телефон: {{ Телефон }}")}};
    return sornela::testing::write_file("шаблон с колонтитулами.docx",
                                        paged_template_bytes(paragraph("Справка {{ ФИО }}"), t));
}

TEST(DocxComposer, AppendedContentFollowsWithItsImagesLinksListsAndStyles) {
    // The three documents use identical relationship ids, and the two with lists use identical
    // numbering ids. Content copied without renumbering would show the first document's image or
    // link, or share one list.
    DocxComposer composer(illustrated("Первый", "PNG-1", false));
    composer.append(illustrated("Второй", "PNG-2", true));
    composer.append(illustrated("Третий", "PNG-3", true));
    const DocxPackage combined = composer.result();
    // Paragraphs are joined with "|", and the double bar is the picture's paragraph. The first
    // document was built without a list, so "пункт" appears only after the second and the third.
    EXPECT_EQ(word_text(combined.part("word/document.xml")),
              "Первый||ссылка|Второй||ссылка|пункт|Третий||ссылка|пункт");

    pugi::xml_document doc;
    doc.load_string(combined.part("word/document.xml").c_str());
    const auto rels = relationships(combined);
    std::vector<std::string> images, links;
    // pugixml compares names as written, prefix included, so these queries find the nodes only
    // while the combined document keeps the a: and w: prefixes.
    for (pugi::xpath_node blip : doc.select_nodes("//a:blip")) {
        const auto rel = rels.at(blip.node().attribute("r:embed").value());
        images.push_back(combined.part(part_of_target(rel.target)));
    }
    for (pugi::xpath_node link : doc.select_nodes("//w:hyperlink")) {
        const auto rel = rels.at(link.node().attribute("r:id").value());
        // The target must stay marked as external; without the mode it would be taken for a part
        // inside the package.
        EXPECT_EQ(rel.mode, "External");
        links.push_back(rel.target);
    }
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into more macro arguments.
    EXPECT_EQ(images, (std::vector<std::string>{"PNG-1", "PNG-2", "PNG-3"}));
    EXPECT_EQ(links,
              (std::vector<std::string>{"https://example.org/Первый", "https://example.org/Второй",
                                        "https://example.org/Третий"}));
    std::set<std::string> ids;
    for (const auto& [id, rel] : rels) EXPECT_TRUE(ids.insert(id).second);

    // Each appended list is a list of its own, pointing at a copied definition.
    std::vector<std::string> num_ids;
    for (pugi::xpath_node n : doc.select_nodes("//w:numId"))
        num_ids.push_back(n.node().attribute("w:val").value());
    // An ASSERT rather than an EXPECT, since the next line indexes both elements.
    ASSERT_EQ(num_ids.size(), 2u);
    EXPECT_NE(num_ids[0], num_ids[1]);
    pugi::xml_document numbering;
    numbering.load_string(combined.part("word/numbering.xml").c_str());
    // Follows the chain for each list: the number used in the text must have a w:num, and the
    // w:abstractNumId in it must lead to a w:abstractNum that is there too.
    for (const std::string& id : num_ids) {
        pugi::xml_node num =
            numbering.child("w:numbering").find_child_by_attribute("w:num", "w:numId", id.c_str());
        ASSERT_TRUE(num) << id;
        EXPECT_TRUE(
            numbering.child("w:numbering")
                .find_child_by_attribute("w:abstractNum", "w:abstractNumId",
                                         num.child("w:abstractNumId").attribute("w:val").value()));
    }
    EXPECT_NE(combined.part("word/styles.xml").find("w:styleId=\"Особый\""), std::string::npos);
    EXPECT_NE(combined.part("[Content_Types].xml").find("/word/numbering.xml"), std::string::npos);
}

TEST(DocxComposer, TheSameImageIsStoredOnce) {
    DocxComposer composer(illustrated("А", "PNG", false));
    // Six documents in total, one from the constructor and five appended, all carrying the same
    // image bytes.
    for (int i = 0; i < 5; ++i) composer.append(illustrated("Б", "PNG", false));
    const DocxPackage combined = composer.result();
    int media = 0;
    // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0 to the count.
    for (const std::string& name : combined.part_names())
        media += name.rfind("word/media/", 0) == 0;
    EXPECT_EQ(media, 1);
}

// Empties the folder as well as creating it. Files left by an earlier run would count as name
// clashes and change the names the saving functions choose. Each test needs a folder name of its
// own, or it would delete another's files.
std::string folder(const std::string& name) {
    const std::string path = sornela::testing::test_folder() + "/" + name;
    QDir(QString::fromStdString(path)).removeRecursively();
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

// Sorted by name, so the expected lists in the tests are in name order and not in the order of
// saving. Subfolders are left out.
std::vector<std::string> files_in(const std::string& path) {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(path)).entryList(QDir::Files, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

// A folder of a run whose failed saves stop it with texts of its own.
OutputFolder run_folder(const std::string& path) { return OutputFolder(path, {"занят", "сбой"}); }

DocxPackage document(const std::string& text) {
    return DocxPackage::from_bytes(sornela::testing::docx_bytes(paragraph(text)));
}

TEST(DocumentSaving, NamesInALeafFolder) {
    const std::string leaf = folder("лист");
    // Without a converter the queue can still be filled and counted; only flushing it fails.
    PdfQueue no_pdf(nullptr);
    // The number serves as a suffix only when the name is taken. The first save finds "Справка
    // Иванов" free and its 3 goes unused; the second meets that file and becomes "Справка
    // Иванов_7".
    save_result_file(run_folder(leaf), "Справка Иванов", document("1"), 3, false, no_pdf);
    save_result_file(run_folder(leaf), "Справка Иванов", document("2"), 7, false, no_pdf);
    EXPECT_EQ(files_in(leaf),
              (std::vector<std::string>{"Справка Иванов.docx", "Справка Иванов_7.docx"}));
    // Reading the text back shows that the second document went into the second file.
    EXPECT_EQ(
        word_text(DocxPackage::open(leaf + "/Справка Иванов_7.docx").part("word/document.xml")),
        "2");
    EXPECT_EQ(no_pdf.pending(), 0u);
}

TEST(DocumentSaving, PdfPathsOverTheLimitStopBeforeConverting) {
    const std::string leaf = folder("длинный");
    PdfQueue queue(nullptr);
    // The name alone has 260 characters, before the folder and the extension are added, so the
    // path is too long wherever the test folder lies.
    const std::string long_name(260, 'x');
    try {
        // Caught by hand because EXPECT_THROW would check the type but not the kind. FAIL covers
        // the case where nothing is thrown, and the empty queue below shows that the failure came
        // before a job was added.
        short_version_save_result_file(run_folder(leaf), long_name, document("x"), 0, queue);
        FAIL() << "no failure";
    } catch (const DocumentSaveError& e) {
        EXPECT_EQ(e.kind(), SaveErrorKind::PathNotFound);
    }
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(DocumentSaving, BlankNamesAndUsersOwnFilesInPdfOnlyMode) {
    const std::string out = folder("только pdf");
    // The user's own "Иванов.docx" is there first. The intermediate document for that name has to
    // move aside to "Иванов_4.docx", or the user's file would be overwritten and later removed
    // with the intermediates.
    QFile own(QString::fromStdString(out + "/Иванов.docx"));
    own.open(QIODevice::WriteOnly);
    own.write("свой файл");
    own.close();
    PdfQueue queue(nullptr);
    second_short_version_save_result_file(run_folder(out), "Иванов", document("1"), 4, "Справка",
                                          queue);
    // A name of spaces counts as blank: it is replaced by "Не заполнено" and carries its number,
    // 5, although no other file has that name.
    second_short_version_save_result_file(run_folder(out), "   ", document("2"), 5, "Справка",
                                          queue);
    EXPECT_EQ(files_in(out),
              (std::vector<std::string>{"Иванов.docx", "Иванов_4.docx", "Не заполнено_5.docx"}));
    EXPECT_EQ(queue.pending(), 2u);
    EXPECT_THROW(queue.flush(), DocumentSaveError);  // no converter given
}

TEST(DocumentSaving, CombinedRecordsEachEndWithAPageBreak) {
    const std::string templ = sornela::testing::write_file(
        "шаблон.docx", sornela::testing::docx_bytes(paragraph("Справка {{ ФИО }}")));
    const std::string out = folder("объединение");
    PdfQueue queue(nullptr);
    // Three records with a template that has no headers or footers; the flag false asks for no
    // PDF, so a single .docx is expected in the folder.
    const std::string combined =
        combine_records(templ, {{{"ФИО", "Иванов"}}, {{"ФИО", "Петров"}}, {{"ФИО", "Сидоров"}}},
                        {"Иванов И.И.", "Петров/П", "Сидоров"}, false, run_folder(out), queue);
    const auto files = files_in(out);
    ASSERT_EQ(files.size(), 1u);
    // Compared through QString because left(21) counts UTF-16 units. The prefix has 21 of them,
    // while in a std::string each Cyrillic letter takes two bytes. The rest of the name varies and
    // is not checked.
    EXPECT_EQ(QString::fromStdString(files[0]).left(21).toStdString(), "Объединенный файл от ");
    const std::string xml = DocxPackage::open(combined).part("word/document.xml");
    // A page break reads as "\n" in a paragraph of its own, and the last record ends with one too,
    // which makes three breaks for three records.
    EXPECT_EQ(word_text(xml), "Справка Иванов|\n|Справка Петров|\n|Справка Сидоров|\n");
    std::size_t breaks = 0;
    // The ++at steps past the start of the match just found; without it find would return the same
    // position forever.
    for (std::size_t at = 0; (at = xml.find("w:type=\"page\"", at)) != std::string::npos; ++at)
        ++breaks;
    EXPECT_EQ(breaks, 3u);
    // Without headers or footers the records flow on in one section, as the template's.
    EXPECT_EQ(xml.find("<w:sectPr"), xml.rfind("<w:sectPr"));
}

// Every record of a combined document kept the first record's headers and footers: one section.
// Each record is now a section of its own, its headers and footers copied parts of its own, its
// page settings kept; the page break between records gives way to the section's new page.
TEST(DocumentSaving, CombinedRecordsKeepTheirOwnHeadersFootersAndPages) {
    const std::string out = folder("объединение с колонтитулами");
    PdfQueue queue(nullptr);
    const std::string combined =
        combine_records(footed_template(), people(), kNames, false, run_folder(out), queue);
    const DocxPackage document = DocxPackage::open(combined);
    const std::vector<ReadSection> sections = sections_of(document);
    ASSERT_EQ(sections.size(), 3u);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The bar after the name comes from the picture's paragraph that paged_template_bytes adds
        // to headers; the footer has no such paragraph.
        EXPECT_EQ(
            sections[i].headers,
            (std::map<std::string, std::string>{{"default", "Справка на " + kNames[i] + "|"}}));
        EXPECT_EQ(sections[i].footers,
                  (std::map<std::string, std::string>{{"default", "Телефон: " + kPhones[i]}}));
        EXPECT_EQ(sections[i].page, kLandscapePage) << i;
        EXPECT_EQ(sections[i].starts, "") << i;
    }
    // Each record on pages of its own, the last one ending with its page break.
    const std::string xml = document.part("word/document.xml");
    // Between two records the break's "\n" is gone and an empty paragraph remains, since the new
    // section already starts a page. A break kept there as well could add a blank page. The last
    // record has no section after it and keeps its break.
    EXPECT_EQ(word_text(xml), "Справка Иванов||Справка Петров||Справка Сидоров|\n");
    std::size_t breaks = 0;
    for (std::size_t at = 0; (at = xml.find("w:type=\"page\"", at)) != std::string::npos; ++at)
        ++breaks;
    EXPECT_EQ(breaks, 1u);
    // The default type for .xml is plain application/xml, so every copied header or footer needs
    // an entry naming its part. The quotes in the search make it match a whole part name.
    const std::string types = document.part("[Content_Types].xml");
    for (const std::string& name : document.part_names()) {
        if (name.rfind("word/header", 0) == 0 || name.rfind("word/footer", 0) == 0) {
            EXPECT_NE(types.find("\"/" + name + "\""), std::string::npos) << name;
        }
    }
}

// First-page and even-page headers: every record's section has them, its first page its own.
TEST(DocxComposer, FirstAndEvenPageHeadersStayWithEachDocument) {
    PagedTemplate t;
    t.headers = {{"default", paragraph("Обычная {{ ФИО }}")},
                 {"first", paragraph("Первая {{ ФИО }}")},
                 {"even", paragraph("Четная {{ ФИО }}")}};
    // The footer exists for the first page only, so the comparison below also fails if a default
    // or even footer appears from somewhere.
    t.footers = {{"first", paragraph("Подвал {{ ФИО }}")}};
    t.section_extra = "<w:titlePg/>";
    t.even_and_odd = true;
    const DocxTemplate templ(
        DocxPackage::from_bytes(paged_template_bytes(paragraph("{{ ФИО }}"), t)));
    // Both documents come from one template, so they have the same part names and ids and differ
    // only in the name filled in. A mix-up of headers between the sections shows at once.
    DocxComposer composer(templ.render({{"ФИО", "Иванов"}}));
    composer.append(templ.render({{"ФИО", "Петров"}}));
    const DocxPackage combined = composer.result();
    const std::vector<ReadSection> sections = sections_of(combined);
    ASSERT_EQ(sections.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "Иванов" : "Петров";
        EXPECT_EQ(sections[i].headers,
                  (std::map<std::string, std::string>{{"default", "Обычная " + name + "|"},
                                                      {"first", "Первая " + name + "|"},
                                                      {"even", "Четная " + name + "|"}}));
        EXPECT_EQ(sections[i].footers,
                  (std::map<std::string, std::string>{{"first", "Подвал " + name}}));
        EXPECT_TRUE(sections[i].title_page) << i;
        EXPECT_EQ(sections[i].page, kLandscapePage) << i;
    }
    // The switch lives in the settings part and not in the section, so it has to survive the
    // combining separately from the headers it enables.
    EXPECT_NE(combined.part("word/settings.xml").find("<w:evenAndOddHeaders"), std::string::npos);
}

// The batch tab combines without page breaks: the section ends with each document's last
// paragraph, and no empty paragraph comes between; a template section that flows on from the
// previous one starts a new page, since its pages carry its own footer.
TEST(DocxComposer, DocumentsWithoutPageBreaksEndTheirSectionsInTheirLastParagraph) {
    PagedTemplate t;
    t.footers = {{"default", paragraph("{{ ФИО }}")}};
    t.section_extra = "<w:type w:val=\"continuous\"/>";
    // The body is awkward in two ways. Its paragraph properties already hold a tracked change, and
    // a bookmark end follows the last paragraph, so the last paragraph is not the last element of
    // the body.
    const DocxTemplate templ(DocxPackage::from_bytes(paged_template_bytes(
        "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\" w:author=\"А\"><w:pPr/>"
        "</w:pPrChange></w:pPr><w:r><w:t>Акт {{ ФИО }}</w:t></w:r></w:p><w:bookmarkEnd w:id=\"0\"/>",
        t)));
    DocxComposer composer(templ.render({{"ФИО", "Иванов"}}));
    composer.append(templ.render({{"ФИО", "Петров"}}));
    composer.append(templ.render({{"ФИО", "Сидоров"}}));
    const DocxPackage combined = composer.result();
    const std::string xml = combined.part("word/document.xml");
    // Single bars: the section properties went into the existing paragraphs, and no empty
    // paragraph was added to carry them.
    EXPECT_EQ(word_text(xml), "Акт Иванов|Акт Петров|Акт Сидоров");
    const std::vector<ReadSection> sections = sections_of(combined);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].footers.at("default"), "Иванов");
    EXPECT_EQ(sections[1].footers.at("default"), "Петров");
    EXPECT_EQ(sections[2].footers.at("default"), "Сидоров");
    // The template says "continuous", but the second and third sections must come out as
    // "nextPage": two records sharing a page could not each show their own footer on it.
    EXPECT_EQ(sections[1].starts, "nextPage");
    EXPECT_EQ(sections[2].starts, "nextPage");
    // The section's properties stand before the tracked change of the paragraph's properties.
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    // The schema requires w:pPrChange to be the last child of w:pPr. Section properties simply
    // appended to the end would break that order, so both the position and the presence are
    // checked.
    const pugi::xml_node first = doc.select_node("//w:body/w:p").node();
    EXPECT_EQ(std::string(first.child("w:pPr").last_child().name()), "w:pPrChange");
    EXPECT_TRUE(first.child("w:pPr").child("w:sectPr"));
}

// A converter that fails: the intermediate documents of PDF-only runs do not stay behind.
class FailingConverter : public PdfConverter {
  public:
    // Throws before writing anything, so whatever is in the folder afterwards was left by the
    // saving code.
    void convert(const std::vector<PdfJob>&, const ConversionWatch&) override {
        throw DocumentSaveError(SaveErrorKind::General, "conversion failed");
    }
};

TEST(DocumentSaving, IntermediatesGoWhenTheConversionFails) {
    const std::string out = folder("неудачный pdf");
    FailingConverter converter;
    // The queue gets a bare pointer, so the converter is declared first and outlives it.
    PdfQueue queue(&converter);
    const DocxTemplate t(
        DocxPackage::from_bytes(sornela::testing::docx_bytes(paragraph("{{ ФИО }}"))));
    short_version_save_result_file(run_folder(out), "Иванов", t.render({{"ФИО", "Иванов"}}), 0,
                                   queue);
    // The .docx must be there before the flush; otherwise the empty folder at the end would prove
    // nothing about the cleanup.
    ASSERT_EQ(sornela::testing::files_in(out), std::vector<std::string>{"Иванов.docx"});
    EXPECT_THROW(queue.flush(), DocumentSaveError);
    EXPECT_TRUE(sornela::testing::files_in(out).empty());
}

TEST(DocumentSaving, CombiningNothingFails) {
    PdfQueue queue(nullptr);
    // No template, records or names are given, and the folder is valid, so the error comes from
    // having nothing to combine and not from the place to save.
    EXPECT_THROW(combine_records("", {}, {}, false, run_folder(folder("пусто")), queue),
                 DocumentSaveError);
}

using sornela::testing::pdf_text;

TEST(PdfConversion, ConvertsManyDocumentsInOneStart) {
    auto converter = find_pdf_converter();
    if (!converter) GTEST_SKIP() << "no PDF converter installed";
    const std::string out = folder("pdf");
    const DocxTemplate t(DocxPackage::from_bytes(
        sornela::testing::docx_bytes(paragraph("Справка выдана {{ ФИО }}"))));
    PdfQueue queue(converter.get());
    const std::vector<std::string> names{"Иванов", "Петров", "Сидоров"};
    // The PDF is called "Справка Иванов.pdf", the prefix joined to the name with a space. No names
    // clash here, so the index passed as the number leaves no trace in the results.
    for (std::size_t i = 0; i < names.size(); ++i)
        second_short_version_save_result_file(run_folder(out), names[i],
                                              t.render({{"ФИО", names[i] + " Иван"}}),
                                              static_cast<int>(i), "Справка", queue);
    queue.flush();
    // Only PDFs may remain: a successful flush removes the intermediate .docx files as well.
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"Справка Иванов.pdf", "Справка Петров.pdf",
                                                       "Справка Сидоров.pdf"}));
    EXPECT_NE(pdf_text(out + "/Справка Петров.pdf").find("Справка выдана Петров Иван"),
              std::string::npos);
}

TEST(PdfConversion, CombinedDocumentOpensInTheConverter) {
    auto converter = find_pdf_converter();
    if (!converter) GTEST_SKIP() << "no PDF converter installed";
    const std::string out = folder("pdf объединенный");
    DocxComposer composer(illustrated("Первый", "PNG-1", false));
    composer.append(illustrated("Второй", "PNG-2", true));
    const std::string docx = out + "/сводный.docx";
    // save() returns a value that tests false on success, hence ASSERT_FALSE. Stopping here avoids
    // starting the converter on a missing file.
    ASSERT_FALSE(composer.result().save(docx));
    // Called directly, without a queue, with one job made of the source and the target path and
    // with an empty watch.
    converter->convert({{docx, out + "/сводный.pdf"}}, {});
    const std::string text = pdf_text(out + "/сводный.pdf");
    EXPECT_NE(text.find("Первый"), std::string::npos) << text;
    EXPECT_NE(text.find("Второй"), std::string::npos) << text;
}

// Each page of a combined document shows its own record's footer once converted.
TEST(PdfConversion, EachRecordsPagesShowItsOwnFooter) {
    auto converter = find_pdf_converter();
    if (!converter) GTEST_SKIP() << "no PDF converter installed";
    // The page check depends on pdftotext, which separates pages with form feeds, so the test is
    // skipped without it even when a converter is present.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string out = folder("pdf с колонтитулами");
    PdfQueue queue(converter.get());
    const std::string combined =
        combine_records(footed_template(), people(), kNames, true, run_folder(out), queue);
    // Drops the five characters of ".docx" to get the PDF's path. The test never flushes the
    // queue, so with the flag true the PDF must exist by the time combine_records returns.
    const std::string pdf = combined.substr(0, combined.size() - 5) + ".pdf";
    // A form feed also follows the last page, and SkipEmptyParts drops the empty piece after it
    // that would otherwise count as a fourth page.
    const QStringList pages =
        QString::fromStdString(pdf_text(pdf)).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << pdf_text(pdf);
    // Page i must hold the body, header and footer text of record i; headers or footers taken from
    // the first record would fail from the second page on.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string page = pages[static_cast<qsizetype>(i)].toStdString();
        EXPECT_NE(page.find("Справка " + kNames[i]), std::string::npos) << page;
        EXPECT_NE(page.find("Справка на " + kNames[i]), std::string::npos) << page;
        EXPECT_NE(page.find("Телефон: " + kPhones[i]), std::string::npos) << page;
    }
}

}  // namespace
}  // namespace sornela::docs
