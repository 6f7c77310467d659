#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/docx_template.h"
#include "run/operation.h"
#include "tables/table.h"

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

namespace template_documents {

//! The table the templates see: blank rows dropped, the name column filled, empty cells " ",
//! date columns as document dates.
struct Records {
    Table table;
    //! The name column, whose empty cells read "Не заполнено"; none when it was not asked for.
    std::optional<std::size_t> name_column;
};

//! Reads and prepares the first sheet of the data workbook. Throws OperationStop when it cannot
//! be read, or when `name_column` is no column and `name_column_needed`.
Records prepare(const std::string& data_path, const std::string& name_column,
                bool name_column_needed = true);
//! The render context of a row: its columns by header, as texts.
docs::RenderContext record_of(const Table& table, std::size_t row);
//! The document of one row, exactly as the run saves it; `observer` is told of the values.
docs::DocxPackage row_document(const docs::DocxTemplate& document_template, const Table& table,
                               std::size_t row, docs::RenderObserver* observer = nullptr);

}  // namespace template_documents

}  // namespace sornela
