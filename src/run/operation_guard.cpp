#include "run/operation_guard.h"

#include <exception>
#include <new>

#include "files/atomic_file.h"
#include "files/error_log.h"
#include "run/operation_kit.h"

namespace sornela {

namespace {

const char* const kUnexpectedFailure =
    "Возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";

}  // namespace

void guard_operation(Reporter& reporter, const std::function<void()>& operation) {
    start_saved_files_record();
    try {
        operation();
        return;
    } catch (const OperationCancelled&) {
        report_cancelled(reporter);
        return;
    } catch (const std::bad_alloc&) {
        SORNELA_LOG_FAILURE("MemoryError: out of memory");
    } catch (const std::exception& e) {
        SORNELA_LOG_FAILURE(e.what());
    } catch (...) {
        SORNELA_LOG_FAILURE("unknown failure");
    }
    reporter.error(kMessageTitle, pointing_to_log(kUnexpectedFailure));
}

}  // namespace sornela
