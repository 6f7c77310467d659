/*
 * Builds small workbooks from literal sheet XML, reads them back and checks names, values, column
 * kinds, row labels and errors. The usual path runs from a WorkbookFixture through read(), which
 * saves and reads in one step, to names_of and kind_text_grid. Their strings put the kind before
 * the value, so int:1 and text:1 are different results. A cell with t="s" holds an index into the
 * shared strings, counted from 0, and an expected Grid lists data rows without the header. Tests
 * that need a saved path or an error call the reader directly.
 */
#include "tables/read_sheet.h"

#include <gtest/gtest.h>

#include "support/saved_look.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::Grid;
using testing::kind_text;
using testing::kind_text_grid;
using testing::WorkbookFixture;
using Names = std::vector<std::string>;

// Names keep their kind: a header cell holding the number 2024 gives int:2024, while a name made
// by adding a suffix is text, as in text:2024.1.
Names names_of(const Table& t) {
    Names names;
    for (const Column& c : t.columns()) names.push_back(kind_text(c.name()));
    return names;
}

// A failed read is recorded without stopping the test, and an empty table is returned in its
// place. The comparisons that follow then fail on their own instead of dereferencing a missing
// result.
Table read(const WorkbookFixture& book, const ReadOptions& options = {}) {
    const auto result = read_sheet(book.save(), options);
    if (!result) ADD_FAILURE() << "read failed: " << result.error().detail;
    return result ? *result : Table();
}

ReadOptions mode(ReadMode m) {
    ReadOptions o;
    o.mode = m;
    return o;
}

// Header "Ч" over column A with the given data cells below it (already XML).
WorkbookFixture one_column(const std::string& cells) {
    // The header takes row 1 and shared string 0, so the rows passed in must start at row 2.
    return WorkbookFixture().shared_strings({"Ч"}).sheet(
        "Лист1", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)" + cells);
}

// Columns handed over one at a time are those of the table read whole: names, values, kinds,
// in every mode, with a header or without, rows skipped and an empty column between.
TEST(ReadSheet, ColumnsHandedOverOneAtATimeAreTheTableColumns) {
    // The workbook is saved once, and both ways of reading use the same path, so a difference can
    // only come from the reading. Column B has no cells at all, and neither has row 3.
    const std::string path = WorkbookFixture()
                                 .shared_strings({"ФИО", "Иванов", "007"})
                                 .sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v>2024</v></c><c r="D1" t="s"><v>0</v></c></row>
        <row r="2"><c r="A2" t="s"><v>1</v></c><c r="C2" t="s"><v>2</v></c><c r="D2" t="b"><v>1</v></c></row>
        <row r="4"><c r="A4" t="e"><v>#N/A</v></c><c r="C4"><v>12.5</v></c></row>)")
                                 .save();
    for (const ReadMode m :
         {ReadMode::Text, ReadMode::TextKeepBlanks, ReadMode::Typed, ReadMode::TypedKeepBlanks}) {
        for (const bool header : {true, false}) {
            // The sheet ends at row 4. Skipping 0 rows leaves row 1 in first place, skipping 1
            // leaves row 2 there, and skipping 9 passes the end, which exercises a read with
            // nothing left.
            for (const std::size_t skip : {0u, 1u, 9u}) {
                ReadOptions options = mode(m);
                options.header = header;
                options.skip_rows = skip;
                const auto whole = read_sheet(path, options);
                ASSERT_TRUE(whole);
                std::vector<Column> handed;
                const auto rows =
                    read_sheet_columns(path, options, [&](Column c) { handed.push_back(c); });
                ASSERT_TRUE(rows);
                EXPECT_EQ(*rows, whole->row_count());
                // With no columns handed over, a default table stands in. The row count was
                // compared just above through the returned number, because no column is there to
                // carry it.
                const Table table = handed.empty() ? Table() : Table(handed);
                EXPECT_EQ(names_of(table), names_of(*whole));
                if (!handed.empty()) {
                    EXPECT_EQ(kind_text_grid(table), kind_text_grid(*whole));
                }
                for (std::size_t c = 0; c < handed.size(); ++c)
                    EXPECT_EQ(handed[c].kind(), whole->column(c).kind());
            }
        }
    }
    // An unknown sheet name must come back as an error value from the column-wise reader too, so
    // the callback has nothing to do here.
    ReadOptions missing_sheet;
    missing_sheet.sheet = "Лист2";
    const auto none = read_sheet_columns(path, missing_sheet, [](Column) {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, ReadErrorKind::SheetNotFound);
}

// The s attribute decides the kind only where it marks a date or a time: B2 and G2 carry styles
// and stay plain numbers, while D2, E2, H2 and J2 become dates or times. For example, serial 45422
// is 2024-05-10, and the .75 in 45422.75 adds 18 hours.
TEST(ReadSheet, StoredValuesReadByKindNotByDisplay) {
    const auto book = WorkbookFixture().shared_strings({"Текст", "0001"}).sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1</v></c><c r="C1"><v>2</v></c>
          <c r="D1"><v>3</v></c><c r="E1"><v>4</v></c><c r="F1"><v>5</v></c><c r="G1"><v>6</v></c>
          <c r="H1"><v>7</v></c><c r="I1"><v>8</v></c><c r="J1"><v>9</v></c></row>
        <row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="4"><v>1</v></c><c r="C2"><v>12.5</v></c>
          <c r="D2" s="1"><v>45422</v></c><c r="E2" s="2"><v>0.5208333333333334</v></c>
          <c r="F2" t="b"><v>1</v></c><c r="G2" s="6"><v>0.25</v></c><c r="H2" s="3"><v>45422.75</v></c>
          <c r="I2"><v>1E3</v></c><c r="J2" s="7"><v>45422</v></c></row>)");
    // Text mode spells out the same values that the typed mode finds. A boolean becomes True, and
    // 1E3 becomes 1000.0 because a number written with an exponent reads as fractional, not whole.
    // The shared string 0001 keeps its zeros.
    EXPECT_EQ(kind_text_grid(read(book)),
              (Grid{{"text:0001", "text:1", "text:12.5", "text:2024-05-10 00:00:00",
                     "text:12:30:00", "text:True", "text:0.25", "text:2024-05-10 18:00:00",
                     "text:1000.0", "text:2024-05-10 00:00:00"}}));
    EXPECT_EQ(kind_text_grid(read(book, mode(ReadMode::TypedKeepBlanks))),
              (Grid{{"text:0001", "int:1", "float:12.5", "datetime:2024-05-10 00:00:00",
                     "time:12:30:00", "bool:True", "float:0.25", "datetime:2024-05-10 18:00:00",
                     "float:1000.0", "datetime:2024-05-10 00:00:00"}}));
}

