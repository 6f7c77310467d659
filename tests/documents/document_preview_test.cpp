/*
 * Checks the preview of a filled template in its two forms: HTML that marks where values came
 * from, and a docx that must equal what the real run writes. For the HTML, a template is rendered
 * with ValueMarks and the result goes with the same marks to document_html(), whose output is
 * searched for expected pieces. The row tests load a workbook into PreviewData, which maps sheet
 * rows to zero-based data rows, and then combine one such row with an opened template. The last
 * two tests run the document operations first and compare their files with the previews of the
 * same rows.
 */
#include "documents/document_preview.h"

#include <gtest/gtest.h>

#include <QFile>

#include "documents/preview_html.h"
#include "support/docx_fixture.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using docs::DocxPackage;
using docs::DocxTemplate;
using docs::RenderContext;
using testing::paragraph;

std::string read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Opened without the text flag, so no line ends are translated and the comparison sees the
    // bytes as stored.
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// One row of the text view: a template (body, header, footer), the row, and what its HTML must
// hold and must not.
struct HtmlCase {
    // Printed when a check fails; the generated test names carry just the case number.
    const char* label;
    std::string body, header, footer;
    // The values the template is rendered with, keyed by the names used in its tags.
    RenderContext context;
    // Pieces that must occur somewhere in the HTML; their order and number are not checked.
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
};

// The opening of a highlighted value, cut off inside the title attribute. A case appends the
// title, the closing quote and bracket, and then the value, so one constant serves any column.
const std::string kValue = R"(<span style="background-color:#fff0a0" title=")";
// The same kind of opening for a field that the table does not have, in the warning colour.
const std::string kMissing =
    R"(<span style="color:#b04000; font-weight:bold; text-decoration:underline" title=")";

// Properties go in as raw XML and the text is not escaped. The preserve attribute keeps spaces at
// the ends of a run, such as the one after "Справка: ", which Word's format otherwise lets a
// reader drop.
std::string run(const std::string& properties, const std::string& text) {
    return "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}

// The sizes are in EMU, 360000 to a centimetre: 1800000 by 1080000 is the 5,0 × 3,0 см that the
// image case expects.
std::string drawing(const char* cx, const char* cy) {
    return std::string(
               R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx=")") +
           cx + R"(" cy=")" + cy +
           R"("/><wp:docPr id="1" name="Рисунок"/></wp:inline></w:drawing></w:r></w:p>)";
}

