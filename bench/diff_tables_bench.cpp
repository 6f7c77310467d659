// Differences of two 100,000 x 10 tables of mixed kinds in which 1% of the cells differ.
//   diff_tables_bench [--benchmark_repetitions=10]
// The two workbooks stay in the temporary folder for timing the command line:
//   sornela-cli find_diffrence Лист1 Лист1 $TMP/sornela_bench_diff_first.xlsx
//       $TMP/sornela_bench_diff_second.xlsx FOLDER
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <random>
#include <set>
#include <stdexcept>

#include "bench_workbooks.h"
#include "restructure/diff_tables.h"
#include "tables/read_sheet.h"
#include "tables/sheet_set_writers.h"

namespace {

using namespace sornela;

constexpr int kRows = 100000;
constexpr std::size_t kChangedCells = kRows * 10 / 100;

// Another value of the same kind; an empty cell gets a text.
Value changed(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Text:
            return Value(value.text() + " (изм.)");
        case ValueKind::Whole:
            return Value(value.whole() + 1);
        case ValueKind::Fractional:
            return Value(value.fractional() * 1.1 + 1);
        case ValueKind::DateTime:
            return Value(DateTime{value.date_time().micros + 86400'000'000LL});
        case ValueKind::Boolean:
            return Value(!value.boolean());
        default:
            return Value("новое");
    }
}

// Empty cells stay empty in the rewritten workbooks.
Table without_blank_texts(Table table) {
    for (std::size_t c = 0; c < table.column_count(); ++c)
        for (Value& v : table.column(c).mutable_values())
            if (v.is_text() && v.text().empty()) v = Value();
    return table;
}

Table with_changed_cells(Table table) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> row(0, table.row_count() - 1), column(0, 9);
    std::set<std::pair<std::size_t, std::size_t>> cells;
    while (cells.size() < kChangedCells) cells.insert({row(random), column(random)});
    for (const auto& [r, c] : cells) {
        Value& v = table.column(c).mutable_values()[r];
        v = changed(v);
    }
    return table;
}

void save(const Table& table, const std::string& path) {
    if (workbook_of_tables({{"Лист1", table}}, false).save(path))
        throw std::runtime_error("cannot write " + path);
}

// The bench workbook's table, stored kinds kept, written once as it is and once with 1% of its
// cells changed, both by the same writer.
const std::pair<std::string, std::string>& workbooks() {
    static const std::string folder = QDir::tempPath().toStdString();
    static const std::pair<std::string, std::string> paths{
        folder + "/sornela_bench_diff_first.xlsx", folder + "/sornela_bench_diff_second.xlsx"};
    static const bool written = [] {
        const std::string source = folder + "/sornela_bench_diff_source.xlsx";
        bench::write_bench_workbook(source, bench::TextStorage::SharedStringsAfterSheet, kRows);
        ReadOptions options;
        options.mode = ReadMode::TypedKeepBlanks;
        auto read = read_sheet(source, options);
        if (!read) throw std::runtime_error("cannot read " + source);
        const Table table = without_blank_texts(std::move(*read));
        save(table, paths.first);
        save(with_changed_cells(table), paths.second);
        return true;
    }();
    (void)written;
    return paths;
}

void find_differences(benchmark::State& state) {
    const auto& [first, second] = workbooks();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        bench::SilentReporter reporter;
        run_operation(reporter, find_diffrence_operation(),
                      {"Лист1", "Лист1", first, second, folder.path().toStdString()});
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

// One of the two readings the run makes, for scale.
void read_one_table(benchmark::State& state) {
    ReadOptions options;
    options.sheet = "Лист1";
    for (auto _ : state) {
        auto table = read_sheet(workbooks().second, options);
        if (!table || table->row_count() != kRows) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table);
    }
}

}  // namespace

BENCHMARK(find_differences)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_one_table)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
