#include <gtest/gtest.h>

#include <iostream>

#include "package/read_failure.h"
#include "restructure/merged_workbook.h"
#include "support/workbook_fixture.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using Cells = std::vector<xlsx::CellEntry>;

// The values a sheet stores, each moved one column right, as the merged sheet must hold them.
std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> moved_values(
    const Cells& cells) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> values;
    for (const xlsx::CellEntry& cell : cells)
        values.emplace_back(cell.row, cell.column + 1, cell.value.to_text());
    return values;
}

std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> values_after_header(
    const Cells& cells) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> values;
    for (const xlsx::CellEntry& cell : cells)
        if (cell.row != 0 || cell.column != 0)
            values.emplace_back(cell.row, cell.column, cell.value.to_text());
    return values;
}

// Every workbook of the shared corpus, taken as a reference, is refused (unreadable, or filled to
// its last column) or gives a merged workbook that reads back with every stored value one column
// to the right.
TEST(Corpus, EveryReferenceIsRefusedOrKeepsItsValuesMoved) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    std::size_t merged = 0, refused = 0;
    const std::string output = testing::test_folder() + "/merged.xlsx";
    for (const std::string& file : files) {
        std::optional<merging::MergedWorkbook> workbook;
        try {
            workbook.emplace(merging::MergedWorkbook::open(file));
        } catch (const package::ReadFailure&) {
            ++refused;
            continue;
        } catch (const merging::NoRoomForColumn&) {
            ++refused;
            continue;
        }
        ASSERT_FALSE(workbook->save(output).has_value()) << file;
        ++merged;
        auto original = Workbook::open(file);
        auto result = Workbook::open(output);
        ASSERT_TRUE(original.ok() && result.ok()) << file;
        ASSERT_EQ(original->sheet_names(), result->sheet_names()) << file;
        for (const std::string& sheet : original->sheet_names()) {
            auto before = original->take_sheet(sheet);
            auto after = result->take_sheet(sheet);
            ASSERT_TRUE(before.ok() && after.ok()) << file << " " << sheet;
            EXPECT_EQ(moved_values(*before), values_after_header(*after)) << file << " " << sheet;
        }
    }
    std::cout << files.size() << " workbooks: " << merged << " merged, " << refused << " refused\n";
    EXPECT_GT(merged, refused);
}

}  // namespace
}  // namespace sornela
