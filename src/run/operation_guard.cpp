/*
 * Runs a body of work so that its failures end in a message box. Stops and cancellations pass
 * through to run_or_stop, which shows their own boxes; other exceptions are kept as text here,
 * then logged and shown once run_or_stop has returned. The logged place is a source position whose
 * signature is cut down to a bare name.
 */
#include "run/operation_guard.h"

#include <exception>
#include <new>
#include <optional>

#include "files/atomic_file.h"
#include "files/error_log.h"
#include "run/operation_kit.h"

namespace sornela {

namespace {

const char* const kUnexpectedFailure =
    "Возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";

// "run_split" out of "void sornela::{anonymous}::run_split(sornela::Reporter&, …)".
std::string bare_function_name(std::string_view signature) {
    std::string_view name = signature.substr(0, signature.find('('));
    const std::size_t last = name.find_last_of(": ");
    // A name without a colon or space, such as "main", stays whole; so does one that ends in
    // either, which the cut would leave empty.
    if (last != std::string_view::npos && last + 1 < name.size()) name = name.substr(last + 1);
    return std::string(name.empty() ? signature : name);
}

}  // namespace

LogPlace log_place_of(const SourcePlace& place) {
    return {place.file_name(), bare_function_name(place.function_name()), place.line()};
}

void guard_operation(Reporter& reporter, const std::string& unexpected,
                     const std::function<void()>& body, const LogPlace& place) {
    std::optional<std::string> failure;
    run_or_stop(reporter, [&] {
        try {
            body();
        } catch (const std::bad_alloc&) {
            failure = failure_text(FailureKind::Memory, "out of memory");
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (const OperationStop&) {
            // Without this rethrow the catch-all below would take a stop for an unknown failure,
            // and run_or_stop would never show its message.
            throw;
        } catch (const OperationCancelled&) {
            throw;
        } catch (...) {
            failure = "unknown failure";
        }
    });
    if (!failure) return;
    log_failure(place.file.c_str(), place.function.c_str(), static_cast<int>(place.line), *failure);
    reporter.error(kMessageTitle, pointing_to_log(unexpected));
}

void guard_operation(Reporter& reporter, const std::function<void()>& body) {
    guard_operation(reporter, kUnexpectedFailure, body);
}

}  // namespace sornela
