/*
 * Runs the template check from the command line and prints its three name lists as one JSON
 * object. The exit status is 0 when the check was made, 1 when it could not be and 2 for a wrong
 * number of arguments.
 */
#include "cli/check_template_command.h"

#include <iostream>

#include "cli/json_output.h"
#include "cli/json_reporter.h"
#include "documents/template_check.h"

namespace sornela::cli {

const char* const kCheckTemplateUsage =
    "  check_template TEMPLATE DATA_WORKBOOK\n"
    "      Prints the template's fields, those missing from the workbook's first sheet and the\n"
    "      columns no field reads: {\"fields\": [...], \"missing\": [...], \"unused\": [...]}.\n";

namespace {

constexpr int kUsageError = 2;

// Quotes and escapes come from json_string; the names a and b give ["a", "b"], and no names give
// [].
std::string json_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += json_string(names[i]);
    }
    return out + "]";
}

}  // namespace

int run_check_template(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) {
        std::cerr << "usage:\n" << kCheckTemplateUsage;
        return kUsageError;
    }
    JsonReporter reporter;
    const auto check = check_template(reporter, arguments[0], arguments[1]);
    if (!check) return 1;
    // Missing fields are part of the result, not a failure: the status stays 0.
    std::cout << "{\"fields\": " << json_list(check->fields)
              << ", \"missing\": " << json_list(check->missing)
              << ", \"unused\": " << json_list(check->unused) << "}\n";
    return 0;
}

}  // namespace sornela::cli
