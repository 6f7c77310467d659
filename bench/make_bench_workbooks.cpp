// Writes the benchmark workbooks into a folder:
//   make_bench_workbooks FOLDER [ROWS]
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench_workbooks.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_bench_workbooks FOLDER [ROWS]\n";
        return 2;
    }
    const std::string folder = argv[1];
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    using sornela::bench::TextStorage;
    sornela::bench::write_bench_workbook(folder + "/inline_refs.xlsx",
                                         TextStorage::InlineCharacterReferences, rows);
    sornela::bench::write_bench_workbook(folder + "/shared_after_sheet.xlsx",
                                         TextStorage::SharedStringsAfterSheet, rows);
    sornela::bench::write_bench_workbook(folder + "/split_200_groups.xlsx",
                                         TextStorage::SharedStringsAfterSheet, rows, 200);
    sornela::bench::write_people_workbook(folder + "/people.xlsx", rows);
    sornela::bench::write_join_workbooks(folder, rows);
    std::cout << folder << "/inline_refs.xlsx\n" << folder << "/shared_after_sheet.xlsx\n"
              << folder << "/split_200_groups.xlsx\n" << folder << "/people.xlsx\n"
              << folder << "/join_params.xlsx\n" << folder << "/join_first.xlsx\n" << folder << "/join_second.xlsx\n";
    return 0;
}
