#include "documents/document_saving.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <pugixml.hpp>

#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela::docs {
namespace {

using testing::paragraph;
using testing::word_text;

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A document with a picture (its own image bytes), a hyperlink and, optionally, a numbered list.
DocxPackage illustrated(const std::string& title, const std::string& image_bytes, bool list) {
    const std::string ns =
        std::string("xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR +
        "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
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
    std::string body =
        paragraph(title) + picture +
        "<w:p><w:hyperlink r:id=\"rId6\"><w:r><w:t>ссылка</w:t></w:r></w:hyperlink></w:p>";
    if (list)
        body +=
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>пункт</w:t></w:r></w:p>";
    std::string rels =
        std::string(
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId5\" Type=\"" + kR + "/image\" Target=\"media/image1.png\"/>" +
        "<Relationship Id=\"rId6\" Type=\"" + kR + "/hyperlink\" Target=\"https://example.org/" +
        title + "\" TargetMode=\"External\"/>" + "<Relationship Id=\"rId7\" Type=\"" + kR +
        "/styles\" Target=\"styles.xml\"/>";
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

std::string part_of_target(const std::string& target) {
    return target.front() == '/' ? target.substr(1) : "word/" + target;
}

TEST(DocxComposer, AppendedContentFollowsWithItsImagesLinksListsAndStyles) {
    DocxComposer composer(illustrated("Первый", "PNG-1", false));
    composer.append(illustrated("Второй", "PNG-2", true));
    composer.append(illustrated("Третий", "PNG-3", true));
    const DocxPackage combined = composer.result();
    EXPECT_EQ(word_text(combined.part("word/document.xml")),
              "Первый||ссылка|Второй||ссылка|пункт|Третий||ссылка|пункт");

    pugi::xml_document doc;
    doc.load_string(combined.part("word/document.xml").c_str());
    const auto rels = relationships(combined);
    std::vector<std::string> images, links;
    for (pugi::xpath_node blip : doc.select_nodes("//a:blip")) {
        const auto rel = rels.at(blip.node().attribute("r:embed").value());
        images.push_back(combined.part(part_of_target(rel.target)));
    }
    for (pugi::xpath_node link : doc.select_nodes("//w:hyperlink")) {
        const auto rel = rels.at(link.node().attribute("r:id").value());
        EXPECT_EQ(rel.mode, "External");
        links.push_back(rel.target);
    }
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
    ASSERT_EQ(num_ids.size(), 2u);
    EXPECT_NE(num_ids[0], num_ids[1]);
    pugi::xml_document numbering;
    numbering.load_string(combined.part("word/numbering.xml").c_str());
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
    for (int i = 0; i < 5; ++i) composer.append(illustrated("Б", "PNG", false));
    const DocxPackage combined = composer.result();
    int media = 0;
    for (const std::string& name : combined.part_names())
        media += name.rfind("word/media/", 0) == 0;
    EXPECT_EQ(media, 1);
}

std::string folder(const std::string& name) {
    const std::string path = sornela::testing::test_folder() + "/" + name;
    QDir(QString::fromStdString(path)).removeRecursively();
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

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
    PdfQueue no_pdf(nullptr);
    save_result_file(run_folder(leaf), "Справка Иванов", document("1"), 3, false, no_pdf);
    save_result_file(run_folder(leaf), "Справка Иванов", document("2"), 7, false, no_pdf);
    EXPECT_EQ(files_in(leaf),
              (std::vector<std::string>{"Справка Иванов.docx", "Справка Иванов_7.docx"}));
    EXPECT_EQ(
        word_text(DocxPackage::open(leaf + "/Справка Иванов_7.docx").part("word/document.xml")),
        "2");
    EXPECT_EQ(no_pdf.pending(), 0u);
}

TEST(DocumentSaving, PdfPathsOverTheLimitStopBeforeConverting) {
    const std::string leaf = folder("длинный");
    PdfQueue queue(nullptr);
    const std::string long_name(260, 'x');
    try {
        short_version_save_result_file(run_folder(leaf), long_name, document("x"), 0, queue);
        FAIL() << "no failure";
    } catch (const DocumentSaveError& e) {
        EXPECT_EQ(e.kind(), SaveErrorKind::PathNotFound);
    }
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(DocumentSaving, BlankNamesAndUsersOwnFilesInPdfOnlyMode) {
    const std::string out = folder("только pdf");
    QFile own(QString::fromStdString(out + "/Иванов.docx"));
    own.open(QIODevice::WriteOnly);
    own.write("свой файл");
    own.close();
    PdfQueue queue(nullptr);
    second_short_version_save_result_file(run_folder(out), "Иванов", document("1"), 4, "Справка",
                                          queue);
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
    const std::string combined =
        combine_records(templ, {{{"ФИО", "Иванов"}}, {{"ФИО", "Петров"}}, {{"ФИО", "Сидоров"}}},
                        {"Иванов И.И.", "Петров/П", "Сидоров"}, false, run_folder(out), queue);
    const auto files = files_in(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(QString::fromStdString(files[0]).left(21).toStdString(), "Объединенный файл от ");
    const std::string xml = DocxPackage::open(combined).part("word/document.xml");
    EXPECT_EQ(word_text(xml), "Справка Иванов|\n|Справка Петров|\n|Справка Сидоров|\n");
    std::size_t breaks = 0;
    for (std::size_t at = 0; (at = xml.find("w:type=\"page\"", at)) != std::string::npos; ++at)
        ++breaks;
    EXPECT_EQ(breaks, 3u);
}

// A converter that fails: the intermediate documents of PDF-only runs do not stay behind.
class FailingConverter : public PdfConverter {
  public:
    void convert(const std::vector<PdfJob>&, const ConversionWatch&) override {
        throw DocumentSaveError(SaveErrorKind::General, "conversion failed");
    }
};

TEST(DocumentSaving, IntermediatesGoWhenTheConversionFails) {
    const std::string out = folder("неудачный pdf");
    FailingConverter converter;
    PdfQueue queue(&converter);
    const DocxTemplate t(
        DocxPackage::from_bytes(sornela::testing::docx_bytes(paragraph("{{ ФИО }}"))));
    short_version_save_result_file(run_folder(out), "Иванов", t.render({{"ФИО", "Иванов"}}), 0,
                                   queue);
    ASSERT_EQ(sornela::testing::files_in(out), std::vector<std::string>{"Иванов.docx"});
    EXPECT_THROW(queue.flush(), DocumentSaveError);
    EXPECT_TRUE(sornela::testing::files_in(out).empty());
}

TEST(DocumentSaving, CombiningNothingFails) {
    PdfQueue queue(nullptr);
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
    for (std::size_t i = 0; i < names.size(); ++i)
        second_short_version_save_result_file(run_folder(out), names[i],
                                              t.render({{"ФИО", names[i] + " Иван"}}),
                                              static_cast<int>(i), "Справка", queue);
    queue.flush();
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
    ASSERT_FALSE(composer.result().save(docx));
    converter->convert({{docx, out + "/сводный.pdf"}}, {});
    const std::string text = pdf_text(out + "/сводный.pdf");
    EXPECT_NE(text.find("Первый"), std::string::npos) << text;
    EXPECT_NE(text.find("Второй"), std::string::npos) << text;
}

}  // namespace
}  // namespace sornela::docs
