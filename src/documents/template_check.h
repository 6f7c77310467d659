#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/template_fields.h"
#include "run/report.h"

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
    std::vector<std::string> columns;    //!< the usable columns of the data sheet (the second)
    std::vector<std::string> constants;  //!< the usable constants of the first sheet
    //! Names the batch leaves out because they are not made only of letters and "_".
    std::vector<std::string> unusable_columns, unusable_constants;
    //! Where the constants sheet does not look as it is read: why, else empty.
    std::string constants_layout;
    //! The text of A1, which the constants sheet's heading row holds and which is never read.
    std::string heading;
};

std::optional<BatchNames> batch_data_names(Reporter& reporter, const std::string& data_file);

//! The fields of every template of a batch template folder, together, each set against what its
//! kind of template is given (a record: the columns and constants; a summary: the constants and
//! "Итог", whose records' members are set against the columns and constants); missing fields
//! name their templates, unused are the data-sheet columns that no template reads.
std::optional<docs::FieldCheck> check_batch_templates(Reporter& reporter,
                                                      const std::string& template_folder,
                                                      const std::string& data_file);

}  // namespace sornela
