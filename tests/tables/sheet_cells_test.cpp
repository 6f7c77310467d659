// Large sheets are parsed in two halves at once; whatever lies at the point where they meet, the
// cells must read as a reading in one go gives them.
#include "tables/xlsx/sheet_cells.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "package/read_failure.h"
#include "tables/xlsx/shared_strings.h"
#include "tables/xlsx/styles.h"

namespace sornela {
namespace {

using xlsx::CellEntry;

constexpr int kRows = 80000;  // about 5 MiB of sheet XML, enough to be split

using CellsByPlace = std::map<std::pair<std::uint32_t, std::uint32_t>, Value>;

// One sheet to parse: the plain rows with markup added at chosen places. The cases fill it by
// position, and after_middle stands ahead of before_middle, so a pair given in the order of the
// text would be swapped.
struct SheetCase {
    const char* what;
    bool numbered = true;       //!< rows and cells carry their references
    std::string at_middle;      //!< markup placed where the halves meet
    std::string after_middle;   //!< markup placed among the later rows
    std::string before_middle;  //!< markup placed among the earlier rows
    std::string after_rows;     //!< markup after sheetData
    const char* failure = "";   //!< the read failure expected, if any
};

// Column A refers to shared string 0, which parse() makes "a"; column B holds the row's number.
// Without references a cell's place follows from counting alone, so the second half depends on how
// many rows came before it.
std::string row_xml(int r, bool numbered) {
    const std::string n = std::to_string(r);
    if (!numbered) return "<row><c t=\"s\"><v>0</v></c><c><v>" + n + "</v></c></row>";
    return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\"><v>" +
           n + "</v></c></row>";
}

// The sheet with `at_middle` placed at the row boundary where the middle of the text falls (the
// markup is long enough to cover it), the other additions a thousand rows away from it.
std::string sheet_xml(const SheetCase& c) {
    const std::string head = "<worksheet><sheetData>";
    const std::string tail = "</sheetData>" + c.after_rows + "</worksheet>";
    std::vector<std::string> rows;
    std::size_t total = head.size() + tail.size() + c.at_middle.size() + c.before_middle.size() +
                        c.after_middle.size();
    for (int r = 1; r <= kRows; ++r) total += rows.emplace_back(row_xml(r, c.numbered)).size();
    std::size_t offset = head.size();
    int middle_row = 0;
    // Stops at the row that holds the middle byte, so at_middle begins less than one row before
    // the middle. A numbered row there takes 83 bytes, and longer markup covers the point.
    while (middle_row < kRows && offset + rows[middle_row].size() <= total / 2)
        offset += rows[middle_row++].size();
    std::string xml = head;
    for (int r = 0; r < kRows; ++r) {
        // The additions go 1000 rows to either side of the middle, which falls near row 40000.
        // With kRows near 2000 or less these comparisons might never hold, and the markup would be
        // left out without notice.
        if (r == middle_row - 1000) xml += c.before_middle;
        if (r == middle_row) xml += c.at_middle;
        if (r == middle_row + 1000) xml += c.after_middle;
        xml += rows[r];
    }
    return xml + tail;
}

// A comment or text as long as several rows, holding row markup of its own.
std::string row_markup_run() {
    // Twenty rows of 41 bytes make 820, about ten of the sheet's own rows. Taken for real markup,
    // they would put 999 into A7, where the grid expects "a".
    std::string run;
    for (int i = 0; i < 20; ++i) run += "<row r=\"7\"><c r=\"A7\"><v>999</v></c></row>";
    return run;
}

// The map's keys give the row and column order that expect_cells relies on. Places are zero-based:
// C3 is row 2, column 2. extra goes in before hidden is taken out, so a cell named in both would
// be absent.
CellsByPlace expected_grid(const std::vector<std::pair<std::string, Value>>& extra,
                           const std::vector<std::string>& hidden) {
    CellsByPlace grid;
    for (std::uint32_t r = 0; r < kRows; ++r) {
        grid[{r, 0}] = Value("a");
        grid[{r, 1}] = Value(std::int64_t{r + 1});
    }
    for (const auto& [reference, value] : extra) {
        std::uint32_t row = 0, column = 0;
        EXPECT_TRUE(xlsx::parse_cell_reference(reference, row, column));
        grid[{row, column}] = value;
    }
    for (const std::string& reference : hidden) {
        std::uint32_t row = 0, column = 0;
        EXPECT_TRUE(xlsx::parse_cell_reference(reference, row, column));
        grid.erase({row, column});
    }
    return grid;
}

//! The two ways of parsing a part: looking at it, or taking it over and releasing it once read.
enum class PartGiven { Viewed, HandedOver };

// The sheet text is a temporary that lives until the end of the return statement, so a parse that
// only views it has its entries taken within that same expression.
std::vector<CellEntry> parse(const SheetCase& c, PartGiven given = PartGiven::Viewed) {
    const xlsx::CellFormats formats(std::vector<xlsx::NumberKind>{xlsx::NumberKind::Plain});
    const xlsx::SheetContext context{xlsx::shared_string_values({"a"}), formats};
    if (given == PartGiven::HandedOver)
        return xlsx::parse_sheet_part(sheet_xml(c), context).entries();
    return xlsx::parse_sheet_cells(sheet_xml(c), context).entries();
}

// Comparing the sizes first keeps want from running past the end. ASSERT stops at the first wrong
// cell of some 160000, but it leaves only this helper, and the caller goes on.
void expect_cells(const std::vector<CellEntry>& cells, const CellsByPlace& expected) {
    ASSERT_EQ(cells.size(), expected.size());
    auto want = expected.begin();
    for (const CellEntry& cell : cells) {
        ASSERT_EQ(std::pair(cell.row, cell.column), want->first) << "cells out of order";
        ASSERT_EQ(cell.value, want->second) << "at row " << cell.row << " column " << cell.column;
        ++want;
    }
}

TEST(SheetCells, LargeSheetsReadTheSameWhateverLiesWhereTheHalvesMeet) {
    const std::string run = row_markup_run();
    struct Expectation {
        SheetCase sheet;
        std::vector<std::pair<std::string, Value>> extra;
        std::vector<std::string> hidden;
    };
    // Row markup inside a comment or CDATA makes no rows. The 200 spaces, longer than a row, put
    // the middle just ahead of a row without a number, whose cell goes by its own reference,
    // C80002. The late row 3 adds C3 and turns B5 from 5 to -5, although that cell stands in row
    // 3. The merged range keeps A10 and hides its other five cells.
    const std::vector<Expectation> cases = {
        {{"plain numbered rows", true, "", "", "", ""}, {}, {}},
        {{"rows and cells without references", false, "", "", "", ""}, {}, {}},
        {{"row markup inside a comment", true, "<!--" + run + "-->", "", "", ""}, {}, {}},
        {{"row markup inside a text of a cell", true,
          "<row r=\"80001\"><c r=\"C80001\" t=\"inlineStr\"><is><t><![CDATA[" + run +
              "]]></t></is></c></row>",
          "", "", ""},
         {{"C80001", Value(run)}},
         {}},
        {{"a row without a reference where the halves meet", true,
          std::string(200, ' ') +
              "<row><c r=\"C80002\"><v>5</v></c></row><row spans=\"1:2\"></row>",
          "", "", ""},
         {{"C80002", Value(std::int64_t{5})}},
         {}},
        {{"later rows that go back and repeat cells", true, "",
          "<row r=\"3\"><c r=\"C3\"><v>-3</v></c><c r=\"B5\"><v>-5</v></c></row>", "", ""},
         {{"C3", Value(std::int64_t{-3})}, {"B5", Value(std::int64_t{-5})}},
         {}},
        {{"a merged range over the earlier rows", true, "", "", "",
          "<mergeCells><mergeCell ref=\"A10:B12\"/></mergeCells>"},
         {},
         {"B10", "A11", "B11", "A12", "B12"}},
    };
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.sheet.what);
        expect_cells(parse(c.sheet), expected_grid(c.extra, c.hidden));
        expect_cells(parse(c.sheet, PartGiven::HandedOver), expected_grid(c.extra, c.hidden));
    }
}

