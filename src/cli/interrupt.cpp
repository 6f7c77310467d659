#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

#include "tables/atomic_file.h"

namespace sornela::cli {

namespace {

// Set by the signal handler, read by the run's reporter on any thread.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler of Ctrl+C may only touch a lock-free flag");

extern "C" void on_first_interrupt(int signal_number) {
    interrupted.store(true);
    // The next Ctrl+C no longer waits for a safe point.
    std::signal(signal_number, remove_temporary_files_and_exit);
}

}  // namespace

void stop_at_safe_point_on_interrupt() {
    remove_temporary_files_on_interrupt();
    std::signal(SIGINT, on_first_interrupt);
}

bool interrupt_requested() { return interrupted.load(); }

}  // namespace sornela::cli
