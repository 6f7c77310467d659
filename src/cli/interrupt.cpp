#include "cli/interrupt.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <string>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <csignal>

#include "tables/atomic_file.h"

namespace sornela::cli {

namespace {

// Set by the signal handler, read by the run's reporter on any thread.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler of Ctrl+C may only touch a lock-free flag");

extern "C" void on_first_interrupt(int signal_number) {
    interrupted.store(true);
    // The next Ctrl+C no longer waits for a safe point.
    std::signal(signal_number, remove_temporary_files_and_exit);
}

}  // namespace

void stop_at_safe_point_on_interrupt() {
    remove_temporary_files_on_interrupt();
    std::signal(SIGINT, on_first_interrupt);
}

bool interrupt_requested() { return interrupted.load(); }

RunTemporaryFolder::RunTemporaryFolder() {
    if (!folder_.isValid()) return;  // the system's temporary folder serves as before
    remove_folder_on_interrupt(folder_.path().toStdString());
    // Where the system's temporary folder is looked up: TMP and TEMP on Windows, TMPDIR elsewhere.
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(folder_.path()).toStdWString();
    SetEnvironmentVariableW(L"TMP", native.c_str());
    SetEnvironmentVariableW(L"TEMP", native.c_str());
#else
    qputenv("TMPDIR", QFile::encodeName(folder_.path()));
#endif
}

RunTemporaryFolder::~RunTemporaryFolder() { remove_folder_on_interrupt({}); }

}  // namespace sornela::cli