TEST(SheetCells, TheFirstFailureInTheTextIsTheOneReported) {
    const std::string bad_number = "<row r=\"90000\"><c r=\"B90000\"><v>x</v></c></row>";
    // XFD, column 16384, is the last column a sheet can have, so XFE is one too far.
    const std::string bad_reference = "<row r=\"90001\"><c r=\"XFE1\"><v>1</v></c></row>";
    // In the second case the bad reference comes first in the text. With the halves read at once
    // the later one may fail sooner, so the order of the text has to decide, not that of time. In
    // the last case mergeCells is still open when the worksheet ends.
    const std::vector<SheetCase> cases = {
        {"a failure among the later rows", true, "", bad_number, "", "",
         "a number cell holds no number"},
        {"failures on both sides", true, "", bad_number, bad_reference, "",
         "cell reference out of range"},
        {"a failure where the halves meet", true, bad_number, "", "", "",
         "a number cell holds no number"},
        {"markup broken after the rows", true, "", "", "", "<mergeCells>",
         "malformed XML: mismatched tag"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const PartGiven given : {PartGiven::Viewed, PartGiven::HandedOver}) {
            try {
                (void)parse(c, given);
                ADD_FAILURE() << "read although it should fail";
            } catch (const package::ReadFailure& e) {
                EXPECT_STREQ(e.what(), c.failure);
            }
        }
    }
}

