/*
 * Finds workbooks in a folder tree and derives display labels from their names. The walk collects
 * every listed file first, each with its path and bare name, and the name tests then pick out the
 * workbooks. Paths are built from the folder text as the caller gave it, so a relative folder
 * yields relative paths.
 */
#include "tables/folder_walk.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "tables/text_convert.h"

namespace sornela {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Appends a folder's own files by name before descending, so they precede those of its subfolders.
void walk_into(const QDir& folder, const std::string& shown_path, std::vector<WalkedFile>& files) {
    constexpr QDir::Filters kEverything = QDir::Hidden | QDir::System;
    const QFileInfoList own = folder.entryInfoList(QDir::Files | kEverything, QDir::Name);
    for (const QFileInfo& file : own)
        files.push_back({shown_path + "/" + to_utf8(file.fileName()), to_utf8(file.fileName())});
    const QFileInfoList subfolders =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | kEverything, QDir::Name);
    for (const QFileInfo& sub : subfolders) {
        if (sub.isSymLink()) continue;  // a link may lead back up the tree
        walk_into(QDir(sub.filePath()), shown_path + "/" + to_utf8(sub.fileName()), files);
    }
}

}  // namespace

std::vector<WalkedFile> walk_folder(const std::string& folder) {
    std::vector<WalkedFile> files;
    // `QDir` takes an empty path as the working directory, which would then be walked.
    if (folder.empty()) return files;  // a cancelled dialog, not the working directory
    const QDir root(to_qstring(folder));
    if (!root.exists()) return files;
    // `walk_into` adds its own slash, so "data/" must become "data" to give "data/a.xlsx". A lone
    // "/" is kept.
    std::string shown = folder;
    while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    walk_into(root, shown, files);
    return files;
}

// The comparison is case-sensitive.
bool has_workbook_extension(const std::string& name) {
    return ends_with(name, ".xlsx") || ends_with(name, ".xlsm");
}

bool is_lock_file(const std::string& name) { return name.rfind("~$", 0) == 0; }

bool is_workbook_file(const std::string& name) {
    return has_workbook_extension(name) && !is_lock_file(name);
}

std::size_t count_workbooks(const std::vector<WalkedFile>& files) {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const WalkedFile& f) { return is_workbook_file(f.name); }));
}

// Cuts at the first occurrence of the extension, so "a.xlsx.xlsx" gives "a", and a name without it
// stays whole apart from trimming.
std::string file_label(const std::string& name) {
    const std::string extension =
        ends_with(name, ".xlsm") && !ends_with(name, ".xlsx") ? ".xlsm" : ".xlsx";
    return to_utf8(to_qstring(name.substr(0, name.find(extension))).trimmed());
}

std::vector<std::string> workbooks_in_folder(const std::string& folder,
                                             const std::string& skipped_name) {
    std::vector<std::string> found;
    // The skipped name is compared with the bare file name, so it is left out in every subfolder
    // too.
    for (const WalkedFile& file : walk_folder(folder))
        if (is_workbook_file(file.name) && file.name != skipped_name) found.push_back(file.path);
    return found;
}

std::string workbook_label(const std::string& path) {
    const QString name = QFileInfo(to_qstring(path)).fileName();
    // Cuts at the last dot whatever the extension, so "a.xlsx.xlsx" gives "a.xlsx" here, unlike in
    // `file_label`.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return to_utf8((dot < 0 ? name : name.left(dot)).trimmed());
}

}  // namespace sornela
