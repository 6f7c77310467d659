// Switching the preview window's row: one row's document of a one-page template rendered through
// the run's own path and made into the text view's HTML, then laid out as the window's text view
// lays it out. The data is a personal-data list of 10,000 rows read once, as the window reads it.
//   preview_bench [--benchmark_repetitions=10 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include "bench_workbooks.h"
#include "documents/document_preview.h"
#include "documents/template_fields.h"
#include "tables/read_sheet.h"

namespace {

constexpr int kRows = 10'000;
constexpr int kParagraphs = 15;  // with the table, one page

std::string paragraph(const std::string& text, const std::string& properties = "") {
    return "<w:p>" + properties + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// A page: a centred bold title, paragraphs that name the row's columns, a table of them.
std::string one_page_body(const std::vector<std::string>& fields) {
    std::string body = paragraph("СПРАВКА", "<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    for (int i = 0; i < kParagraphs; ++i) {
        const std::string& field = fields[static_cast<std::size_t>(i) % fields.size()];
        body += paragraph("Настоящая справка выдана в том, что значение " + field + " равно {{ " +
                          field + " }} по состоянию на дату выдачи.");
    }
    body += "<w:tbl>";
    for (const std::string& field : fields)
        body += "<w:tr><w:tc>" + paragraph(field) + "</w:tc><w:tc>" +
                paragraph("{{ " + field + " }}") + "</w:tc></w:tr>";
    return body + "</w:tbl>";
}

std::string template_bytes(const std::vector<std::string>& fields) {
    return sornela::bench::docx_bytes(one_page_body(fields));
}

struct Fixture {
    std::string template_path;
    std::optional<sornela::preview::PreviewData> data;
    std::shared_ptr<const sornela::docs::DocxTemplate> document;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture made;
        const std::string book = QDir::temp().filePath("sornela_bench_preview.xlsx").toStdString();
        sornela::bench::write_people_workbook(book, kRows);
        std::vector<std::string> fields;
        const sornela::Table table = std::move(*sornela::read_sheet(book));
        for (const sornela::Column& c : table.columns())
            if (sornela::docs::is_field_name(c.name().to_text()))
                fields.push_back(c.name().to_text());
        fields.push_back("Отчество_нет");  // a field the table lacks
        made.template_path = QDir::temp().filePath("sornela_bench_preview.docx").toStdString();
        QFile file(QString::fromStdString(made.template_path));
        file.open(QIODevice::WriteOnly);
        const std::string bytes = template_bytes(fields);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        made.data = sornela::preview::PreviewData::of_template_table(book, fields.front());
        made.document = sornela::preview::open_template(made.template_path).document;
        return made;
    }();
    return f;
}

// The row's HTML, as the window makes it on every switch.
void switch_row_html(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sornela::preview::row_html(*f.document, *f.data, f.template_path, row));
        row = (row + 1) % f.data->row_count();
    }
}
BENCHMARK(switch_row_html)->Unit(benchmark::kMillisecond);

// The same and the text view's document made from it.
void switch_row_shown(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t row = 0;
    QTextDocument view;
    for (auto _ : state) {
        view.setHtml(QString::fromStdString(
            sornela::preview::row_html(*f.document, *f.data, f.template_path, row)));
        benchmark::DoNotOptimize(view.characterCount());
        row = (row + 1) % f.data->row_count();
    }
}
BENCHMARK(switch_row_shown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
