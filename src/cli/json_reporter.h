#pragma once

#include "tables/report.h"

namespace sornela::cli {

//! Prints each message box as one JSON line on standard output:
//! {"box": "error"|"info"|"warning", "title": "...", "text": "..."}.
class JsonReporter : public Reporter {
  public:
    void error(const std::string& title, const std::string& text) override;
    void info(const std::string& title, const std::string& text) override;
    void warning(const std::string& title, const std::string& text) override;
    bool error_shown() const { return error_shown_; }

  private:
    void print(const char* box, const std::string& title, const std::string& text);
    bool error_shown_ = false;
};

}  // namespace sornela::cli
