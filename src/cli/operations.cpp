#include "cli/operations.h"

#include <optional>

#include "documents/create_batch_documents.h"
#include "documents/generate_docs.h"
#include "personal/preparation_list.h"
#include "restructure/comparsion_two_tables.h"
#include "restructure/split_table.h"
#include "tables/conversions.h"

namespace sornela::cli {

namespace {

std::optional<int> radio_value(const std::string& text) {
    const auto value = read_whole_number(text);
    if (!value || *value < 0 || *value > 9) return std::nullopt;
    return static_cast<int>(*value);
}

bool run_split_table(Reporter& reporter, const std::vector<std::string>& args) {
    const auto variant = radio_value(args[2]);
    if (!variant) return false;
    processing_split_table(reporter, args[0], args[1], *variant, args[3]);
    return true;
}

bool is_flag(const std::string& text) { return text == "Yes" || text == "No"; }

bool run_generate_docs(Reporter& reporter, const std::vector<std::string>& a) {
    for (std::size_t i : {6u, 7u, 8u, 9u, 11u})
        if (!is_flag(a[i])) return false;
    generate_docs_other(reporter, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
    return true;
}

bool run_prepare_list(Reporter& reporter, const std::vector<std::string>& a) {
    for (std::size_t i : {2u, 3u, 4u})
        if (!is_flag(a[i])) return false;
    processing_preparation_file(reporter, a[0], a[1], a[2], a[3], a[4], a[5]);
    return true;
}

bool run_batch_documents(Reporter& reporter, const std::vector<std::string>& a) {
    generate_docs_batch(reporter, a[1], a[0], a[3], a[2]);
    return true;
}

bool run_merging_two_tables(Reporter& reporter, const std::vector<std::string>& a) {
    processing_comparison(reporter, a[0], a[1], a[2], a[3], a[4], a[5]);
    return true;
}

}  // namespace

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all{
        {"prepare_list", {"INPUT", "FOLDER", "DUPL_FLAG(Yes|No)", "MIX_FLAG(Yes|No)", "MANY_FLAG(Yes|No)", "ENTRY"},
         run_prepare_list},
        {"split_table", {"FILE", "COLUMN_NUMBER", "VARIANT(0|1)", "FOLDER"}, run_split_table},
        {"generate_docs_from_template",
         {"TEMPLATE", "DATA_FILE", "NAME_COLUMN", "TYPE", "FOLDER", "GROUP_VALUE", "PDF(Yes|No)", "COMBINE(Yes|No)",
          "GROUP(Yes|No)", "FOLDER_TREE(Yes|No)", "TREE_COLUMNS", "PDF_ONLY(Yes|No)"},
         run_generate_docs},
        {"processing_create_batch_documents", {"DATA_FILE", "TEMPLATE_FOLDER", "RESULT_FOLDER", "NAME_COLUMN"},
         run_batch_documents},
        {"merging_two_tables", {"PARAMS", "SHEET1", "SHEET2", "FILE1", "FILE2", "FOLDER"}, run_merging_two_tables},
    };
    return all;
}

}  // namespace sornela::cli
