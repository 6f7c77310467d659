#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include "tables/read_sheet.h"

namespace sornela {
namespace {

std::vector<std::string> corpus_workbooks() {
    std::vector<std::string> files;
    QDirIterator it(QString::fromUtf8(SORNELA_CORPUS_DIR), {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.push_back(it.next().toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

// Every workbook of the shared corpus gives a table or a clean read failure in every mode.
TEST(Corpus, EveryWorkbookReadsOrFailsCleanlyInEveryMode) {
    const std::vector<std::string> files = corpus_workbooks();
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
                for (const Column& c : result->columns()) ASSERT_EQ(c.size(), result->row_count()) << file;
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

}  // namespace
}  // namespace sornela
