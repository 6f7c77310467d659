#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/operation.h"

namespace sornela {

//! What the template tab asks for: the chosen files, the entries as typed and the options.
struct TemplateDocumentsRequest {
    Slot template_file;
    Slot data_file;
    Slot output_folder;
    std::string name_column;
    std::string document_type;
    //! The one value of the name column to make documents for.
    std::string group_value;
    bool pdf_copies = false;
    bool combine = false;
    bool one_value = false;
    bool folder_tree = false;
    //! Up to three column numbers of the folder tree, as typed.
    std::string tree_columns_entry;
    bool pdf_only = false;
};

//! Fills a Word template from every row of the first sheet of a workbook: a document per row,
//! for one chosen value, one combined document, PDF copies or PDF only, flat or in a folder tree
//! of up to three columns.
const Operation<TemplateDocumentsRequest>& generate_docs_from_template_operation();

}  // namespace sornela
