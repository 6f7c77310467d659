/*
 * Carries a run from the check of its selections to its last saved file. Failed saves and
 * cancellations are thrown as OperationStop and OperationCancelled, which run_or_stop turns into a
 * message box, with a log entry when the stop carries a detail. OutputFolder brings results to the
 * disk: save() writes at once, while hold() keeps written files pending until publish() commits
 * them in the order they were held. Fields such as {name} in message texts are completed by
 * fill_in.
 */
#include "run/operation_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <exception>
#include <new>

#include "files/error_log.h"
#include "run/operation_guard.h"
#include "tables/text_convert.h"
#include "tables/unicode_text.h"
#include "tables/workbook.h"

namespace sornela {

namespace {

const char* const kCancelledNothingSaved = "Операция отменена. Файлы не созданы.";
const char* const kCancelledFilesKept =
    "Операция отменена. Готовые файлы сохранены в папке\n{folder}";
const char* const kPasswordProtected =
    "Файл {name} защищен паролем.\nСнимите пароль с файла и повторите обработку.";
const char* const kLegacyWorkbook =
    "Файл {name} сохранен в старом формате .xls, который программа не читает.\nОткройте его в табличном редакторе, сохраните в формате .xlsx и повторите обработку.";

}  // namespace

const std::vector<MessageText>& common_messages() {
    static const std::vector<MessageText> messages{
        SORNELA_MESSAGE(kCancelledNothingSaved), SORNELA_MESSAGE(kCancelledFilesKept),
        SORNELA_MESSAGE(kPasswordProtected), SORNELA_MESSAGE(kLegacyWorkbook),
        SORNELA_MESSAGE(kMoveFilesMessage)};
    return messages;
}

// Cuts the text from "Подробности" on, provided "error.log" follows it, then the spaces and line
// breaks left at the end: "Ошибка.\nПодробности записаны в файл error.log" becomes "Ошибка.". Any
// other message comes back unchanged.
std::string without_log_reference(const std::string& message) {
    const std::size_t details = message.find("Подробности");
    if (details == std::string::npos || message.find("error.log", details) == std::string::npos)
        return message;
    std::string shorter = message.substr(0, details);
    while (!shorter.empty() && (shorter.back() == ' ' || shorter.back() == '\n'))
        shorter.pop_back();
    return shorter;
}

std::string pointing_to_log(const std::string& message) {
    if (!error_log_writable()) return without_log_reference(message);
    const std::string_view log_file = "error.log";
    const std::size_t details = message.find("Подробности");
    // Searching from "Подробности" leaves an "error.log" named earlier in the text alone. A
    // missing word passes npos on, so the one test below covers both misses.
    const std::size_t at = details == std::string::npos ? details : message.find(log_file, details);
    if (at == std::string::npos) return message;
    std::string pointing = message;
    return pointing.replace(at, log_file.size(), error_log_name());
}

void stop_if_cancelled(const Reporter& reporter) {
    if (reporter.cancel_requested()) throw OperationCancelled{};
}

void report_cancelled(Reporter& reporter) {
    const std::string& folder = reporter.output_folder();
    // Files saved before the cancellation stay on the disk, so the user is told the folder that
    // holds them.
    if (!files_saved_under(folder)) return reporter.info(kMessageTitle, kCancelledNothingSaved);
    reporter.info(kMessageTitle,
                  fill_in(kCancelledFilesKept, "folder",
                          QDir::toNativeSeparators(to_qstring(folder)).toStdString()));
}

void run_or_stop(Reporter& reporter, const std::function<void()>& body) {
    // Has to come before the body: report_cancelled relies on this record to tell whether anything
    // was saved.
    start_saved_files_record();
    try {
        body();
    } catch (const OperationCancelled&) {
        // Only the two stop types are met here; any other exception leaves this function, which is
        // why guard_operation does its catching inside the body it passes in.
        report_cancelled(reporter);
    } catch (const OperationStop& stop) {
        if (stop.log_detail) {
            const LogPlace place = log_place_of(stop.where);
            log_failure(place.file.c_str(), place.function.c_str(), static_cast<int>(place.line),
                        *stop.log_detail);
        }
        // Only a stop with a detail has a log entry to point to; without one the message is shown
        // as it stands.
        reporter.error(kMessageTitle,
                       stop.log_detail ? pointing_to_log(stop.message) : stop.message);
    }
}

std::string fill_in(std::string pattern, std::string_view field, std::string_view value) {
    std::string marker(1, '{');
    marker.append(field).push_back('}');
    // The search resumes behind the inserted value, so a value that itself holds the marker is not
    // filled again: a file called "{name}.xlsx" goes in once and the loop ends.
    for (std::size_t at = pattern.find(marker); at != std::string::npos;
         at = pattern.find(marker, at + value.size()))
        pattern.replace(at, marker.size(), value);
    return pattern;
}

std::string run_time_stamp() {
    return QTime::currentTime().toString(QStringLiteral("HH_mm_ss")).toStdString();
}

std::string unreadable_message(const ReadError& error, const std::string& path,
                               const std::string& operation_text) {
    const std::string name = QFileInfo(to_qstring(path)).fileName().toStdString();
    if (error.detail == kPasswordProtectedDetail) return fill_in(kPasswordProtected, "name", name);
    if (error.detail == kLegacyBinaryWorkbookDetail) return fill_in(kLegacyWorkbook, "name", name);
    return operation_text;
}

// Serves callers that have a path but no ReadError: one is built from the detail found in the
// file, so the choice of wording stays in unreadable_message.
std::string unreadable_file_message(const std::string& path, const std::string& operation_text) {
    const std::optional<std::string> detail = compound_file_detail(path);
    if (!detail) return operation_text;
    return unreadable_message(ReadError{ReadErrorKind::ReadFailure, *detail}, path, operation_text);
}

// A selection counts as made once its slot is set, even to the empty path of a cancelled dialog;
// for an output folder that case is refused by the OutputFolder constructor. An empty list passes.
bool selections_made(Reporter& reporter, const std::vector<bool>& made, const std::string& message,
                     bool logged) {
    if (std::all_of(made.begin(), made.end(), [](bool m) { return m; })) return true;
    if (logged) SORNELA_LOG_FAILURE(failure_text(FailureKind::Name, "a selection was never made"));
    reporter.error(kMessageTitle, message);
    return false;
}

void stop_on_save_failure(const std::optional<SaveError>& failure, const std::string& file_name,
                          const SaveFailureTexts& texts) {
    if (!failure) return;
    switch (failure->kind) {
        case SaveErrorKind::AccessDenied:
            throw OperationStop{fill_in(texts.file_in_use, "name", file_name),
                                failure_text(FailureKind::Permission, failure->detail)};
        case SaveErrorKind::PathNotFound:
            // Thrown without a detail, so run_or_stop writes nothing to error.log for it, unlike
            // the two other kinds.
            throw OperationStop{texts.path_not_found};
        case SaveErrorKind::General:
            throw OperationStop{texts.unexpected, failure->detail};
    }
}

OutputFolder::OutputFolder(const std::string& folder, SaveFailureTexts texts)
    : folder_(folder), texts_(std::move(texts)), claims_(folder) {
    // Refused at construction, before a result could be written to a path without a folder.
    if (folder_.empty()) throw OperationStop{texts_.path_not_found};
}

OutputFolder::OutputFolder(Reporter& reporter, const std::string& folder, SaveFailureTexts texts)
    : OutputFolder(folder, std::move(texts)) {
    reporter.report_output_folder(folder_);
}

OutputFolder OutputFolder::existing(Reporter& reporter, const std::string& folder,
                                    SaveFailureTexts texts) {
    // An empty path is left to the constructor, which refuses it with the same text.
    if (!folder.empty() && !QFileInfo(to_qstring(folder)).isDir())
        throw OperationStop{texts.path_not_found};
    return OutputFolder(reporter, folder, std::move(texts));
}

std::string OutputFolder::path(const std::string& file_name) const {
    return QDir(to_qstring(folder_)).filePath(to_qstring(file_name)).toStdString();
}

std::string OutputFolder::fresh_name(const std::string& stem, const std::string& extension) {
    return claims_.fresh_name(stem, extension);
}

std::string OutputFolder::fresh_stem(const std::string& stem,
                                     std::initializer_list<const char*> extensions) const {
    return claims_.fresh_stem(stem, extensions);
}

void OutputFolder::save(const ResultWorkbook& workbook, const std::string& file_name) const {
    stop_on_failure(workbook.save(path(file_name)), file_name);
}

void OutputFolder::save(const std::string& file_name, const FileWriter& write) const {
    stop_on_failure(write(path(file_name)), file_name);
}

void OutputFolder::stop_on_failure(const std::optional<SaveError>& failure,
                                   const std::string& file_name) const {
    if (!failure) return;
    // The path is filled in on a copy, so texts_ keeps its {path} field for the next file; {name}
    // is left to stop_on_save_failure.
    SaveFailureTexts texts = texts_;
    texts.path_not_found = fill_in(texts.path_not_found, "path", path(file_name));
    stop_on_save_failure(failure, file_name, texts);
}

void OutputFolder::hold(const ResultWorkbook& workbook, const std::string& file_name) {
    hold_written(workbook.save_pending(path(file_name)), file_name);
}

// The workbook is closed without being given a path here; file_name serves only the failure texts,
// now and in publish().
void OutputFolder::hold(StreamingWorkbook& workbook, const std::string& file_name) {
    hold_written(workbook.close_pending(), file_name);
}

void OutputFolder::hold_written(WrittenFile written, const std::string& file_name) {
    // stop_on_failure throws for each kind of error its switch names, so the std::get below finds
    // a pending file.
    if (const auto* failure = std::get_if<SaveError>(&written))
        stop_on_failure(*failure, file_name);
    held_.emplace_back(std::move(std::get<std::unique_ptr<PendingFile>>(written)), file_name);
}

void OutputFolder::publish() {
    // Moving the list out empties held_, so a second publish() commits nothing again. If the
    // second of three commits fails, the first file stays published, the third is not committed,
    // and the pending objects are destroyed with this local list.
    auto held = std::move(held_);
    for (auto& [pending, file_name] : held) stop_on_failure(pending->commit(), file_name);
    // A claim whose file was written holds it now; giving it up removes only empty files.
    claims_.give_up_unfilled();
}

}  // namespace sornela
