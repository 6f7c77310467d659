// Merging 500 workbooks of 2 sheets x 200 rows x 10 columns into a two-sheet reference,
// variant А (by sheet names) and variant Б (by sheet order).
//   union_tables_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "restructure/union_tables.h"
#include "tables/result_workbook.h"

namespace {

// Over both sheets, 500 * 2 * 200 = 200,000 data rows, or 2,000,000 cells, go into each merge.
constexpr int kFiles = 500;
constexpr int kRows = 200;
constexpr int kColumns = 10;
// The reference and the data files get these sheets in this order, so matching by names and
// matching by order pair the same sheets.
const char* const kSheets[] = {"Сведения", "Кадры"};

// A sheet of the form: the header row, then `rows` rows of texts and numbers.
void fill_form(sornela::ResultSheet& sheet, int rows, int seed) {
    // The headings do not depend on the seed, so they are the same in the reference and in the
    // data files.
    for (int c = 0; c < kColumns; ++c)
        sheet.set(0, c, sornela::Value("Показатель " + std::to_string(c + 1)));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // The values repeat from run to run. For seed 1, r 2, c 4: 7919 + 62 + 4 = 7985, and
            // as 4 % 3 is 1 it is written as an integer. The largest n, about 3.97 million at seed
            // 500, fits in int.
            const int n = seed * 7919 + r * 31 + c;
            if (c % 3 == 0)
                sheet.set(r, c, sornela::Value("Учреждение № " + std::to_string(n % 977)));
            else if (c % 3 == 1)
                sheet.set(r, c, sornela::Value(std::int64_t{n % 100000}));
            else
                sheet.set(r, c, sornela::Value(n / 7.0));
        }
    }
}

void write_form(const std::string& path, int rows, int seed) {
    sornela::ResultWorkbook workbook;
    // Renaming the default sheet, rather than adding another, keeps an unused one out of the form.
    workbook.sheet(sornela::ResultWorkbook::kDefaultSheet)->set_name(kSheets[0]);
    fill_form(*workbook.sheet(kSheets[0]), rows, seed);
    fill_form(workbook.create_sheet(kSheets[1]), rows, seed + 1);
    workbook.save(path);
}

// `root` owns the folder that holds both paths, so the files live as long as this object.
struct Inputs {
    QTemporaryDir root;
    std::string reference, data;
};

const Inputs& inputs() {
    static Inputs made = [] {
        Inputs in;
        in.reference = in.root.filePath(QStringLiteral("эталон.xlsx")).toStdString();
        // Zero rows: the reference holds the headings alone.
        write_form(in.reference, 0, 0);
        const QString data = in.root.filePath(QStringLiteral("данные"));
        QDir().mkpath(data + QStringLiteral("/район"));
        for (int f = 0; f < kFiles; ++f) {
            // Odd numbers go into the nested folder, 250 files to each, so all 500 are found only
            // if subfolders are read too.
            const QString folder = f % 2 ? data + QStringLiteral("/район") : data;
            write_form(QDir(folder).filePath(QStringLiteral("Школа %1.xlsx").arg(f)).toStdString(),
                       kRows, f);
        }
        in.data = data.toStdString();
        return in;
    }();
    return made;
}

void merge(benchmark::State& state, sornela::MergeVariant variant) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::UnionRequest request;
        request.variant = variant;
        // Matches the single heading row that fill_form writes.
        request.skip_rows_entry = "1";
        request.reference_file = in.reference;
        request.data_folder = in.data;
        request.output_folder = folder.path().toStdString();
        sornela::run_operation(reporter, sornela::union_tables_operation(), request);
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(merge, variant_A_names, sornela::MergeVariant::ByNames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(merge, variant_B_order, sornela::MergeVariant::ByOrder)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
