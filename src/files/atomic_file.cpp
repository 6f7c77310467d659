#include "files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sornela {

namespace {

std::filesystem::path native_path(const std::string& path) {
    return std::filesystem::path(QString::fromUtf8(path).toStdU16String());
}

SaveErrorKind kind_of(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::device_or_resource_busy || error == std::errc::read_only_file_system ||
        error == std::errc::is_a_directory)
        return SaveErrorKind::AccessDenied;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::filename_too_long ||
        error == std::errc::not_a_directory)
        return SaveErrorKind::PathNotFound;
    return SaveErrorKind::General;
}

// Paths that exist now, so that a run stopped by a signal can remove them: plain slots that a
// signal handler may read.
class TrackedPaths {
  public:
    void track(const std::filesystem::path* path) {
        for (auto& slot : slots_) {
            const std::filesystem::path* empty = nullptr;
            if (slot.compare_exchange_strong(empty, path)) return;
        }
    }
    void untrack(const std::filesystem::path* path) {
        for (auto& slot : slots_) {
            const std::filesystem::path* mine = path;
            if (slot.compare_exchange_strong(mine, nullptr)) return;
        }
    }
    //! Empties the slots, passing each path to `remove`.
    template <typename Remove>
    void remove_all(Remove remove) {
        for (auto& slot : slots_)
            if (const std::filesystem::path* path = slot.exchange(nullptr)) remove(*path);
    }

  private:
    static constexpr std::size_t kSlots = 256;
    std::array<std::atomic<const std::filesystem::path*>, kSlots> slots_{};
};

TrackedPaths live_temporaries;
TrackedPaths live_claims;

// The folder removed with the temporary files when the process is stopped at once.
std::filesystem::path interrupt_folder_path;
std::atomic<const std::filesystem::path*> interrupt_folder{nullptr};

void track(const std::filesystem::path* path) { live_temporaries.track(path); }
void untrack(const std::filesystem::path* path) { live_temporaries.untrack(path); }

// A claimed name is given up only while its file is still empty: a result written over it stays.
void remove_if_empty(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) == 0 && !error)
        std::filesystem::remove(path, error);
}

// The files put in place since the record started (scratch files of a run among them).
std::mutex saved_files_lock;
std::vector<QString> saved_files;

QString absolute_clean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool is_read_only_file(const QFileInfo& file) {
    if (!file.exists()) return false;
    // The user's own write permission is what the system grants (always, to an administrator);
    // the owner, group and other bits say what the file itself allows.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return (file.permissions() & write) == 0 || !file.isWritable();
}

}  // namespace

namespace {

// The signal that asked for the process to end at once; 0 while none did.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch a lock-free flag");

// Removing a folder walks it and allocates, which a signal handler must not do (the thread it
// interrupted may hold the allocator's lock), so a thread of its own waits for the signal.
[[noreturn]] void remove_and_exit_when_signalled() {
    int signal_number = 0;
    while ((signal_number = stop_signal.load()) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    remove_temporary_files();
    if (const std::filesystem::path* folder = interrupt_folder.exchange(nullptr)) {
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
    }
    std::_Exit(128 + signal_number);
}

}  // namespace

extern "C" void remove_temporary_files_and_exit(int signal_number) {
    stop_signal.store(signal_number);
}

void remove_folder_on_interrupt(const std::string& folder) {
    interrupt_folder.store(nullptr);
    if (folder.empty()) return;
    interrupt_folder_path = native_path(folder);
    interrupt_folder.store(&interrupt_folder_path);
}

bool is_read_only(const std::string& path) {
    return is_read_only_file(QFileInfo(QString::fromUtf8(path)));
}

void remove_temporary_files() {
    live_temporaries.remove_all([](const std::filesystem::path& path) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    });
    live_claims.remove_all(remove_if_empty);
}