// A serial counts days, so its fraction times 86,400 gives seconds: 0.33333475694444444 is
// 28,800.123 s, or 08:00:00.123. The fraction in C2 falls about 0.001 s short of midnight. Binary
// fractions hold such values only approximately, so the expected texts with whole milliseconds
// require rounding and not cutting off.
TEST(ReadSheet, TimeSerialsHaveNoFloatingPointNoise) {
    // 12:30 and 08:00:00.123 stored as serials; a date-time with a time part likewise.
    const auto book = WorkbookFixture().sheet("Лист1", R"(
        <row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c></row>
        <row r="2"><c r="A2" s="2"><v>0.52083333333333337</v></c>
          <c r="B2" s="5"><v>0.33333475694444444</v></c>
          <c r="C2" s="3"><v>44927.999999988424</v></c></row>)");
    EXPECT_EQ(
        kind_text_grid(read(book, mode(ReadMode::Typed))),
        (Grid{{"time:12:30:00", "time:08:00:00.123000", "datetime:2023-01-01 23:59:59.999000"}}));
}

// In the 1900 system serial 1 is 1 January 1900, and from 61 on the count includes a 29 February
// that the year never had, so 61 is 1 March. In the 1904 system serial 0 is 1 January 1904, and
// since that year is a leap year, 61 is 2 March.
TEST(ReadSheet, DateSystems) {
    const std::string cells = R"(<row r="1"><c r="A1"><v>1</v></c></row>
        <row r="2"><c r="A2" s="1"><v>1</v></c></row><row r="3"><c r="A3" s="1"><v>61</v></c></row>
        <row r="4"><c r="A4" s="1"><v>0</v></c></row>)";
    EXPECT_EQ(kind_text_grid(read(WorkbookFixture().sheet("Лист1", cells))),
              (Grid{{"text:1900-01-01 00:00:00"},
                    {"text:1900-03-01 00:00:00"},
                    {"text:1899-12-31 00:00:00"}}));
    EXPECT_EQ(kind_text_grid(read(WorkbookFixture().date1904().sheet("Лист1", cells))),
              (Grid{{"text:1904-01-02 00:00:00"},
                    {"text:1904-03-02 00:00:00"},
                    {"text:1904-01-01 00:00:00"}}));
}

