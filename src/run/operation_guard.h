#pragma once

#include <functional>
#include <string>

#include "run/operation_kit.h"
#include "run/report.h"

namespace sornela {

//! Where error.log says an unexpected failure happened: "{module} - … - {function}: {line}".
struct LogPlace {
    std::string file;
    std::string function;
    unsigned line = 0;
};

//! The place of a call, as error.log names it: its file and its function's bare name.
LogPlace log_place_of(const SourcePlace& place);

//! The one guard every run goes through. The record of saved files starts; an OperationStop ends
//! the run with its error box, an OperationCancelled with the cancellation box; any other failure
//! (out of memory among them) is written to error.log as coming from `place` and ends the run
//! with the operation's `unexpected` text.
void guard_operation(Reporter& reporter, const std::string& unexpected,
                     const std::function<void()>& body, const LogPlace& place);
//! The same, the failure logged as coming from the caller.
inline void guard_operation(Reporter& reporter, const std::string& unexpected,
                            const std::function<void()>& body,
                            SourcePlace caller = SourcePlace::current()) {
    guard_operation(reporter, unexpected, body, log_place_of(caller));
}

//! The guard for work that is no operation of its own (a check a tab makes before it opens a
//! dialog): an unexpected failure gets the general text.
void guard_operation(Reporter& reporter, const std::function<void()>& body);

}  // namespace sornela
