#pragma once

#include <string>

namespace sornela {

//! The log is "error.log" in the working directory, emptied at every start; records of level
//! WARNING and above, one a line: "{time} - {module} - {level} - {function}: {line} - {message}".
void start_error_log(const std::string& path = "error.log");

//! False when the last record (or the emptying at start) could not be written.
bool error_log_writable();

void log_record(const char* level, const char* file, const char* function, int line,
                const std::string& message);

//! An unexpected failure: "AN ERROR HAS OCCURRED" at level ERROR, then the failure's
//! description and, where the platform gives one, the stack.
void log_failure(const char* file, const char* function, int line, const std::string& description);

}  // namespace sornela

#define SORNELA_LOG_FAILURE(description) \
    ::sornela::log_failure(__FILE__, __func__, __LINE__, (description))
