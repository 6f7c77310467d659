#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/docx_template.h"
#include "run/operation.h"
#include "tables/value.h"

namespace sornela {

//! What the batch tab asks for, in the command line's order.
struct BatchDocumentsRequest {
    //! The workbook of two sheets: the constants, then a row per set of documents.
    Slot data_file;
    Slot template_folder;
    Slot output_folder;
    //! The column of the second sheet whose values name the files, as typed.
    std::string name_column;
};

//! Fills every Word template of a folder tree from a two-sheet workbook (constants, then data):
//! per record, one combined document, or one summary, as each template's file name says; the
//! result folder mirrors the template folder.
const Operation<BatchDocumentsRequest>& processing_create_batch_documents_operation();

namespace batch {

//! What a template of the folder makes, told by its file name: documents per record
//! ("раздельный"), one document of all records ("общий"), or one summary of the list "Итог".
enum class TemplateKind { Separate, Combining, Summary };
TemplateKind template_kind(const std::string& file_name);

//! The data of a batch as its templates see it.
struct Prepared {
    std::vector<std::pair<std::string, std::string>> constants;  //!< usable ones, in sheet order
    std::vector<std::string> columns;                            //!< usable data columns
    std::vector<std::vector<std::string>> rows;                  //!< their texts per record
    std::vector<std::string> names;       //!< name-column texts per record ("" without one)
    std::vector<std::size_t> sheet_rows;  //!< the data-sheet row number of each record
};

//! Reads and prepares both sheets of the data workbook. Throws OperationStop with the batch's
//! texts; a name column that is missing or not usable is refused only when `name_column_needed`.
Prepared prepare(const std::string& file_data, const std::string& name_column,
                 bool name_column_needed = true);
//! What a template of the kind is rendered with for the record `row`: the record, or for a
//! summary the list "Итог" of all records and the constants (the row then does not matter).
docs::RenderContext render_context(const Prepared& p, TemplateKind kind, std::size_t row);
//! The document a template makes for the record `row`, exactly as the run saves it (a combining
//! template's part before combining); `observer` is told of the values.
docs::DocxPackage row_document(const docs::DocxTemplate& document_template, const Prepared& p,
                               TemplateKind kind, std::size_t row,
                               docs::RenderObserver* observer = nullptr);

//! The refusal of a name column whose name is not usable.
extern const char* const kUnusableNameColumn;

//! The data-sheet date forms: "YYYY-MM-DD HH:MM:SS", "DD.MM.YYYY", "YYYY-MM-DD"; the document
//! date text "DD.MM.YYYY", or "" for anything else.
std::string document_date_text(const Value& value);
//! A constant's date in any common form as its document date text, or "".
std::string convert_string_date(const std::string& value);
//! Names made only of Latin or Cyrillic letters and "_": the usable ones, then the others.
std::pair<std::vector<std::string>, std::vector<std::string>> selection_name_column(
    const std::vector<std::string>& names);
//! Result folders for the template folders (every subfolder at any depth, or the folder itself
//! when it has none), created where missing. Empty when the tree holds no file at all.
std::vector<std::pair<std::string, std::string>> copy_folder_structure(
    const std::string& folder_template, const std::string& end_folder);

}  // namespace batch

}  // namespace sornela
