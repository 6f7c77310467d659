// What the tabs read once a workbook is chosen: the sheet names, the header row and the first 50
// rows of 100,000 x 10 workbooks (1,000,000 cells), inline texts and shared strings stored after
// the sheet.
//   sheet_head_bench [--benchmark_repetitions=10]
#include <benchmark/benchmark.h>

#include <QDir>
#include <string>

#include "bench_workbooks.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"

namespace {

using sornela::bench::TextStorage;

constexpr int kRows = 100000;

// The file names differ from those of the read_sheet benchmark in the same temporary folder, so
// neither program overwrites the other's workbooks. One call writes both files, once per process.
const std::string& workbook(TextStorage storage) {
    static const std::string folder = QDir::tempPath().toStdString();
    static const std::string inline_refs = folder + "/sornela_bench_head_inline_refs.xlsx";
    static const std::string shared = folder + "/sornela_bench_head_shared_after_sheet.xlsx";
    static const bool written = [] {
        sornela::bench::write_bench_workbook(inline_refs, TextStorage::InlineCharacterReferences,
                                             kRows);
        sornela::bench::write_bench_workbook(shared, TextStorage::SharedStringsAfterSheet, kRows);
        return true;
    }();
    (void)written;
    return storage == TextStorage::InlineCharacterReferences ? inline_refs : shared;
}

void header_names(benchmark::State& state, TextStorage storage) {
    const std::string& path = workbook(storage);
    for (auto _ : state) {
        auto names = sornela::read_header_names(path);
        // Ten is the column count of the generated workbook. Without the check, a failed or cut
        // header read would pass for a very fast one.
        if (!names || names->size() != 10) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(names);
    }
}

void sheet_names(benchmark::State& state, TextStorage storage) {
    const std::string& path = workbook(storage);
    for (auto _ : state) {
        auto names = sornela::list_sheet_names(path);
        // The generated workbook has one sheet, so any other count marks the run as failed.
        if (!names || names->size() != 1) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(names);
    }
}

void first_rows(benchmark::State& state, TextStorage storage) {
    const std::string& path = workbook(storage);
    for (auto _ : state) {
        // The limit and the check go together: a table of 49 or 51 rows is an error, although the
        // workbook has 100,000 to give.
        auto table = sornela::read_first_rows(path, std::nullopt, 50);
        if (!table || table->row_count() != 50) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table);
    }
}

}  // namespace

BENCHMARK_CAPTURE(header_names, inline_refs, TextStorage::InlineCharacterReferences)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Shared strings leave only indexes in the cells, so the header texts have to be looked up in a
// part that comes after all the rows; the inline case finds them in the header row itself.
BENCHMARK_CAPTURE(header_names, shared_after_sheet, TextStorage::SharedStringsAfterSheet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Run alone through a filter, this case still has both workbooks written first, by workbook().
BENCHMARK_CAPTURE(sheet_names, inline_refs, TextStorage::InlineCharacterReferences)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(first_rows, inline_refs, TextStorage::InlineCharacterReferences)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(first_rows, shared_after_sheet, TextStorage::SharedStringsAfterSheet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
