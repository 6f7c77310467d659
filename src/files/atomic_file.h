#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "files/save_error.h"

namespace sornela {

//! A file written under a temporary name beside its target (UTF-8 path) and then renamed over
//! it, so that it appears complete or not at all. Discarded unless committed.
class PendingFile {
  public:
    explicit PendingFile(const std::string& target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    //! Why the target cannot be written at all (no folder, a folder in the way).
    const std::optional<SaveError>& problem() const { return problem_; }
    const std::string& temporary_path() const { return temporary_; }
    //! Replaces the target with the temporary file.
    std::optional<SaveError> commit();
    //! Removes the temporary file; `failure` becomes the error of the save.
    SaveError discard(const std::string& failure);

  private:
    std::string target_;
    std::string temporary_;
    std::filesystem::path native_temporary_;
    std::optional<SaveError> problem_;
    bool done_ = false;
};

//! A file name claimed in its folder by creating the file, empty, in one step that fails when the
//! name is there already: of two runs that want one name, only one gets it. The file is removed
//! when the claim ends (or the process is stopped by Ctrl+C or a request to terminate) unless
//! something was written over it.
class ClaimedName {
  public:
    enum class Outcome {
        Claimed,      //!< the empty file was made
        Taken,        //!< a file or folder of that name is there
        Unclaimable,  //!< no file can be made there (no folder, no permission): saving will say
    };
    explicit ClaimedName(const std::string& path);
    ClaimedName(const ClaimedName&) = delete;
    ClaimedName& operator=(const ClaimedName&) = delete;
    ~ClaimedName();

    Outcome outcome() const { return outcome_; }

  private:
    std::filesystem::path native_;
    Outcome outcome_;
};

//! Starts the record of the files put in place (the earlier record is dropped): a run starts it,
//! and at its end tells from it whether it saved anything into its folder.
void start_saved_files_record();
//! True when a file was put in place in `folder` or below it since the record started.
bool files_saved_under(const std::string& folder);
//! Records a file put in place other than through a PendingFile (moved there complete).
void record_file_put_in_place(const std::string& path);

//! A file or folder nobody may write (no write permission at all, as read-only ones on Windows),
//! or that this user may not write.
bool is_read_only(const std::string& path);

//! Removes the temporary files of every pending file that exists now.
void remove_temporary_files();
//! On Ctrl+C and on a request to terminate, the temporary files are removed before the process
//! ends, so an interrupted run leaves no hidden half-written files.
void remove_temporary_files_on_interrupt();
//! A folder (UTF-8 path) removed with all it holds, along with the temporary files, when the
//! process is stopped at once: the run's own temporary folder. An empty path forgets it.
void remove_folder_on_interrupt(const std::string& folder);
//! The signal handler that does it: a thread started by remove_temporary_files_on_interrupt then
//! removes the temporary files and that folder and ends the process with the status 128 + the
//! signal's number, within a few hundredths of a second.
extern "C" void remove_temporary_files_and_exit(int signal_number);

//! A file written under its temporary name and waiting to be committed, or why it could not be.
using WrittenFile = std::variant<std::unique_ptr<PendingFile>, SaveError>;

//! Writes the temporary file of a PendingFile: `write` fills the temporary path and returns an
//! error text on failure.
WrittenFile write_pending(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string& temporary_path)>& write);

//! Writes a file through a PendingFile: `write` fills the temporary path and returns an error
//! text on failure. Nothing is left behind on failure, and an earlier file at the target stays.
std::optional<SaveError> save_atomically(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::string& temporary_path)>& write);

}  // namespace sornela
