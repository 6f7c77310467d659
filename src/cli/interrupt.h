#pragma once

#include <QString>

namespace sornela::cli {

//! Ctrl+C asks the running operation to stop at its next safe point; a second Ctrl+C, like a
//! request to terminate, removes the temporary files and ends the process at once. Installed
//! first thing, so that a Ctrl+C while the program starts is met as well.
void stop_at_safe_point_on_interrupt();

//! For a command without safe points (help, inspection): Ctrl+C ends the process at once from
//! now on. True when Ctrl+C was pressed already.
bool end_at_once_on_interrupt();

//! True once Ctrl+C was pressed, while the program started or during the run.
bool interrupt_requested();

//! A temporary folder of the run's own, inside which every temporary folder and file of the run
//! is made (it becomes the process's temporary folder). It goes when the run ends, and also when
//! a second Ctrl+C or a request to terminate ends the process at once: nothing is left behind.
class RunTemporaryFolder {
  public:
    RunTemporaryFolder();
    RunTemporaryFolder(const RunTemporaryFolder&) = delete;
    RunTemporaryFolder& operator=(const RunTemporaryFolder&) = delete;
    ~RunTemporaryFolder();

  private:
    QString path_;  // empty when no folder could be made: the system's one serves as before
};

}  // namespace sornela::cli