const std::vector<HtmlCase>& html_cases() {
    // Built once, on the first call. The fields of a case are label, body, header, footer,
    // context, pieces to hold and pieces to lack. A value is marked by the columns it was computed
    // from: joining "Фамилия" and "Имя" gives one span naming both, while a quoted literal gives
    // no title at all. An empty value is shown as [пусто], so its place stays visible, but a loop
    // over an empty list leaves nothing.
    static const std::vector<HtmlCase> cases{
        {"bold, italic and underlined runs keep their formatting around a value",
         "<w:p>" + run("<w:b/>", "Справка: ") + run("<w:i/>", "{{ФИО}}") +
             run("<w:u w:val=\"single\"/>", " выдана") + "</w:p>",
         "",
         "",
         {{"ФИО", "Иванов"}},
         {"<b>Справка: </b>", "<i>" + kValue + "Колонка «ФИО»\">Иванов</span></i>",
          "<u> выдана</u>"},
         {}},
        {"a formatting switched off is no formatting",
         "<w:p>" + run("<w:b w:val=\"0\"/><w:u w:val=\"none\"/>", "обычный") + "</w:p>",
         "",
         "",
         {},
         {"<p>обычный</p>"},
         {"<b>", "<u>"}},
        {"alignment of paragraphs",
         "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>середина</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>справа</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t>по ширине</w:t></w:r></w:p>",
         "",
         "",
         {},
         {"<p align=\"center\">середина</p>", "<p align=\"right\">справа</p>",
          "<p align=\"justify\">по ширине</p>"},
         {}},
        {"a table as a table, a merged cell spanning its columns",
         "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + paragraph("Итого") +
             "</w:tc></w:tr><w:tr><w:tc>" + paragraph("{{ФИО}}") + "</w:tc><w:tc>" +
             paragraph("{{Отдел}}") + "</w:tc></w:tr></w:tbl>",
         "",
         "",
         {{"ФИО", "Иванов"}, {"Отдел", "Бухгалтерия"}},
         {"<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><td colspan=\"2\"><p>Итого</p></td></tr>",
          "<tr><td><p>" + kValue + "Колонка «ФИО»\">Иванов</span></p></td><td><p>" + kValue +
              "Колонка «Отдел»\">Бухгалтерия</span></p></td></tr></table>"},
         {}},
        {"headers and footers labelled, their values marked",
         paragraph("Текст"),
         paragraph("Организация {{Отдел}}"),
         paragraph("Страница"),
         {{"Отдел", "Бухгалтерия"}},
         {"<i>Верхний колонтитул</i>", "Организация " + kValue + "Колонка «Отдел»\">Бухгалтерия",
          "<i>Нижний колонтитул</i></p><p>Страница</p>"},
         {}},
        {"an image as a placeholder with its size",
         drawing("1800000", "1080000"),
         "",
         "",
         {},
         {"[Рисунок 5,0 × 3,0 см]"},
         {}},
        {"a page break marked",
         "<w:p><w:r><w:t>до</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>после</w:t></w:r></w:p>",
         "",
         "",
         {},
         {"до<br/><span style=\"color:gray\">─── Разрыв страницы ───</span><br/>после"},
         {}},
        {"a paragraph that starts a page marked before it",
         "<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>глава</w:t></w:r></w:p>",
         "",
         "",
         {},
         {"─── Разрыв страницы ───</p><p>глава</p>"},
         {}},
        {"a field the table lacks in the warning colour, named",
         paragraph("Отчество: {{Отчество}}"),
         "",
         "",
         {{"ФИО", "Иванов"}},
         {"Отчество: " + kMissing + "Поля «Отчество» нет в таблице\">{{Отчество}}</span>"},
         {}},
        {"an empty value still shown where it stands",
         paragraph("Дата: {{Дата_рождения}}."),
         "",
         "",
         {{"Дата_рождения", ""}},
         {"Дата: " + kValue + "Колонка «Дата_рождения»\">[пусто]</span>."},
         {}},
        {"a value made of two columns names both",
         paragraph("{{ Фамилия ~ ' ' ~ Имя }}"),
         "",
         "",
         {{"Фамилия", "Иванов"}, {"Имя", "Иван"}},
         {kValue + "Колонки «Фамилия», «Имя»\">Иванов Иван</span>"},
         {}},
        {"a literal is not from the row",
         paragraph("{{ 'текст' }}"),
         "",
         "",
         {},
         {"<p>текст</p>"},
         {"title="}},
        {"a condition that does not hold leaves its text out",
         paragraph("{% if Пол == 'Ж' %}уважаемая{% else %}уважаемый{% endif %}"),
         "",
         "",
         {{"Пол", "М"}},
         {"<p>уважаемый</p>"},
         {"уважаемая"}},
        {"a loop over the records reads each record's column",
         paragraph("{% for r in Итог %}{{ r.ФИО }};{% endfor %}"),
         "",
         "",
         {{"Итог", docs::TemplateValue(docs::TemplateList{RenderContext{{"ФИО", "Иванов"}},
                                                          RenderContext{{"ФИО", "Петров"}}})}},
         {kValue + "Колонка «ФИО»\">Иванов</span>;" + kValue + "Колонка «ФИО»\">Петров</span>;"},
         {}},
        {"a loop that repeats nothing shows nothing of its body",
         paragraph("[{% for r in Итог %}{{ r.ФИО }}{% endfor %}]"),
         "",
         "",
         {{"Итог", docs::TemplateValue(docs::TemplateList{})}},
         {"<p>[]</p>"},
         {"ФИО"}},
        {"text special to HTML is escaped",
         paragraph("{{ФИО}}"),
         "",
         "",
         {{"ФИО", "<b>Иванов & Ко</b>"}},
         {"&lt;b&gt;Иванов &amp; Ко&lt;/b&gt;"},
         {"<b>Иванов"}},
    };
    return cases;
}

