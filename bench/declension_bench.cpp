// Declining a column of 100,000 full names into five cases with their initials forms: the whole
// run (reading, declining, writing the 29 columns) and the declension alone.
//   declension_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "personal/decl_case.h"
#include "tables/read_sheet.h"

namespace {

constexpr int kRows = 100000;

// Both statics are set up on the first call, so the file is written once per process and shared by
// the two benchmarks. The path has to come first because the initializer of written uses it.
const std::string& workbook() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_full_names.xlsx")).toStdString();
    static const bool written = [] {
        sornela::bench::write_full_names_workbook(path, kRows);
        return true;
    }();
    (void)written;
    return path;
}

void declension_fio_by_case(benchmark::State& state) {
    // Fetched before the loop so that generating the workbook is not timed.
    const std::string& book = workbook();
    for (auto _ : state) {
        // Every iteration gets an empty output folder; creating and removing it happens with the
        // clock stopped.
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::run_operation(reporter, sornela::declension_fio_by_case_operation(),
                               {"ФИО", book, folder.path().toStdString()});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

// The five cases of every name, read once.
void decl_on_case(benchmark::State& state) {
    // Reading happens outside the timed loop, leaving the declension and the conversion of each
    // value to text.
    const auto table = sornela::read_sheet(workbook());
    if (!table) {
        state.SkipWithError("unreadable");
        return;
    }
    const auto& names = table->column(1).values();
    // DoNotOptimize keeps the compiler from dropping calls whose results are otherwise unused.
    for (auto _ : state)
        for (const sornela::Value& name : names)
            for (sornela::GrammaticalCase grammatical_case : sornela::kDeclinedCases)
                benchmark::DoNotOptimize(sornela::decl_on_case(name.to_text(), grammatical_case));
}

}  // namespace

// UseRealTime reports by wall clock, so time spent in other threads or waiting for the disk counts
// as well.
BENCHMARK(decl_on_case)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(declension_fio_by_case)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
