/*
 * Checks that a reading which stops early gives what a reading of the whole sheet gives: the same
 * first rows, header names and failures. The sheets are built from raw XML by text_cell and
 * shared_cell and packed by WorkbookFixture, long_book making one too large to be read in a single
 * piece. Tables are compared as the one-line text that table_text makes of them, and failures by
 * the kind or detail of the returned error.
 */
#include "tables/sheet_head.h"

#include <gtest/gtest.h>

#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"

namespace sornela {
namespace {

using testing::WorkbookFixture;
using Names = std::vector<std::string>;

// The text goes into the XML as it is, so it must hold no character that needs escaping, such as
// an ampersand.
std::string text_cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string shared_cell(const std::string& ref, std::size_t index) {
    return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}

// Rows of numbers long enough that the first rows and the rest lie in different pieces of the
// inflated part; the header refers to shared strings at the end of a long table.
WorkbookFixture long_book(int rows) {
    std::vector<std::string> strings;
    for (int i = 0; i < 20000; ++i) strings.push_back("строка " + std::to_string(i));
    // The fillers hold indices 0 to 19999, so the header names are 20000, 20001 and 20002. The
    // header row skips C1, and the second ФИО makes a repeated name.
    strings.insert(strings.end(), {"ФИО", "Сумма", "ФИО"});
    std::string data = "<row r=\"1\">" + shared_cell("A1", 20000) + shared_cell("B1", 20001) +
                       shared_cell("D1", 20002) + "</row>";
    for (int r = 2; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>" +
                shared_cell("B" + n, static_cast<std::size_t>(r % 20000)) + "</row>";
    }
    return WorkbookFixture().shared_strings(strings).sheet("Лист1", data);
}

// Flattens a table so that one comparison covers names, values and row count: a column ФИО with
// one missing value gives ФИО:nan,|1.
std::string table_text(const Table& table) {
    std::string text;
    for (const Column& column : table.columns()) {
        text += column.name().to_text() + ":";
        for (const Value& value : column.values()) text += value.to_text() + ",";
        text += "|";
    }
    return text + std::to_string(table.row_count());
}

TEST(SheetHead, FirstRowsReadAsAWholeReadingLimitsThem) {
    const std::string path = long_book(30000).save("Длинная.xlsx");
    // 30000 sheet rows less the header leave 29999, so the last two limits ask for exactly all of
    // them and for more than there are.
    for (std::size_t limit : {0, 1, 2, 50, 29999, 40000}) {
        SCOPED_TRACE(limit);
        ReadOptions whole;
        ReadOptions limited;
        limited.row_limit = limit;
        limited.stop_after_rows = true;
        auto all = read_sheet(path, whole);
        auto first = read_sheet(path, limited);
        ASSERT_TRUE(all) << all.error().detail;
        ASSERT_TRUE(first) << first.error().detail;
        const std::size_t rows = std::min<std::size_t>(limit, 29999);
        EXPECT_EQ(first->row_count(), rows);
        std::vector<std::size_t> positions(rows);
        for (std::size_t i = 0; i < rows; ++i) positions[i] = i;
        EXPECT_EQ(table_text(*first), table_text(all->select_rows(positions)));
    }
}

TEST(SheetHead, HeaderNamesAreThoseOfAWholeReading) {
    const std::string path = long_book(30000).save("Длинная.xlsx");
    // Column C has no name and is called by its zero-based index, 2; the repeated ФИО gets the
    // suffix .1.
    EXPECT_EQ(*read_header_names(path), (Names{"ФИО", "Сумма", "Unnamed: 2", "ФИО.1"}));
    EXPECT_EQ(*read_header_names(path, std::string("Лист1")),
              (Names{"ФИО", "Сумма", "Unnamed: 2", "ФИО.1"}));
    EXPECT_EQ(*list_sheet_names(path), (Names{"Лист1"}));
}

TEST(SheetHead, BlankRowsAfterTheHeaderCountWhenValuesFollow) {
    const std::string path =
        WorkbookFixture()
            .sheet("Лист1", "<row r=\"1\">" + text_cell("A1", "ФИО") + "</row><row r=\"2\"/>" +
                                "<row r=\"3\">" + text_cell("A3", "Иванов") + "</row>")
            .save();
    ReadOptions options;
    // Row 2 is blank and counts because A3 follows it, so even with a limit of 1 the reader has to
    // look past that row before it can return it.
    options.row_limit = 1;
    options.stop_after_rows = true;
    auto first = read_sheet(path, options);
    ASSERT_TRUE(first);
    EXPECT_EQ(table_text(*first), "ФИО:nan,|1");
    options.row_limit = 5;
    first = read_sheet(path, options);
    ASSERT_TRUE(first);
    EXPECT_EQ(table_text(*first), "ФИО:nan,Иванов,|2");
}

TEST(SheetHead, FailuresAreThoseOfAWholeReading) {
    // The row is never closed, though A1 in it is complete: having the header name is not enough
    // to report success.
    const std::string damaged = WorkbookFixture()
                                    .sheet("Лист1", "<row r=\"1\">" + text_cell("A1", "ФИО"))
                                    .save("Битая.xlsx");
    auto names = read_header_names(damaged);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().kind, ReadErrorKind::ReadFailure);
    const std::string path = long_book(3).save();
    // Sheet names are matched with case, so лист1 does not find Лист1.
    names = read_header_names(path, std::string("лист1"));
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().kind, ReadErrorKind::SheetNotFound);
    names = read_header_names("");
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().kind, ReadErrorKind::ReadFailure);
    // The shared table holds one string, so index 3 points past its end.
    const std::string beyond =
        WorkbookFixture()
            .shared_strings({"ФИО"})
            .sheet("Лист1", "<row r=\"1\">" + shared_cell("A1", 3) + "</row>")
            .save("Ссылка.xlsx");
    names = read_header_names(beyond);
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().detail, "shared string index out of range");
}

