/*
 * Keeps one log file per process and appends records to it under a single mutex. Starting the log
 * empties the file and settles which path later writes use; each write then opens that path
 * afresh, and its outcome is what error_log_writable reports. The path, the name shown to users
 * and the failure flag change together, so they are touched only with the mutex held.
 */
#include "files/error_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>
#include <mutex>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace sornela {

std::string failure_text(FailureKind kind, const std::string& description) {
    static constexpr const char* kPrefixes[] = {
        "ValueError: ", "KeyError: ",    "NameError: ",
        "IndexError: ", "MemoryError: ", "PermissionError: "};
    // The kind's number is the index, so kPrefixes must keep the order of FailureKind: Index is 3
    // and gives "IndexError: ".
    return kPrefixes[static_cast<int>(kind)] + description;
}

namespace {

constexpr const char* kLogFileName = "error.log";

std::mutex log_mutex;
QString log_path = QString::fromUtf8(kLogFileName);
std::string log_name_for_messages = kLogFileName;
bool last_write_failed = false;

bool empty_or_create(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// error.log in the user's local data folder (%LOCALAPPDATA% on Windows), made when missing; empty
// when there is no such folder.
QString log_in_data_folder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return QDir(folder).filePath(QString::fromUtf8(kLogFileName));
}

std::string module_of(const char* file) {
    return QFileInfo(QString::fromUtf8(file)).completeBaseName().toStdString();
}

// Call with log_mutex held. A failed open skips the write, and a short write counts as failure
// too; a later success clears the flag again.
void append(const std::string& text) {
    QFile file(log_path);
    last_write_failed = !file.open(QIODevice::Append | QIODevice::WriteOnly) ||
                        file.write(text.data(), static_cast<qint64>(text.size())) !=
                            static_cast<qint64>(text.size());
}

std::string stack_trace() {
    std::string trace;
#if defined(__GLIBC__)
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr) return trace;
    trace = "Stack (most recent call first):\n";
    // Frame 0 is the call made in here, so the list starts at 1 and shows at most 63 frames.
    for (int i = 1; i < count; ++i) trace += std::string("  ") + symbols[i] + "\n";
    // The symbols and their strings are one allocated block, so a single free releases them all.
    free(symbols);
#endif
    return trace;
}

}  // namespace

void start_error_log() {
    std::lock_guard lock(log_mutex);
    log_path = QString::fromUtf8(kLogFileName);
    log_name_for_messages = kLogFileName;
    last_write_failed = !empty_or_create(log_path);
    // When the data folder fails as well, the path stays in the working directory and the flag
    // stays set; later records still try to write there.
    if (!last_write_failed) return;
    const QString elsewhere = log_in_data_folder();
    if (elsewhere.isEmpty() || !empty_or_create(elsewhere)) return;
    log_path = elsewhere;
    log_name_for_messages = QDir::toNativeSeparators(elsewhere).toStdString();
    last_write_failed = false;
}

void start_error_log(const std::string& path) {
    std::lock_guard lock(log_mutex);
    log_path = QString::fromUtf8(path);
    log_name_for_messages = kLogFileName;
    last_write_failed = !empty_or_create(log_path);
}

std::string error_log_name() {
    std::lock_guard lock(log_mutex);
    return log_name_for_messages;
}

bool error_log_writable() {
    std::lock_guard lock(log_mutex);
    return !last_write_failed;
}

void log_record(const char* level, const char* file, const char* function, int line,
                const std::string& message) {
    const std::string record =
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString() + " - " +
        module_of(file) + " - " + level + " - " + function + ": " + std::to_string(line) + " - " +
        message + "\n";
    std::lock_guard lock(log_mutex);
    append(record);
}

void log_failure(const char* file, const char* function, int line, const std::string& description) {
    log_record("ERROR", file, function, line, "AN ERROR HAS OCCURRED");
    // log_record locks the same mutex, which is not recursive, so it has to return before the lock
    // is taken here.
    std::lock_guard lock(log_mutex);
    append(description + "\n" + stack_trace());
}

}  // namespace sornela
