/*
 * Gathers workbook paths by a recursive, name-ordered walk and turns a path into a display label.
 * One result list and one set of visited folders are shared by the whole recursion, so a folder's
 * own files come before those of its subfolders.
 */
#include "tables/workbook_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "tables/text_convert.h"

namespace sornela {

namespace {

bool is_workbook_name(const QString& name, const QString& skipped_name) {
    return (name.endsWith(QStringLiteral(".xlsx")) || name.endsWith(QStringLiteral(".xlsm"))) &&
           !name.startsWith(QStringLiteral("~$")) && name != skipped_name;
}

// Each folder is walked once: a link back to a folder above would otherwise never end.
void walk(const QDir& folder, const QString& skipped_name, QSet<QString>& walked,
          std::vector<std::string>& found) {
    // The canonical path resolves links, so a folder reached by two routes counts as one. It is
    // recorded before the descent because a link back to it may turn up further down.
    if (walked.contains(folder.canonicalPath())) return;
    walked.insert(folder.canonicalPath());
    const QDir::Filters hidden_too = QDir::Hidden | QDir::System;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | hidden_too, QDir::Name))
        if (is_workbook_name(file.fileName(), skipped_name))
            found.push_back(to_utf8(file.filePath()));
    for (const QFileInfo& sub :
         folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | hidden_too, QDir::Name))
        walk(QDir(sub.filePath()), skipped_name, walked, found);
}

}  // namespace

std::vector<std::string> workbooks_in_folder(const std::string& folder,
                                             const std::string& skipped_name) {
    std::vector<std::string> found;
    const QDir root(to_qstring(folder));
    // QDir takes an empty path as the current directory, so an empty name is turned away before it
    // could start a walk there.
    if (folder.empty() || !root.exists()) return found;
    QSet<QString> walked;
    walk(root, to_qstring(skipped_name), walked, found);
    return found;
}

std::string workbook_label(const std::string& path) {
    const QString name = QFileInfo(to_qstring(path)).fileName();
    // Only the last dot cuts: "a.b.xlsx" gives "a.b", and a name without a dot stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return to_utf8((dot < 0 ? name : name.left(dot)).trimmed());
}

}  // namespace sornela