// The 1900 system's 29 February 1900 (serials 60 to 61) names no date: the cell keeps its serial.
TEST(ReadSheet, TheTwentyNinthOfFebruary1900KeepsItsSerial) {
    const std::string cells = R"(<row r="1"><c r="A1"><v>1</v></c></row>
        <row r="2"><c r="A2" s="1"><v>59.5</v></c></row><row r="3"><c r="A3" s="1"><v>60</v></c></row>
        <row r="4"><c r="A4" s="3"><v>60.25</v></c></row>)";
    // Serial 59.5 is still noon on 28 February. From 60 up to 61 the number itself is returned, as
    // a fractional value even when written whole, so 60 reads as float:60.0.
    EXPECT_EQ(kind_text_grid(
                  read(WorkbookFixture().sheet("Лист1", cells), mode(ReadMode::TypedKeepBlanks))),
              (Grid{{"datetime:1900-02-28 12:00:00"}, {"float:60.0"}, {"float:60.25"}}));
    // The same serials name real days in the 1904 system, where 60 is 1 March, so none of them
    // falls back to a number.
    EXPECT_EQ(kind_text_grid(read(WorkbookFixture().date1904().sheet("Лист1", cells))),
              (Grid{{"text:1904-02-29 12:00:00"},
                    {"text:1904-03-01 00:00:00"},
                    {"text:1904-03-01 06:00:00"}}));
}

TEST(ReadSheet, ErrorCellsAndFormulasWithoutSavedResultReadAsMissing) {
    // The sheet holds error cells with and without a formula, a formula with no saved value (B2),
    // formulas with saved text, boolean and number results, and two cells absent from row 3 (C3
    // and D3).
    const auto book = WorkbookFixture().sheet("Лист1", R"(
        <row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="B1" t="inlineStr"><is><t>b</t></is></c>
          <c r="C1" t="inlineStr"><is><t>c</t></is></c><c r="D1" t="inlineStr"><is><t>d</t></is></c></row>
        <row r="2"><c r="A2" t="e"><v>#N/A</v></c><c r="B2"><f>1/0</f></c>
          <c r="C2" t="str"><f>"x"&amp;"y"</f><v>xy</v></c><c r="D2" t="b"><f>TRUE()</f><v>0</v></c></row>
        <row r="3"><c r="A3" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="B3"><f>2*3</f><v>6</v></c></row>)");
    // Formulas are not calculated: 2*3 reads as 6 only because 6 is saved beside it. In this mode
    // errors, the unsaved formula and absent cells all look the same.
    EXPECT_EQ(kind_text_grid(read(book)),
              (Grid{{"missing:nan", "missing:nan", "text:xy", "text:False"},
                    {"missing:nan", "text:6", "missing:nan", "missing:nan"}}));
    // Keeping blanks separates the two causes. An error stays missing, while the formula without a
    // saved result counts as a blank cell and becomes empty text, just like the absent C3 and D3.
    EXPECT_EQ(kind_text_grid(read(book, mode(ReadMode::TextKeepBlanks))),
              (Grid{{"missing:nan", "text:", "text:xy", "text:False"},
                    {"missing:nan", "text:6", "text:", "text:"}}));
}

TEST(ReadSheet, MergedRangeHoldsItsValueInTheTopLeftCellOnly) {
    const auto book = WorkbookFixture()
                          .shared_strings({"Имя", "Сумма", "Итого"})
                          .sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>
        <row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"/></row>
        <row r="3"><c r="A3"/><c r="B3"><v>5</v></c></row>)",
                                 R"(<mergeCells count="1"><mergeCell ref="A2:A3"/></mergeCells>)");
    // The value of A2:A3 is not copied down: A3 reads as missing, and the row stays because B3
    // holds 5.
    EXPECT_EQ(kind_text_grid(read(book)),
              (Grid{{"text:Итого", "missing:nan"}, {"missing:nan", "text:5"}}));
}

TEST(ReadSheet, ValuesStoredUnderAMergeReadAsEmpty) {
    // Some programs keep the contents of the cells a merge covers; only the top-left one shows.
    const auto book = WorkbookFixture().sheet(
        "Лист1", R"(
        <row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c><c r="D1"><v>4</v></c></row>
        <row r="2"><c r="A2"><v>5</v></c><c r="B2"><v>6</v></c><c r="C2"><v>7</v></c><c r="D2"><v>8</v></c></row>
        <row r="3"><c r="A3"><v>9</v></c><c r="B3"><v>10</v></c><c r="C3"><v>11</v></c><c r="D3"><v>12</v></c></row>)",
        R"(<mergeCells count="3"><mergeCell ref="B2:C3"/><mergeCell ref="D1:D2"/><mergeCell ref="A9"/></mergeCells>)");
    // Row 1 must come back as data, because D1, the top-left cell of the merge D1:D2, lies in it.
    ReadOptions all_rows;
    all_rows.header = false;
    // B2:C3 keeps 6 and hides 7, 10 and 11, while D1:D2 keeps 4 and hides 8. The merge at A9
    // covers one cell below the data and must not stretch the table to nine rows.
    EXPECT_EQ(kind_text_grid(read(book, all_rows)),
              (Grid{{"text:1", "text:2", "text:3", "text:4"},
                    {"text:5", "text:6", "missing:nan", "missing:nan"},
                    {"text:9", "missing:nan", "missing:nan", "text:12"}}));
}

