#pragma once

#include <atomic>

#include "run/report.h"

namespace sornela::cli {

//! Prints each message box as one JSON line on standard output:
//! {"box": "error"|"info"|"warning", "title": "...", "text": "..."}; the box that ends a
//! successful run adds "folder": "..." when the run reported its output folder.
class JsonReporter : public Reporter {
  public:
    void error(const std::string& title, const std::string& text) override;
    void info(const std::string& title, const std::string& text) override;
    void warning(const std::string& title, const std::string& text) override;
    void success(const std::string& title, const std::string& text) override;
    //! True once Ctrl+C was pressed (cli/interrupt.h).
    bool cancel_requested() const override;
    bool error_shown() const { return error_shown_; }
    //! The run met the request to stop at a safe point, and so stopped there.
    bool cancelled() const { return cancel_seen_.load(); }

  private:
    void print(const char* box, const std::string& title, const std::string& text,
               const std::string& folder = {});
    bool error_shown_ = false;
    mutable std::atomic<bool> cancel_seen_{false};
};

}  // namespace sornela::cli
