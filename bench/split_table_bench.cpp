// Splitting a 100,000 x 10 table by a column of 200 distinct values, variants А and Б.
//   split_table_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "restructure/split_table.h"

namespace {

const std::string& workbook() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_split.xlsx")).toStdString();
    static const bool written = [] {
        // 100,000 rows over 200 values make 500 rows a value on average.
        sornela::bench::write_bench_workbook(
            path, sornela::bench::TextStorage::SharedStringsAfterSheet, 100000, 200);
        return true;
    }();
    (void)written;
    return path;
}

void split(benchmark::State& state, int variant) {
    const std::string& book = workbook();
    for (auto _ : state) {
        // The timer is stopped while the folder is made. Each pass gets a new, empty one, so no
        // pass meets the results of the one before.
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::run_operation(reporter, sornela::split_table_operation(),
                               {book, "2", variant, folder.path().toStdString()});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        // Removed here, with the timer stopped, because the destructor runs at the end of the
        // pass, when the timer is on again.
        folder.remove();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(split, variant_A_sheets, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(split, variant_B_files, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
