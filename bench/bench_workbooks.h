#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "run/report.h"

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

//! Writes a personal-data list of `rows` people x 12 columns (names, birth dates, SNILS, INN,
//! passport series, number and office code, phone, e-mail, city) with about 5% repeated people,
//! 2% surnames that mix alphabets, 1% bad dates and 3% short INNs.
void write_people_workbook(const std::string& path, int rows);

//! Writes a list of `rows` birth dates x 4 columns (full name, birth date, sex, city): the birth
//! dates are date cells, 8% of them typed as text, 1% empty and 1% impossible ("31.02.1990").
void write_birth_dates_workbook(const std::string& path, int rows);
//! Writes `rows` full names in one column "ФИО" between "№" and "Отдел": men and women in equal
//! numbers, Russian and indeclinable surnames, some double surnames, some written in capitals,
//! about 3% two-word names and 1% empty cells.
void write_full_names_workbook(const std::string& path, int rows);
//! Writes `rows` cells under the header "ФИО" that all show one text of `characters` Cyrillic
//! letters and spaces (words of a full name over and over), stored once among the shared strings.
void write_long_shared_text_workbook(const std::string& path, int rows, std::size_t characters);
//! Writes "join_first.xlsx" and "join_second.xlsx" (sheet "Лист1", `rows` clients x 10 columns
//! keyed by contract number and surname; the second table holds 90% of the first one's clients in
//! another order, some with new phones and sums or a surname with a leading space, and 10% new
//! clients; 1% of the first table's rows repeat a client, 5% of its cells are empty) and
//! "join_params.xlsx" (keys 1 and 2 in both tables under a caption row) into the folder.
void write_join_workbooks(const std::string& folder, int rows);

//! Keeps the last error box of an operation and shows nothing.
class SilentReporter : public Reporter {
  public:
    void error(const std::string&, const std::string& text) override { failure = text; }
    void info(const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    std::string failure;
};

//! A package of the given parts (name, content), in memory.
std::string package_bytes(const std::vector<std::pair<std::string, std::string>>& parts);

//! A Word document of the given body (the inside of <w:body>), in memory: the smallest package
//! Word opens.
std::string docx_bytes(const std::string& body);

}  // namespace sornela::bench
