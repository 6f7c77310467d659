// Rendering a one-page template with 12 placeholders and a small table for 1,000 records and
// saving 1,000 .docx files; combining them into one document; 100 PDF copies; the template tab's
// modes over 1,000 rows; a batch of 5 templates over 500 records.
//   documents_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "documents/create_batch_documents.h"
#include "documents/document_saving.h"
#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "documents/generate_docs.h"
#include "run/operation_kit.h"
#include "tables/result_workbook.h"

namespace {

using namespace sornela::docs;

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Serves two ends: the document part binds it to the prefix r, and the relationship types are
// formed by appending a suffix to it, as in kR + "/officeDocument" and kR + "/styles".
const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One list feeds the placeholders of the template, the keys of each record and the header row of
// the data workbook, which is what keeps the three in step. Its length matters too: the twelve
// names fill columns 1 to 12 of the data workbook, so the tree columns "13,14" in
// generate_from_template must move when a name is added or removed.
const char* const kFields[] = {"ФИО",       "Дата_рождения", "Адрес",        "Телефон",
                               "Должность", "Отдел",         "Номер",        "Дата",
                               "Основание", "Сумма",         "Руководитель", "Исполнитель"};

// The text goes into the XML as it is, so a caller must not pass a bare "&" or "<". The space
// attribute keeps leading and trailing blanks, and a size of 28 half-points is 14 pt.
std::string paragraph(const std::string& text) {
    return "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Times New "
           "Roman\"/><w:sz w:val=\"28\"/></w:rPr><w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r></w:p>";
}

// A table cell has to contain a paragraph, hence the wrapping even for a cell that holds only a
// loop tag. The width is in twentieths of a point: 3000 is 150 pt.
std::string cell(const std::string& text) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + paragraph(text) +
           "</w:tc>";
}

// Assembles the whole package in memory. The heading repeats two of the twelve fields, so the body
// carries fourteen simple placeholders besides the table's.
std::string template_bytes() {
    std::string body = paragraph("СПРАВКА № {{ Номер }} от {{ Дата }}");
    for (const char* field : kFields)
        body += paragraph(std::string(field) + ": {{ " + field +
                          " }} — текст справки, который занимает строку.");
    // The loop tags sit in rows of their own, around the one row to be repeated. The variable x
    // runs over the maps that records() stores under "Итог", so the names after "x." must equal
    // the keys of those maps.
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/></w:tblPr><w:tr>" +
            cell("Наименование") + cell("Цена") +
            "</w:tr>"
            "<w:tr>" +
            cell("{%tr for x in Итог %}") + "</w:tr><w:tr>" + cell("{{ x.Наименование }}") +
            cell("{{ x.Цена }}") + "</w:tr><w:tr>" + cell("{%tr endfor %}") + "</w:tr></w:tbl>";
    std::string styles = std::string("<w:styles xmlns:w=\"") + kW + "\">";
    // No paragraph refers to these styles, Style0 to Style149; they only give the styles part some
    // bulk.
    for (int i = 0; i < 150; ++i)
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"Style" + std::to_string(i) +
                  "\"><w:name w:val=\"Стиль " + std::to_string(i) +
                  "\"/><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>";
    styles += "</w:styles>";
    std::string filler(40000, 'x');  // stands for the theme, settings and fonts of a real document
    // The two defaults cover the relationship files and plain XML parts; only the main document
    // needs an override by name. The filler sits inside an XML comment, where "--" is not allowed,
    // so it must stay free of hyphen pairs.
    const std::vector<std::pair<std::string, std::string>> parts{
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         std::string("<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"") +
             kR + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", std::string("<w:document xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR +
                                  "\"><w:body>" + body + "<w:sectPr/></w:body></w:document>"},
        {"word/_rels/document.xml.rels",
         std::string("<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId2\" Type=\"") +
             kR + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"word/styles.xml", styles},
        {"word/theme/theme1.xml",
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><!--" +
             filler + "--></a:theme>"}};
    return sornela::bench::package_bytes(parts);
}

// Record 7 holds "Адрес 7", "Телефон 7" and so on for each field, plus the list for the table. A
// key missing here would leave a placeholder of template_bytes() without a value.
std::vector<RenderContext> records(int count) {
    std::vector<RenderContext> out;
    for (int i = 0; i < count; ++i) {
        RenderContext r;
        for (const char* field : kFields)
            r.emplace_back(field, std::string(field) + " " + std::to_string(i));
        // Two maps, so the loop in the template's table has two items to go through.
        r.emplace_back("Итог", TemplateValue(TemplateList{
                                   TemplateMap{{"Наименование", "Стол"}, {"Цена", "100"}},
                                   TemplateMap{{"Наименование", "Стул"}, {"Цена", "50"}}}));
        out.push_back(std::move(r));
    }
    return out;
}

