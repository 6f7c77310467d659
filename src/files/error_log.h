#pragma once

#include <string>

namespace sornela {

//! The log is "error.log", emptied at every start; records of level WARNING and above, one a
//! line: "{time} - {module} - {level} - {function}: {line} - {message}". It is kept in the working
//! directory when it can be written there, else in the user's local data folder (QStandardPaths'
//! AppLocalDataLocation, %LOCALAPPDATA% on Windows: a program started from the menu may work in a
//! folder it cannot write).
void start_error_log();
//! The log at `path` (a scratch log); messages keep naming it "error.log".
void start_error_log(const std::string& path);

//! How messages name the log: "error.log" in the working directory, else its full path.
std::string error_log_name();

//! False when the last record (or the emptying at start) could not be written.
bool error_log_writable();

//! The kind a logged failure names first, as "ValueError: a reference date that is not a date":
//! people who read error.log search it by these words, so every record keeps them.
enum class FailureKind { Value, Key, Name, Index, Memory, Permission };

//! "{kind}Error: {description}", the text of a logged failure of that kind.
std::string failure_text(FailureKind kind, const std::string& description);

void log_record(const char* level, const char* file, const char* function, int line,
                const std::string& message);

//! An unexpected failure: "AN ERROR HAS OCCURRED" at level ERROR, then the failure's
//! description and, where the platform gives one, the stack.
void log_failure(const char* file, const char* function, int line, const std::string& description);

}  // namespace sornela

#define SORNELA_LOG_FAILURE(description) \
    ::sornela::log_failure(__FILE__, __func__, __LINE__, (description))
