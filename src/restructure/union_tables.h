#pragma once

#include <optional>
#include <string>

#include "tables/report.h"

namespace sornela {

//! How the sheets of a data file are paired with the reference's sheets.
enum class MergeVariant {
    ByNames,        //!< А: every reference sheet with the file's sheet of the same name
    ByOrder,        //!< Б: the n-th reference sheet with the file's n-th sheet
    ByListedNames,  //!< В: the sheets a merge parameter workbook lists, each with its own skip
};

//! The merge tab's action: checks the selections (unset ones are nothing; variant В needs the
//! parameter workbook too) and runs union_tables.
void merge_tables(Reporter& reporter, MergeVariant variant, const std::string& skip_rows_entry,
                  const std::optional<std::string>& reference_file,
                  const std::optional<std::string>& data_folder,
                  const std::optional<std::string>& end_folder,
                  const std::optional<std::string>& params_file);

//! The parameter button's check: true for variant В; otherwise shows why no file is chosen.
bool params_file_choice_allowed(Reporter& reporter, MergeVariant variant);

//! Collects the data rows of every workbook of a folder (subfolders too) that fits the reference
//! workbook below the reference's own content, each row marked with its file and number, and
//! lists the files that do not fit. Writes the merged workbook and the merge error list.
void union_tables(Reporter& reporter, MergeVariant variant, const std::string& skip_rows_entry,
                  const std::string& reference_file, const std::string& data_folder,
                  const std::string& end_folder, const std::optional<std::string>& params_file);

}  // namespace sornela
