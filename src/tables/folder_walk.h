#pragma once

#include <string>
#include <vector>

namespace sornela {

//! A file met on a walk through a folder tree.
struct WalkedFile {
    std::string path;  //!< the folder as given joined with the file's place below it (UTF-8)
    std::string name;  //!< the file's name, extension included
};

//! Every file of a folder tree: the folder's own files first, then each subfolder in turn, depth
//! first; files and subfolders by name. Links to folders are not followed. Nothing for a folder
//! that does not exist.
std::vector<WalkedFile> walk_folder(const std::string& folder);

//! A name ending in ".xlsx" or ".xlsm" (lower case, as written).
bool has_workbook_extension(const std::string& name);
//! A lock file a spreadsheet program keeps beside an open workbook: "~$Отчет.xlsx".
bool is_lock_file(const std::string& name);
//! A workbook the folder operations read: the right extension and no lock file.
bool is_workbook_file(const std::string& name);
//! The workbooks of a walk.
std::size_t count_workbooks(const std::vector<WalkedFile>& files);

//! The name cut before the first ".xlsx" (before the first ".xlsm" for an .xlsm file), with the
//! white space around it removed.
std::string file_label(const std::string& name);

//! The workbooks of a folder tree in walk order (UTF-8 paths), leaving out lock files and files
//! named exactly `skipped_name`. A folder whose name ends like a workbook is walked, not taken.
std::vector<std::string> workbooks_in_folder(const std::string& folder,
                                             const std::string& skipped_name = {});

//! The file name without its last extension, white space around it removed ("Школа 5 .xlsx"
//! gives "Школа 5"; "б.xlsx.xlsx" gives "б.xlsx").
std::string workbook_label(const std::string& path);

}  // namespace sornela
