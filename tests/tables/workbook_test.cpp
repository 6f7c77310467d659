/*
 * Checks reading a workbook by sheet name and cell address, from files built on the spot out of
 * small pieces of sheet XML. A workbook is opened either for stored values or for formula text,
 * and the choice made at opening applies to its later reads. Failures come back as an error kind,
 * with a detail text where the file is a known kind that cannot be read. An empty cell is not a
 * failure but a missing value.
 */
#include "tables/workbook.h"

#include <gtest/gtest.h>

#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::WorkbookFixture;

// Cells with t="s" hold an index into the shared strings, so 0 is the first of them. C4 carries a
// shared formula for C4:D4, and D4 only refers to it by si="0". Formula cells also store a result.
// The style on E4 makes the serial number 45422 a date.
WorkbookFixture form() {
    return WorkbookFixture()
        .shared_strings({"Отчёт", "Итого"})
        .sheet("Форма", R"(
            <row r="1"><c r="A1" t="s"><v>0</v></c></row>
            <row r="3"><c r="B3"><v>10</v></c><c r="C3"><v>2.5</v></c><c r="D3" t="e"><v>#N/A</v></c></row>
            <row r="4"><c r="B4"><f>B3*2</f><v>20</v></c><c r="C4"><f t="shared" ref="C4:D4" si="0">SUM($B$3:C3)+B$3</f><v>22.5</v></c>
              <c r="D4"><f t="shared" si="0"/><v>35</v></c><c r="E4" s="1"><v>45422</v></c></row>)")
        .sheet("Второй", R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)");
}

TEST(Workbook, ReadsCellsAndRangesByAddress) {
    auto book = Workbook::open(form().save());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheet_names(), (std::vector<std::string>{"Форма", "Второй"}));
    EXPECT_EQ(*book->cell("Форма", "A1"), Value("Отчёт"));
    EXPECT_EQ(*book->cell("Форма", "B3"), Value(10));
    // An error cell reads as the text of its error, not as a missing value or a failure.
    EXPECT_EQ(*book->cell("Форма", "D3"), Value("#N/A"));
    EXPECT_EQ(*book->cell("Форма", "B4"), Value(20));
    EXPECT_EQ(*book->cell("Форма", "E4"), Value(DateTime::from_parts(2024, 5, 10)));
    // An address beyond the filled cells is still valid, so the read succeeds with a missing
    // value.
    EXPECT_TRUE(book->cell("Форма", "Z99")->is_missing());
    EXPECT_EQ(*book->cell("Второй", "A1"), Value("Итого"));

    const auto range = book->range("Форма", "B3:C4");
    ASSERT_TRUE(range);
    // The outer vector holds rows, the inner ones the cells from left to right.
    EXPECT_EQ(*range,
              (std::vector<std::vector<Value>>{{Value(10), Value(2.5)}, {Value(20), Value(22.5)}}));
}

TEST(Workbook, OpenedForFormulasReadsFormulaTextWithSharedFormulasMoved) {
    auto book = Workbook::open(form().save(), FormulaReading::FormulaText);
    ASSERT_TRUE(book);
    EXPECT_EQ(*book->cell("Форма", "B4"), Value("=B3*2"));
    EXPECT_EQ(*book->cell("Форма", "C4"), Value("=SUM($B$3:C3)+B$3"));
    // D4 lies one column right of C4, so relative columns move by one: C3 becomes D3 and B$3
    // becomes C$3. The fully anchored $B$3 stays.
    EXPECT_EQ(*book->cell("Форма", "D4"), Value("=SUM($B$3:D3)+C$3"));
    EXPECT_EQ(*book->cell("Форма", "B3"), Value(10));
}

