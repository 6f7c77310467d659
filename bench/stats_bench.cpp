// Column statistics and pivot summaries of a 100,000 x 10 table of mixed kinds, end to end
// (reading, computing, writing the workbook).
//   stats_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "bench_workbooks.h"
#include "stats/create_svod.h"
#include "stats/table_stat.h"

namespace {

const std::string& workbook() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_stats.xlsx")).toStdString();
    // The workbook is written on the first call and reused by the other cases, so a filter may
    // pick any of them and still find its input.
    static const bool written = [] {
        sornela::bench::write_bench_workbook(
            path, sornela::bench::TextStorage::SharedStringsAfterSheet, 100000);
        return true;
    }();
    (void)written;
    return path;
}

using Operation =
    std::function<void(sornela::Reporter&, const std::string& book, const std::string& folder)>;

// The loop common to all the cases: the operation comes in as a callable, and each lambda below
// only builds its own request from the book and folder it is given.
void run(benchmark::State& state, const Operation& operation) {
    const std::string& book = workbook();
    for (auto _ : state) {
        // Making and removing the folder are left out of the time, while reading the book and
        // saving the results stay in it.
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        // A new reporter for each pass, so `failure` can hold only the message of this pass.
        sornela::bench::SilentReporter reporter;
        operation(reporter, book, folder.path().toStdString());
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(
    run, counting_by_category,
    [](sornela::Reporter& reporter, const std::string& book, const std::string& folder) {
        sornela::run_operation(reporter, sornela::counting_by_category_operation(), {book, folder});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(run, counting_quantitative_stat,
                  [](sornela::Reporter& reporter, const std::string& book,
                     const std::string& folder) {
                      sornela::run_operation(reporter,
                                             sornela::counting_quantitative_stat_operation(),
                                             {book, folder});
                  })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Groups: "Группа" (10 values) and "ФИО" (100 values); targets: two number columns and one of
// numbers stored as text.
BENCHMARK_CAPTURE(run, generate_svod_two_groups_three_targets,
                  [](sornela::Reporter& reporter, const std::string& book,
                     const std::string& folder) {
                      // Columns are given by numbers counted from one, groups first: "2,1" is
                      // "Группа", then "ФИО". With 10 and 100 values there are at most 10 * 100 =
                      // 1000 group pairs for the 100,000 rows.
                      sornela::run_operation(reporter,
                                             sornela::generate_svod_for_columns_operation(),
                                             {book, "Лист1", folder, "2,1", "3,4,7"});
                  })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
