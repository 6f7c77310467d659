// Preparing a 100,000-person list of 12 columns with every option on (duplicates per column,
// mixed alphabets, duplicates over surname, name, patronymic and birth date).
//   prepare_list_bench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "personal/preparation_list.h"
#include "tables/read_sheet.h"

namespace {

const std::string& workbook() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_people.xlsx")).toStdString();
    static const bool written = [] {
        sornela::bench::write_people_workbook(path, 100000);
        return true;
    }();
    (void)written;
    return path;
}

void prepare_list(benchmark::State& state) {
    const std::string& book = workbook();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::run_operation(reporter, sornela::prepare_list_operation(),
                               {book, folder.path().toStdString(), true, true, true, "1,2,3,4"});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

// Cleaning and the normalisers alone, on the list read once.
void normalise_list(benchmark::State& state) {
    const auto table = sornela::read_sheet(workbook());
    if (!table) {
        state.SkipWithError("unreadable");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sornela::normalise_list(sornela::clean_list_texts(*table)));
}

}  // namespace

BENCHMARK(normalise_list)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(prepare_list)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
