#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tables/result_workbook.h"

namespace sornela {

//! Writes a file so that it appears complete or not at all. `write` fills a temporary file beside
//! the target (UTF-8 path) and returns an error text on failure; the temporary file then replaces
//! the target. Nothing is left behind on failure, and an earlier file at the target stays.
std::optional<SaveError> save_atomically(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string& temporary_path)>& write);

}  // namespace sornela
