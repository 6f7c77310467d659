#pragma once

#include <stdexcept>
#include <string>

namespace sornela::package {

//! Anything that makes a workbook unreadable: damaged, hostile or not a workbook at all.
class ReadFailure : public std::runtime_error {
  public:
    explicit ReadFailure(const std::string& what) : std::runtime_error(what) {}
};

//! A file refused by one of the bounds that keep hostile packages from exhausting memory or time;
//! the text names the bound.
class LimitExceeded : public ReadFailure {
  public:
    explicit LimitExceeded(const std::string& what) : ReadFailure(what) {}
};

}  // namespace sornela::package
