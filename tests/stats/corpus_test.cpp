/*
 * Runs the two statistics operations and the pivot operation over each workbook found below
 * SORNELA_CORPUS_DIR and checks how each run ends. A run must show exactly one box, and its text
 * must be on a closed list of known messages, so a changed message fails here. The three runs on a
 * workbook share one temporary folder, and what they leave there is opened again. Counters kept
 * across the loop make sure that a good part of the corpus succeeds instead of being refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <iostream>

#include "stats/create_svod.h"
#include "stats/table_stat.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

const std::string kDone = "info: Данные успешно обработаны";

// Compares whole boxes, so a message with extra or altered text does not match.
bool one_of(const std::string& box, const std::vector<std::string>& boxes) {
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

// Every file the run left is a workbook that reads back.
void expect_readable_results(const QString& folder, const std::string& source) {
    // Hidden files are listed too, so a hidden leftover fails the name check.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".xlsx"))) << source << ": " << name.toStdString();
        EXPECT_TRUE(Workbook::open(QDir(folder).filePath(name).toStdString()).ok()) << source;
    }
}

// Every workbook of the shared corpus gets its statistics and pivots, or a message of the runs'
// own; whatever is written reads back.
TEST(Corpus, EveryWorkbookIsCountedOrRefusedCleanly) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    // Without this skip an empty corpus would fail at the end, as 0 is not greater than 0 / 2.
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    const std::vector<std::string> table_stat_boxes{
        kDone, "error: Возникла ошибка!!! Подробности ошибки в файле error.log",
        "error: В таблице больше 252 колонок.\nПодсчет по всем колонкам возможен только в таблицах не более чем из 252 колонок."};
    // The pivot groups by column 1 and counts column 2, so a one-column table is refused for 2 and
    // a table without columns for 1.
    const std::vector<std::string> svod_boxes{
        kDone, "error: Не удалось обработать файл. Возможно файл поврежден",
        "error: В таблице нет колонки с таким порядковым номером: 2 \nВ таблице только 1 колонок ",
        "error: В таблице нет колонки с таким порядковым номером: 1 \nВ таблице только 0 колонок "};
    std::size_t counted = 0, pivoted = 0;
    for (const std::string& file : files) {
        QTemporaryDir folder;
        const std::string out = folder.path().toStdString();
        testing::RecordingReporter counts, stats, pivot;
        run_operation(counts, counting_by_category_operation(), {file, out});
        run_operation(stats, counting_quantitative_stat_operation(), {file, out});
        // A package without sheets has no name to type.
        const auto sheets = list_sheet_names(file);
        const std::string first_sheet = sheets && !sheets->empty() ? sheets->front() : "";
        run_operation(pivot, generate_svod_for_columns_operation(),
                      {file, first_sheet, out, "1", "2"});
        for (const auto* reporter : {&counts, &stats}) {
            // ASSERT, since boxes[0] below needs an entry.
            ASSERT_EQ(reporter->boxes.size(), 1u) << file;
            EXPECT_TRUE(one_of(reporter->boxes[0], table_stat_boxes) ||
                        reporter->boxes[0] == testing::password_protected_box(file))
                << file << ": " << reporter->boxes[0];
        }
        ASSERT_EQ(pivot.boxes.size(), 1u) << file;
        // The box about a missing sheet passes only when no name was found; for a real first sheet
        // it is a failure.
        EXPECT_TRUE(
            one_of(pivot.boxes[0], svod_boxes) ||
            pivot.boxes[0] == testing::password_protected_box(file) ||
            (first_sheet.empty() &&
             pivot.boxes[0] == "error: В файле нет листа с названием: . Проверьте написание!"))
            << file << ": " << pivot.boxes[0];
        counted += counts.boxes[0] == kDone;
        pivoted += pivot.boxes[0] == kDone;
        expect_readable_results(folder.path(), file);
    }
    std::cout << files.size() << " workbooks: " << counted << " counted, " << pivoted
              << " pivoted\n";
    // Integer division: with 5 workbooks at least 3 must be counted (more than 2) and at least 2
    // pivoted (more than 1).
    EXPECT_GT(counted, files.size() / 2);
    EXPECT_GT(pivoted, files.size() / 3);
}

}  // namespace
}  // namespace sornela
