#pragma once

#include <optional>
#include <string>

struct zip_source;

namespace sornela::package {

//! The bytes of a package zipped into a libzip memory buffer (kept open after zip_close), or why
//! they could not be read back.
std::optional<std::string> buffer_bytes(zip_source* buffer, std::string& bytes);

}  // namespace sornela::package
