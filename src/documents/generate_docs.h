#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/report.h"

namespace sornela {

//! The template tab's action: checks that the template, the data workbook and the output
//! folder were chosen (unset ones are nothing), then runs generate_docs_from_template.
void generate_docs_other(Reporter& reporter, const std::optional<std::string>& name_file_template_doc,
                         const std::optional<std::string>& name_file_data_doc, const std::string& name_column,
                         const std::string& name_type_file, const std::optional<std::string>& path_to_end_folder_doc,
                         const std::string& name_value_column, const std::string& mode_pdf,
                         const std::string& mode_combine, const std::string& mode_group,
                         const std::string& mode_structure_folder, const std::string& number_structure_folder,
                         const std::string& mode_full);

//! Fills a Word template from every row of the first sheet of a workbook: a document per row,
//! for one chosen value, one combined document, PDF copies or PDF only, flat or in a folder tree
//! of up to three columns. Flags are "Yes" or "No".
void generate_docs_from_template(Reporter& reporter, const std::string& name_file_template_doc,
                                 const std::string& name_file_data_doc, const std::string& name_column,
                                 const std::string& name_type_file, const std::string& path_to_end_folder_doc,
                                 const std::string& name_value_column, const std::string& mode_pdf,
                                 const std::string& mode_combine, const std::string& mode_group,
                                 const std::string& mode_structure_folder, const std::string& number_structure_folder,
                                 const std::string& mode_full);

}  // namespace sornela
