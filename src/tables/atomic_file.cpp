/*
 * Saves through a temporary file that takes the target's name only once it is fully written. The
 * target's folder is checked first, then the caller's function fills the temporary file, then a
 * rename puts it in place. Both failures after that check remove the temporary file and are turned
 * into a kind of error.
 */
#include "tables/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace sornela {

namespace {

// Going through UTF-16 keeps non-Latin names intact on Windows, where a narrow string would be
// read in the system code page.
std::filesystem::path native_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

SaveErrorKind kind_of(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::device_or_resource_busy || error == std::errc::read_only_file_system)
        return SaveErrorKind::AccessDenied;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::filename_too_long ||
        error == std::errc::not_a_directory)
        return SaveErrorKind::PathNotFound;
    return SaveErrorKind::General;
}

}  // namespace

std::optional<SaveError> save_atomically(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string&)>& write) {
    const QString target_path = QString::fromUtf8(target);
    const QFileInfo target_info(target_path);
    const QDir folder = target_info.dir();
    if (!folder.exists()) return SaveError{SaveErrorKind::PathNotFound, "no folder: " + target};
    if (target_info.isDir()) return SaveError{SaveErrorKind::AccessDenied, "a folder: " + target};

    // The same folder means the same file system, which a rename needs; the random name keeps
    // simultaneous saves apart.
    const QString temporary = folder.filePath(
        QStringLiteral(".~") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    const std::string temporary_utf8 = temporary.toStdString();
    if (auto failure = write(temporary_utf8)) {
        QFile::remove(temporary);
        // The writer returns only a text, so the kind of error is judged by whether the folder can
        // be written to.
        const QFileInfo folder_info(folder.absolutePath());
        const bool writable = folder_info.isWritable();
        return SaveError{writable ? SaveErrorKind::General : SaveErrorKind::AccessDenied, *failure};
    }
    std::error_code error;
    std::filesystem::rename(native_path(temporary), native_path(target_path), error);
    if (error) {
        QFile::remove(temporary);
        return SaveError{kind_of(error), error.message() + ": " + target};
    }
    return std::nullopt;
}

}  // namespace sornela
