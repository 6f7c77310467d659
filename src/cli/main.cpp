#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/check_template_command.h"
#include "cli/interrupt.h"
#include "cli/json_reporter.h"
#include "cli/read_sheet_command.h"
#include "files/error_log.h"
#include "operations/help.h"
#include "operations/registry.h"
#include "run/operation_kit.h"
#include "run/program_start.h"
#include "sornela_version.h"

namespace {

constexpr int kUsageError = 2;
// As a shell reports a program ended by Ctrl+C: 128 + SIGINT.
constexpr int kCancelled = 130;

// "split_table FILE COLUMN_NUMBER VARIANT(0|1) FOLDER"
std::string usage_line(const sornela::RegisteredOperation& operation) {
    std::string line = operation.command();
    for (const sornela::ArgumentName& argument : operation.arguments())
        line += ' ' + argument.shown;
    return line;
}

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
           "sornela-cli --version prints the version; sornela-cli --help OPERATION the arguments\n"
           "of one operation.\n\nOperations:\n";
    for (const auto& operation : sornela::registered_operations())
        out << "  " << usage_line(operation) << '\n';
    out << "\nInspection:\n" << sornela::cli::kReadSheetUsage << sornela::cli::kCheckTemplateUsage;
}

// What each kind of argument is, for the help of one operation.
const char* kind_text(sornela::ArgumentKind kind) {
    switch (kind) {
        case sornela::ArgumentKind::File:
            return "a file (the tab's selection)";
        case sornela::ArgumentKind::Folder:
            return "a folder (the tab's selection)";
        case sornela::ArgumentKind::Text:
            return "a text, as typed in the tab";
        case sornela::ArgumentKind::Number:
            return "numbers as typed in the tab; the operation reads them";
        case sornela::ArgumentKind::Flag:
            return "a check box: Yes or No";
        case sornela::ArgumentKind::Radio:
            return "a radio choice: the number of the button, 0 for the first";
    }
    return "";
}

// The explanation of each argument of a command, from the page of the user's guide that explains
// it; nothing where the guide is not found.
std::map<std::string, std::string> argument_explanations(const std::string& command) {
    const sornela::HelpPage* page = sornela::help_page_of_command(command);
    const std::optional<std::string> source =
        page ? sornela::help_source_text(page->name) : std::nullopt;
    if (!source) return {};
    return sornela::HelpSource(*source).arguments();
}

// An explanation under its argument: each line indented, Markdown's bold marks left out.
std::string indented(const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (std::size_t at = line.find("**"); at != std::string::npos; at = line.find("**", at))
            line.erase(at, 2);
        lines += line.empty() ? "\n" : "      " + line + '\n';
    }
    return lines;
}

// sornela-cli --help OPERATION: its usage, what its name means and each argument's kind.
int print_operation_help(const std::string& command) {
    const sornela::RegisteredOperation* operation = sornela::operation_named(command);
    if (!operation) {
        std::cerr << "unknown operation: " << command << "\n\n";
        print_help(std::cerr);
        return kUsageError;
    }
    std::cout << "sornela-cli " << usage_line(*operation) << "\n\n" << operation->note() << "\n\n";
    const std::map<std::string, std::string> explained = argument_explanations(command);
    for (const sornela::ArgumentName& argument : operation->arguments()) {
        std::cout << "  " << argument.shown << ": " << kind_text(argument.kind)
                  << (argument.optional ? " (optional)" : "") << '\n';
        const auto explanation = explained.find(argument.name);
        if (explanation != explained.end()) std::cout << indented(explanation->second);
    }
    return 0;
}

int run_operation(const sornela::RegisteredOperation& operation,
                  const std::vector<std::string>& args) {
    if (args.size() < operation.required_arguments() ||
        args.size() > operation.arguments().size()) {
        std::cerr << "wrong number of arguments for " << operation.command() << "\n\n";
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
        arguments_valid = operation.run(reporter, args);
    if (!arguments_valid) {
        std::cerr << "invalid arguments for " << operation.command() << "\n\n";
        print_help(std::cerr);
        return kUsageError;
    }
    if (reporter.cancelled()) return kCancelled;
    return reporter.error_shown() ? 1 : 0;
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
        if (const auto* operation = sornela::operation_named(args[0])) {
            args.erase(args.begin());
            return run_operation(*operation, args);
        }
    }
    if (sornela::cli::end_at_once_on_interrupt()) return kCancelled;
    if (args.size() == 2 && (args[0] == "--help" || args[0] == "-h"))
        return print_operation_help(args[1]);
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