ClaimedName::ClaimedName(const std::string& path) : native_(native_path(path)) {
    QFile file(QString::fromUtf8(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        outcome_ = Outcome::Claimed;
        live_claims.track(&native_);
        return;
    }
    outcome_ = QFileInfo::exists(file.fileName()) ? Outcome::Taken : Outcome::Unclaimable;
}

ClaimedName::~ClaimedName() {
    if (outcome_ != Outcome::Claimed) return;
    live_claims.untrack(&native_);
    remove_if_empty(native_);
}

void remove_temporary_files_on_interrupt() {
    static std::once_flag watcher_started;
    std::call_once(watcher_started, [] { std::thread(remove_and_exit_when_signalled).detach(); });
    std::signal(SIGINT, remove_temporary_files_and_exit);
    std::signal(SIGTERM, remove_temporary_files_and_exit);
}

PendingFile::PendingFile(const std::string& target) : target_(target) {
    const QFileInfo target_info(QString::fromUtf8(target));
    const QDir folder = target_info.dir();
    if (!folder.exists()) {
        problem_ = SaveError{SaveErrorKind::PathNotFound, "no folder: " + target};
        return;
    }
    if (target_info.isDir()) {
        problem_ = SaveError{SaveErrorKind::AccessDenied, "a folder: " + target};
        return;
    }
    temporary_ = folder
                     .filePath(QStringLiteral(".~") + QUuid::createUuid().toString(QUuid::Id128) +
                               QStringLiteral(".tmp"))
                     .toStdString();
    native_temporary_ = native_path(temporary_);
    track(&native_temporary_);
}

PendingFile::~PendingFile() {
    untrack(&native_temporary_);
    if (!done_ && !temporary_.empty()) QFile::remove(QString::fromStdString(temporary_));
}

void start_saved_files_record() {
    const std::lock_guard<std::mutex> hold(saved_files_lock);
    saved_files.clear();
}

void record_file_put_in_place(const std::string& path) {
    const QString absolute = absolute_clean(QString::fromUtf8(path));
    const std::lock_guard<std::mutex> hold(saved_files_lock);
    saved_files.push_back(absolute);
}

bool files_saved_under(const std::string& folder) {
    if (folder.empty()) return false;
    QString prefix = absolute_clean(QString::fromUtf8(folder));
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
#if defined(Q_OS_WIN)
    const Qt::CaseSensitivity letter_case = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity letter_case = Qt::CaseSensitive;
#endif
    const std::lock_guard<std::mutex> hold(saved_files_lock);
    return std::any_of(saved_files.begin(), saved_files.end(),
                       [&](const QString& saved) { return saved.startsWith(prefix, letter_case); });
}

std::optional<SaveError> PendingFile::commit() {
    if (problem_) return problem_;
    done_ = true;
    untrack(&native_temporary_);
    // A file that may not be written (read-only, another user's) is not replaced behind its back.
    if (is_read_only(target_)) {
        QFile::remove(QString::fromStdString(temporary_));
        return SaveError{SaveErrorKind::AccessDenied, "read-only: " + target_};
    }
    std::error_code error;
    std::filesystem::rename(native_path(temporary_), native_path(target_), error);
    if (!error) {
        record_file_put_in_place(target_);
        return std::nullopt;
    }
    QFile::remove(QString::fromStdString(temporary_));
    return SaveError{kind_of(error), error.message() + ": " + target_};
}

SaveError PendingFile::discard(const std::string& failure) {
    done_ = true;
    untrack(&native_temporary_);
    QFile::remove(QString::fromStdString(temporary_));
    const QFileInfo folder(QFileInfo(QString::fromUtf8(target_)).absolutePath());
    return SaveError{folder.isWritable() ? SaveErrorKind::General : SaveErrorKind::AccessDenied,
                     failure};
}

WrittenFile write_pending(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string&)>& write) {
    auto file = std::make_unique<PendingFile>(target);
    if (file->problem()) return *file->problem();
    if (auto failure = write(file->temporary_path())) return file->discard(*failure);
    return file;
}

std::optional<SaveError> save_atomically(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string&)>& write) {
    WrittenFile written = write_pending(target, write);
    if (auto* failure = std::get_if<SaveError>(&written)) return *failure;
    return std::get<std::unique_ptr<PendingFile>>(written)->commit();
}

}  // namespace sornela
