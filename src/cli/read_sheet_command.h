#pragma once

#include <string>
#include <vector>

namespace sornela::cli {

//! `read_sheet PATH [options]`: prints the table as JSON; returns the exit status.
int run_read_sheet(const std::vector<std::string>& arguments);
extern const char* const kReadSheetUsage;

}  // namespace sornela::cli