TEST(Workbook, FailuresAreSheetNotFoundOrReadFailure) {
    auto book = Workbook::open(form().save());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->cell("Нет", "A1").error().kind, ReadErrorKind::SheetNotFound);
    // Rows count from 1, so A0 is no address.
    EXPECT_EQ(book->cell("Форма", "A0").error().kind, ReadErrorKind::ReadFailure);
    // XFD is the last column of a sheet, and XFE is one past it.
    EXPECT_EQ(book->cell("Форма", "XFE1").error().kind, ReadErrorKind::ReadFailure);
    // Both corners are valid, but the range spans 16384 columns by 1048576 rows, over 17 billion
    // cells, and must be refused rather than built.
    EXPECT_EQ(book->range("Форма", "A1:XFD1048576").error().kind, ReadErrorKind::ReadFailure);
    EXPECT_EQ(Workbook::open("").error().kind, ReadErrorKind::ReadFailure);
    EXPECT_EQ(Workbook::open(testing::test_folder() + "/нет.xlsx").error().kind,
              ReadErrorKind::ReadFailure);
}

TEST(Workbook, MergedRangeHoldsItsValueInTheTopLeftCell) {
    auto book =
        Workbook::open(WorkbookFixture()
                           .sheet("Анкета", R"(
        <row r="2"><c r="B2"><v>3</v></c><c r="C2"><v>4</v></c></row>
        <row r="3"><c r="B3"><v>5</v></c><c r="C3"><v>6</v></c><c r="D3"><v>7</v></c></row>)",
                                  R"(<mergeCells count="1"><mergeCell ref="B2:C3"/></mergeCells>)")
                           .save());
    ASSERT_TRUE(book);
    EXPECT_EQ(*book->cell("Анкета", "B2"), Value(3));
    // The file does store 4, 5 and 6 in these cells, yet the merge over B2:C3 hides them. D3 lies
    // just outside it and keeps its value.
    for (const char* covered : {"C2", "B3", "C3"})
        EXPECT_TRUE(book->cell("Анкета", covered)->is_missing()) << covered;
    EXPECT_EQ(*book->cell("Анкета", "D3"), Value(7));
}

TEST(Workbook, UnicodePathsOpen) {
    const std::string path = form().save("Отчёт за май — итог.xlsx");
    EXPECT_TRUE(Workbook::open(path));
}

}  // namespace
}  // namespace sornela

namespace sornela {
namespace {

// A compound file is no workbook package; what it holds tells why it cannot be read.
TEST(Workbook, CompoundFilesTellAnOldBinaryWorkbookFromAnEncryptedOne) {
    // The last two stream names merely begin with a known name, so a match must cover the whole
    // name. The escape \x05 ends before the S, which is no hexadecimal digit.
    const struct {
        std::vector<std::string> streams;
        std::string detail;  // empty: an ordinary read failure
    } cases[] = {
        {{"Workbook", "\x05SummaryInformation"}, kLegacyBinaryWorkbookDetail},
        {{"Book"}, kLegacyBinaryWorkbookDetail},
        {{"EncryptionInfo", "EncryptedPackage"}, kPasswordProtectedDetail},
        {{"WordDocument"}, ""},
        {{"Workbooks"}, ""},
        {{"BookExt"}, ""},
    };
    for (const auto& c : cases) {
        // The file name is the same for each case and ends in .xlsx, so only the streams inside
        // can decide the outcome.
        const std::string path =
            testing::write_file("составной.xlsx", testing::compound_file_bytes(c.streams));
        const auto opened = Workbook::open(path);
        ASSERT_FALSE(opened.ok()) << c.streams[0];
        EXPECT_EQ(opened.error().kind, ReadErrorKind::ReadFailure);
        if (c.detail.empty()) {
            // The open still fails here, but must not claim one of the two known reasons.
            EXPECT_NE(opened.error().detail, kLegacyBinaryWorkbookDetail) << c.streams[0];
            EXPECT_NE(opened.error().detail, kPasswordProtectedDetail) << c.streams[0];
            EXPECT_EQ(compound_file_detail(path), std::nullopt) << c.streams[0];
        } else {
            EXPECT_EQ(opened.error().detail, c.detail) << c.streams[0];
            EXPECT_EQ(compound_file_detail(path), c.detail) << c.streams[0];
        }
    }
    // The extension .xls alone proves nothing: plain text is no compound file and gets no detail.
    EXPECT_EQ(compound_file_detail(testing::write_file("текст.xls", "не книга")), std::nullopt);
    EXPECT_EQ(compound_file_detail(""), std::nullopt);
}

}  // namespace
}  // namespace sornela
