/*
 * Runs the preparation operation on the workbooks found below SORNELA_CORPUS_DIR, each into its
 * own temporary folder, and checks the one box it shows and the files it leaves. Without a corpus
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "personal/preparation_list.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

bool one_of(const std::string& box, const std::vector<std::string>& boxes) {
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

// Every workbook of the shared corpus is prepared with every option, or refused with one of the
// run's own messages; nothing but result workbooks is left in the folder.
TEST(Corpus, EveryWorkbookIsPreparedOrRefusedCleanly) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    // The success message must stay first, since index 0 is what counts a workbook as prepared
    // below.
    const std::vector<std::string> expected = {
        "info: Данные успешно обработаны",
        "error: Не удалось обработать файл. Возможно файл поврежден",
        "error: В таблице больше 252 колонок.\nПоиск дубликатов и смешений по каждой колонке возможен только в таблицах не более чем из 252 колонок.",
        // An empty first sheet has no column 1.
        "error: Введите числа не превышающие количество колонок в таблице которую вы хотите обработать"};
    std::size_t prepared = 0;
    for (const std::string& file : files) {
        QTemporaryDir folder;
        testing::RecordingReporter reporter;
        run_operation(reporter, prepare_list_operation(),
                      {file, folder.path().toStdString(), true, true, true, "1"});
        // This stops the test before boxes[0] is read from an empty list.
        ASSERT_EQ(reporter.boxes.size(), 1u) << file;
        const std::string password = testing::password_protected_box(file);
        EXPECT_TRUE(one_of(reporter.boxes[0], expected) || reporter.boxes[0] == password)
            << file << ": " << reporter.boxes[0];
        if (reporter.boxes[0] == expected[0]) ++prepared;
        // Hidden files are listed too, so a leftover temporary file cannot escape the check.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".xlsx")))
                << file << ": " << name.toStdString();
    }
    std::cout << files.size() << " workbooks: " << prepared << " prepared\n";
    // Refusals alone would satisfy the loop, so more than half must be prepared: of 7 workbooks at
    // least 4, as 7 / 2 is 3.
    EXPECT_GT(prepared, files.size() / 2);
}

}  // namespace
}  // namespace sornela
