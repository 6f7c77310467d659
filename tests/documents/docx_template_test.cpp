/*
 * Feeds small Word packages built in memory through template parsing, rendering and saving, then
 * reads the text back out of the result. The usual path runs from body XML through template_of to
 * render with a context, and body_text turns the rendered main part into one string. In that
 * string "|" parts paragraphs, so a paragraph left behind or lost changes the comparison. Parsing
 * happens when the template is built and evaluation when it is rendered, and the failure tests
 * rely on that split. The last tests work on packages without a template and on a folder of real
 * documents.
 */
#include "documents/docx_template.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include "support/docx_fixture.h"
#include "support/raw_zip.h"
#include "support/workbook_fixture.h"

namespace sornela::docs {
namespace {

using testing::paragraph;
using testing::word_text;

// Shared context with plain strings and one list of two maps. The two records differ in both
// fields, so a loop that repeats, drops or swaps a record shows up in the text.
RenderContext person() {
    return {{"ФИО", "Иванов Иван"},
            {"Дата_рождения", "05.03.2024"},
            {"Должность", "инженер"},
            {"Итог",
             TemplateValue(TemplateList{TemplateMap{{"Наименование", "Стол"}, {"Цена", "100"}},
                                        TemplateMap{{"Наименование", "Стул"}, {"Цена", "50"}}})}};
}

std::string body_text(const DocxPackage& document) {
    return word_text(document.part("word/document.xml"));
}

// Building the template already parses its tags, so the syntax tests can expect a throw from this
// call without rendering.
DocxTemplate template_of(const std::string& body, const std::string& header = "",
                         const std::string& footer = "") {
    return DocxTemplate(DocxPackage::from_bytes(testing::docx_bytes(body, header, footer)));
}

TEST(DocxTemplate, PlaceholdersSplitAcrossRunsRenderAsOne) {
    // Word split the tag with a spell-check mark and a bold run; the text around keeps its runs.
    const std::string body =
        "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Выдана </w:t></w:r><w:r><w:t>{</w:t></w:r><w:r><w:t>{</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr><w:t>ФИ</w:t></w:r><w:r w:rsidR=\"00A1\"><w:t>О</w:t></w:r><w:proofErr w:type=\"spellEnd\"/><w:r><w:t>}}</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">, {{ Должность }}</w:t></w:r></w:p>";
    const DocxPackage document = template_of(body).render(person());
    EXPECT_EQ(body_text(document), "Выдана Иванов Иван, инженер");
    // The source run has no xml:space attribute although its text ends in a space. The rendered
    // run must carry preserve, or Word would drop that space before the name, and it must still be
    // italic.
    EXPECT_NE(document.part("word/document.xml")
                  .find("<w:i/></w:rPr><w:t xml:space=\"preserve\">Выдана "),
              std::string::npos);
}

TEST(DocxTemplate, TableRowRepeatsPerRecord) {
    // Four source rows become three: the heading row stays, the two rows holding the tr tags
    // vanish, and the row between them is made once per record. That gives 2 + 2 × 2 = 6 cell
    // texts, with loop.index counting from 1.
    const std::string body = "<w:tbl><w:tr><w:tc>" + paragraph("Наименование") + "</w:tc><w:tc>" +
                             paragraph("Цена") +
                             "</w:tc></w:tr>"
                             "<w:tr><w:tc>" +
                             paragraph("{%tr for x in Итог %}") +
                             "</w:tc></w:tr>"
                             "<w:tr><w:tc>" +
                             paragraph("{{ loop.index }}. {{ x.Наименование }}") + "</w:tc><w:tc>" +
                             paragraph("{{ x.Цена }}") +
                             "</w:tc></w:tr>"
                             "<w:tr><w:tc>" +
                             paragraph("{%tr endfor %}") + "</w:tc></w:tr></w:tbl>";
    const DocxPackage document = template_of(body).render(person());
    EXPECT_EQ(body_text(document), "Наименование|Цена|1. Стол|100|2. Стул|50");
}

TEST(DocxTemplate, ParagraphTagsRemoveTheirParagraphs) {
    // A p tag takes its whole paragraph away and an r tag its whole run. Had the tag paragraphs
    // stayed behind empty, extra "|" marks would appear; the last paragraph keeps its first run
    // while the false condition removes the hidden one.
    const std::string body =
        paragraph("{%p if Должность == 'инженер' %}") + paragraph("Инженер {{ ФИО }}") +
        paragraph("{%p else %}") + paragraph("Другой") + paragraph("{%p endif %}") +
        "<w:p><w:r><w:t>Конец</w:t></w:r><w:r><w:t>{%r if false %}</w:t></w:r><w:r><w:t>скрыто</w:t></w:r><w:r><w:t>{%r endif %}</w:t></w:r></w:p>";
    EXPECT_EQ(body_text(template_of(body).render(person())), "Инженер Иванов Иван|Конец");
}

TEST(DocxTemplate, HeadersAndFootersAreRendered) {
    // The same context must reach parts other than the main one, and tags written without inner
    // spaces must work there too.
    const DocxPackage document = template_of(paragraph("Тело"), paragraph("Шапка: {{ФИО}}"),
                                             paragraph("Подвал {{Дата_рождения}}"))
                                     .render(person());
    EXPECT_EQ(word_text(document.part("word/header1.xml")), "Шапка: Иванов Иван");
    EXPECT_EQ(word_text(document.part("word/footer1.xml")), "Подвал 05.03.2024");
}

TEST(DocxTemplate, ValuesAreLiteralText) {
    const DocxTemplate t = template_of(paragraph("[{{ ФИО }}]"));
    // The value mixes markup, an ampersand, both kinds of quotes, a template tag, a line break, a
    // tab and outer spaces. The brackets in the template make lost spaces at either end visible,
    // and the inner tag must not be evaluated a second time.
    const RenderContext hostile{
        {"ФИО", "  <w:b/> & \"кавычки\" 'и' {{ x }}\nвторая строка\tтаб  "}};
    const DocxPackage document = t.render(hostile);
    EXPECT_EQ(body_text(document), "[  <w:b/> & \"кавычки\" 'и' {{ x }}\nвторая строка\tтаб  ]");
    // body_text gives the text after XML decoding, so the raw part is searched as well to show
    // that the value did not turn into a real element.
    EXPECT_EQ(document.part("word/document.xml").find("<w:b/>"), std::string::npos);
}

// A Word document has no escape form for what XML cannot hold: a lone surrogate (as texts read
// from workbooks keep it), U+FFFE, U+FFFF and bytes that are not UTF-8 show as U+FFFD.
TEST(DocxTemplate, CharactersXmlCannotHoldBecomeTheReplacementCharacter) {
    const DocxTemplate t = template_of(paragraph("[{{ ФИО }}]"));
    // The three bytes ED A0 80 encode a lone surrogate and become one U+FFFD, not three. U+FFFE
    // and the stray FF give one each, while the valid four-byte emoji stays. The literal is split
    // before "b" because that letter would otherwise be read as a further hex digit.
    const RenderContext odd{{"ФИО",
                             "a\xED\xA0\x80"
                             "b\xEF\xBF\xBE\xFF\xF0\x9F\x98\x80"}};
    const DocxPackage document = t.render(odd);
    EXPECT_EQ(body_text(document),
              "[a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80]");
}

TEST(DocxTemplate, UnknownNamesRenderEmptyAndEveryRenderIsFresh) {
    // One template object serves three renders with different contexts, so a name or a set
    // variable kept from an earlier render would show in a later one. The set tag itself leaves no
    // text.
    const DocxTemplate t = template_of(paragraph("{% set n = 1 %}[{{ Нет_такого }}]{{ ФИО }}"));
    EXPECT_EQ(body_text(t.render(person())), "[]Иванов Иван");
    EXPECT_EQ(body_text(t.render({{"ФИО", "Петров"}})), "[]Петров");
    EXPECT_EQ(body_text(t.render({})), "[]");
}

TEST(DocxTemplate, SyntaxAndEvaluationFailures) {
    // The first three fail while parsing: a name with a space in it, a loop never closed and an
    // expression never closed. The division is well formed and fails only when evaluated, hence
    // the other exception type.
    EXPECT_THROW(template_of(paragraph("{{Дата рождения}}")), TemplateSyntaxError);
    EXPECT_THROW(template_of(paragraph("{% for x in Итог %}")), TemplateSyntaxError);
    EXPECT_THROW(template_of(paragraph("{{ ФИО")), TemplateSyntaxError);
    EXPECT_THROW(template_of(paragraph("{{ 1/0 }}")).render(person()), TemplateRenderError);
}

TEST(DocxTemplate, SavedDocumentKeepsEveryPart) {
    const DocxTemplate t = template_of(paragraph("{{ФИО}}"), paragraph("Шапка"));
    const std::string path = sornela::testing::test_folder() + "/Справка Иванов.docx";
    // save returns something that tests false on success. ASSERT stops here on failure, since
    // opening the file would then tell nothing useful.
    ASSERT_FALSE(t.render(person()).save(path));
    const DocxPackage saved = DocxPackage::open(path);
    EXPECT_EQ(saved.part_names(), t.package().part_names());
    EXPECT_EQ(body_text(saved), "Иванов Иван");
    EXPECT_EQ(saved.part("word/header1.xml"), t.package().part("word/header1.xml"));
}

// Parts never read, read, changed, and copied under another name all come back as they were.
TEST(DocxPackage, SavedPartsKeepTheirContent) {
    const DocxPackage source = DocxPackage::from_bytes(
        testing::docx_bytes(paragraph("Справка"), paragraph("Шапка"), paragraph("Подвал")));
    DocxPackage document = DocxPackage::from_bytes(testing::docx_bytes(paragraph("Акт")));
    document.copy_part_from(source, "word/header1.xml", "word/header7.xml");
    document.set_part("word/new.xml", "<новая часть/>");
    // Taken before saving, so the last comparison also shows that writing the package leaves a
    // part already read as it was.
    const std::string read_before = document.part("word/document.xml");
    const std::string path = sornela::testing::test_folder() + "/части.docx";
    ASSERT_FALSE(document.save(path));
    const DocxPackage saved = DocxPackage::open(path);
    EXPECT_EQ(saved.part_names(), document.part_names());
    for (const std::string& name : document.part_names())
        EXPECT_EQ(saved.part(name), document.part(name)) << name;
    EXPECT_EQ(saved.part("word/header7.xml"), source.part("word/header1.xml"));
    EXPECT_EQ(saved.part("word/new.xml"), "<новая часть/>");
    EXPECT_EQ(saved.part("word/document.xml"), read_before);
}

TEST(DocxPackage, UnusablePackagesAreRefused) {
    EXPECT_THROW(DocxPackage::from_bytes("не документ"), DocumentError);
    EXPECT_THROW(DocxPackage::open(""), DocumentError);
    // A readable archive with no main document in it, unlike the first case, which is no archive
    // at all.
    const std::string no_main = sornela::testing::zip_parts({{"[Content_Types].xml", "<Types/>"}});
    EXPECT_THROW(DocxPackage::from_bytes(no_main), DocumentError);
    // The relationships part unpacks to 2^33 bytes, 8 GiB of zeros, from a far smaller deflated
    // stream. It must end in a DocumentError like the other unusable inputs.
    const std::string bomb = sornela::testing::assemble_zip(
        {{"_rels/.rels", sornela::testing::deflated_zeros(1ull << 33), true, 1ull << 33, 0}});
    EXPECT_THROW(DocxPackage::from_bytes(bomb), DocumentError);
}

TEST(Corpus, EveryDocxRendersOrFailsAsATemplate) {
    QDirIterator it(QStringLiteral(SORNELA_CORPUS_DIR), {QStringLiteral("*.docx")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // Each file lands in one of the three counters. An exception of another type leaves the loop
    // and fails the test.
    int rendered = 0, syntax = 0, unusable = 0;
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        try {
            const DocxTemplate t = DocxTemplate::open(path);
            // The empty context exercises unknown names and the filled one real values. A render
            // error is accepted in either pass, so such a file still counts as rendered.
            for (const RenderContext& context : {RenderContext{}, person()}) {
                try {
                    const DocxPackage document = t.render(context);
                    // The text is thrown away; reading the main part without an exception is the
                    // check.
                    for (const std::string& name : document.part_names())
                        if (name == document.main_part_name()) word_text(document.part(name));
                } catch (const TemplateRenderError&) {
                }
            }
            ++rendered;
        } catch (const TemplateSyntaxError&) {
            ++syntax;
        } catch (const DocumentError&) {
            ++unusable;
        }
    }
    // With no files the final comparison would be 0 > 0 and fail, so an absent corpus skips the
    // test.
    if (rendered + syntax + unusable == 0) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    std::cout << rendered << " rendered, " << syntax << " template syntax failures, " << unusable
              << " unusable\n";
    EXPECT_GT(rendered, syntax + unusable);
}

}  // namespace
}  // namespace sornela::docs