// kTextHeldOnceBytes is the first length held once: a text of that many bytes has a shared_text,
// and one a byte shorter has none.
TEST(SharedStringValues, ShortTextsArePackedAndALongTextIsHeldOnceForAllItsValues) {
    const std::string long_text(xlsx::kTextHeldOnceBytes, 'x');
    const std::string longest_packed(xlsx::kTextHeldOnceBytes - 1, 'y');
    const auto strings = xlsx::shared_string_values({"Иванов", "", long_text, longest_packed});
    ASSERT_EQ(strings->size(), 4u);
    EXPECT_EQ(strings->value(0), Value("Иванов"));
    EXPECT_EQ(strings->value(0).shared_text(), nullptr);
    EXPECT_TRUE(strings->text(1).empty());
    EXPECT_EQ(strings->text(2), long_text);
    const Value first = strings->value(2), second = strings->value(2);
    ASSERT_NE(first.shared_text(), nullptr);
    ASSERT_NE(second.shared_text(), nullptr);
    // Addresses are compared, not contents, as two separate copies of the text would also be
    // equal.
    EXPECT_EQ(first.shared_text()->get(), second.shared_text()->get());
    EXPECT_EQ(strings->value(3), Value(longest_packed));
    EXPECT_EQ(strings->value(3).shared_text(), nullptr);
}

// Two parsers read the same part and must agree. The second item joins its runs to бв and drops
// the phonetic x; for the third, an escaped A, only the agreement is checked.
TEST(SharedStringValues, ReadFromThePartAsTheTextsOfTheTableAre) {
    const std::string xml =
        "<sst><si><t>a</t></si><si><r><t>б</t></r><r><t>в</t></r><rPh><t>x</t></rPh></si>"
        "<si><t>_x0041_</t></si></sst>";
    const std::vector<std::string> texts = xlsx::parse_shared_strings(xml);
    const auto values = xlsx::parse_shared_string_values(xml);
    ASSERT_EQ(values->size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(values->text(i), texts[i]);
    EXPECT_EQ(values->text(1), "бв");
}

}  // namespace
}  // namespace sornela
