// Birth-date processing end to end (reading, the nine derived columns, eight summaries, saving)
// on 100,000 rows: a birth-date list of 4 columns (date cells, some typed as text), and the
// 12-column personal-data list of the list benchmark (birth dates typed as text).
//   processing_date_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "personal/processing_date.h"

namespace {

constexpr int kRows = 100000;

const std::string& birth_dates_book() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_birth_dates.xlsx")).toStdString();
    static const bool written = [] {
        sornela::bench::write_birth_dates_workbook(path, kRows);
        return true;
    }();
    (void)written;
    return path;
}

const std::string& people_book() {
    static const std::string path =
        QDir::temp().filePath(QStringLiteral("sornela_bench_people.xlsx")).toStdString();
    static const bool written = [] {
        sornela::bench::write_people_workbook(path, kRows);
        return true;
    }();
    (void)written;
    return path;
}

void run_processing(benchmark::State& state, const std::string& book) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        sornela::run_operation(reporter, sornela::proccessing_date_operation(),
                               {"25.12.2024", "Дата рождения", book, folder.path().toStdString()});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

void birth_dates_list(benchmark::State& state) { run_processing(state, birth_dates_book()); }

void people_list(benchmark::State& state) { run_processing(state, people_book()); }

}  // namespace

BENCHMARK(birth_dates_list)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(people_list)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
