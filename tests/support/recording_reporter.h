#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "run/report.h"

namespace sornela::testing {

//! The boxes of a run in order, as RecordingReporter keeps them.
using Boxes = std::vector<std::string>;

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
    void progress(std::size_t done, std::size_t total) override {
        steps.push_back({done, total});
        steps_reported.store(steps.size());
    }
    //! Recorded as an information box; the folder it would offer is kept apart.
    void success(const std::string& title, const std::string& text) override {
        add("info", title, text);
        success_folders.push_back(output_folder());
    }
    bool cancel_requested() const override {
        // Read on the threads of a run too: the count, not the list being added to.
        return cancel_after_steps && steps_reported.load() >= *cancel_after_steps;
    }

    std::vector<std::string> boxes;
    std::vector<std::string> titles;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    std::vector<std::string> success_folders;
    //! The user asks to stop once this many progress steps were reported (0: before the run).
    std::optional<std::size_t> cancel_after_steps;

    //! What the success boxes of a run into `folder` should have offered: the folder once when
    //! the run's last box is `done_box`, nothing otherwise.
    std::vector<std::string> expected_success_folders(const std::string& done_box,
                                                      const std::string& folder) const {
        if (boxes.empty() || boxes.back() != done_box) return {};
        return {folder};
    }

  private:
    //! A count the threads of a run may read; copied with the reporter.
    struct StepCount {
        std::atomic<std::size_t> value{0};
        StepCount() = default;
        StepCount(const StepCount& other) : value(other.value.load()) {}
        StepCount& operator=(const StepCount& other) {
            value.store(other.value.load());
            return *this;
        }
        std::size_t load() const { return value.load(); }
        void store(std::size_t count) { value.store(count); }
    };
    StepCount steps_reported;

    void add(const char* kind, const std::string& title, const std::string& text) {
        boxes.push_back(std::string(kind) + ": " + text);
        titles.push_back(title);
    }
};

}  // namespace sornela::testing
