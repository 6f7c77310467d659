// The template check on templates of many fields: 12,500 and 100,000 distinct fields, each in a
// paragraph of its own, against a personal-data list of 12 columns; every field is missing, the
// first matches a column but for letter case (a near name).
//   template_check_bench [--benchmark_repetitions=3]
// The 100,000-field template and the list stay in the temporary folder for timing the command
// line: sornela-cli check_template /tmp/sornela_bench_fields.docx /tmp/sornela_bench_fields.xlsx
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include "bench_workbooks.h"
#include "documents/template_check.h"

namespace {

std::string template_bytes(int fields) {
    std::string body;
    for (int i = 0; i < fields; ++i) {
        const std::string name = i == 0 ? "фамилия" : "Поле_" + std::to_string(i);
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + name + ": {{ " + name +
                " }}</w:t></w:r></w:p>";
    }
    return sornela::bench::docx_bytes(body);
}

std::string saved(const QString& name, const std::string& bytes) {
    const QString path = QDir::temp().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
}

class QuietReporter : public sornela::Reporter {
  public:
    void error(const std::string&, const std::string& text) override { failure = text; }
    void info(const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    std::string failure;
};

void check_template_fields(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    const std::string data = QDir::temp().filePath("sornela_bench_fields.xlsx").toStdString();
    sornela::bench::write_people_workbook(data, 10);
    const std::string templ =
        saved(fields == 100'000 ? QStringLiteral("sornela_bench_fields.docx")
                                : QStringLiteral("sornela_bench_fields_%1.docx").arg(fields),
              template_bytes(fields));
    for (auto _ : state) {
        QuietReporter reporter;
        const auto check = sornela::check_template(reporter, templ, data);
        if (!check) state.SkipWithError(reporter.failure.c_str());
        benchmark::DoNotOptimize(check);
    }
}
BENCHMARK(check_template_fields)->Arg(12'500)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
