#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

#include "files/atomic_file.h"
#include "files/result_names.h"
#include "run/report.h"
#include "tables/read_result.h"
#include "tables/result_workbook.h"
#include "tables/streaming_workbook.h"

namespace sornela {

//! A place in the source: std::source_location, or the compiler's own builtins where the standard
//! library lacks it (clang 14 with libstdc++, which the fuzzing builds use).
#ifdef __cpp_lib_source_location
using SourcePlace = std::source_location;
#else
class SourcePlace {
  public:
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         const char* function = __builtin_FUNCTION(),
                                         unsigned line = __builtin_LINE()) noexcept {
        SourcePlace place;
        place.file_ = file;
        place.function_ = function;
        place.line_ = line;
        return place;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }

  private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
};
#endif

//! A message an operation can show: the name of its constant in the source, by which the help
//! keys its advice, and the constant's text.
struct MessageText {
    const char* key;
    const char* text;
};
//! A name without its namespaces: "kUnusableNameColumn" of "batch::kUnusableNameColumn".
constexpr const char* unqualified_name(const char* name) {
    const char* last = name;
    for (const char* c = name; *c; ++c)
        if (c[0] == ':' && c[1] == ':') last = c + 2;
    return last;
}
//! A message constant as an operation lists it: SORNELA_MESSAGE(kNoSuchColumn).
#define SORNELA_MESSAGE(constant) \
    ::sornela::MessageText { ::sornela::unqualified_name(#constant), constant }

//! The messages any operation can show: a cancelled run, a password-protected or old binary
//! input, a folder that cannot be found on saving.
const std::vector<MessageText>& common_messages();

//! A run that cannot go on: the text of its error box and, for a failure worth logging, what
//! error.log gets first (as "AN ERROR HAS OCCURRED" with this detail).
struct OperationStop {
    OperationStop(std::string text, std::optional<std::string> detail = std::nullopt,
                  SourcePlace thrown_at = SourcePlace::current())
        : message(std::move(text)), log_detail(std::move(detail)), where(thrown_at) {}

    std::string message;
    std::optional<std::string> log_detail;
    //! Where the run stopped: error.log names that module and function.
    SourcePlace where;
};

//! Thrown at a safe point once the user asked the run to stop.
struct OperationCancelled {};

//! Ends the run (OperationCancelled) when the user asked it to stop. Call it only where every file
//! written so far is complete: between rows, documents, files or workbooks.
void stop_if_cancelled(const Reporter& reporter);

//! Safe points inside a long computation (a loop over rows, a group-by, a sort): every
//! kStepsBetweenLooks steps the run looks whether the user asked it to stop. Cheap enough for the
//! comparison of a sort; one per thread.
class CancelPoints {
  public:
    static constexpr std::size_t kStepsBetweenLooks = 4096;
    explicit CancelPoints(const Reporter& reporter) : reporter_(reporter) {}
    //! One step done; may end the run (OperationCancelled).
    void step() {
        if (++steps_ % kStepsBetweenLooks == 0) stop_if_cancelled(reporter_);
    }

  private:
    const Reporter& reporter_;
    std::size_t steps_ = 0;
};

//! The information box of a cancelled run: the folder that keeps the finished files, on a line
//! of its own, or that no file was made when the run saved nothing there (the record of saved
//! files starts with run_or_stop).
void report_cancelled(Reporter& reporter);

//! Runs an operation's body; an OperationStop ends the run with its error box (its pointer to
//! error.log as `pointing_to_log` makes it), an OperationCancelled with the cancellation box.
//! Other failures pass: a whole run goes through guard_operation, which meets them.
void run_or_stop(Reporter& reporter, const std::function<void()>& body);

//! A message without its pointer to error.log ("Подробности … error.log" to its end), for when
//! the log could not be written.
std::string without_log_reference(const std::string& message);

//! A message whose pointer to error.log leads to the log where it is: unchanged for a log in the
//! working directory, naming the full path of a log in the user's data folder, without the
//! pointer when the log could not be written.
std::string pointing_to_log(const std::string& message);

//! The pattern with every "{field}" replaced by the value: fill_in("Файл {name}", "name",
//! "a.xlsx").
std::string fill_in(std::string pattern, std::string_view field, std::string_view value);

//! The local time as result file names carry it: "HH_mm_ss".
std::string run_time_stamp();

//! The operation's own message for an input it cannot read, or, for a password-protected
//! workbook or an old binary (.xls) workbook, a message that says so and names the file.
std::string unreadable_message(const ReadError& error, const std::string& path,
                               const std::string& operation_text);
//! As unreadable_message, for a file read in a way of its own that gives no ReadError: the file
//! itself tells whether it is password-protected or an old binary workbook.
std::string unreadable_file_message(const std::string& path, const std::string& operation_text);

//! False, after showing `message` (and logging it when `logged`), when a tab's selection was
//! never made.
bool selections_made(Reporter& reporter, const std::vector<bool>& made, const std::string& message,
                     bool logged = true);

//! An operation's own texts for a save that fails.
struct SaveFailureTexts {
    //! A file held open or not writable; "{name}" stands for the file's name. Logged.
    std::string file_in_use;
    //! Any other failure. Logged.
    std::string unexpected;
    //! The folder cannot be found (most often a path too long). A file saved through an
    //! OutputFolder: "{path}" stands for the file's path.
    std::string path_not_found = kMoveFilesMessage;
};

//! Writes a file at a UTF-8 path (a document package) and tells how it failed, if it did.
using FileWriter = std::function<std::optional<SaveError>(const std::string& path)>;

//! Ends the run with the operation's text when a save failed; does nothing otherwise.
void stop_on_save_failure(const std::optional<SaveError>& failure, const std::string& file_name,
                          const SaveFailureTexts& texts);

//! The output folder a run writes into.
class OutputFolder {
  public:
    //! An empty folder (a cancelled dialog) ends the run with the path-not-found text: nothing
    //! is ever written outside a chosen folder.
    OutputFolder(const std::string& folder, SaveFailureTexts texts);
    //! The same, and the run reports the folder (the success and cancellation boxes name it).
    OutputFolder(Reporter& reporter, const std::string& folder, SaveFailureTexts texts);
    //! As the reporting constructor, and a folder that does not exist ends the run with the
    //! path-not-found text before anything is made.
    static OutputFolder existing(Reporter& reporter, const std::string& folder,
                                 SaveFailureTexts texts);

    const std::string& folder() const { return folder_; }
    const SaveFailureTexts& texts() const { return texts_; }
    //! The path of a file in the folder (UTF-8).
    std::string path(const std::string& file_name) const;
    //! FolderClaims::fresh_name in this folder: two runs in the same second never replace each
    //! other's time-stamped files.
    std::string fresh_name(const std::string& stem, const std::string& extension);
    //! FolderClaims::fresh_stem in this folder, for time-stamped documents.
    std::string fresh_stem(const std::string& stem,
                           std::initializer_list<const char*> extensions) const;
    //! Saves a workbook; a failure ends the run with the operation's text.
    void save(const ResultWorkbook& workbook, const std::string& file_name) const;
    //! Saves a file that `write` makes at the path given (a document package); a failure ends
    //! the run with the operation's text.
    void save(const std::string& file_name, const FileWriter& write) const;
    //! Writes a workbook under a temporary name beside its place; it appears at publish(), and
    //! never when the run ends before.
    void hold(const ResultWorkbook& workbook, const std::string& file_name);
    //! Closes a workbook written row by row and holds it as `hold` does.
    void hold(StreamingWorkbook& workbook, const std::string& file_name);
    //! Puts the held workbooks in place, in the order they were held, and gives up the names
    //! claimed but never written: the run's writing is over, and its box must not find empty
    //! files in the folder.
    void publish();

  private:
    void hold_written(WrittenFile written, const std::string& file_name);
    void stop_on_failure(const std::optional<SaveError>& failure,
                         const std::string& file_name) const;

    std::string folder_;
    SaveFailureTexts texts_;
    //! The fresh names this run has given. Claiming a name changes neither where nor how the
    //! folder saves, so documents saved through a const folder claim their names too.
    mutable FolderClaims claims_;
    std::vector<std::pair<std::unique_ptr<PendingFile>, std::string>> held_;
};

}  // namespace sornela
