// Reading the first sheet of 100,000 x 10 workbooks in text and typed mode.
//   read_sheet_bench [--benchmark_repetitions=10]
#include <benchmark/benchmark.h>

#include <QDir>
#include <string>

#include "bench_workbooks.h"
#include "tables/read_sheet.h"

namespace {

using sornela::bench::TextStorage;

// Both workbooks are written on the first call, whichever storage is asked for, since the
// initialiser of `written` runs once per process; later calls only choose a path. The strings are
// static, so the returned reference stays valid.
const std::string& workbook(TextStorage storage) {
    static const std::string folder = QDir::tempPath().toStdString();
    static const std::string inline_refs = folder + "/sornela_bench_inline_refs.xlsx";
    static const std::string shared = folder + "/sornela_bench_shared_after_sheet.xlsx";
    static const bool written = [] {
        sornela::bench::write_bench_workbook(inline_refs, TextStorage::InlineCharacterReferences,
                                             100000);
        sornela::bench::write_bench_workbook(shared, TextStorage::SharedStringsAfterSheet, 100000);
        return true;
    }();
    (void)written;
    return storage == TextStorage::InlineCharacterReferences ? inline_refs : shared;
}

void read_first_sheet(benchmark::State& state, TextStorage storage, sornela::ReadMode mode) {
    // Taken before the loop, so writing the workbooks stays out of the measured time.
    const std::string& path = workbook(storage);
    sornela::ReadOptions options;
    options.mode = mode;
    for (auto _ : state) {
        auto table = sornela::read_sheet(path, options);
        // The count must equal the one passed to the writer in workbook(). SkipWithError does not
        // leave the loop body: the rest of this pass still runs, and the loop ends before the next
        // one.
        if (!table || table->row_count() != 100000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table);
    }
}

}  // namespace

// UseRealTime lets wall-clock time, not the main thread's CPU time, set the number of iterations,
// so waiting for the disk counts too.
BENCHMARK_CAPTURE(read_first_sheet, inline_refs_text, TextStorage::InlineCharacterReferences,
                  sornela::ReadMode::Text)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_first_sheet, inline_refs_typed, TextStorage::InlineCharacterReferences,
                  sornela::ReadMode::Typed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_first_sheet, shared_after_sheet_text, TextStorage::SharedStringsAfterSheet,
                  sornela::ReadMode::Text)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_first_sheet, shared_after_sheet_typed, TextStorage::SharedStringsAfterSheet,
                  sornela::ReadMode::Typed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
