#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/create_batch_documents.h"
#include "documents/docx_template.h"
#include "documents/generate_docs.h"
#include "run/operation.h"

namespace sornela {

namespace preview {

//! Which tab's run a preview follows.
enum class Source { TemplateTable, Batch };

//! The rows of a data workbook, read and prepared once exactly as the run of one document tab
//! prepares them; any row's document is then made without reading the workbook again.
class PreviewData {
  public:
    //! The template tab: the first sheet, with the name column where it is one. Throws
    //! OperationStop with the tab's own texts.
    static PreviewData of_template_table(const std::string& data_file,
                                         const std::string& name_column);
    //! The batch tab: the constants and the data sheet. Throws OperationStop with its texts.
    static PreviewData of_batch(const std::string& data_file, const std::string& name_column);

    Source source() const { return source_; }
    std::size_t row_count() const { return sheet_rows_.size(); }
    //! The sheet row number of a data row.
    std::size_t sheet_row(std::size_t row) const { return sheet_rows_[row]; }
    //! The data row at a sheet row number; nothing for the header, a blank row or past the end.
    std::optional<std::size_t> row_at_sheet_row(std::size_t sheet_row) const;
    //! Whether the name column is a column of the data (its texts name the rows).
    bool has_name_column() const { return has_name_column_; }
    //! The name column's text of a row ("" without a name column).
    const std::string& name(std::size_t row) const { return names_[row]; }
    //! The first row whose name-column text is `name`, else the first that starts with it
    //! (letter case set aside).
    std::optional<std::size_t> row_named(const std::string& name) const;

    //! The document of a row exactly as the run saves it; `template_file` names the template
    //! (for the batch its file name tells the kind). `observer` is told of the values.
    docs::DocxPackage document(const docs::DocxTemplate& document_template,
                               const std::string& template_file, std::size_t row,
                               docs::RenderObserver* observer = nullptr) const;

  private:
    Source source_ = Source::TemplateTable;
    std::shared_ptr<const template_documents::Records> records_;
    std::shared_ptr<const batch::Prepared> batch_;
    std::vector<std::size_t> sheet_rows_;
    std::vector<std::string> names_;
    bool has_name_column_ = false;
};

//! A template opened for previewing, or the text that says why it cannot be: a tag that cannot
//! be parsed is named with its paragraph.
struct OpenedTemplate {
    std::shared_ptr<const docs::DocxTemplate> document;
    std::string error;
};
OpenedTemplate open_template(const std::string& path);

//! The row's document as HTML for the text view, values marked with their columns; the text of
//! what went wrong where the template cannot fill this row.
std::string row_html(const docs::DocxTemplate& document_template, const PreviewData& data,
                     const std::string& template_file, std::size_t row);

//! The refusals of a row number that names no data row.
extern const char* const kRowNotNumber;
extern const char* const kRowIsHeader;
extern const char* const kRowNotData;
extern const char* const kNoDataRows;

//! The data row a typed sheet row number names, or the refusal's text.
struct RowChoice {
    std::optional<std::size_t> row;
    std::string refusal;
};
RowChoice choose_row(const PreviewData& data, const std::string& typed);

}  // namespace preview

//! What the preview command asks for.
struct PreviewDocumentRequest {
    Slot template_file;
    Slot data_file;
    //! The sheet row number of the data row, as typed.
    std::string row;
    //! The file to write: .docx, .html or .pdf.
    Slot output_file;
    //! The template tab's name column, whose empty cells read "Не заполнено"; may be left out.
    std::string name_column;
};

//! Writes the document of one data row of the template tab's table: the .docx the generating
//! run writes for it, the text view's HTML, or its PDF.
const Operation<PreviewDocumentRequest>& preview_document_operation();

}  // namespace sornela
