#include <QCoreApplication>
#include <QStringList>
#include <iostream>
#include <string>
#include <vector>

#include "cli/read_sheet_command.h"

namespace {

void print_help(std::ostream& out) {
    out << "sornela-cli OPERATION ARG...\n\nOperations:\n" << sornela::cli::kReadSheetUsage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Arguments through Qt, so that paths arrive as Unicode on every system.
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        print_help(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const std::string operation = args[0];
    args.erase(args.begin());
    if (operation == "read_sheet") return sornela::cli::run_read_sheet(args);
    std::cerr << "unknown operation: " << operation << "\n\n";
    print_help(std::cerr);
    return 2;
}
