#include "cli/interrupt.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <atomic>
#include <mutex>
#include <string>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <pthread.h>
#endif
#include <csignal>

#include "files/atomic_file.h"

namespace sornela::cli {

namespace {

// Set by the signal handler, read by the run's reporter on any thread.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler of Ctrl+C may only touch a lock-free flag");

#ifdef Q_OS_WIN

// True while the next Ctrl+C only asks the run to stop at its next safe point.
std::atomic<bool> wait_for_safe_point{false};

// Windows calls the console's control handler on a thread of its own. The first Ctrl+C of a run
// that has safe points sets the flag; a second one, Ctrl+Break, closing the console, logging off
// or shutting down end the process through the thread that removes the temporary files first.
BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT) {
        interrupted.store(true);
        if (wait_for_safe_point.exchange(false)) return TRUE;
    }
    remove_temporary_files_and_exit(SIGINT);
    Sleep(INFINITE);  // that thread ends the process
    return TRUE;
}

// Put in place after the C runtime's own handler of Ctrl+C, so that it is asked first.
void handle_console_control(bool at_safe_point) {
    static std::once_flag installed;
    wait_for_safe_point.store(at_safe_point);
    std::call_once(installed, [] { SetConsoleCtrlHandler(on_console_control, TRUE); });
}

#else

extern "C" void on_first_interrupt(int signal_number) {
    interrupted.store(true);
    // The next Ctrl+C no longer waits for a safe point.
    std::signal(signal_number, remove_temporary_files_and_exit);
}

#endif

}  // namespace

void stop_at_safe_point_on_interrupt() {
#ifdef Q_OS_WIN
    remove_temporary_files_on_interrupt();
    handle_console_control(true);
#else
#ifdef Q_OS_UNIX
    // Ctrl+C waits while the handlers are put in place: at no moment would it end the process at
    // once instead of at a safe point.
    sigset_t interrupt, previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
#endif
    remove_temporary_files_on_interrupt();
    std::signal(SIGINT, on_first_interrupt);
#ifdef Q_OS_UNIX
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
#endif
}

bool end_at_once_on_interrupt() {
#ifdef Q_OS_WIN
    handle_console_control(false);
#else
    std::signal(SIGINT, remove_temporary_files_and_exit);
#endif
    return interrupted.load();
}

bool interrupt_requested() { return interrupted.load(); }

namespace {

// The folder is named and known to the handler of a request to terminate before it exists, so
// that no moment is left in which it exists but would be left behind.
QString make_registered_folder() {
    const QDir system_temporary(QDir::tempPath());
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = system_temporary.filePath(
            QStringLiteral("Sornela-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        remove_folder_on_interrupt(path.toStdString());
        // Private to the user, as the system's temporary folders should be; fails when the name is
        // taken.
        if (system_temporary.mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return path;
    }
    remove_folder_on_interrupt({});
    return {};
}

}  // namespace

RunTemporaryFolder::RunTemporaryFolder() : path_(make_registered_folder()) {
    if (path_.isEmpty()) return;
        // Where the system's temporary folder is looked up: TMP and TEMP on Windows, TMPDIR
        // elsewhere.
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path_).toStdWString();
    SetEnvironmentVariableW(L"TMP", native.c_str());
    SetEnvironmentVariableW(L"TEMP", native.c_str());
#else
    qputenv("TMPDIR", QFile::encodeName(path_));
#endif
}

// Removed before the handler forgets it: a request to terminate meanwhile finishes the removal.
RunTemporaryFolder::~RunTemporaryFolder() {
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
    remove_folder_on_interrupt({});
}

}  // namespace sornela::cli
