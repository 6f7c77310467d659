/*
 * Prints message boxes as JSON lines through the shared print and keeps two marks for the exit
 * status: error_shown_, set by error, and cancel_seen_, set by cancel_requested.
 */
#include "cli/json_reporter.h"

#include <cstdio>

#include "cli/interrupt.h"
#include "cli/json_output.h"

namespace sornela::cli {

void JsonReporter::print(const char* box, const std::string& title, const std::string& text,
                         const std::string& folder) {
    std::string line = "{\"box\": ";
    line += json_string(box);
    line += ", \"title\": ";
    line += json_string(title);
    line += ", \"text\": ";
    line += json_string(text);
    if (!folder.empty()) {
        line += ", \"folder\": ";
        line += json_string(folder);
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed at once: output to a pipe is otherwise held in a buffer, and a reading program would
    // see the box late.
    std::fflush(stdout);
}

void JsonReporter::error(const std::string& title, const std::string& text) {
    error_shown_ = true;
    print("error", title, text);
}

void JsonReporter::info(const std::string& title, const std::string& text) {
    print("info", title, text);
}

void JsonReporter::warning(const std::string& title, const std::string& text) {
    print("warning", title, text);
}

void JsonReporter::success(const std::string& title, const std::string& text) {
    print("info", title, text, output_folder());
}

bool JsonReporter::cancel_requested() const {
    if (!interrupt_requested()) return false;
    // Set only when the run asks, so an interrupt that comes after its last check leaves
    // cancelled() false.
    cancel_seen_.store(true);
    return true;
}

}  // namespace sornela::cli
