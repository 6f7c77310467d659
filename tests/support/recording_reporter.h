#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/report.h"

namespace sornela::testing {

//! Keeps the boxes an operation shows, in order: "error: text", "info: text", "warning: text".
class RecordingReporter : public Reporter {
  public:
    void error(const std::string& title, const std::string& text) override {
        add("error", title, text);
    }
    void info(const std::string& title, const std::string& text) override {
        add("info", title, text);
    }
    void warning(const std::string& title, const std::string& text) override {
        add("warning", title, text);
    }
    void progress(std::size_t done, std::size_t total) override { steps.push_back({done, total}); }
    //! Recorded as an information box; the folder it would offer is kept apart.
    void success(const std::string& title, const std::string& text) override {
        add("info", title, text);
        success_folders.push_back(output_folder());
    }
    bool cancel_requested() const override {
        return cancel_after_steps && steps.size() >= *cancel_after_steps;
    }

    std::vector<std::string> boxes;
    std::vector<std::string> titles;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    std::vector<std::string> success_folders;
    //! The user asks to stop once this many progress steps were reported (0: before the run).
    std::optional<std::size_t> cancel_after_steps;

  private:
    void add(const char* kind, const std::string& title, const std::string& text) {
        boxes.push_back(std::string(kind) + ": " + text);
        titles.push_back(title);
    }
};

}  // namespace sornela::testing