// The parameterized cases are registered as "Cases/TextView", so the plain test named TextView
// further down forms a suite of its own.
class TextView : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(TextView, ShowsTheRenderedDocument) {
    const HtmlCase& c = GetParam();
    const DocxTemplate document_template(
        DocxPackage::from_bytes(testing::docx_bytes(c.body, c.header, c.footer)));
    // Filled by render() and then read by document_html(); both must get the same object, as the
    // marks belong to that one rendering.
    docs::ValueMarks marks;
    const std::string html =
        docs::document_html(document_template.render(c.context, {}, &marks), marks);
    for (const std::string& part : c.holds)
        EXPECT_NE(html.find(part), std::string::npos) << c.label << "\n" << part << "\n" << html;
    // These catch what a search for expected pieces cannot: a bold tag for bold switched off, the
    // other branch of a condition, or a value that reached the HTML unescaped.
    for (const std::string& part : c.lacks)
        EXPECT_EQ(html.find(part), std::string::npos) << c.label << "\n" << part << "\n" << html;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextView, ::testing::ValuesIn(html_cases()),
                         [](const ::testing::TestParamInfo<HtmlCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the labels with their spaces cannot be used. The index
                             // also keeps names unique, but it shifts when a case is inserted in
                             // the middle.
                             return "case" + std::to_string(param.index);
                         });

// The marks are only for showing: the document rendered with them differs, the one without is
// the run's.
TEST(TextView, RenderingWithoutAnObserverIsUnchanged) {
    const DocxTemplate document_template(
        DocxPackage::from_bytes(testing::docx_bytes(paragraph("{{ФИО}}"))));
    docs::ValueMarks marks;
    const RenderContext row{{"ФИО", "Иванов"}};
    const DocxPackage marked = document_template.render(row, {}, &marks);
    const DocxPackage plain = document_template.render(row);
    const std::string& main = plain.main_part_name();
    // Without marks the value stands in an ordinary text element, with nothing added around it.
    EXPECT_NE(plain.part(main).find("<w:t xml:space=\"preserve\">Иванов</w:t>"), std::string::npos);
    EXPECT_NE(marked.part(main), plain.part(main));
}

// Rows of a sheet: header, two data rows, a blank row and a third data row.
std::string four_rows_book() {
    // The header is sheet row 1, so the data rows are 2, 3 and 5, with indexes 0, 1 and 2. The
    // second data row has no name and a date that cannot be read, to exercise the fillers.
    return testing::text_grid_book({{"ФИО", "Дата_рождения", "Отдел"},
                                    {"Иванов", "2024-05-10 00:00:00", "Бухгалтерия"},
                                    {"", "завтра", ""},
                                    {},
                                    {"Петров", "10.05.2024", "Склад"}},
                                   "Лист1", "строки.xlsx");
}

TEST(PreviewRows, SheetRowNumbersSkipTheHeaderAndBlankRows) {
    const auto data = preview::PreviewData::of_template_table(four_rows_book(), "ФИО");
    ASSERT_EQ(data.row_count(), 3u);
    // Sheet numbers count from 1 and include the header and blank rows; indexes count data rows
    // only. The gap at row 4 shows that adding a constant to the index is not enough.
    EXPECT_EQ(data.sheet_row(0), 2u);
    EXPECT_EQ(data.sheet_row(1), 3u);
    EXPECT_EQ(data.sheet_row(2), 5u);
    // A row without a name is still a data row and gets a filler, which also ends up in its file
    // name.
    EXPECT_EQ(data.name(1), "Не заполнено");
    EXPECT_EQ(data.row_named("Петров"), std::optional<std::size_t>(2));
    // A part of the name in another letter case is enough to find the row.
    EXPECT_EQ(data.row_named("пет"), std::optional<std::size_t>(2));
    EXPECT_EQ(data.row_named("Сидоров"), std::nullopt);
}

struct RowCase {
    const char* typed;
    // Zero-based index of the data row, not the sheet row; nullopt when the input is refused.
    std::optional<std::size_t> row;
    // Empty when the row is accepted, otherwise the whole message.
    std::string refusal;
};

