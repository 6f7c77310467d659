// Extraction of 20 indicators from 1,000 forms in nested folders, and summation of three 20x10
// ranges over 1,000 report workbooks, each end to end (walk, reading, result workbooks saved).
//   extract_report_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_workbooks.h"
#include "form_workbooks.h"
#include "stats/counting_report.h"
#include "stats/extract_data_from_xlsx.h"

namespace {

constexpr int kWorkbooks = 1000;

// The parameter workbook lies beside the folder, not in it, so a walk over the folder does not
// meet it among the input workbooks.
struct Inputs {
    std::string folder, params;
};

std::string temp_path(const char* name) {
    return QDir::temp().filePath(QString::fromUtf8(name)).toStdString();
}

// The forms are written on the first call only; both extraction benchmarks then share them. They
// call this before their loops, which keeps the writing out of the timing.
const Inputs& forms() {
    static const Inputs inputs = [] {
        Inputs made{temp_path("sornela_bench_forms"), temp_path("sornela_bench_forms_params.xlsx")};
        // The folder name is the same in every run, so workbooks left from an earlier one, perhaps
        // with another count, would otherwise join the input.
        QDir(QString::fromStdString(made.folder)).removeRecursively();
        sornela::bench::write_extraction_forms(made.folder, made.params, kWorkbooks);
        return made;
    }();
    return inputs;
}

const Inputs& reports() {
    static const Inputs inputs = [] {
        Inputs made{temp_path("sornela_bench_reports"),
                    temp_path("sornela_bench_reports_params.xlsx")};
        QDir(QString::fromStdString(made.folder)).removeRecursively();
        sornela::bench::write_report_workbooks(made.folder, made.params, kWorkbooks);
        return made;
    }();
    return inputs;
}

// `operation` is called with the reporter and the path of an empty folder. Creating and removing
// that folder happen with the clock stopped; remove() is called explicitly because the destructor
// would run after timing has resumed.
template <class Operation>
void run_into_fresh_folder(benchmark::State& state, Operation operation) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        sornela::bench::SilentReporter reporter;
        operation(reporter, out.path().toStdString());
        if (!reporter.failure.empty()) state.SkipWithError(reporter.failure.c_str());
        state.PauseTiming();
        out.remove();
        state.ResumeTiming();
    }
}

void extract_sums(benchmark::State& state) {
    const Inputs& in = forms();
    run_into_fresh_folder(state, [&](sornela::Reporter& reporter, const std::string& out) {
        sornela::run_operation(reporter, sornela::extract_data_from_hard_xlsx_operation(),
                               {false, in.params, in.folder, out});
    });
}

void extract_text_counts(benchmark::State& state) {
    const Inputs& in = forms();
    run_into_fresh_folder(state, [&](sornela::Reporter& reporter, const std::string& out) {
        // Only the first value differs from extract_sums; the inputs are the same, so the two
        // times can be compared.
        sornela::run_operation(reporter, sornela::extract_data_from_hard_xlsx_operation(),
                               {true, in.params, in.folder, out});
    });
}

void sum_reports(benchmark::State& state) {
    const Inputs& in = reports();
    run_into_fresh_folder(state, [&](sornela::Reporter& reporter, const std::string& out) {
        // The parameter workbook comes first here too, but this request has no leading flag.
        sornela::run_operation(reporter, sornela::counting_table_report_operation(),
                               {in.params, in.folder, out});
    });
}

}  // namespace

BENCHMARK(extract_sums)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(extract_text_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sum_reports)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
