#pragma once

#include <map>
#include <string>
#include <vector>

namespace sornela::testing {

//! Builds small workbooks part by part, so that each reading rule has a fixture of its own.
class WorkbookFixture {
  public:
    //! Adds a sheet; `sheet_data` is the XML inside <sheetData>, `after` follows </sheetData>.
    WorkbookFixture& sheet(const std::string& name, const std::string& sheet_data,
                           const std::string& after = "", bool hidden = false);
    WorkbookFixture& shared_strings(const std::vector<std::string>& strings);
    WorkbookFixture& date1904();
    //! Sets (or replaces) any part verbatim.
    WorkbookFixture& part(const std::string& name, const std::string& content);
    WorkbookFixture& without_part(const std::string& name);

    //! All parts of the package by name.
    std::map<std::string, std::string> parts() const;
    //! The package as bytes.
    std::string bytes() const;
    //! Writes the package into a file in the test's temporary folder; returns its path.
    std::string save(const std::string& file_name = "book.xlsx") const;

    //! Cell formats used by the fixtures: 0 General, 1 date (built-in 14), 2 time (built-in 20),
    //! 3 "dd.mm.yyyy hh:mm", 4 "0000", 5 "[h]:mm:ss", 6 percent (built-in 10), 7 "mmm yy".
    static const char* const kStyles;

  private:
    struct Sheet {
        std::string name, data, after;
        bool hidden;
    };
    std::vector<Sheet> sheets_;
    std::map<std::string, std::string> overrides_;
    std::vector<std::string> removed_;
    bool date1904_ = false;
};

//! Zips parts with libzip (deflated), in the given order.
std::string zip_parts(const std::vector<std::pair<std::string, std::string>>& parts);

//! A folder for the files of the running test, made empty once per test program run.
std::string test_folder();
std::string write_file(const std::string& file_name, const std::string& bytes);
//! A folder of that name in the test folder, made empty.
std::string fresh_folder(const std::string& name);
//! As fresh_folder, for a folder handed over in an environment variable (PATH, TEMP): named
//! `ascii_name` on Windows, where MinGW's C runtime passes variables through the ANSI code page,
//! which need not hold Cyrillic.
std::string fresh_folder_for_environment(const std::string& name, const std::string& ascii_name);
//! Names of the files in a folder (hidden ones too), sorted.
std::vector<std::string> files_in(const std::string& folder);
//! The .xlsx and .xlsm workbooks below a folder, sorted; none where the folder is absent.
std::vector<std::string> workbooks_below(const std::string& folder);

//! The error box an operation shows for a password-protected workbook.
std::string password_protected_box(const std::string& path);

//! A minimal OLE2 compound file: its header and one directory sector naming the root and the
//! given streams (no stream data). With a "Workbook" stream it is what an old binary workbook
//! (.xls) looks like to a reader that only looks for the workbook stream.
std::string compound_file_bytes(const std::vector<std::string>& stream_names);
//! An old binary workbook (.xls) in the test's temporary folder; returns its path.
std::string legacy_workbook(const std::string& file_name = "старый.xls");
//! The message an operation gives for an old binary workbook.
std::string legacy_workbook_message(const std::string& path);

//! The box of a run stopped at the user's request, naming the folder that keeps its files.
std::string cancelled_box(const std::string& folder);
//! The box of a run stopped at the user's request before it saved any file.
inline constexpr const char* kCancelledWithoutFilesBox =
    "info: Операция отменена. Файлы не созданы.";
//! Names of the temporary files (".~….tmp") left in a folder or below it.
std::vector<std::string> temporary_files_below(const std::string& folder);

//! Rows of cell texts, row by row; the first row is usually the header.
using Grid = std::vector<std::vector<std::string>>;
//! The column letters of a 0-based column: 0 -> "A", 26 -> "AA".
std::string column_letters(std::size_t column);
//! The <sheetData> rows of a grid of inline text cells; an empty text leaves the cell out.
std::string text_grid_xml(const Grid& rows);
//! A workbook whose one sheet holds the grid as text cells; returns its path.
std::string text_grid_book(const Grid& rows, const std::string& sheet = "Лист1",
                           const std::string& file_name = "book.xlsx");

//! A shared-strings part holding the given texts (escaped).
std::string shared_strings_xml(const std::vector<std::string>& strings);
std::string escape_xml(const std::string& text);

}  // namespace sornela::testing