TEST(PreviewRows, ATypedRowNumberNamesADataRowOrIsRefused) {
    const auto data = preview::PreviewData::of_template_table(four_rows_book(), "ФИО");
    // Typed numbers are sheet rows: "2" gives index 0, and " 5 " gives index 2 once its spaces are
    // ignored. Row 4 lies between the limits 2 and 5 but is blank, so it is refused just like row
    // 40. Text that is not a plain number, including "-2", gets a different message.
    const std::vector<RowCase> cases{
        {"2", 0, ""},
        {" 5 ", 2, ""},
        {"1", std::nullopt,
         "Строка 1 занята заголовком таблицы.\nУкажите номер строки с данными: от 2 до 5"},
        {"4", std::nullopt,
         "Строки 4 нет среди строк с данными.\nУкажите номер строки с данными: от 2 до 5"},
        {"40", std::nullopt,
         "Строки 40 нет среди строк с данными.\nУкажите номер строки с данными: от 2 до 5"},
        {"вторая", std::nullopt,
         "Номер строки указан неверно: «вторая»\nУкажите номер строки листа с данными, например 2"},
        {"-2", std::nullopt,
         "Номер строки указан неверно: «-2»\nУкажите номер строки листа с данными, например 2"},
    };
    for (const RowCase& c : cases) {
        const preview::RowChoice choice = preview::choose_row(data, c.typed);
        EXPECT_EQ(choice.row, c.row) << c.typed;
        EXPECT_EQ(choice.refusal, c.refusal) << c.typed;
    }
}

// The preview renders from the run's own render context: dates as documents print them, the
// name filler, the one-space filler of empty cells.
TEST(PreviewRows, TheTextViewShowsTheRunsValues) {
    const auto data = preview::PreviewData::of_template_table(four_rows_book(), "ФИО");
    const std::string path = testing::write_file(
        "значения.docx", testing::docx_bytes(paragraph("{{ФИО}}|{{Дата_рождения}}|{{Отдел}}")));
    const preview::OpenedTemplate opened = preview::open_template(path);
    // Streams the error text, so a template that fails to open explains itself in the test output.
    ASSERT_TRUE(opened.document) << opened.error;
    const std::string first = preview::row_html(*opened.document, data, path, 0);
    // The cell holds "2024-05-10 00:00:00"; documents print the day first and drop the time.
    EXPECT_NE(first.find(">10.05.2024</span>"), std::string::npos) << first;
    const std::string second = preview::row_html(*opened.document, data, path, 1);
    EXPECT_NE(second.find(">Не заполнено</span>|"), std::string::npos) << second;
    // "завтра" is no date, so the value turns into an empty text, which the view shows as [пусто].
    EXPECT_NE(second.find("Колонка «Дата_рождения»\">[пусто]</span>"), std::string::npos) << second;
    // An empty cell in a column that is not a date becomes one space. It is not an empty text, so
    // it gets no [пусто] label.
    EXPECT_NE(second.find("Колонка «Отдел»\"> </span>"), std::string::npos) << second;
}

TEST(PreviewTemplate, ATagThatCannotBeParsedIsNamedWithItsParagraph) {
    // The tag lacks its second closing brace.
    const std::string path =
        testing::write_file("сломанный.docx", testing::docx_bytes(paragraph("Уважаемый {{ФИО}")));
    const preview::OpenedTemplate opened = preview::open_template(path);
    // A template that cannot be parsed leaves the document unset and fills the error instead, so
    // callers have to test the document before using it.
    EXPECT_FALSE(opened.document);
    EXPECT_NE(opened.error.find("Шаблон не удалось разобрать: ошибка в теге «{{ФИО}»"),
              std::string::npos)
        << opened.error;
    // Paragraphs are counted from 1.
    EXPECT_NE(opened.error.find("абзац 1"), std::string::npos) << opened.error;
}

// An expression that cannot be evaluated for the row is told instead of its document.
TEST(PreviewRows, ARowTheTemplateCannotFillIsTold) {
    const auto data = preview::PreviewData::of_template_table(four_rows_book(), "ФИО");
    // Adding a number to a text is valid syntax, so the template opens without an error. The
    // failure shows only when a row is filled in.
    const std::string path =
        testing::write_file("вычисление.docx", testing::docx_bytes(paragraph("{{ ФИО + 1 }}")));
    const preview::OpenedTemplate opened = preview::open_template(path);
    ASSERT_TRUE(opened.document);
    const std::string html = preview::row_html(*opened.document, data, path, 0);
    // The failure comes back as HTML to display in place of the document, not as an exception.
    EXPECT_EQ(html,
              "<p style=\"color:#b04000\">Документ для этой строки не удалось составить: шаблон "
              "не может вычислить одно из выражений.<br/>Создание документов по этому шаблону "
              "закончится ошибкой</p>");
}

