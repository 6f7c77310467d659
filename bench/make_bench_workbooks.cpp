// Writes the benchmark workbooks into a folder:
//   make_bench_workbooks FOLDER [ROWS]
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench_workbooks.h"
#include "form_workbooks.h"

namespace {

void write_all(const std::string& folder, int rows) {
    using sornela::bench::TextStorage;
    sornela::bench::write_bench_workbook(folder + "/inline_refs.xlsx",
                                         TextStorage::InlineCharacterReferences, rows);
    sornela::bench::write_bench_workbook(folder + "/shared_after_sheet.xlsx",
                                         TextStorage::SharedStringsAfterSheet, rows);
    // Same content settings as the file before, with 200 passed as an extra last argument.
    sornela::bench::write_bench_workbook(folder + "/split_200_groups.xlsx",
                                         TextStorage::SharedStringsAfterSheet, rows, 200);
    sornela::bench::write_people_workbook(folder + "/people.xlsx", rows);
    sornela::bench::write_birth_dates_workbook(folder + "/birth_dates.xlsx", rows);
    sornela::bench::write_full_names_workbook(folder + "/full_names.xlsx", rows);
    // The number of forms and reports is fixed at 1,000; ROWS affects only the table workbooks.
    sornela::bench::write_extraction_forms(folder + "/forms", folder + "/forms_params.xlsx", 1000);
    sornela::bench::write_report_workbooks(folder + "/reports", folder + "/reports_params.xlsx",
                                           1000);
    std::cout << folder << "/forms\n" << folder << "/reports\n";
    std::cout << folder << "/inline_refs.xlsx\n"
              << folder << "/shared_after_sheet.xlsx\n"
              << folder << "/split_200_groups.xlsx\n"
              << folder << "/people.xlsx\n";
    std::cout << folder << "/birth_dates.xlsx\n" << folder << "/full_names.xlsx\n";
    // write_join_workbooks() gets only the folder and chooses the file names itself, so the names
    // printed here have to be kept equal to the ones it uses.
    std::cout << folder << "/join_params.xlsx\n"
              << folder << "/join_first.xlsx\n"
              << folder << "/join_second.xlsx\n";
    sornela::bench::write_join_workbooks(folder, rows);
    // One long text shown by many cells: the longest a cell takes in 200,000 cells, and a text of
    // 50 MB (25 million letters) in 500.
    sornela::bench::write_long_shared_text_workbook(folder + "/long_shared_text.xlsx", 200000,
                                                    32767);
    // 25u << 20 is 26,214,400 letters; at two bytes each that makes 52,428,800 bytes.
    sornela::bench::write_long_shared_text_workbook(folder + "/huge_shared_text.xlsx", 500,
                                                    25u << 20);
    std::cout << folder << "/long_shared_text.xlsx\n" << folder << "/huge_shared_text.xlsx\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means a missing folder argument, 1 a failure while writing, 0 success.
    if (argc < 2) {
        std::cerr << "usage: make_bench_workbooks FOLDER [ROWS]\n";
        return 2;
    }
    const std::string folder = argv[1];
    // Without the second argument the tables get 100,000 rows, the size the join benchmark uses.
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    try {
        // Creates missing parents and accepts a folder that already exists. It can throw, so it
        // stands inside the try block and its message is printed like that of any failed writer.
        std::filesystem::create_directories(folder);
        write_all(folder, rows);
    } catch (const std::exception& failure) {
        std::cerr << "make_bench_workbooks: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