TEST(ReadSheet, InlineAndRichTextJoinRunsAndSkipPhonetics) {
    const auto book =
        WorkbookFixture()
            .part("xl/sharedStrings.xml",
                  R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
            <si><r><t>Иван</t></r><r><rPr><b/></rPr><t xml:space="preserve">ов </t></r><rPh sb="0" eb="1"><t>ИВ</t></rPh></si>
            <si><t>a_x000D_b</t></si><si><t xml:space="preserve">  </t></si></sst>)")
            .sheet(
                "Лист1",
                R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c></row>
            <row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="s"><v>2</v></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>&#1055;&#1077;&#1090;&#1088; &amp; &lt;Ко&gt;</t></is></c>
              <c r="B3" t="inlineStr"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>)");
    // The runs of the first string join into one text with its trailing space kept, and the
    // phonetic text ИВ is left out. The escape _x000D_ becomes a carriage return. A text of two
    // spaces is a value and not a blank, whereas C3 has no cell and reads as missing.
    EXPECT_EQ(kind_text_grid(read(book)), (Grid{{"text:Иванов ", "text:a\rb", "text:  "},
                                                {"text:Петр & <Ко>", "text:xy", "missing:nan"}}));
}

TEST(ReadSheet, CellsAndRowsWithoutReferencesFollowOnePositionAfterAnother) {
    const auto book = WorkbookFixture().sheet("Лист1", R"(
        <row><c><v>1</v></c><c><v>2</v></c><c r="E1"><v>5</v></c><c><v>6</v></c></row>
        <row><c><v>10</v></c></row>
        <row r="5"><c><v>50</v></c><c r="C5"><v>52</v></c></row>)");
    ReadOptions headerless;
    headerless.header = false;
    // A cell without a reference takes the column after the previous cell, so the one after E1 is
    // F1, and the first in a row is column A. The second row has no number and becomes row 2. The
    // jump to row 5 leaves rows 3 and 4 as missing rows, and each row is filled out to six
    // columns.
    EXPECT_EQ(
        kind_text_grid(read(book, headerless)),
        (Grid{
            {"text:1", "text:2", "missing:nan", "missing:nan", "text:5", "text:6"},
            {"text:10", "missing:nan", "missing:nan", "missing:nan", "missing:nan", "missing:nan"},
            {"missing:nan", "missing:nan", "missing:nan", "missing:nan", "missing:nan",
             "missing:nan"},
            {"missing:nan", "missing:nan", "missing:nan", "missing:nan", "missing:nan",
             "missing:nan"},
            {"text:50", "missing:nan", "text:52", "missing:nan", "missing:nan", "missing:nan"}}));
}

TEST(ReadSheet, ExtentDropsTrailingBlankRowsAndEmptyRightColumns) {
    // Styled but empty cells at the right and at the bottom, a blank row in between.
    const auto book = WorkbookFixture().shared_strings({"А", "Б"}).sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" s="1"/></row>
        <row r="2"><c r="A2"><v>1</v></c><c r="E2" s="1"/></row>
        <row r="3"/>
        <row r="4"><c r="B4"><v>4</v></c></row>
        <row r="5"><c r="A5" s="1"/></row><row r="9" ht="20"/>)");
    const Table t = read(book);
    // The empty styled cells D1 and E2 add no columns: the extent follows cells with content, here
    // A and B.
    EXPECT_EQ(names_of(t), (Names{"text:А", "text:Б"}));
    // Blank row 3 stays because row 4 has a value below it, while rows 5 and 9 hold no values and
    // are dropped. Removing inner blank rows would shift the labels of the rows after them.
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:1", "missing:nan"},
                                       {"missing:nan", "missing:nan"},
                                       {"missing:nan", "text:4"}}));
    EXPECT_EQ(t.label(2), Value(2));  // the 3rd data row lies in sheet row 4
}

TEST(ReadSheet, UnnamedAndDuplicateHeaders) {
    const auto book =
        WorkbookFixture().shared_strings({"ФИО", "x", "Сумма", "Сумма.1"}).sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>0</v></c>
          <c r="E1" t="s"><v>2</v></c><c r="F1" t="s"><v>3</v></c><c r="G1" t="s"><v>2</v></c>
          <c r="H1"><v>2024</v></c><c r="I1"><v>2024</v></c><c r="J1" s="1"><v>45422</v></c></row>
        <row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="s"><v>1</v></c>
          <c r="D2" t="s"><v>1</v></c><c r="K2"><v>1</v></c></row>)");
    // An empty header is named after its position counted from 0, so B becomes Unnamed: 1, and K
    // has a column only because K2 holds a value. A repeated name gets a suffix until it is free:
    // the second Сумма in G would be Сумма.1, which F already uses, so it becomes Сумма.1.1.
    // Unrepeated numbers and dates keep their kind, but the second 2024 needs a suffix and turns
    // into text.
    EXPECT_EQ(names_of(read(book)),
              (Names{"text:ФИО", "text:Unnamed: 1", "text:ФИО.1", "text:Unnamed: 3", "text:Сумма",
                     "text:Сумма.1", "text:Сумма.1.1", "int:2024", "text:2024.1",
                     "datetime:2024-05-10 00:00:00", "text:Unnamed: 10"}));
}

