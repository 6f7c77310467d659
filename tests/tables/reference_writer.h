#pragma once

#include <optional>
#include <string>

#include "tables/result_workbook.h"

namespace sornela::testing {

//! Writes a result workbook through libxlsxwriter, the writer the program used before its own:
//! the reference our writer is compared with. The failure, if any, as text.
std::optional<std::string> write_with_reference(const ResultWorkbook& book,
                                                const std::string& path);

}  // namespace sornela::testing
