#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/report.h"

namespace sornela::cli {

//! An operation as the command line runs it: the tab's handler with the tab's state as
//! arguments, in the order the handler passes them.
struct Operation {
    std::string name;
    //! Argument names; a name in brackets ("[PARAMS]") is an optional last argument.
    std::vector<std::string> arguments;
    //! False when an argument cannot be what the tab would pass (a radio value that is no number).
    std::function<bool(Reporter&, const std::vector<std::string>&)> run;
};

const std::vector<Operation>& operations();

}  // namespace sornela::cli
