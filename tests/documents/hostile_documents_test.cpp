/*
 * Builds Word packages in memory, many of them malformed, very deep, huge or not Word at all, and
 * checks how generation, combining, the batch run, the template check and the converter copy end.
 * Small helpers turn XML text into parts, parts into zip bytes and bytes into files under the test
 * folder. The operation tests then run the real operation with a recording reporter and compare
 * the exact list of message boxes and the files left in the output folder. The later tests work
 * one level lower, on templates and packages directly, and check sizes, text or the type of
 * exception.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iterator>

#include "documents/create_batch_documents.h"
#include "documents/document_names.h"
#include "documents/document_saving.h"
#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "documents/generate_docs.h"
#include "documents/pdf_converter.h"
#include "documents/template_check.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "support/docx_fixture.h"
#include "support/raw_zip.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela::docs {
namespace {

using testing::paragraph;
using Parts = std::vector<std::pair<std::string, std::string>>;

// Every root element built here from this string gets the w and r prefixes declared. A body that
// uses w: without them would be refused for its undeclared prefix and not for the defect a case is
// about.
const std::string kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Base of the relationship types: relationship() adds a slash and a short type, so "image" becomes
// this address followed by "/image".
const std::string kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The body goes in verbatim, neither escaped nor checked, which lets a case pass unbalanced tags
// or unknown entities. The same body gives the same bytes, and the converter copy test relies on
// that when it compares the copied part with a second call.
std::string word_document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + kNamespaces + "><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

// Entries are finished Relationship elements simply run together; an empty string gives a
// well-formed part without relationships.
std::string relationships(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           entries + "</Relationships>";
}

// Without the external flag the target is a part name relative to the folder of the part that owns
// the relationship, so "media/image1.png" for word/document.xml means word/media/image1.png. With
// it, TargetMode marks the target as an address outside the package.
std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external = false) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships + "/" + type +
           "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// A Word package with the main part as given, verbatim, and any further parts.
Parts word_parts(const std::string& document_xml, const Parts& more = {},
                 const std::string& document_rels = "") {
    // The content types must stay the first entry: not_a_word_main_part() edits them through
    // parts.front().
    Parts parts{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
         "ContentType=\"image/png\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument."
         "wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))},
        {"word/document.xml", document_xml},
        {"word/_rels/document.xml.rels", relationships(document_rels)}};
    // Further parts are appended without a look at their names, so a caller must not repeat one of
    // the four above.
    parts.insert(parts.end(), more.begin(), more.end());
    return parts;
}

std::string word_file(const std::string& file, const Parts& parts) {
    return testing::write_file(file, testing::zip_parts(parts));
}

// The name is used for both the opening and the closing tag, so it must come without attributes.
// For example, depth 2 around "x" with element "a" gives <a><a>x</a></a>; the XML stays
// well-formed at whatever depth, which leaves the depth itself as the only oddity.
std::string nested(const std::string& element, int depth, const std::string& inside) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<" + element + ">";
    xml += inside;
    for (int i = 0; i < depth; ++i) xml += "</" + element + ">";
    return xml;
}

// Two records under the heading ФИО, saved as a workbook whose path is returned. Two are needed so
// that a combining run has something to combine.
std::string people() {
    return testing::WorkbookFixture()
        .sheet(
            "Лист1",
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ФИО</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Иванов</t></is></c></row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Петров</t></is></c></row>")
        .save("люди.xlsx");
}

// Runs the whole generating operation as the program would and gives back the boxes it showed, in
// order. Callers compare the complete list, so an extra success box after an error fails a test
// just as a wrong text does.
std::vector<std::string> boxes_of_run(const std::string& template_path, const std::string& folder,
                                      bool combine) {
    TemplateDocumentsRequest request;
    request.template_file = template_path;
    request.data_file = people();
    request.output_folder = folder;
    request.name_column = "ФИО";
    request.document_type = "Справка";
    request.combine = combine;
    testing::RecordingReporter reporter;
    run_operation(reporter, generate_docs_from_template_operation(), request);
    return reporter.boxes;
}

// The system's temporary area pointed at a folder of the test's own while it runs (TMPDIR on
// Linux, TMP and TEMP on Windows).
class TemporaryArea {
  public:
    // The old values are read before they are overwritten and pushed in the order of kVariables;
    // the destructor pairs them up again by index.
    TemporaryArea() : folder_(testing::fresh_folder_for_environment("временные", "temporary")) {
        for (const char* name : kVariables) {
            previous_.push_back(qgetenv(name));
            qputenv(name, QByteArray::fromStdString(folder_));
        }
    }
    ~TemporaryArea() {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // qgetenv gives an empty array for a variable that is not set, so an empty old value
            // is restored by removing the variable instead of leaving it set to nothing.
            if (previous_[i].isEmpty())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], previous_[i]);
        }
    }
    // Hidden entries are listed too, so a leftover whose name starts with a dot is still noticed.
    // The entries for the folder itself and its parent are left out, since with them the list
    // could not be empty.
    std::vector<std::string> left_behind() const {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(QString::fromStdString(folder_))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            names.push_back(name.toStdString());
        return names;
    }

  private:
    // previous_ holds one value per name at the same index. A variable added here is saved and
    // restored without further changes, as both loops run over this array.
    static constexpr const char* kVariables[] = {"TMPDIR", "TMP", "TEMP"};
    std::string folder_;
    std::vector<QByteArray> previous_;
};

struct UnusableTemplate {
    std::string what;
    std::string bytes;
};

std::vector<UnusableTemplate> unusable_templates() {
    // Entity b stands for four times a, and a for three tags, so expanding the single &b; would
    // yield 4 × 3 = 12 tags. The case expects the template to be refused, not expanded.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"{{ФИО}}{{ФИО}}{{ФИО}}\"><!ENTITY b \"&a;&a;&a;&a;\">]><w:document " +
        kNamespaces + "><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>";
    // The first case leaves w:p open, so the closing body tag does not match. &nbsp; is no entity
    // of plain XML, which predefines only five. In the header case w:r is left open. In the last
    // case the condition starts inside a table cell and ends after the table: as it is false, the
    // closing tags of cell, row and table lie in the dropped stretch while their opening tags
    // stay, so the fault shows only in the rendered part.
    return {
        {"malformed main part",
         testing::zip_parts(word_parts(word_document("<w:p><w:r><w:t>{{ФИО}}</w:t></w:r>")))},
        {"DOCTYPE with entities", testing::zip_parts(word_parts(laughs))},
        {"unknown entity",
         testing::zip_parts(word_parts(word_document(paragraph("&nbsp;{{ФИО}}"))))},
        {"100,000 nested customXml", testing::zip_parts(word_parts(word_document(
                                         nested("w:customXml", 100000, paragraph("{{ФИО}}")))))},
        {"malformed header",
         testing::docx_bytes(paragraph("{{ФИО}}"), "<w:p><w:r><w:t>шапка</w:t></w:p>")},
        {"a tag closed inside an attribute (looped for ever)",
         testing::docx_bytes("<w:p><w:r><w:t>{{ ФИО </w:t><w:t x=\"}}\">б</w:t></w:r></w:p>")},
        {"tags that break the part once rendered",
         testing::docx_bytes("<w:tbl><w:tr><w:tc>" + paragraph("{%p if false %}") +
                             "</w:tc></w:tr></w:tbl>" + paragraph("{%p endif %}") +
                             paragraph("{{ФИО}}"))},
    };
}

// Each of these gave unopenable documents (or, nested deeply, a crash) and a success box.
TEST(HostileDocuments, UnusableTemplatesEndWithTheTemplateMessage) {
    for (const UnusableTemplate& t : unusable_templates()) {
        // A fresh folder for each case keeps a file written by one template from being counted
        // against the next.
        const std::string folder = testing::fresh_folder("документы");
        EXPECT_EQ(boxes_of_run(testing::write_file("шаблон.docx", t.bytes), folder, false),
                  std::vector<std::string>{std::string("error: ") + kTemplateSyntaxMessage})
            << t.what;
        // The error box alone is not enough: the run must also leave no document behind, not even
        // a partial one.
        EXPECT_EQ(testing::files_in(folder), std::vector<std::string>{}) << t.what;
    }
}

// password_protected selects the expected box, because such a file is reported by its own message
// while the other foreign files get the general one.
struct ForeignFile {
    std::string what;
    std::string bytes;
    bool password_protected;
};

// The package stays a good Word package in all but the declared type of its main part, so a
// refusal can come only from that declaration and not from the XML.
std::string not_a_word_main_part() {
    Parts parts = word_parts(word_document(paragraph("{{ФИО}}")));
    const std::string word_type =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    std::string& types = parts.front().second;
    // If the type were no longer found in the content types, replace would be called with npos and
    // throw std::out_of_range, so this case cannot silently turn into an ordinary Word file.
    types.replace(
        types.find(word_type), word_type.size(),
        "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
    return testing::zip_parts(parts);
}

// Files a user may pick as a template that hold no Word document at all.
std::vector<ForeignFile> foreign_files() {
    // The first three are real zip archives that open as such and fail on what they hold or
    // declare; the last is a compound file and no zip at all. The stream names in it are what
    // marks it as an encrypted document.
    return {
        {"workbook renamed .docx",
         testing::WorkbookFixture()
             .sheet("Лист1", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
             .bytes(),
         false},
        {"a zip without a main part", testing::zip_parts({{"readme.txt", "{{ФИО}}"}}), false},
        {"a main part declared as a presentation", not_a_word_main_part(), false},
        // Word saves a document with a password as a compound file holding the encrypted
        // package.
        {"password-protected document",
         testing::compound_file_bytes({"EncryptionInfo", "EncryptedPackage"}), true},
    };
}

// The smallest workbook a batch run can work from: constants with a heading row only, and one
// record. The data is good, so a failure in the test below comes from the template.
std::string batch_data() {
    return testing::WorkbookFixture()
        .sheet("Константы", testing::text_grid_xml({{"Константа", "Значение"}}))
        .sheet("Данные", testing::text_grid_xml({{"ФИО"}, {"Иванов"}}))
        .save("пакет.xlsx");
}

// Such a file was opened as a template with badly written tags (the template message), or, in
// the check, as a template without fields. It is refused as a template that cannot be read; a
// password-protected one is told as such, as a password-protected workbook is.
TEST(HostileDocuments, FilesThatHoldNoWordDocumentAreRefusedAsUnreadableTemplates) {
    // Each file is tried in four ways: opening the package, generating from it as a single
    // template, a batch run over a folder that holds it, and the template check. The wording of
    // the box differs between the last three, so each is compared separately.
    for (const ForeignFile& f : foreign_files()) {
        EXPECT_THROW(DocxPackage::from_bytes(f.bytes), DocumentError) << f.what;
        const std::string path = testing::write_file("шаблон.docx", f.bytes);
        const std::string folder = testing::fresh_folder("документы");
        EXPECT_EQ(boxes_of_run(path, folder, false),
                  std::vector<std::string>{
                      f.password_protected
                          ? testing::password_protected_box(path)
                          : "error: Возникла ошибка!!! Подробности ошибки в файле error.log"})
            << f.what;
        EXPECT_EQ(testing::files_in(folder), std::vector<std::string>{}) << f.what;

        const std::string templates = testing::fresh_folder("шаблоны");
        // The batch run takes its templates from a folder, so the file is copied into a new one.
        // QFile::copy does not overwrite, which is one more reason for the folder to be fresh in
        // each round.
        const std::string batch_template = templates + "/Шаблон справка раздельный.docx";
        QFile::copy(QString::fromStdString(path), QString::fromStdString(batch_template));
        const std::string results = testing::fresh_folder("результаты");
        testing::RecordingReporter reporter;
        run_operation(reporter, processing_create_batch_documents_operation(),
                      {batch_data(), templates, results, "ФИО"});
        // The batch run reports an unreadable template through its general box for a file that
        // could not be made, which names the full path of the template. Only the password case
        // gets a box of its own.
        EXPECT_EQ(
            reporter.boxes,
            std::vector<std::string>{
                f.password_protected
                    ? testing::password_protected_box(batch_template)
                    : "error: Не удалось создать файл с названием " + batch_template +
                          "\nУменьшите количество символов в соответствующей строке файла с данными в колонке по которой создаются имена файлов или выберите более короткий путь к итоговой папке"})
            << f.what;
        EXPECT_EQ(testing::files_in(results), std::vector<std::string>{}) << f.what;

        // A second reporter keeps the boxes of the check apart from those of the batch run. The
        // check returns no result for such a file, and its box gives the bare file name instead of
        // the path.
        testing::RecordingReporter checking;
        EXPECT_FALSE(check_template(checking, path, people()).has_value()) << f.what;
        EXPECT_EQ(
            checking.boxes,
            std::vector<std::string>{f.password_protected ? testing::password_protected_box(path)
                                                          : "error: Не удалось прочитать шаблон "
                                                            "шаблон.docx\nВозможно файл поврежден"})
            << f.what;
    }
}

TEST(HostileDocuments, CombiningADeeplyNestedDocumentFailsAndRemovesItsTemporaryFolder) {
    const std::string deep =
        word_file("глубокий.docx",
                  word_parts(word_document(nested("w:customXml", 100000, paragraph("{{ФИО}}")))));
    // Set up before the first run, so that a temporary folder made from here on lands in the
    // watched area. The template itself is written beforehand and is not part of what
    // left_behind() lists.
    const TemporaryArea area;
    const std::string folder = testing::fresh_folder("документы");
    EXPECT_EQ(boxes_of_run(deep, folder, true),
              std::vector<std::string>{std::string("error: ") + kTemplateSyntaxMessage});
    PdfQueue pdfs(nullptr);
    const std::vector<RenderContext> records{RenderContext{{"ФИО", "Иванов"}},
                                             RenderContext{{"ФИО", "Петров"}}};
    // The same failure one level down: here the exception itself is seen, which the operation
    // above turned into the box. Two records are passed so that there is something to join.
    EXPECT_THROW(combine_records(deep, records, {"Иванов", "Петров"}, false,
                                 OutputFolder(folder, {"занят", "сбой"}), pdfs),
                 TemplateSyntaxError);
    // Appending a rendered document nested that deep, as a combining step would.
    const DocxPackage shallow = DocxPackage::from_bytes(testing::docx_bytes(paragraph("база")));
    DocxComposer composer(shallow);
    // Opening and appending share one statement, so the refusal may come from either. It is a
    // DocumentError here and not a TemplateSyntaxError, since the file is taken as a finished
    // document and not as a template.
    EXPECT_THROW(composer.append(DocxPackage::open(deep)), DocumentError);
    // Checked after all three failures, so one look covers what any of them left in the temporary
    // area.
    EXPECT_EQ(area.left_behind(), std::vector<std::string>{});
    EXPECT_EQ(testing::files_in(folder), std::vector<std::string>{});
}

TEST(HostileDocuments, ConverterCopyKeepsNoExternalTargetButHyperlinks) {
    const std::string body = paragraph("{{ФИО}}");
    // Relationships rId2 to rId4 of the main part and the attached template of the settings part
    // point outside the package and must go. rId5 points outside too but is a hyperlink, and rId1
    // and rId6 are internal, so these three stay. Ids are counted per part, so rId1 can occur in
    // both without a clash.
    const std::string source = word_file(
        "внешние.docx",
        word_parts(word_document(body),
                   {{"word/media/image1.png", "PNG"},
                    {"word/settings.xml", "<w:settings " + kNamespaces + "/>"},
                    {"word/_rels/settings.xml.rels",
                     relationships(relationship("rId1", "attachedTemplate",
                                                "file:///C:/Шаблоны/Normal.dotm", true))}},
                   relationship("rId1", "image", "media/image1.png") +
                       relationship("rId2", "image", "file:///etc/passwd", true) +
                       relationship("rId3", "image", "https://example.org/tracker.png", true) +
                       relationship("rId4", "oleObject", "file:///home/user/secret.xlsx", true) +
                       relationship("rId5", "hyperlink", "https://example.org/", true) +
                       relationship("rId6", "settings", "settings.xml")));
    const std::string copy = testing::test_folder() + "/копия.docx";
    write_converter_copy(source, copy);
    const auto archive = package::Archive::open_file(copy);
    std::vector<std::string> kept;
    // The settings part is read as well, because its own relationships could carry an external
    // target even when those of the main part are filtered.
    for (const std::string& part :
         {std::string("word/document.xml"), std::string("word/settings.xml")})
        for (const package::Relationship& r : package::read_relationships(archive, part))
            kept.push_back(r.id + " " + r.target);
    // Internal targets come back resolved against the package, "media/image1.png" as
    // "word/media/image1.png", while the hyperlink keeps its address as written. Nothing in the
    // list comes from the settings part, whose only relationship was external.
    EXPECT_EQ(kept,
              (std::vector<std::string>{"rId1 word/media/image1.png", "rId5 https://example.org/",
                                        "rId6 word/settings.xml"}));
    EXPECT_EQ(archive.read("word/media/image1.png"), "PNG");
    // The text of the main part must be unchanged byte for byte: filtering touches the
    // relationships, not the body that refers to them.
    EXPECT_EQ(archive.read("word/document.xml"), word_document(body));
}

// An empty table of 1,500 rows and 6 columns makes a part that compresses below 1%: a legitimate
// template that the ratio rule alone refused.
TEST(HostileDocuments, HighlyCompressibleEmptyTableIsAccepted) {
    const std::string cell =
        "<w:tc><w:tcPr><w:tcW w:w=\"1596\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc "
        "w:val=\"center\"/></w:pPr></w:p></w:tc>";
    // A row comes to 715 characters, 110 for each of its six cells and 55 around them, so 1,500
    // rows make 1,072,500 characters of nearly pure repetition.
    std::string row = "<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>";
    for (int c = 0; c < 6; ++c) row += cell;
    row += "</w:tr>";
    std::string table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (int r = 0; r < 1500; ++r) table += row;
    table += "</w:tbl>";
    const std::string document_xml = word_document(paragraph("Список {{ФИО}}") + table);
    const std::string bytes = testing::zip_parts(word_parts(document_xml));
    // Guards the premise of the test. With a little over a million characters of XML the whole
    // archive must stay below roughly 10,700 bytes; otherwise the template would no longer be an
    // extreme one and its acceptance would show nothing.
    ASSERT_LT(bytes.size() * 100, document_xml.size()) << "the part should compress below 1%";
    const DocxTemplate templ(DocxPackage::from_bytes(bytes));
    const DocxPackage document = templ.render({{"ФИО", "Иванов"}});
    const std::string& rendered = document.part("word/document.xml");
    EXPECT_NE(rendered.find("Список Иванов"), std::string::npos);
    std::size_t rows = 0;
    // The closing bracket in the pattern keeps <w:trPr> and <w:trHeight> from being counted as
    // rows. The search resumes one character past the last hit, so no row is counted twice.
    for (std::size_t at = rendered.find("<w:tr>"); at != std::string::npos;
         at = rendered.find("<w:tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1500u);
}

// The zip entries are assembled by hand, so their checksums must be computed here. The length is
// narrowed to zlib's uInt, which is enough for the small parts passed to it.
std::uint32_t crc_of(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A part that nothing renders is carried over as it is stored, never inflated: a template may
// hold a part beyond every bound (here 2 GiB of zeros) as long as nobody reads it.
TEST(HostileDocuments, PartsNotRenderedAreCopiedAsStored) {
    // Two shifted left by 30 is 2,147,483,648 bytes. The shift is done on a 64-bit value because
    // the result does not fit a signed 32-bit integer.
    constexpr std::uint64_t kHuge = std::uint64_t{2} << 30;
    std::vector<testing::RawEntry> entries;
    for (const auto& [name, content] : word_parts(word_document(paragraph("{{ФИО}}"))))
        entries.push_back({name, content, false, content.size(), crc_of(content)});
    const std::string zeros = testing::deflated_zeros(kHuge);
    // The entry holds the deflated bytes but declares the full 2 GiB. Its checksum is given as 0
    // without being computed, as the test expects nobody to inflate the part and compare.
    entries.push_back({"word/media/unused.bin", zeros, true, kHuge, 0});
    const std::string path = testing::write_file("большой.docx", testing::assemble_zip(entries));

    const DocxTemplate templ = DocxTemplate::open(path);
    const std::string saved = testing::test_folder() + "/сохранённый.docx";
    // A false result means the document was saved. ASSERT stops the test here, since the lines
    // below open the saved file.
    ASSERT_FALSE(templ.render({{"ФИО", "Иванов"}}).save(saved));
    const package::EntryInfo copied =
        package::Archive::open_file(saved).info("word/media/unused.bin");
    EXPECT_EQ(copied.size, kHuge);
    // Equal compressed sizes show that the stored bytes were passed on as they were; the declared
    // size alone would also match after inflating and compressing again.
    EXPECT_EQ(copied.compressed_size, zeros.size());
    // Reading it is refused by the bound of one part, and the log names that bound.
    EXPECT_THROW(templ.package().part("word/media/unused.bin"), DocumentError);
}

// "{%p", "{%tr" and "{{r" tags took time quadratic in their number (50,000 tags: 17 s); each is
// now one step of a single pass over the part.
TEST(HostileDocuments, ManyStructureTagsRenderInOnePass) {
    std::string body;
    // Outside a for loop the name loop is not defined, so the condition holds and each name is
    // printed. Every round adds three tags, 60,000 in all, and the paragraphs holding only a {%p
    // tag must vanish from the result.
    for (int i = 0; i < 20000; ++i)
        body += paragraph("{%p if loop is undefined %}") + paragraph("{{r ФИО }}") +
                paragraph("{%p endif %}");
    const DocxTemplate templ(DocxPackage::from_bytes(testing::docx_bytes(body)));
    const std::string text =
        testing::word_text(templ.render({{"ФИО", "Иванов"}}).part("word/document.xml"));
    // word_text puts a bar between paragraphs, so the first name stands without one and the other
    // 19,999 follow with it. A leftover empty paragraph would show up as an additional bar.
    std::string expected = "Иванов";
    for (int i = 1; i < 20000; ++i) expected += "|Иванов";
    EXPECT_EQ(text, expected);
}

// What a fuzz finding comes to once fixed: a refusal or a rendered document.
std::string outcome_of_package(const std::string& bytes) {
    // Goes the way of a combining run: open, render two records, append the second to the first
    // and build the result. Only the three exceptions by which the library refuses input are
    // caught; another one leaves the function and fails the test.
    try {
        const DocxTemplate templ(DocxPackage::from_bytes(bytes));
        DocxComposer composer(templ.render({{"ФИО", "Иванов"}}));
        composer.append(templ.render({{"ФИО", "Петров"}}));
        (void)composer.result();
        return "rendered";
    } catch (const DocumentError&) {
        return "refused";
    } catch (const TemplateSyntaxError&) {
        return "refused";
    } catch (const TemplateRenderError&) {
        return "refused";
    }
}

// Compiles the text twice, first as a bare template and then after prepare_word_xml, which treats
// it as the XML of a part. A refusal of the bare text ends the attempt before the second form is
// reached.
std::string outcome_of_template(const std::string& source) {
    try {
        (void)CompiledTemplate(source).render({{"ФИО", "Иванов"}}, escape_word_text);
        (void)CompiledTemplate(prepare_word_xml(source))
            .render({{"ФИО", "Иванов"}}, escape_word_text);
        return "rendered";
    } catch (const TemplateSyntaxError&) {
        return "refused";
    } catch (const TemplateRenderError&) {
        return "refused";
    }
}

// The string is built with an explicit length, because fuzz inputs may contain zero bytes that
// would otherwise cut it short. A file that cannot be opened reads as empty.
std::string read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// The inputs the fuzz targets found (kept beside them) end as a refusal or a document, quickly:
// a crash, a hang or any other exception fails the test.
TEST(HostileDocuments, FuzzFindingsEndAsRefusalsOrDocuments) {
    // SORNELA_FUZZ_DIR is a macro that must be defined when this is compiled, as a UTF-8 string
    // literal with the path of the fuzz folder.
    const QDir fuzz(QString::fromUtf8(SORNELA_FUZZ_DIR));
    std::size_t found = 0;
    for (const QFileInfo& file :
         QDir(fuzz.filePath(QStringLiteral("docx_regressions"))).entryInfoList(QDir::Files)) {
        // Both outcomes are non-empty, so either one passes; what is really tested is that the
        // call returns at all.
        EXPECT_NE(outcome_of_package(read_all(file.filePath())), "")
            << file.fileName().toStdString();
        ++found;
    }
    for (const QFileInfo& file :
         QDir(fuzz.filePath(QStringLiteral("template_regressions"))).entryInfoList(QDir::Files)) {
        EXPECT_NE(outcome_of_template(read_all(file.filePath())), "")
            << file.fileName().toStdString();
        ++found;
    }
    // A folder that does not exist lists as empty, and both loops would then pass without running
    // anything. The count turns such a misplaced path into a failure.
    EXPECT_GT(found, 0u);
}

}  // namespace
}  // namespace sornela::docs
