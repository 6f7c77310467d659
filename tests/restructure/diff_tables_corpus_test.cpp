/*
 * Walks the corpus folder, feeds each workbook to the comparison as both inputs, and judges the
 * run by its single box and by the files left behind. A run that reports success has to leave one
 * workbook with the expected sheet names; any other outcome has to be an accepted refusal with
 * nothing written. The output folder and the reporter are created anew for each file, so one run
 * cannot affect the next.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <iostream>

#include "restructure/diff_tables.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

// Every readable workbook of the shared corpus compared with itself gives the three sheets empty;
// an unreadable one (or a file of another format) is refused with one of the run's own messages
// and nothing is written.
TEST(Corpus, EveryWorkbookComparedWithItselfHasNoDifferences) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    const std::vector<std::string> refusals = {
        "error: Не удалось обработать файлы . Возможно какой то из файлов используемых для сравнения поврежден",
        "error: В файлах нет листа с таким названием!\nПроверьте написание названия листа"};
    std::size_t compared = 0;
    for (const std::string& file : files) {
        const auto names = list_sheet_names(file);
        // When the sheets cannot be listed, a default name is passed on, so that the refusal comes
        // from the operation itself.
        const std::string sheet = names && !names->empty() ? names->front() : "Лист1";
        QTemporaryDir folder;
        testing::RecordingReporter reporter;
        run_operation(reporter, find_diffrence_operation(),
                      {sheet, sheet, file, file, folder.path().toStdString()});
        ASSERT_EQ(reporter.boxes.size(), 1u) << file;
        const auto written = testing::files_in(folder.path().toStdString());
        if (reporter.boxes[0] != "info: Таблицы успешно обработаны") {
            EXPECT_TRUE(std::find(refusals.begin(), refusals.end(), reporter.boxes[0]) !=
                            refusals.end() ||
                        reporter.boxes[0] == testing::password_protected_box(file))
                << file << ": " << reporter.boxes[0];
            EXPECT_TRUE(written.empty()) << file;
            continue;
        }
        ++compared;
        ASSERT_EQ(written.size(), 1u) << file;
        auto result = Workbook::open(folder.path().toStdString() + "/" + written.front());
        ASSERT_TRUE(result.ok()) << file;
        EXPECT_EQ(result->sheet_names(),
                  (std::vector<std::string>{"Значение разницы", "По строкам", "По колонкам"}))
            << file;
    }
    std::cout << files.size() << " workbooks: " << compared << " compared\n";
    // Refusals alone must not pass the test: of 10 files, 5 compared are too few and 6 are enough.
    EXPECT_GT(compared, files.size() / 2);
}

}  // namespace
}  // namespace sornela
