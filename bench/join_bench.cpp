// Joining two 100,000 x 10 tables on two key columns: both passes, all six workbooks.
//   join_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "restructure/comparsion_two_tables.h"

namespace {

// The statics are initialised in this order, and the lambda needs `path` to be ready. The
// temporary folder is static as well, so it lasts until the program ends and then removes itself.
const std::string& folder() {
    static const QTemporaryDir books;
    static const std::string path = books.path().toStdString();
    static const bool written = [] {
        sornela::bench::write_join_workbooks(path, 100000);
        return true;
    }();
    (void)written;
    return path;
}

void merging_two_tables(benchmark::State& state) {
    // Fetched before the loop so that writing the two tables and the parameters stays out of the
    // timing.
    const std::string& books = folder();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        // The order is parameters, the two sheet names, the two tables, then the output folder.
        sornela::run_operation(
            reporter, sornela::merging_two_tables_operation(),
            {books + "/join_params.xlsx", "Лист1", "Лист1", books + "/join_first.xlsx",
             books + "/join_second.xlsx", out.path().toStdString()});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        out.remove();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(merging_two_tables)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
