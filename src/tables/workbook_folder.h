#pragma once

#include <string>
#include <vector>

namespace sornela {

//! The workbooks of a folder as the folder-walking operations take them (UTF-8 paths): the
//! folder's own files first, then each subfolder in turn, depth first; names in each folder in
//! name order. Only names ending in ".xlsx" or ".xlsm" (in lower case) count; lock files of open
//! workbooks ("~$…") and files named exactly `skipped_name` are left out. A folder whose name
//! ends like a workbook is walked, not taken. Nothing for a folder that does not exist.
std::vector<std::string> workbooks_in_folder(const std::string& folder,
                                             const std::string& skipped_name = {});

//! The label that marks a workbook file in results: its file name without the last extension,
//! with surrounding white space removed ("Школа 5 .xlsx" gives "Школа 5").
std::string workbook_label(const std::string& path);

}  // namespace sornela
