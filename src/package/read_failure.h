#pragma once

#include <stdexcept>
#include <string>

namespace sornela::package {

//! Anything that makes a workbook unreadable: damaged, hostile or not a workbook at all.
class ReadFailure : public std::runtime_error {
public:
    explicit ReadFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace sornela::package
