#pragma once

namespace sornela::cli {

//! Ctrl+C asks the running operation to stop at its next safe point; a second Ctrl+C, like a
//! request to terminate, removes the temporary files and ends the process at once.
void stop_at_safe_point_on_interrupt();

//! True once Ctrl+C was pressed during the run.
bool interrupt_requested();

}  // namespace sornela::cli
