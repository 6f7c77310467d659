#pragma once

#include <functional>

#include "run/report.h"

namespace sornela {

//! Runs an operation so that no failure escapes it: an unexpected one is written to the log
//! and reported in an error box.
void guard_operation(Reporter& reporter, const std::function<void()>& operation);

}  // namespace sornela