// The sheet XML starts at row 2, yet row 1 still counts as the header row. Taking the first row
// present as the header would lose a row of data here.
TEST(ReadSheet, EmptyFirstRowGivesUnnamedColumnsAndHeaderAsData) {
    const auto book = WorkbookFixture().shared_strings({"ФИО", "Дата"}).sheet("Лист1", R"(
        <row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c></row>)");
    const Table t = read(book);
    EXPECT_EQ(names_of(t), (Names{"text:Unnamed: 0", "text:Unnamed: 1"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:ФИО", "text:Дата"}}));
}

TEST(ReadSheet, HeaderlessSkippedRowsColumnRangeAndRowLimit) {
    const auto book = WorkbookFixture().sheet("Лист1", R"(
        <row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c><c r="D1"><v>4</v></c></row>
        <row r="2"><c r="A2"><v>5</v></c><c r="B2"><v>6</v></c><c r="C2"><v>7</v></c><c r="D2"><v>8</v></c></row>
        <row r="3"><c r="A3"><v>9</v></c><c r="B3"><v>10</v></c><c r="C3"><v>11</v></c></row>)");
    // Without a header the names are column positions as whole numbers, and skipping one row makes
    // sheet row 2 the first data row. D3 has no cell, so the last row is filled out with a missing
    // value.
    ReadOptions o;
    o.header = false;
    o.skip_rows = 1;
    Table t = read(book, o);
    EXPECT_EQ(names_of(t), (Names{"int:0", "int:1", "int:2", "int:3"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:5", "text:6", "text:7", "text:8"},
                                       {"text:9", "text:10", "text:11", "missing:nan"}}));

    // The names int:2 and int:3 are the contents of B1 and C1, not positions. The limit of one row
    // counts data rows only, since the header is read as well.
    ReadOptions range;
    range.columns = parse_column_span("B:C");
    range.row_limit = 1;
    t = read(book, range);
    EXPECT_EQ(names_of(t), (Names{"int:2", "int:3"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:6", "text:7"}}));

    // Skipping happens before the header is taken, so row 2 supplies the names and row 3 is the
    // only data row.
    ReadOptions skip_header;
    skip_header.skip_rows = 1;
    skip_header.mode = ReadMode::Typed;
    t = read(book, skip_header);
    EXPECT_EQ(names_of(t), (Names{"int:5", "int:6", "int:7", "int:8"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"int:9", "int:10", "int:11", "missing:nan"}}));
}

TEST(ReadSheet, TypedColumnKinds) {
    const auto book =
        WorkbookFixture()
            .shared_strings({"n", "f", "t", "m", "d", "b", "bm", "e", "007", "12", "слово", "1.5"})
            .sheet("Лист1", R"(
        <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>
          <c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c><c r="F1" t="s"><v>5</v></c>
          <c r="G1" t="s"><v>6</v></c><c r="H1" t="s"><v>7</v></c></row>
        <row r="2"><c r="A2"><v>12</v></c><c r="B2"><v>12</v></c><c r="C2" t="s"><v>8</v></c>
          <c r="D2" t="s"><v>8</v></c><c r="E2" s="1"><v>45422</v></c><c r="F2" t="b"><v>1</v></c>
          <c r="G2" t="b"><v>1</v></c></row>
        <row r="3"><c r="A3"><v>3</v></c><c r="C3" t="s"><v>9</v></c><c r="D3" t="s"><v>10</v></c>
          <c r="F3" t="b"><v>0</v></c></row>
        <row r="4"><c r="A4"><v>-4</v></c><c r="B4" t="s"><v>11</v></c><c r="C4"><v>5</v></c>
          <c r="D4"><v>5</v></c><c r="E4" s="1"><v>45423</v></c><c r="F4" t="b"><v>1</v></c>
          <c r="G4" t="b"><v>0</v></c></row>)");
    const Table t = read(book, mode(ReadMode::Typed));
    // Conversion is decided for a whole column. In t the texts 007 and 12 stand beside the number
    // 5, and since every text reads as a number, the column becomes 7, 12 and 5. In m the word
    // слово prevents that, so 007 stays text next to the whole number 5. In f the text 1.5 makes
    // the column fractional, so 12 reads as 12.0.
    EXPECT_EQ(kind_text_grid(t),
              (Grid{{"int:12", "float:12.0", "int:7", "text:007", "datetime:2024-05-10 00:00:00",
                     "bool:True", "bool:True", "missing:nan"},
                    {"int:3", "missing:nan", "int:12", "text:слово", "missing:nan", "bool:False",
                     "missing:nan", "missing:nan"},
                    {"int:-4", "float:1.5", "int:5", "int:5", "datetime:2024-05-11 00:00:00",
                     "bool:True", "bool:False", "missing:nan"}}));
    // A gap leaves a date column DateTime but makes a boolean column Mixed, as bm shows against b.
    // Column e has a header and no values, and counts as Numeric.
    const std::vector<ColumnKind> kinds{
        ColumnKind::Numeric,  ColumnKind::Numeric, ColumnKind::Numeric, ColumnKind::Mixed,
        ColumnKind::DateTime, ColumnKind::Boolean, ColumnKind::Mixed,   ColumnKind::Numeric};
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(t.column(i).kind(), kinds[i]) << i;

    // Columns are chosen by header name, and the order of the list does not matter. The listed n
    // and t give text, with the zeros of 007 kept, while f is not listed and is still converted.
    ReadOptions with_text = mode(ReadMode::TypedWithTextColumns);
    with_text.text_columns = {"t", "n"};
    const Table mixed = read(book, with_text);
    EXPECT_EQ(kind_text(mixed.column(0)[0]), "text:12");
    EXPECT_EQ(kind_text(mixed.column(2)[0]), "text:007");
    EXPECT_EQ(kind_text(mixed.column(1)[0]), "float:12.0");
}

TEST(ReadSheet, BlankCellsInTheModesKeepingBlanks) {
    // Row 3 exists in the XML but has no cells, and the value in row 4 keeps it inside the table.
    const auto book = one_column(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="3"/>
        <row r="4"><c r="A4"><v>2</v></c></row>)");
    EXPECT_EQ(kind_text_grid(read(book)), (Grid{{"text:1"}, {"missing:nan"}, {"text:2"}}));
    EXPECT_EQ(kind_text_grid(read(book, mode(ReadMode::TextKeepBlanks))),
              (Grid{{"text:1"}, {"text:"}, {"text:2"}}));
    // The blank becomes empty text between whole numbers. The numbers keep their kind, but the
    // column as a whole is then Mixed and no longer Numeric.
    const Table keep = read(book, mode(ReadMode::TypedKeepBlanks));
    EXPECT_EQ(kind_text_grid(keep), (Grid{{"int:1"}, {"text:"}, {"int:2"}}));
    EXPECT_EQ(keep.column(0).kind(), ColumnKind::Mixed);
}

TEST(ReadSheet, SheetsByNameAndHiddenFirstSheet) {
    const auto book = WorkbookFixture()
                          .sheet("Скрытый", R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "", true)
                          .sheet("Лист1", R"(<row r="1"><c r="A1"><v>2</v></c></row>)");
    const std::string path = book.save();
    // Each sheet has one cell, which becomes the header, so the column name tells which sheet was
    // read. With no sheet named, the first one is read although it is hidden.
    EXPECT_EQ(names_of(*read_sheet(path)), (Names{"int:1"}));
    ReadOptions named;
    named.sheet = "Лист1";
    EXPECT_EQ(names_of(*read_sheet(path, named)), (Names{"int:2"}));
    // Only the case of the first letter differs from Лист1, and names are matched exactly, so the
    // sheet is not found.
    named.sheet = "лист1";
    const auto missing = read_sheet(path, named);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ReadErrorKind::SheetNotFound);
    // The list includes the hidden sheet and follows the order in the workbook.
    const auto listed = list_sheet_names(path);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (std::vector<std::string>{"Скрытый", "Лист1"}));
}

// An empty sheet gives a table with no columns, while a lone header row keeps its column with zero
// rows. Neither is an error.
TEST(ReadSheet, EmptySheetAndHeaderOnlySheet) {
    const Table empty = read(WorkbookFixture().sheet("Лист1", ""));
    EXPECT_EQ(empty.column_count(), 0u);
    EXPECT_EQ(empty.row_count(), 0u);
    const Table header_only = read(one_column(""));
    EXPECT_EQ(names_of(header_only), (Names{"text:Ч"}));
    EXPECT_EQ(header_only.row_count(), 0u);
}

TEST(ReadSheet, CellsOutOfOrderAreSortedAndTheLastOfARepeatedCellWins) {
    // Row 2 comes before row 1 and B2 before A2, so file order cannot stand in for sheet order. B1
    // occurs twice, first with 9 and then with 2.
    const auto book = WorkbookFixture().sheet("Лист1", R"(
        <row r="2"><c r="B2"><v>4</v></c><c r="A2"><v>3</v></c></row>
        <row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>9</v></c><c r="B1"><v>2</v></c></row>)");
    const Table t = read(book);
    EXPECT_EQ(names_of(t), (Names{"int:1", "int:2"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:3", "text:4"}}));
}

TEST(ReadSheet, StrictAndPrefixedMarkupReads) {
    // A Strict package: other namespaces, and elements with a prefix.
    const auto book =
        WorkbookFixture()
            .part(
                "_rels/.rels",
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
            <Relationship Id="r1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>)")
            .part(
                "xl/_rels/workbook.xml.rels",
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
            <Relationship Id="r1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet" Target="./worksheets/../worksheets/s.xml"/></Relationships>)")
            .part(
                "xl/workbook.xml",
                R"(<x:workbook xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main" xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships">
            <x:sheets><x:sheet name="S" sheetId="1" r:id="r1"/></x:sheets></x:workbook>)")
            .part(
                "xl/worksheets/s.xml",
                R"(<x:worksheet xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main"><x:sheetData>
            <x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>Имя</x:t></x:is></x:c></x:row>
            <x:row r="2"><x:c r="A2"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)")
            .without_part("xl/styles.xml");
    // Reading gets this far only if element names match without regard to prefix, a target with a
    // leading slash starts at the package root, and the dots in the sheet target resolve to
    // xl/worksheets/s.xml. The styles part is left out, so 7 must read as a plain number without
    // it.
    const Table t = read(book);
    EXPECT_EQ(names_of(t), (Names{"text:Имя"}));
    EXPECT_EQ(kind_text_grid(t), (Grid{{"text:7"}}));
}

TEST(ReadSheet, FourthDataRowHasLabelThree) {
    const Table t = read(
        one_column(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c></row>
        <row r="4"><c r="A4"><v>3</v></c></row><row r="5"><c r="A5"><v>4</v></c></row>)"));
    ASSERT_EQ(t.row_count(), 4u);
    // Labels are whole numbers counted from 0 over the data rows, so the row at sheet row 5 has
    // label 3.
    EXPECT_EQ(t.label(3), Value(3));
    EXPECT_EQ(t.column(0)[3], Value("4"));
}

TEST(ReadSheet, ColumnSpans) {
    // Ends are counted from 0 and both belong to the span: C is 2 and AA is 26. XFD is the last
    // column a sheet can have, so XFE is refused, as are a reversed span and a single letter. This
    // check comes first because the next line dereferences the result.
    ASSERT_TRUE(parse_column_span("A:C"));
    EXPECT_EQ(parse_column_span("A:C")->last, 2u);
    EXPECT_EQ(parse_column_span("AA:XFD")->first, 26u);
    EXPECT_FALSE(parse_column_span("C:A"));
    EXPECT_FALSE(parse_column_span("A"));
    EXPECT_FALSE(parse_column_span("A:XFE"));
}

}  // namespace
}  // namespace sornela

namespace sornela {
namespace {

// Three data rows of eight columns of several kinds, repeated `copies` times under one header.
WorkbookFixture repeated_kinds(int copies) {
    // Each # stands for the row number. The second row has no B, D or F and the third no G, so
    // gaps occur among numbers, dates and mixed values. Shared strings 8 to 11 are 007, 12, слово
    // and 1.5, that is, texts that look like numbers and one that does not.
    const std::string patterns[] = {
        R"(<c r="A#" t="s"><v>8</v></c><c r="B#"><v>12</v></c><c r="C#"><v>12</v></c>
           <c r="D#" s="1"><v>45422</v></c><c r="E#" t="b"><v>1</v></c><c r="F#" t="s"><v>9</v></c>
           <c r="G#"><v>0.25</v></c><c r="H#" t="b"><v>1</v></c>)",
        R"(<c r="A#" t="s"><v>9</v></c><c r="C#" t="s"><v>11</v></c><c r="E#" t="b"><v>0</v></c>
           <c r="G#" t="e"><v>#N/A</v></c><c r="H#" t="s"><v>10</v></c>)",
        R"(<c r="A#" t="s"><v>10</v></c><c r="B#"><v>-4</v></c><c r="C#"><v>5</v></c>
           <c r="D#" s="1"><v>45423</v></c><c r="E#" t="b"><v>1</v></c><c r="F#"><v>3</v></c>
           <c r="H#" s="2"><v>0.5</v></c>)"};
    std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>
          <c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c><c r="F1" t="s"><v>5</v></c>
          <c r="G1" t="s"><v>6</v></c><c r="H1" t="s"><v>7</v></c></row>)";
    // Data starts at row 2, so r - 2 selects the pattern: rows 2, 3 and 4 take patterns 0, 1 and
    // 2, and row 5 starts again at 0. One copy therefore ends at row 4.
    for (int r = 2; r < 2 + 3 * copies; ++r) {
        std::string cells = patterns[(r - 2) % 3];
        // The search resumes where the number was put in. Digits contain no #, so each pass moves
        // on to the next mark and the loop ends.
        for (std::size_t at = cells.find('#'); at != std::string::npos; at = cells.find('#', at))
            cells.replace(at, 1, std::to_string(r));
        rows += "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
    }
    return WorkbookFixture()
        .shared_strings({"n", "f", "t", "d", "b", "m", "g", "h", "007", "12", "слово", "1.5"})
        .sheet("Лист1", rows);
}

// Large tables are built in parts at once; they must read as the same rows repeated.
TEST(ReadSheet, LargeTablesReadAsTheirRowsRepeated) {
    constexpr int kCopies = 10000;  // 240,000 cells
    // Both files are needed through the whole loop below, so each is saved under its own name.
    const std::string small = repeated_kinds(1).save("kinds_small.xlsx");
    const std::string large = repeated_kinds(kCopies).save("kinds_large.xlsx");
    std::vector<ReadOptions> cases;
    for (ReadMode m :
         {ReadMode::Text, ReadMode::TextKeepBlanks, ReadMode::Typed, ReadMode::TypedKeepBlanks})
        cases.push_back(mode(m));
    ReadOptions with_text = mode(ReadMode::TypedWithTextColumns);
    with_text.text_columns = {"f", "h"};
    cases.push_back(with_text);
    ReadOptions span = mode(ReadMode::Typed);
    // Positions 2 to 6 are columns C to G, with both ends included.
    span.columns = ColumnSpan{2, 6};
    cases.push_back(span);
    // Skipping the header row keeps the comparison valid. Read as data, it would occur once in the
    // large table and not once for each copy.
    ReadOptions headerless = mode(ReadMode::Text);
    headerless.header = false;
    headerless.skip_rows = 1;
    cases.push_back(headerless);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const auto once = read_sheet(small, cases[i]);
        const auto many = read_sheet(large, cases[i]);
        ASSERT_TRUE(once && many);
        ASSERT_EQ(once->row_count(), 3u);
        ASSERT_EQ(many->row_count(), 3u * kCopies);
        EXPECT_EQ(names_of(*many), names_of(*once));
        // The expected grid is the small table's own result repeated, so this test checks
        // agreement between sizes, while the exact values are covered by the smaller tests.
        Grid expected;
        for (int c = 0; c < kCopies; ++c)
            for (const auto& row : kind_text_grid(*once)) expected.push_back(row);
        EXPECT_EQ(kind_text_grid(*many), expected);
        // The kind belongs to the whole column, so it is compared separately: equal cell values do
        // not show that the column was classed alike.
        for (std::size_t c = 0; c < once->column_count(); ++c)
            EXPECT_EQ(many->column(c).kind(), once->column(c).kind()) << "column " << c;
    }
}

// A long shared string shown in many cells is held once however many cells show it: a 5 MB text
// in 1,000 cells reads in a few megabytes, not in 5 GB.
TEST(ReadSheet, ALongSharedStringShownInManyCellsIsHeldOnce) {
    // The text passes 5,242,880 bytes by whole phrases, so no Cyrillic letter, two bytes long in
    // UTF-8, is cut in half.
    std::string long_text;
    while (long_text.size() < (std::size_t{5} << 20)) long_text += "Строка отчёта № 17; ";
    constexpr int kCells = 1000;
    std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>2</v></c></row>)";
    // Rows 2 to 501 give 500 data rows of two cells each, which makes the 1,000 cells. They all
    // point to shared string 0, while the headers use 1 and 2.
    for (int r = 2; r <= kCells / 2 + 1; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n +
                "\" t=\"s\"><v>0</v></c></row>";
    }
    const auto book = WorkbookFixture().shared_strings({long_text, "А", "Б"}).sheet("Лист1", rows);
    for (const ReadMode m : {ReadMode::Text, ReadMode::Typed, ReadMode::TypedKeepBlanks}) {
        const Table table = read(book, mode(m));
        ASSERT_EQ(table.column_count(), 2u);
        ASSERT_EQ(table.row_count(), std::size_t{kCells / 2});
        // Equal contents would not reveal a copy, so the address of the first cell's text is the
        // measure, and every cell in both columns must point to it. The pointer is good only while
        // the table lives.
        const char* held = table.column(0)[0].text().data();
        for (const Column& column : table.columns()) {
            for (const Value& value : column.values()) {
                // The kind is checked before the text is taken, so a cell of another kind stops
                // the test here.
                ASSERT_EQ(value.kind(), ValueKind::Text);
                ASSERT_EQ(value.text(), long_text);
                ASSERT_EQ(value.text().data(), held) << "the text is copied into a cell";
            }
        }
    }
}

}  // namespace
}  // namespace sornela