TEST(SheetHead, AWholeReadingWithARowLimitKeepsTheSheetsFullWidth) {
    // A column with data only further down exists for a reading that goes through the sheet.
    const std::string path =
        WorkbookFixture()
            .sheet("Лист1", "<row r=\"1\">" + text_cell("A1", "ФИО") + "</row><row r=\"2\">" +
                                text_cell("A2", "Иванов") + "</row><row r=\"3\">" +
                                text_cell("C3", "примечание") + "</row>")
            .save();
    ReadOptions options;
    // The limit returns row 2 alone, yet C3 in row 3 still widens the table to three columns, with
    // B and C missing in the returned row.
    options.row_limit = 1;
    auto whole = read_sheet(path, options);
    ASSERT_TRUE(whole);
    EXPECT_EQ(table_text(*whole), "ФИО:Иванов,|Unnamed: 1:nan,|Unnamed: 2:nan,|1");
    options.stop_after_rows = true;
    auto first = read_sheet(path, options);
    ASSERT_TRUE(first);
    EXPECT_EQ(table_text(*first), "ФИО:Иванов,|Unnamed: 1:nan,|Unnamed: 2:nan,|1");
    // The header reading stops at the first value after the rows it needs, which is C3 here.
    EXPECT_EQ(*read_header_names(path), (Names{"ФИО", "Unnamed: 1", "Unnamed: 2"}));
}

TEST(SheetHead, FirstRowsInTextMode) {
    const std::string path = long_book(100).save();
    // Rows 2 and 3 of the sheet come back. C has no cells and D only its header, so both give nan.
    auto table = read_first_rows(path, std::nullopt, 2);
    ASSERT_TRUE(table);
    EXPECT_EQ(table_text(*table),
              "ФИО:2,3,|Сумма:строка 2,строка 3,|Unnamed: 2:nan,nan,|ФИО.1:nan,nan,|2");
}

}  // namespace
}  // namespace sornela
