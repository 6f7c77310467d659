#include "tables/folder_walk.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::fresh_folder;
using testing::write_file;

std::vector<std::string> relative_paths(const std::vector<WalkedFile>& files,
                                        const std::string& root) {
    std::vector<std::string> paths;
    for (const WalkedFile& f : files) {
        EXPECT_EQ(f.path.substr(0, root.size() + 1), root + "/");
        EXPECT_EQ(f.path.substr(f.path.size() - f.name.size()), f.name);
        paths.push_back(f.path.substr(root.size() + 1));
    }
    return paths;
}

TEST(FolderWalk, OwnFilesFirstThenEachSubfolderDepthFirst) {
    const std::string root = fresh_folder("отчеты");
    fresh_folder("отчеты/б");
    fresh_folder("отчеты/а/вложенная");
    for (const char* file :
         {"отчеты/я.xlsx", "отчеты/а/вложенная/3.xlsx", "отчеты/а/2.xlsm", "отчеты/б/4.txt",
          "отчеты/1.xls", "отчеты/а/~$2.xlsm", "отчеты/.скрытый.xlsx"})
        write_file(file, "x");
    EXPECT_EQ(relative_paths(walk_folder(root), root),
              (std::vector<std::string>{".скрытый.xlsx", "1.xls", "я.xlsx", "а/2.xlsm",
                                        "а/~$2.xlsm", "а/вложенная/3.xlsx", "б/4.txt"}));
    EXPECT_EQ(relative_paths(walk_folder(root + "/"), root).size(), 7u);
    EXPECT_EQ(count_workbooks(walk_folder(root)), 4u);
}

TEST(FolderWalk, MissingOrUnchosenFolderHasNoFiles) {
    EXPECT_TRUE(walk_folder(testing::test_folder() + "/нет такой").empty());
    EXPECT_TRUE(walk_folder("").empty());
}

struct NameCase {
    std::string name;
    bool workbook;
    std::string label;
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, WorkbookAndLabel) {
    EXPECT_EQ(is_workbook_file(GetParam().name), GetParam().workbook);
    if (GetParam().workbook) {
        EXPECT_EQ(file_label(GetParam().name), GetParam().label);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNames,
                         ::testing::Values(NameCase{"Отчет.xlsx", true, "Отчет"},
                                           NameCase{" Школа 5 .xlsm", true, "Школа 5"},
                                           NameCase{"копия.xlsx.xlsx", true, "копия"},
                                           NameCase{"итог.xlsx.xlsm", true, "итог.xlsx"},
                                           NameCase{"~$Отчет.xlsx", false, ""},
                                           NameCase{"Отчет.XLSX", false, ""},
                                           NameCase{"Отчет.xls", false, ""},
                                           NameCase{"Отчет.xlsx.bak", false, ""},
                                           NameCase{"\u00a0Отчет\u00a0.xlsx", true, "Отчет"}));

}  // namespace
}  // namespace sornela
