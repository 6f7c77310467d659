#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/template_fields.h"
#include "tables/report.h"

namespace sornela {

//! The columns a template document reads: the header of the data workbook's first sheet.
//! A failure is shown as an error box and gives nothing.
std::optional<std::vector<std::string>> template_data_columns(Reporter& reporter,
                                                              const std::string& data_file);

//! The fields of a template set against the first sheet of a data workbook. A template or
//! workbook that cannot be read, or a tag that cannot be parsed, is shown as an error box and
//! gives nothing.
std::optional<docs::FieldCheck> check_template(Reporter& reporter, const std::string& template_file,
                                               const std::string& data_file);

//! What a batch workbook offers its templates.
struct BatchNames {
    std::vector<std::string> columns;  //!< the usable columns of the data sheet (the second)
    //! Every name a template can read: those columns, the usable constants of the first sheet
    //! and the list of all records "Итог".
    std::vector<std::string> readable;
};

std::optional<BatchNames> batch_data_names(Reporter& reporter, const std::string& data_file);

//! The fields of every template of a batch template folder, together, set against the names of
//! batch_data_names; unused are the data-sheet columns that no template reads.
std::optional<docs::FieldCheck> check_batch_templates(Reporter& reporter,
                                                      const std::string& template_folder,
                                                      const std::string& data_file);

}  // namespace sornela
