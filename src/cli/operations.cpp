/*
 * Connects command names to the operations' handlers. The table in operations() pairs a name and
 * its argument names with a run_ function, which picks its arguments by position, converts flags
 * and radio numbers and calls the handler. A value that cannot be converted makes the function
 * return false before the handler is called. The run_ functions index the vector without looking
 * at its size, so the caller must check the number of arguments first.
 */
#include "cli/operations.h"

#include <initializer_list>
#include <optional>

#include "documents/create_batch_documents.h"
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
#include "tables/conversions.h"

namespace sornela::cli {

namespace {

// The range is tested before the cast to int, so a large number cannot be cut down to a valid one:
// 12 gives nothing, 7 gives 7. Operations with fewer buttons narrow the range themselves, as
// run_union_tables does.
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

// A "Yes"/"No" flag as the tabs pass it; nothing for any other text.
std::optional<bool> flag_value(const std::string& text) {
    // The match is exact: "yes" or "1" is refused, not taken as No.
    if (text == "Yes") return true;
    if (text == "No") return false;
    return std::nullopt;
}

// The flags at the given argument positions, in order; nothing when one is not a flag.
std::optional<std::vector<bool>> flags_at(const std::vector<std::string>& args,
                                          std::initializer_list<std::size_t> at) {
    // Filled in the order of the positions asked for, so an index into the result counts flags,
    // not arguments.
    std::vector<bool> flags;
    for (std::size_t i : at) {
        const auto flag = flag_value(args[i]);
        // One bad flag drops them all, so callers have a single test to make before they fill a
        // request.
        if (!flag) return std::nullopt;
        flags.push_back(*flag);
    }
    return flags;
}

// Argument 10 is a text between the flags, so the flags come from positions 6, 7, 8, 9 and 11, and
// (*flags)[4] is argument 11. A change to the argument order must be made in the position list, in
// the indices below and in the table row.
bool run_generate_docs(Reporter& reporter, const std::vector<std::string>& a) {
    const auto flags = flags_at(a, {6, 7, 8, 9, 11});
    if (!flags) return false;
    TemplateDocumentsRequest request;
    request.name_column = a[2];
    request.document_type = a[3];
    request.group_value = a[5];
    request.pdf_copies = (*flags)[0];
    request.combine = (*flags)[1];
    request.one_value = (*flags)[2];
    request.folder_tree = (*flags)[3];
    request.tree_columns_entry = a[10];
    request.pdf_only = (*flags)[4];
    // The two input files and the output folder, a[4], go as parameters of their own; the other
    // arguments travel in the request.
    generate_docs_other(reporter, a[0], a[1], a[4], request);
    return true;
}

// The three flags follow the input and the folder. The key columns in a[5] are passed on as typed
// and are not checked here.
bool run_prepare_list(Reporter& reporter, const std::vector<std::string>& a) {
    const auto flags = flags_at(a, {2, 3, 4});
    if (!flags) return false;
    PrepareListRequest request;
    request.duplicates_per_column = (*flags)[0];
    request.mixed_alphabets = (*flags)[1];
    request.duplicates_over_columns = (*flags)[2];
    request.key_columns_entry = a[5];
    processing_preparation_file(reporter, a[0], a[1], request);
    return true;
}

bool run_batch_documents(Reporter& reporter, const std::vector<std::string>& a) {
    // The names guard against a mix-up: the command line gives the data file before the templates,
    // while the handler takes the templates first and the folder last.
    const std::string &data = a[0], &templates = a[1], &folder = a[2], &name_column = a[3];
    generate_docs_batch(reporter, templates, data, name_column, folder);
    return true;
}

bool run_find_diffrence(Reporter& reporter, const std::vector<std::string>& a) {
    processing_diffrence(reporter, a[0], a[1], a[2], a[3], a[4]);
    // True says only that the arguments were accepted and the handler was called, not that the
    // operation succeeded.
    return true;
}

bool run_proccessing_date(Reporter& reporter, const std::vector<std::string>& a) {
    calculate_date(reporter, a[0], a[1], a[2], a[3]);
    return true;
}

bool run_declension(Reporter& reporter, const std::vector<std::string>& a) {
    // The column comes first on the command line, but the handler takes the data file first.
    const std::string &column = a[0], &data = a[1], &folder = a[2];
    process_decl_case(reporter, data, column, folder);
    return true;
}

// Only the leading flag is converted; the three paths after it are passed on as given.
bool run_extract_data(Reporter& reporter, const std::vector<std::string>& a) {
    const auto count_text = flag_value(a[0]);
    if (!count_text) return false;
    calculate_data(reporter, *count_text, a[1], a[2], a[3]);
    return true;
}

bool run_counting_report(Reporter& reporter, const std::vector<std::string>& a) {
    processing_counting_report(reporter, a[0], a[1], a[2]);
    return true;
}

bool run_counting_by_category(Reporter& reporter, const std::vector<std::string>& a) {
    groupby_category(reporter, a[0], a[1]);
    return true;
}

bool run_counting_quantitative_stat(Reporter& reporter, const std::vector<std::string>& a) {
    groupby_stat(reporter, a[0], a[1]);
    return true;
}

bool run_generate_svod(Reporter& reporter, const std::vector<std::string>& a) {
    processing_svod(reporter, a[0], a[1], a[2], a[3], a[4]);
    return true;
}

bool run_union_tables(Reporter& reporter, const std::vector<std::string>& a) {
    const auto variant = radio_value(a[0]);
    // radio_value lets numbers up to 9 through, so this narrower limit must come before the cast
    // to MergeVariant.
    if (!variant || *variant > 2) return false;
    UnionRequest request;
    // The button number becomes the enumerator directly, so the values of MergeVariant must follow
    // the button numbers 0, 1 and 2.
    request.variant = static_cast<MergeVariant>(*variant);
    request.skip_rows_entry = a[1];
    // The sixth argument is optional: with five given, a[5] would lie past the end, and
    // params_file keeps its initial value.
    if (a.size() > 5) request.params_file = a[5];
    merge_tables(reporter, a[2], a[3], a[4], request);
    return true;
}

// The sheet names, a[1] and a[2], go into the request, while the files they belong to, a[3] and
// a[4], are parameters of the call.
bool run_merging_two_tables(Reporter& reporter, const std::vector<std::string>& a) {
    JoinRequest request;
    request.first_sheet = a[1];
    request.second_sheet = a[2];
    processing_comparison(reporter, a[0], a[3], a[4], a[5], request);
    return true;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to its
// entries stay valid.
const std::vector<Operation>& operations() {
    // The argument names stand in the order in which the run_ function indexes them: in the
    // split_table row VARIANT is third, and run_split_table reads it as args[2].
    static const std::vector<Operation> all{
        {"prepare_list",
         {"INPUT", "FOLDER", "DUPL_FLAG(Yes|No)", "MIX_FLAG(Yes|No)", "MANY_FLAG(Yes|No)", "ENTRY"},
         run_prepare_list},
        {"split_table", {"FILE", "COLUMN_NUMBER", "VARIANT(0|1)", "FOLDER"}, run_split_table},
        {"generate_docs_from_template",
         {"TEMPLATE", "DATA_FILE", "NAME_COLUMN", "TYPE", "FOLDER", "GROUP_VALUE", "PDF(Yes|No)",
          "COMBINE(Yes|No)", "GROUP(Yes|No)", "FOLDER_TREE(Yes|No)", "TREE_COLUMNS",
          "PDF_ONLY(Yes|No)"},
         run_generate_docs},
        {"processing_create_batch_documents",
         {"DATA_FILE", "TEMPLATE_FOLDER", "RESULT_FOLDER", "NAME_COLUMN"},
         run_batch_documents},
        {"find_diffrence", {"SHEET1", "SHEET2", "FILE1", "FILE2", "FOLDER"}, run_find_diffrence},
        {"proccessing_date", {"DATE", "COLUMN", "INPUT", "FOLDER"}, run_proccessing_date},
        {"declension_fio_by_case", {"COLUMN", "INPUT", "FOLDER"}, run_declension},
        {"extract_data_from_hard_xlsx",
         {"FLAG(Yes|No)", "PARAMS", "DATA_FOLDER", "OUT_FOLDER"},
         run_extract_data},
        {"counting_table_report", {"PARAMS", "REPORT_FOLDER", "OUT_FOLDER"}, run_counting_report},
        {"counting_by_category", {"INPUT", "FOLDER"}, run_counting_by_category},
        {"counting_quantitative_stat", {"INPUT", "FOLDER"}, run_counting_quantitative_stat},
        {"generate_svod_for_columns",
         {"INPUT", "SHEET", "FOLDER", "GROUPS", "TARGETS"},
         run_generate_svod},
        {"union_tables",
         {"VARIANT(0|1|2)", "SKIP_ROWS", "REFERENCE", "DATA_FOLDER", "OUTPUT_FOLDER", "[PARAMS]"},
         run_union_tables},
        {"merging_two_tables",
         {"PARAMS", "SHEET1", "SHEET2", "FILE1", "FILE2", "FOLDER"},
         run_merging_two_tables},
    };
    return all;
}

}  // namespace sornela::cli
