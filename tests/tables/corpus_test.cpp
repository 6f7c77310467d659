#include <gtest/gtest.h>

#include <QFileInfo>

#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"

namespace sornela {
namespace {

// Every workbook of the shared corpus gives a table or a clean read failure in every mode.
TEST(Corpus, EveryWorkbookReadsOrFailsCleanlyInEveryMode) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    const ReadMode modes[] = {ReadMode::Text, ReadMode::TextKeepBlanks, ReadMode::Typed,
                              ReadMode::TypedKeepBlanks};
    std::size_t tables = 0, failures = 0;
    for (const std::string& file : files) {
        for (ReadMode mode : modes) {
            ReadOptions options;
            options.mode = mode;
            const auto result = read_sheet(file, options);
            if (result) {
                ++tables;
                for (const Column& c : result->columns())
                    ASSERT_EQ(c.size(), result->row_count()) << file;
            } else {
                ++failures;
                EXPECT_EQ(result.error().kind, ReadErrorKind::ReadFailure) << file;
                EXPECT_FALSE(result.error().detail.empty()) << file;
            }
        }
    }
    std::cout << files.size() << " workbooks: " << tables << " tables, " << failures
              << " read failures\n";
    EXPECT_GT(tables, failures);
}

// Encrypted workbooks are told apart from damaged ones.
TEST(Corpus, PasswordProtectedWorkbooksAreRecognised) {
    const std::string file =
        std::string(SORNELA_CORPUS_DIR) + "/calamine/tests/pass_protected.xlsx";
    if (!QFileInfo::exists(QString::fromStdString(file)))
        GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    const auto result = read_sheet(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().detail, kPasswordProtectedDetail);
}

}  // namespace
}  // namespace sornela
