#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "files/error_log.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/result_workbook.h"
#include "tables/workbook.h"

namespace sornela::testing {

//! Values of a sheet row by row; a missing value leaves its cell empty.
using Rows = std::vector<std::vector<Value>>;

//! Saves a one-sheet workbook of the rows (the first row is the header) in the test folder.
inline std::string save_book(const std::string& file_name, const Rows& rows,
                             const std::string& sheet = "Лист1") {
    ResultWorkbook book;
    book.sheets().front().set_name(sheet);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].is_missing())
                book.sheets().front().set(static_cast<std::uint32_t>(r),
                                          static_cast<std::uint32_t>(c), rows[r][c]);
    const std::string path = test_folder() + "/" + file_name;
    EXPECT_FALSE(book.save(path).has_value());
    return path;
}

//! One cell of a result sheet, 0-based.
inline Value sheet_cell(const std::string& path, const std::string& sheet, std::size_t row,
                        std::size_t column) {
    const auto table = read_back(path, sheet, ReadMode::TypedKeepBlanks);
    if (!table || row >= table->row_count() || column >= table->column_count()) return Value();
    return table->column(column)[row];
}

inline std::vector<std::string> sheet_names(const std::string& path) {
    auto book = Workbook::open(path);
    return book ? book->sheet_names() : std::vector<std::string>{};
}

//! The only file of a folder, as a path; fails the test when there is not exactly one.
inline std::string only_file(const std::string& folder) {
    const auto files = files_in(folder);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : folder + "/" + files.front();
}

//! A fresh log in the test folder, and what was written to it.
class LogFile {
  public:
    LogFile() : path_(test_folder() + "/stats_error.log") { start_error_log(path_); }
    ~LogFile() { start_error_log("error.log"); }
    std::string text() const {
        QFile file(QString::fromStdString(path_));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    }
    bool has_failure() const { return text().find("AN ERROR HAS OCCURRED") != std::string::npos; }

  private:
    std::string path_;
};

//! A workbook whose "Группа" column holds number cells stored as "NaN" in `nan_rows` rows and 1
//! in the last row; "Число" holds 2 in every row.
inline std::string nan_cells_book(std::size_t nan_rows) {
    std::string xml =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Группа</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Число</t></is></c></row>";
    for (std::size_t r = 2; r <= nan_rows + 2; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + (r <= nan_rows + 1 ? "NaN" : "1") +
               "</v></c><c r=\"B" + n + "\"><v>2</v></c></row>";
    }
    return WorkbookFixture().sheet("Лист1", xml).save("nan.xlsx");
}

//! Counts the run's looks at the user's wish to stop; the user asks at look `stop_at`.
class LookingReporter : public RecordingReporter {
  public:
    bool cancel_requested() const override {
        const std::size_t look = ++looks;
        return stop_at && look >= *stop_at;
    }
    mutable std::atomic<std::size_t> looks{0};
    std::optional<std::size_t> stop_at;
};

//! One column "Код" of `rows` distinct whole numbers, with "Число" 1 beside each.
inline std::string distinct_codes_book(std::size_t rows) {
    Rows table{{"Код", "Число"}};
    for (std::size_t r = 0; r < rows; ++r) table.push_back({static_cast<std::int64_t>(r), 1});
    return save_book("коды.xlsx", table);
}

}  // namespace sornela::testing