// Takes only the path, so the QTemporaryDir must outlive every use of the result: its destructor
// deletes the folder.
sornela::OutputFolder result_folder(const QTemporaryDir& folder) {
    return sornela::OutputFolder(folder.path().toStdString(), {"занят", "сбой"});
}

// The template is opened and the contexts are built before the loop, so neither counts towards the
// time of rendering and saving.
void render_and_save_1000(benchmark::State& state) {
    const DocxTemplate t(DocxPackage::from_bytes(template_bytes()));
    const auto contexts = records(1000);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        // A queue without a converter: save_result_file takes one in any case, and the false
        // passed with it asks for no PDF copy.
        PdfQueue none(nullptr);
        for (std::size_t i = 0; i < contexts.size(); ++i)
            save_result_file(result_folder(out), "Справка " + std::to_string(i),
                             t.render(contexts[i]), static_cast<int>(i), false, none);
    }
}

// The 1,000 parts are rendered and saved once, ahead of the loop, and each pass reads the same
// files again. Their folder must therefore live until the loop ends.
void combine_1000(benchmark::State& state) {
    QTemporaryDir parts;
    const DocxTemplate t(DocxPackage::from_bytes(template_bytes()));
    const auto contexts = records(1000);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        // The order of combining is that of this vector, not of a folder listing, so 10.docx
        // follows 9.docx rather than 1.docx.
        paths.push_back(QDir(parts.path())
                            .filePath(QString::number(i) + QStringLiteral(".docx"))
                            .toStdString());
        t.render(contexts[i]).save(paths.back());
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        PdfQueue none(nullptr);
        // The first document goes in apart from the other 999. front() and begin() + 1 both need a
        // list that is not empty, which records(1000) ensures.
        combine_all_docx(paths.front(), {paths.begin() + 1, paths.end()}, false, result_folder(out),
                         none);
    }
}

void pdf_copies_100(benchmark::State& state) {
    auto converter = find_pdf_converter();
    // Without a converter the benchmark is reported as skipped, and the return leaves before any
    // document is prepared.
    if (!converter) {
        state.SkipWithError("no PDF converter installed");
        return;
    }
    const DocxTemplate t(DocxPackage::from_bytes(template_bytes()));
    const auto contexts = records(100);
    for (auto _ : state) {
        QTemporaryDir out;
        // The queue gets a plain pointer while `converter` keeps the ownership, so the converter
        // has to be declared first and outlast the queue.
        PdfQueue queue(converter.get());
        for (std::size_t i = 0; i < contexts.size(); ++i)
            save_result_file(result_folder(out), "Справка " + std::to_string(i),
                             t.render(contexts[i]), static_cast<int>(i), true, queue);
        // Called inside the timed loop and while `out` still exists, so the work the queue has
        // left counts towards the time and finds its folder.
        queue.flush();
    }
}

// A data workbook of `rows` records with the template's fields; "Отдел" (10 values) and
// "Участок" (5 values) make a two-level folder tree. With `constants`, a constants sheet comes
// first.
std::string data_workbook(const QString& folder, int rows, bool constants) {
    sornela::ResultWorkbook book;
    if (constants) {
        // The constants take over the workbook's initial sheet, and the records then go to a
        // second sheet, "Данные". Without constants the records use the initial sheet.
        sornela::ResultSheet& sheet = *book.sheet("Sheet");
        sheet.set(0, 0, sornela::Value("Константа"));
        sheet.set(1, 0, sornela::Value("Организация"));
        sheet.set(1, 1, sornela::Value("ООО Ромашка"));
    }
    sornela::ResultSheet& sheet = constants ? book.create_sheet("Данные") : *book.sheet("Sheet");
    std::uint32_t c = 0;
    for (const char* field : kFields) sheet.set(0, c++, sornela::Value(field));
    // After the loop c is 12, counted from zero, so these two headers stand in columns 13 and 14
    // as a user counts them. "Отдел" is also a field, in column 6, where each row has its own
    // value; only column 13 repeats its values.
    sheet.set(0, c, sornela::Value("Отдел"));
    sheet.set(0, c + 1, sornela::Value("Участок"));
    for (int r = 1; r <= rows; ++r) {
        c = 0;
        for (const char* field : kFields)
            sheet.set(static_cast<std::uint32_t>(r), c++,
                      sornela::Value(std::string(field) + " " + std::to_string(r)));
        // Since 5 divides 10, each department goes with one section: row 7 and row 17 both give
        // "Отдел 7" and "Участок 2". That makes ten distinct pairs, each with 100 rows out of
        // 1,000.
        sheet.set(static_cast<std::uint32_t>(r), c,
                  sornela::Value("Отдел " + std::to_string(r % 10)));
        sheet.set(static_cast<std::uint32_t>(r), c + 1,
                  sornela::Value("Участок " + std::to_string(r % 5)));
    }
    const std::string path = QDir(folder).filePath(QStringLiteral("данные.xlsx")).toStdString();
    book.save(path);
    return path;
}

