#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

namespace sornela::testing {

//! What one run of the command-line program gave: its exit status and standard output.
struct CliRun {
    int exit_code;
    std::string out;
};

inline CliRun run_cli(const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromUtf8(SORNELA_CLI), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
}

}  // namespace sornela::testing
