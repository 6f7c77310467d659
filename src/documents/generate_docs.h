#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/report.h"

namespace sornela {

//! What the template tab asks for: the chosen files, the entries as typed and the options.
struct TemplateDocumentsRequest {
    std::string template_file;
    std::string data_file;
    std::string output_folder;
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

//! The template tab's action: checks that the template, the data workbook and the output
//! folder were chosen (unset ones are nothing), then runs generate_docs_from_template with them.
void generate_docs_other(Reporter& reporter,
                         const std::optional<std::string>& name_file_template_doc,
                         const std::optional<std::string>& name_file_data_doc,
                         const std::optional<std::string>& path_to_end_folder_doc,
                         TemplateDocumentsRequest request);

//! Fills a Word template from every row of the first sheet of a workbook: a document per row,
//! for one chosen value, one combined document, PDF copies or PDF only, flat or in a folder tree
//! of up to three columns.
void generate_docs_from_template(Reporter& reporter, const TemplateDocumentsRequest& request);

}  // namespace sornela
