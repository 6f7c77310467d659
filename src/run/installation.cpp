/*
 * Tells Qt the name it keeps settings and user data under, and finds the program's own files by
 * trying an ordered list of folders until one of them holds the wanted file.
 */
#include "run/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sornela {

namespace {

// The data folder's name in an installation: "/usr/share/sornela" beside "/usr/bin/sornela".
constexpr const char* kDataFolderName = "sornela";

}  // namespace

void name_application() {
    QCoreApplication::setOrganizationName(QString::fromUtf8(kApplicationName));
    QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationName));
}

QStringList resource_folders(const QString& program_folder) {
    const QDir program(program_folder);
    const QString data_folder = QString::fromUtf8(kDataFolderName);
    QStringList folders{
        program.filePath(QStringLiteral("resources")), program.path(),
        QDir::cleanPath(program.filePath(QStringLiteral("../share/") + data_folder))};
    for (const QString& system_data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.push_back(QDir(system_data).filePath(data_folder));
    // Entries are compared as text: for a program in "/usr/bin" the cleaned "/usr/share/sornela"
    // can come again from the system's locations, and the earlier entry is the one that stays.
    folders.removeDuplicates();
    return folders;
}

QString find_resource(const QString& name, const QString& program_folder) {
    for (const QString& folder : resource_folders(program_folder)) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

QString find_resource(const QString& name) {
    // applicationDirPath() needs the application object, so an earlier call ends as not found.
    if (!QCoreApplication::instance()) return {};
    return find_resource(name, QCoreApplication::applicationDirPath());
}

}  // namespace sornela
