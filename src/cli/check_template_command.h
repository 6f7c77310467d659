#pragma once

#include <string>
#include <vector>

namespace sornela::cli {

//! `check_template TEMPLATE DATA_WORKBOOK`: prints the template's fields against the workbook's
//! columns as one JSON line, or the error box; returns the exit status.
int run_check_template(const std::vector<std::string>& arguments);
extern const char* const kCheckTemplateUsage;

}  // namespace sornela::cli
