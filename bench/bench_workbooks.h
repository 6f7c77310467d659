#pragma once

#include <string>

#include "tables/report.h"

namespace sornela::bench {

//! How the texts of a benchmark workbook are stored.
enum class TextStorage {
    //! Inline strings, Cyrillic letters as numeric character references ("&#1048;").
    InlineCharacterReferences,
    //! A shared-string table stored after the sheet in the archive.
    SharedStringsAfterSheet,
};

//! Writes a workbook of `rows` data rows x 10 columns of mixed kinds (Cyrillic texts, whole and
//! fractional numbers, dates, booleans, numbers stored as text with leading zeros, ~10% empty)
//! under a header row. The second column ("Группа") holds `groups` distinct values.
void write_bench_workbook(const std::string& path, TextStorage storage, int rows, int groups = 10);

//! Keeps the last error box of an operation and shows nothing.
class SilentReporter : public Reporter {
public:
    void error(const std::string&, const std::string& text) override { failure = text; }
    void info(const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    std::string failure;
};

}  // namespace sornela::bench
