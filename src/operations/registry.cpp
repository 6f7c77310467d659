/*
 * Gathers the program's operations, each with its own request type, into one table of
 * RegisteredOperation, whose run hides that type behind a std::function. The table is built once,
 * on first use; operation_named searches it and hands out pointers into it, so these stay valid
 * until static objects are destroyed at exit.
 */
#include "operations/registry.h"

#include <algorithm>

#include "documents/create_batch_documents.h"
#include "documents/document_preview.h"
#include "documents/generate_docs.h"
#include "personal/decl_case.h"
#include "personal/preparation_list.h"
#include "personal/processing_date.h"
#include "restructure/comparsion_two_tables.h"
#include "restructure/diff_tables.h"
#include "restructure/split_table.h"
#include "restructure/union_tables.h"
#include "stats/counting_report.h"
#include "stats/create_svod.h"
#include "stats/extract_data_from_xlsx.h"
#include "stats/table_stat.h"

namespace sornela {

// Counts the arguments not marked optional: two required ones and an optional third give 2.
std::size_t RegisteredOperation::required_arguments() const {
    return static_cast<std::size_t>(
        std::count_if(arguments_.begin(), arguments_.end(),
                      [](const ArgumentName& argument) { return !argument.optional; }));
}

const std::vector<RegisteredOperation>& registered_operations() {
    // Each entry's run keeps a reference to the operation it was built from, so the functions
    // called here must return objects that outlive the table; a temporary would leave that
    // reference dangling.
    static const std::vector<RegisteredOperation> all{
        RegisteredOperation(prepare_list_operation()),
        RegisteredOperation(split_table_operation()),
        RegisteredOperation(generate_docs_from_template_operation()),
        RegisteredOperation(processing_create_batch_documents_operation()),
        RegisteredOperation(preview_document_operation()),
        RegisteredOperation(find_diffrence_operation()),
        RegisteredOperation(proccessing_date_operation()),
        RegisteredOperation(declension_fio_by_case_operation()),
        RegisteredOperation(extract_data_from_hard_xlsx_operation()),
        RegisteredOperation(counting_table_report_operation()),
        RegisteredOperation(counting_by_category_operation()),
        RegisteredOperation(counting_quantitative_stat_operation()),
        RegisteredOperation(generate_svod_for_columns_operation()),
        RegisteredOperation(union_tables_operation()),
        RegisteredOperation(merging_two_tables_operation()),
    };
    return all;
}

const RegisteredOperation* operation_named(const std::string& command) {
    // The match is exact, letter case included, and the first of two equal commands would win.
    for (const RegisteredOperation& operation : registered_operations())
        if (operation.command() == command) return &operation;
    return nullptr;
}

}  // namespace sornela