// The preview of a row is byte for byte the document the template run writes for it.
TEST(PreviewDocument, EqualsTheDocumentTheRunWritesForTheRow) {
    const std::string book = four_rows_book();
    // The header holds a tag as well, so the comparison also covers a part outside the main text.
    const std::string templ = testing::write_file(
        "справка.docx", testing::docx_bytes(paragraph("{{ФИО}} {{Дата_рождения}} {{Отдел}}"),
                                            paragraph("{{Отдел}}")));
    const std::string folder = testing::fresh_folder("справки");
    TemplateDocumentsRequest request;
    request.template_file = templ;
    request.data_file = book;
    request.output_folder = folder;
    request.name_column = "ФИО";
    // Becomes the start of the file names: "Справка" and the name "Иванов" give "Справка
    // Иванов.docx".
    request.document_type = "Справка";
    testing::RecordingReporter reporter;
    run_operation(reporter, generate_docs_from_template_operation(), request);
    // Asserted, not just expected: without a finished run there are no files to compare with.
    ASSERT_EQ(reporter.boxes, testing::Boxes{"info: Создание документов завершено!"});

    const auto data = preview::PreviewData::of_template_table(book, "ФИО");
    const preview::OpenedTemplate opened = preview::open_template(templ);
    ASSERT_TRUE(opened.document);
    // Data row indexes, so "Петров" is 2 although it stands in sheet row 5. The nameless row is
    // included to compare the fillers too.
    const std::vector<std::pair<std::size_t, std::string>> rows{
        {0, "Справка Иванов.docx"}, {1, "Справка Не заполнено.docx"}, {2, "Справка Петров.docx"}};
    for (const auto& [row, file] : rows) {
        // Saved beside the run's documents under a name none of them has, and written anew for
        // each row.
        const std::string previewed = folder + "/предпросмотр.docx";
        // save() returns something that tests false on success, hence ASSERT_FALSE.
        ASSERT_FALSE(data.document(*opened.document, templ, row).save(previewed));
        EXPECT_EQ(read_file(previewed), read_file(folder + "/" + file)) << file;
    }
}

// The same for a separate template of the batch, whose records also hold the constants.
TEST(PreviewDocument, EqualsTheDocumentTheBatchWritesForTheRecord) {
    const std::string book =
        testing::WorkbookFixture()
            .sheet("Константы", testing::text_grid_xml({{"Имя", "Значение"}, {"Город", "Омск"}}))
            .sheet("Данные",
                   testing::text_grid_xml(
                       {{"ФИО", "Дата"}, {"Иванов", "2024-02-05"}, {"Петров", "31.02.2024"}}))
            .save("пакет.xlsx");
    // The folder has to be emptied before the template is written into it; the other way round the
    // template would be deleted.
    const std::string templates = testing::fresh_folder("шаблоны пакета");
    // The word "раздельный" makes the batch write one document per record. {{Город}} is not a data
    // column and can be filled only from the constants sheet.
    const std::string templ =
        testing::write_file("шаблоны пакета/Акт раздельный.docx",
                            testing::docx_bytes(paragraph("{{ФИО}}, {{Дата}}, {{Город}}")));
    const std::string folder = testing::fresh_folder("акты");
    BatchDocumentsRequest request;
    request.data_file = book;
    request.template_folder = templates;
    request.output_folder = folder;
    request.name_column = "ФИО";
    testing::RecordingReporter reporter;
    run_operation(reporter, processing_create_batch_documents_operation(), request);
    ASSERT_EQ(reporter.boxes, testing::Boxes{"info: Создание документов успешно завершено !"});

    // Takes the same workbook and name column as the request, so constants and records are
    // combined from the same input as in the run.
    const auto data = preview::PreviewData::of_batch(book, "ФИО");
    const preview::OpenedTemplate opened = preview::open_template(templ);
    ASSERT_TRUE(opened.document);
    // The second record has the impossible date 31.02.2024, so both ways of making the document
    // must treat a bad date alike.
    for (const auto& [row, file] : std::vector<std::pair<std::size_t, std::string>>{
             {0, "Акт _Иванов.docx"}, {1, "Акт _Петров.docx"}}) {
        const std::string previewed = folder + "/предпросмотр.docx";
        ASSERT_FALSE(data.document(*opened.document, templ, row).save(previewed));
        EXPECT_EQ(read_file(previewed), read_file(folder + "/" + file)) << file;
    }
}

}  // namespace
}  // namespace sornela