// The data workbook and the template are written once, and each pass gets a new output folder. The
// two flags go straight into the request and select the mode under test.
void generate_from_template(benchmark::State& state, bool combine, bool tree) {
    QTemporaryDir inputs;
    const std::string data = data_workbook(inputs.path(), 1000, false);
    const std::string templ =
        QDir(inputs.path()).filePath(QStringLiteral("шаблон.docx")).toStdString();
    DocxPackage::from_bytes(template_bytes()).save(templ);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::TemplateDocumentsRequest request;
        request.template_file = templ;
        request.data_file = data;
        request.output_folder = out.path().toStdString();
        // The values of this column run from "ФИО 1" to "ФИО 1000", so no two records share a
        // name.
        request.name_column = "ФИО";
        request.document_type = "Справка";
        request.combine = combine;
        request.folder_tree = tree;
        // Column numbers counted from 1, matching the two columns data_workbook() adds after the
        // fields. The entry is filled in every mode, also when folder_tree is false.
        request.tree_columns_entry = "13,14";
        sornela::run_operation(reporter, sornela::generate_docs_from_template_operation(), request);
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
    }
}

void batch_500(benchmark::State& state) {
    QTemporaryDir inputs;
    const std::string data = data_workbook(inputs.path(), 500, true);
    const QDir templates(QDir(inputs.path()).filePath(QStringLiteral("шаблоны")));
    QDir().mkpath(templates.path());
    const DocxPackage separate = DocxPackage::from_bytes(template_bytes());
    // The five files have the same content and differ only in name: two end in "раздельный", two
    // in "общий", one in neither. Any difference in how the batch treats them can come only from
    // the name.
    for (const char* name : {"Справка раздельный.docx", "Заявление раздельный.docx",
                             "Список общий.docx", "Реестр общий.docx", "Сводка.docx"})
        separate.save(templates.filePath(QString::fromUtf8(name)).toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::run_operation(
            reporter, sornela::processing_create_batch_documents_operation(),
            {data, templates.path().toStdString(), out.path().toStdString(), "ФИО"});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
    }
}

// A template of `tags` paragraph tags and as many run outputs: opening it prepares every tag in
// one pass, so the time grows with the number of tags, not with its square.
void structure_tags(benchmark::State& state) {
    // Each round adds two paragraph tags and one run output. For 50,000 tags that is 25,000
    // rounds, 25,000 run outputs and 75,000 paragraphs.
    const auto tags = static_cast<int>(state.range(0));
    std::string body;
    for (int i = 0; i < tags / 2; ++i)
        body += paragraph("{%p if true %}") + paragraph("{{r ФИО }}") + paragraph("{%p endif %}");
    const std::string xml = std::string("<w:document xmlns:w=\"") + kW + "\"><w:body>" + body +
                            "<w:sectPr/></w:body></w:document>";
    // The XML is built once outside the loop, so only the preparation is timed; DoNotOptimize
    // keeps its unused result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(prepare_word_xml(xml));
    state.SetComplexityN(tags);
}

}  // namespace

// The sizes differ by a factor of four: linear work takes about 4 times as long on the second,
// quadratic work about 16 times. Complexity() fits the curve from the N set in structure_tags.
BENCHMARK(structure_tags)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();
// The two values after the name are `combine` and `tree`, in that order. Real time is the wall
// clock, so waiting for the disk is counted as well.
BENCHMARK_CAPTURE(generate_from_template, per_row_1000, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(generate_from_template, folder_tree_two_levels_1000, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(generate_from_template, combined_1000, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(batch_500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(render_and_save_1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(combine_1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at one pass over the 100 documents instead of letting the library choose the number of
// passes.
BENCHMARK(pdf_copies_100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
