#pragma once

#include <optional>
#include <string>

#include "run/operation.h"

namespace sornela {

//! How the sheets of a data file are paired with the reference's sheets.
enum class MergeVariant {
    ByNames,        //!< А: every reference sheet with the file's sheet of the same name
    ByOrder,        //!< Б: the n-th reference sheet with the file's n-th sheet
    ByListedNames,  //!< В: the sheets a merge parameter workbook lists, each with its own skip
};

//! What a merge of a folder's workbooks is asked to do.
struct UnionRequest {
    MergeVariant variant = MergeVariant::ByNames;
    //! The number of header rows to skip in each sheet, as typed (variants А and Б).
    std::string skip_rows_entry;
    Slot reference_file;
    Slot data_folder;
    Slot output_folder;
    //! The merge parameter workbook (variant В only).
    Slot params_file;
};

//! The parameter button's check: true for variant В; otherwise shows why no file is chosen.
bool params_file_choice_allowed(Reporter& reporter, MergeVariant variant);

//! Collects the data rows of every workbook of a folder (subfolders too) that fits the reference
//! workbook below the reference's own content, each row marked with its file and number, and
//! lists the files that do not fit. Writes the merged workbook and the merge error list.
const Operation<UnionRequest>& union_tables_operation();

}  // namespace sornela
