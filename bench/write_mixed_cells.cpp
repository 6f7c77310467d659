// Writes 1,000,000 mixed cells (100,000 rows x 10 columns: texts, whole and fractional numbers,
// dates, booleans) into one streamed sheet, through our writer or through libxlsxwriter in its
// constant-memory mode, for timing the two side by side:
//   write_mixed_cells ours|libxlsxwriter PATH
// Time and peak memory with /usr/bin/time -f "%e s %M KB %R faults", alternating the two.
#include <xlsxwriter.h>

#include <cstring>
#include <iostream>
#include <string>

#include "tables/streaming_workbook.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 10;
const char* const kNames[] = {"Иванов Иван Иванович", "Петрова Анна Сергеевна",
                              "Сидоров Пётр Алексеевич", "Кузнецова Мария Ивановна"};
const char* const kCities[] = {"Москва", "Омск", "Тверь", "Казань", "Самара"};

// The modulus is prime and above the row count, so all 100,000 codes differ; row 200 gives
// 1,583,800 % 1,000,003 = 583,797. The largest product, 99,999 * 7919, is about 792 million and
// fits in int.
std::string code_of(int row) { return "Д-" + std::to_string(row * 7919 % 1'000'003); }

void write_ours(const std::string& path) {
    // The calls below carry only a column number: the row is the one end_row() has not closed yet,
    // so a row must be ended before the next one starts.
    sornela::StreamingWorkbook book(path);
    book.add_sheet("Данные");
    for (int r = 0; r < kRows; ++r) {
        book.write_text(0, kNames[r % 4]);
        book.write_text(1, kCities[r % 5]);
        book.write_text(2, code_of(r));
        book.write_cell(3, sornela::Value(std::int64_t{r}));
        book.write_cell(4, sornela::Value(r * 1.25 + 0.1));
        // Days stop at 28, so they exist in any month of the years 1960 to 2009.
        book.write_cell(5, sornela::Value(sornela::DateTime::from_parts(1960 + r % 50, 1 + r % 12,
                                                                        1 + r % 28)));
        book.write_cell(6, sornela::Value(r % 2 == 0));
        book.write_cell(7, sornela::Value(std::int64_t{r % 1000}));
        book.write_text(8, "примечание " + std::to_string(r % 100));
        book.write_cell(9, sornela::Value(r / 3.0));
        book.end_row();
    }
    if (auto failure = book.close()) std::cerr << failure->detail << '\n';
}

void write_reference(const std::string& path) {
    lxw_workbook_options options{};
    // In this mode a row is flushed and dropped once a later one is begun, so the cells have to be
    // written row by row, as the loop does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Данные");
    // A date is stored as a plain number, and the format makes it show as a date. One format
    // object serves all the rows.
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int r = 0; r < kRows; ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        // The cells repeat the formulas of the same columns in write_ours; change both together,
        // or the two timings no longer compare equal work.
        worksheet_write_string(sheet, row, 0, kNames[r % 4], nullptr);
        worksheet_write_string(sheet, row, 1, kCities[r % 5], nullptr);
        worksheet_write_string(sheet, row, 2, code_of(r).c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, r, nullptr);
        worksheet_write_number(sheet, row, 4, r * 1.25 + 0.1, nullptr);
        lxw_datetime day{1960 + r % 50, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, row, 5, &day, date);
        worksheet_write_boolean(sheet, row, 6, r % 2 == 0, nullptr);
        worksheet_write_number(sheet, row, 7, r % 1000, nullptr);
        worksheet_write_string(sheet, row, 8, ("примечание " + std::to_string(r % 100)).c_str(),
                               nullptr);
        worksheet_write_number(sheet, row, 9, r / 3.0, nullptr);
    }
    // Closing assembles the file and also frees the book, sheet and format, so none of them may be
    // used after it.
    if (workbook_close(book) != LXW_NO_ERROR) std::cerr << "libxlsxwriter failed\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "libxlsxwriter") != 0)) {
        std::cerr << "usage: write_mixed_cells ours|libxlsxwriter PATH\n";
        return 2;
    }
    // Changing only one of the two constants stops the build, so the timed amount stays at a
    // million cells.
    static_assert(kRows * kColumns == 1'000'000);
    if (std::strcmp(argv[1], "ours") == 0)
        write_ours(argv[2]);
    else
        write_reference(argv[2]);
    return 0;
}
