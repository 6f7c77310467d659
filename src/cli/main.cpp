#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/check_template_command.h"
#include "cli/interrupt.h"
#include "cli/json_reporter.h"
#include "cli/operations.h"
#include "cli/read_sheet_command.h"
#include "files/error_log.h"
#include "run/operation_guard.h"
#include "run/operation_kit.h"
#include "run/program_start.h"
#include "sornela_version.h"

namespace {

constexpr int kUsageError = 2;
// As a shell reports a program ended by Ctrl+C: 128 + SIGINT.
constexpr int kCancelled = 130;

void print_help(std::ostream& out) {
    out << "sornela-cli OPERATION ARG...\n\n"
           "Runs an operation as its tab's action button does, with the tab's state as arguments.\n"
           "Each message box is printed as one JSON line; the exit status is 1 when an error box\n"
           "was shown, 2 for wrong arguments.\n"
           "The box that ends a successful run names the output folder as \"folder\".\n"
           "Ctrl+C stops the operation at its next safe point (finished files stay, temporary\n"
           "files are removed), prints the cancellation box and exits with status 130; a second\n"
           "Ctrl+C ends the program at once.\n"
           "error.log is written in the working folder, or in the user's data folder when the\n"
           "working folder cannot be written.\n"
           "sornela-cli --version prints the version.\n\nOperations:\n";
    for (const auto& operation : sornela::cli::operations()) {
        out << "  " << operation.name;
        for (const std::string& argument : operation.arguments) out << ' ' << argument;
        out << '\n';
    }
    out << "\nInspection:\n" << sornela::cli::kReadSheetUsage << sornela::cli::kCheckTemplateUsage;
}

std::size_t required_arguments(const sornela::cli::Operation& operation) {
    return static_cast<std::size_t>(
        std::count_if(operation.arguments.begin(), operation.arguments.end(),
                      [](const std::string& name) { return name.front() != '['; }));
}

int run_operation(const sornela::cli::Operation& operation, const std::vector<std::string>& args) {
    if (args.size() < required_arguments(operation) || args.size() > operation.arguments.size()) {
        std::cerr << "wrong number of arguments for " << operation.name << "\n\n";
        print_help(std::cerr);
        return kUsageError;
    }
    sornela::start_error_log();
    const sornela::cli::RunTemporaryFolder temporary_folder;
    sornela::cli::JsonReporter reporter;
    bool arguments_valid = true;
    // A Ctrl+C pressed while the program started stops the run before it begins.
    if (sornela::cli::interrupt_requested())
        sornela::run_or_stop(reporter, [&] { sornela::stop_if_cancelled(reporter); });
    else
        sornela::guard_operation(reporter,
                                 [&] { arguments_valid = operation.run(reporter, args); });
    if (!arguments_valid) {
        std::cerr << "invalid arguments for " << operation.name << "\n\n";
        print_help(std::cerr);
        return kUsageError;
    }
    if (reporter.cancelled()) return kCancelled;
    return reporter.error_shown() ? 1 : 0;
}

const sornela::cli::Operation* operation_named(const std::string& name) {
    for (const auto& operation : sornela::cli::operations())
        if (operation.name == name) return &operation;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a Ctrl+C or a request to terminate while the program starts is met
    // by the handlers, not by the system's default of ending the process.
    const auto application = sornela::start_program<QCoreApplication>(
        argc, argv, sornela::cli::stop_at_safe_point_on_interrupt);
#ifdef Q_OS_WIN
    // Lines end in "\n" on every system: what the command line prints is read by programs.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Arguments through Qt, so that paths arrive as Unicode on every system.
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    if (!args.empty()) {
        if (const auto* operation = operation_named(args[0])) {
            args.erase(args.begin());
            return run_operation(*operation, args);
        }
    }
    if (sornela::cli::end_at_once_on_interrupt()) return kCancelled;
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        print_help(args.empty() ? std::cerr : std::cout);
        return args.empty() ? kUsageError : 0;
    }
    if (args[0] == "--version") {
        std::cout << "sornela-cli " SORNELA_VERSION "\n";
        return 0;
    }
    const std::string name = args[0];
    args.erase(args.begin());
    if (name == "read_sheet") return sornela::cli::run_read_sheet(args);
    if (name == "check_template") return sornela::cli::run_check_template(args);
    std::cerr << "unknown operation: " << name << "\n\n";
    print_help(std::cerr);
    return kUsageError;
}
