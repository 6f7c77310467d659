// Our workbook writer against libxlsxwriter, the writer the program used before: the same model
// written through both must read back with the same cells, styles, widths and merged ranges, and
// be made of the same parts with their elements in the same order.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cfloat>
#include <limits>
#include <pugixml.hpp>

#include "package/archive.h"
#include "reference_writer.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/streaming_workbook.h"

namespace sornela {
namespace {

using testing::saved_look;
using testing::sheet_kind_text_grid;

//! Every style the operations use (headers, highlighted rows) and every other field alone.
std::vector<CellStyle> styles_to_compare() {
    // These four styles differ in one thing at a time from their neighbours: header and
    // bordered_bold share bold and border and differ only in the centring, so a writer that merged
    // the two would show up in the comparison.
    CellStyle header;
    header.bold = true;
    header.border = true;
    header.horizontal = CellStyle::Align::Center;
    CellStyle highlight;
    // Black is given explicitly here, while header, bordered_bold, wrapped and fill leave the font
    // colour at its default.
    highlight.font_color = 0x000000;
    highlight.fill_color = 0xFFA500;
    CellStyle bordered_bold;
    bordered_bold.bold = true;
    bordered_bold.border = true;
    CellStyle wrapped;
    wrapped.wrap = true;
    wrapped.vertical_center = true;
    wrapped.horizontal = CellStyle::Align::Left;
    CellStyle right;
    right.horizontal = CellStyle::Align::Right;
    right.font_color = 0xC00000;
    CellStyle fill;
    fill.fill_color = 0x92D050;
    // The order fixes the rows of the first sheet in model_to_compare, where row 0 has no style:
    // header lands in row index 1 and highlight in row index 2, which is why the test looks for
    // FFA500 in cell A3. Append new styles at the end.
    return {header, highlight, bordered_bold, wrapped, right, fill};
}

//! Values of every kind, XML specials and spacing, long texts a cell holds whole.
std::vector<Value> values_to_compare() {
    // A value's index here is its column, and the reading test checks indexes 0, 12, 13 and 19 by
    // number, so new values belong at the end. 32,767 characters is the most Excel allows in a
    // cell. The dates of 1 January and 1 March 1900 lie on either side of the 29 February 1900
    // that Excel's calendar counts though it never existed, so their serial numbers are offset
    // differently from the real calendar.
    return {Value("Текст"),
            Value("<a href=\"x\">&amp;</a> 'кавычки'"),
            Value("  пробелы по краям  "),
            Value("строка\nвторая\tтаб"),
            Value("Ёжик 🦔"),
            Value(std::string(32767, 'x')),
            Value(std::string(100, ' ')),
            Value(""),
            Value(12),
            Value(std::int64_t{-7}),
            Value(std::int64_t{1'234'567'890'123'456}),
            Value(12.5),
            Value(33.300000000000004),
            Value(0.1 + 0.2),
            Value(1e-300),
            Value(-2.5e17),
            Value(1e16),
            Value(std::numeric_limits<double>::quiet_NaN()),
            Value(std::numeric_limits<double>::infinity()),
            Value(DateTime::from_parts(2024, 5, 10)),
            Value(DateTime::from_parts(2024, 5, 10, 12, 30, 15)),
            Value(DateTime::from_parts(1900, 1, 1)),
            Value(DateTime::from_parts(1900, 3, 1, 6, 0, 0)),
            Value(DateTime::from_parts(9999, 12, 31, 23, 59, 59)),
            Value(TimeOfDay::from_parts(12, 30, 0)),
            Value(TimeOfDay::from_parts(0, 0, 1)),
            Value(true),
            Value(false),
            Value()};
}

// Builds the one model both comparison tests save: a sheet with every value under every style, a
// sheet of merged ranges and a sheet with nothing in it.
ResultWorkbook model_to_compare() {
    ResultWorkbook book;
    // The leading -1 stands for no style, so the vector holds seven entries for six styles, and
    // styles[1] is the header.
    std::vector<int> styles{-1};
    for (const CellStyle& style : styles_to_compare()) styles.push_back(book.add_style(style));
    const std::vector<Value> values = values_to_compare();
    // A new ResultWorkbook already has a sheet called "Sheet". It is looked up under that name and
    // renamed only afterwards.
    ResultSheet& every = *book.sheet("Sheet");
    every.set_name("Все значения");
    for (std::uint32_t r = 0; r < styles.size(); ++r)
        for (std::uint32_t c = 0; c < values.size(); ++c) {
            // Row r repeats the same values under style r, so a number format that a date needs
            // must be combined with the style's own font, fill and border rather than replace
            // them.
            every.set(r, c, values[c]);
            every.set_style(r, c, styles[r]);
        }
    // Widths climb from 0.5 in column 0 through 4.2 in column 1 to 104.1 in column 28, so
    // fractions and widths below one character are compared too.
    for (std::uint32_t c = 0; c < values.size(); ++c) every.set_column_width(c, 0.5 + c * 3.7);
    // Column 40 holds no cells and is cut off from the others by columns without a width, so a
    // width has to be saved even where there is no data.
    every.set_column_width(40, 8.43);
    // The ampersand and angle brackets in the name must be escaped in the workbook part, or that
    // part would not parse.
    ResultSheet& merged = book.create_sheet("Объединения & <знаки>");
    merged.set(0, 0, Value("Шапка"));
    merged.set_style(0, 0, styles[1]);
    // This range starts at a cell with a text and a style; the next one covers only cells that
    // nothing was set in.
    merged.merge({0, 0, 0, 3});
    merged.merge({2, 1, 5, 1});
    merged.set(6, 2, Value(5));
    // A sheet without cells must still become a part of its own, with the same elements as the
    // reference gives it.
    book.create_sheet("Пустой");
    return book;
}

// Tests that compare files_in with an exact list count on this folder being empty when it is
// returned.
std::string folder() { return testing::fresh_folder("сравнение"); }

TEST(XlsxWriter, ReadsBackAsTheReferenceCellByCellAndStyleByStyle) {
    const ResultWorkbook book = model_to_compare();
    const std::string dir = folder();
    const std::string ours = dir + "/наш.xlsx", reference = dir + "/эталон.xlsx";
    // save returns the failure if there was one, so a false result means the file was written.
    ASSERT_FALSE(book.save(ours));
    ASSERT_FALSE(testing::write_with_reference(book, reference));
    for (std::size_t s = 0; s < book.sheets().size(); ++s) {
        const std::string& name = book.sheets()[s].name();
        SCOPED_TRACE(name);
        EXPECT_EQ(sheet_kind_text_grid(ours, name), sheet_kind_text_grid(reference, name));
        // Cells are read by sheet name, but saved_look takes the sheet's position counted from
        // one: index 0 in the model is sheet 1 here.
        const auto our_look = saved_look(ours, static_cast<int>(s) + 1);
        const auto reference_look = saved_look(reference, static_cast<int>(s) + 1);
        EXPECT_EQ(our_look.widths, reference_look.widths);
        EXPECT_EQ(our_look.fills, reference_look.fills);
        EXPECT_EQ(our_look.number_formats, reference_look.number_formats);
        EXPECT_EQ(our_look.emphasis, reference_look.emphasis);
        EXPECT_EQ(our_look.merged, reference_look.merged);
    }
    // The comparison compares something: the model's cells are there.
    const auto grid = sheet_kind_text_grid(ours, "Все значения");
    // One row without a style and six with one. ASSERT stops the test before the indexing below
    // could run past the grid.
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid[0][0], "text:Текст");
    // The value is 33.300000000000004. Rounded to 16 significant digits it becomes
    // 33.30000000000000, so it is stored and read as 33.3; in the same way the sum of 0.1 and 0.2
    // reads as 0.3.
    EXPECT_EQ(grid[0][12], "float:33.3");
    EXPECT_EQ(grid[0][13], "float:0.3");
    EXPECT_EQ(grid[0][19], "datetime:2024-05-10 00:00:00");
    // Row index 2 carries styles[2], the highlight, and is row 3 in cell names.
    EXPECT_EQ(saved_look(ours, 1).fills.at("A3"), "FFA500");
}

//! What the entries of content types and relationships name ("/xl/styles.xml", "styles.xml"),
//! sorted, leaving out the theme (ours have none) and the shared strings (the reference streams
//! its texts inline).
std::vector<std::string> named_parts(const std::string& xml) {
    pugi::xml_document document;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. A
    // part that does not parse is reported and the function goes on with what was read.
    EXPECT_TRUE(document.load_string(xml.c_str()));
    std::vector<std::string> named;
    for (pugi::xml_node child : document.document_element().children()) {
        // pugixml gives an empty string for an attribute an element lacks, so the first non-empty
        // one of the three is taken: PartName for an Override, Extension for a Default, Target for
        // a Relationship.
        std::string name = child.attribute("PartName").value();
        if (name.empty()) name = child.attribute("Extension").value();
        if (name.empty()) name = child.attribute("Target").value();
        if (name.find("theme") == std::string::npos &&
            name.find("sharedStrings") == std::string::npos)
            named.push_back(child.name() + (" " + name));
    }
    // Sorting makes the order of entries irrelevant. Relationship ids and content types are not
    // part of the strings, so a different numbering of relationships does not fail the comparison.
    std::sort(named.begin(), named.end());
    return named;
}

//! Names of the elements under the root of a part, in document order.
std::vector<std::string> top_elements(const std::string& xml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    // The root's own name comes first, so two parts with equal children under different roots
    // still differ. Only one level is listed: rows and cells inside a sheet's data are compared by
    // the reading test instead.
    std::vector<std::string> names{document.document_element().name()};
    for (pugi::xml_node child : document.document_element().children())
        names.push_back(child.name());
    // The order is kept because the spreadsheet schema prescribes it: a worksheet with its merged
    // cells placed before its sheet data is not valid even though every element is present.
    return names;
}

TEST(XlsxWriter, SamePartsWithElementsInTheSameOrder) {
    const ResultWorkbook book = model_to_compare();
    const std::string dir = folder();
    const std::string ours = dir + "/наш.xlsx", reference = dir + "/эталон.xlsx";
    ASSERT_FALSE(book.save(ours));
    ASSERT_FALSE(testing::write_with_reference(book, reference));
    const auto our_package = package::Archive::open_file(ours);
    const auto reference_package = package::Archive::open_file(reference);
    auto our_names = our_package.names(), reference_names = reference_package.names();
    // The order of entries inside the archive is not compared, only which entries there are.
    std::sort(our_names.begin(), our_names.end());
    std::sort(reference_names.begin(), reference_names.end());
    // Our workbooks carry no theme: their fonts name the default one.
    std::erase(reference_names, "xl/theme/theme1.xml");
    // Texts go to a shared table; the reference streams them inline.
    std::erase(our_names, "xl/sharedStrings.xml");
    std::erase(reference_names, "xl/sharedStrings.xml");
    EXPECT_EQ(our_names, reference_names);
    for (const std::string& part : our_names) {
        SCOPED_TRACE(part);
        // Content types and relationships are lists whose order carries no meaning, so they go
        // through named_parts; for every other part the order of elements counts.
        if (part == "[Content_Types].xml" || part.find(".rels") != std::string::npos)
            EXPECT_EQ(named_parts(our_package.read(part)),
                      named_parts(reference_package.read(part)));
        else
            EXPECT_EQ(top_elements(our_package.read(part)),
                      top_elements(reference_package.read(part)));
    }
}

struct TextCase {
    const char* what;
    // A std::string and not a C string, since the first case holds a NUL and its length has to be
    // given: two bytes for each Cyrillic letter and one for the NUL make 5.
    std::string text;
};

// A Cyrillic letter written `count` times: two bytes each in UTF-8.
std::string cyrillic_letters(std::size_t count) {
    // The test asks for 40,000 letters, which is 80,000 bytes and also more than the 32,767
    // characters Excel allows in a cell. Counting in bytes and counting in characters would cut
    // such a text at different places; neither may happen.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "Ж";
    return text;
}

TEST(XlsxWriter, TextsComeBackExactly) {
    // The file format reads _xHHHH_ inside a text as the character with that code. A literal
    // "_x0041_" would therefore come back as "A" unless its first underscore is itself written as
    // _x005F_. The almost-escapes have three digits, a letter that is not hexadecimal, no leading
    // underscore or no closing one, and must come back unchanged. A raw carriage return would be
    // turned into a line feed by an XML parser, so it needs an escape as well.
    const std::vector<TextCase> cases{
        {"NUL inside", std::string("А\0Б", 5)},
        {"control characters", "a\x01b\x1F\x7F c\r\nd"},
        {"a literal escape", "_x0041_"},
        {"an escaped underscore", "_x005F_ и _x005f_x0041_"},
        {"almost escapes", "_x004_ _x00G1_ x0041_ _x0041"},
        {"markup", "<c r=\"A1\"><v>1</v></c> & &amp;"},
        {"spaces only", "   "},
        {"longer than a cell shows", cyrillic_letters(40000)},
    };
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    for (std::uint32_t r = 0; r < cases.size(); ++r) sheet.set(r, 0, Value(cases[r].text));
    const std::string path = folder() + "/тексты.xlsx";
    ASSERT_FALSE(book.save(path));
    const auto table = testing::read_back(path, "Sheet", ReadMode::TypedKeepBlanks);
    ASSERT_TRUE(table);
    // The first row counts as data too, so row r of the table is case r.
    ASSERT_EQ(table->row_count(), cases.size());
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        EXPECT_EQ(table->column(0)[r], Value(cases[r].text));
    }
}

struct StoredNumberCase {
    const char* what;
    double number;
    // Kind and text as kind_text_grid gives them, so a number that comes back as another kind
    // fails as well.
    const char* read_back;
};

// Numbers are stored with at most 16 significant digits, as the double nearest that decimal;
// only where that would overflow do the 17 digits stay.
TEST(XlsxWriter, NumbersAreStoredWithAtMostSixteenSignificantDigits) {
    // 8.1 + 9.2 gives 17.299999999999997, which 16 digits round to 17.3. The largest double would
    // round up to 1.797693134862316e+308, beyond the range of a double, so it keeps all 17 digits.
    // The smallest normal number does lose its 17th digit and comes back slightly smaller. Zero
    // reads back as an integer, while 1e16 stays a float.
    const std::vector<StoredNumberCase> cases{
        {"computed sum", 8.1 + 9.2, "float:17.3"},
        {"computed sum of tenths", 0.1 + 0.2, "float:0.3"},
        {"share in per cent", 0.143 * 100, "float:14.3"},
        {"mean", (33.3 + 33.3 + 33.300000000000004) / 3, "float:33.3"},
        {"value passed through", 123456789012345.6, "float:123456789012345.6"},
        {"a tenth stays a tenth", 0.1, "float:0.1"},
        {"whole as double", 1e16, "float:1e+16"},
        {"small", -1.5e-05, "float:-1.5e-05"},
        {"largest double", DBL_MAX, "float:1.7976931348623157e+308"},
        {"largest negative double", -DBL_MAX, "float:-1.7976931348623157e+308"},
        {"smallest normal", DBL_MIN, "float:2.225073858507201e-308"},
        {"smallest subnormal", 4.9406564584124654e-324, "float:5e-324"},
        {"zero", 0.0, "int:0"}};
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    for (std::uint32_t r = 0; r < cases.size(); ++r) sheet.set(r, 0, Value(cases[r].number));
    const std::string path = folder() + "/числа.xlsx";
    ASSERT_FALSE(book.save(path));
    const auto table = testing::read_back(path, "Sheet", ReadMode::TypedKeepBlanks);
    ASSERT_TRUE(table);
    const auto grid = testing::kind_text_grid(*table);
    ASSERT_EQ(grid.size(), cases.size());
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        EXPECT_EQ(grid[r].at(0), cases[r].read_back);
    }
}

TEST(StreamingWorkbook, FillsEveryRowOfASheetInPiecesAndRefusesOneMore) {
    const std::string dir = folder();
    // Shared by both halves of the test, so the accepted and the refused workbook differ only in
    // the number of rows. A row is written cell by cell and becomes complete with end_row.
    const auto fill = [](StreamingWorkbook& book, std::uint32_t rows) {
        book.add_sheet("Строки");
        for (std::uint32_t r = 0; r < rows; ++r) {
            book.write_cell(0, Value(std::int64_t{r}));
            book.write_text(1, r % 3 == 0 ? "Иванов Иван Иванович" : "Петрова Анна");
            // The remainder keeps the day between 1 and 28, a valid day of January for every row
            // number.
            book.write_cell(2, Value(DateTime::from_parts(2000, 1, 1 + r % 28)));
            book.end_row();
        }
    };
    {
        StreamingWorkbook book(dir + "/весь.xlsx");
        fill(book, StreamingWorkbook::kMaxRows);
        ASSERT_FALSE(book.close());
    }
    ReadOptions options;
    // Without this the first row would be taken for a header and the count below would be one
    // short.
    options.header = false;
    options.mode = ReadMode::Typed;
    const auto table = read_sheet(dir + "/весь.xlsx", options);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->row_count(), StreamingWorkbook::kMaxRows);
    // Rows are counted from zero, so this is the last of the 1,048,576 rows a sheet can have.
    EXPECT_EQ(table->column(0)[1'048'575], Value(std::int64_t{1'048'575}));
    // 1,048,574 leaves 2 when divided by 3, so the row holds the second name.
    EXPECT_EQ(table->column(1)[1'048'574], Value("Петрова Анна"));
    // 1,048,575 leaves 3 when divided by 28, which makes the date 4 January 2000.
    EXPECT_EQ(table->column(2)[1'048'575],
              Value(DateTime::from_parts(2000, 1, 1 + 1'048'575 % 28)));

    StreamingWorkbook over(dir + "/лишний.xlsx");
    fill(over, StreamingWorkbook::kMaxRows + 1);
    // The calls that write cells report nothing here; the row too many comes out as the failure
    // that close returns.
    const auto failure = over.close();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, SaveErrorKind::General);
    // The refused workbook object still exists at this point, so it is close, not the destructor,
    // that must have left no file behind.
    EXPECT_EQ(testing::files_in(dir), (std::vector<std::string>{"весь.xlsx"}));
}

// A text written by its number from share_text gives the same parts, shared strings included,
// as the text written out each time; a text numbered once serves every sheet.
TEST(StreamingWorkbook, TextsWrittenByTheirNumberGiveTheSameParts) {
    const std::string dir = folder();
    // Three different texts in five rows. The leading space of one is kept only if the part marks
    // it as significant.
    const std::vector<std::string> texts = {"Иванов", "Петров", "Иванов", " пробел", "Иванов"};
    const auto write = [&](const std::string& path, bool by_number) {
        StreamingWorkbook book(path);
        CellStyle bold_style;
        bold_style.bold = true;
        const int bold = book.add_style(bold_style);
        // Declared outside the loop over sheets, so the second sheet uses the numbers obtained
        // during the first.
        std::vector<std::uint32_t> numbers;
        for (const char* sheet : {"Первый", "Второй"}) {
            book.add_sheet(sheet);
            for (std::size_t r = 0; r < texts.size(); ++r) {
                const int style = r % 2 == 0 ? -1 : bold;
                if (!by_number) {
                    book.write_text(0, texts[r], style);
                } else {
                    // True only while the first sheet is written; on the second sheet all five
                    // numbers are there already and share_text is not called again.
                    if (numbers.size() <= r) numbers.push_back(book.share_text(texts[r]));
                    book.write_shared_text(0, numbers[r], style);
                }
                book.write_cell(1, Value(std::int64_t(r)));
                book.end_row();
            }
        }
        return book.close();
    };
    ASSERT_FALSE(write(dir + "/тексты.xlsx", false));
    ASSERT_FALSE(write(dir + "/номера.xlsx", true));
    const auto as_texts = package::Archive::open_file(dir + "/тексты.xlsx");
    const auto as_numbers = package::Archive::open_file(dir + "/номера.xlsx");
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
                             "xl/worksheets/sheet2.xml", "xl/styles.xml"}) {
        SCOPED_TRACE(part);
        // The parts are compared byte for byte, so cell styles and the order of the shared strings
        // must agree as well.
        EXPECT_EQ(as_numbers.read(part), as_texts.read(part));
    }
    // Five rows on two sheets use a shared string 10 times, for 3 different texts. The count
    // follows the cells written: when writing by number, share_text is called only 5 times, yet
    // the part must be the same.
    EXPECT_NE(as_texts.read("xl/sharedStrings.xml").find("count=\"10\" uniqueCount=\"3\""),
              std::string::npos);
    EXPECT_EQ(testing::sheet_kind_text_grid(dir + "/номера.xlsx", "Второй").at(3),
              (std::vector<std::string>{"text: пробел", "int:3"}));
}

// Held texts (as the reader holds a long shared string) written cell by cell, by share_text of
// the value, and as plain texts of the same content: each text once among the shared strings,
// every cell with its own text back.
TEST(StreamingWorkbook, HeldTextsAreWrittenOnceAmongTheSharedStrings) {
    const std::string dir = folder();
    const std::string long_text(40'000, 'x');
    // The value shares ownership of the text, and the copies written below come from this one
    // value. 40,000 characters is again more than a cell shows.
    const Value held(std::make_shared<const std::string>(long_text));
    const Value other(std::make_shared<const std::string>(
        "Другой длинный текст, который показывают многие ячейки"));
    StreamingWorkbook book(dir + "/длинные.xlsx");
    book.add_sheet("Лист1");
    // Taking the number before any cell uses the text must not add to the count of uses checked
    // below.
    const std::uint32_t number = book.share_text_of(held);
    for (std::uint32_t r = 0; r < 1000; ++r) {
        // Every third row passes a separate string with the same characters, so the text has to be
        // recognised by its content and not only by the object that holds it.
        book.write_cell(0, r % 3 == 2 ? Value(long_text) : held);
        book.write_cell(1, other);
        book.write_shared_text(2, number);
        book.end_row();
    }
    book.add_sheet("Лист2");
    book.write_cell(0, other);
    book.write_cell(1, held);
    book.end_row();
    ASSERT_FALSE(book.close());
    const auto written = package::Archive::open_file(dir + "/длинные.xlsx");
    const std::string strings = written.read("xl/sharedStrings.xml");
    // Three cells in each of 1000 rows plus two on the second sheet make 3002 uses of two texts.
    EXPECT_NE(strings.find("count=\"3002\" uniqueCount=\"2\""), std::string::npos);
    const auto grid = sheet_kind_text_grid(dir + "/длинные.xlsx", "Лист1");
    ASSERT_EQ(grid.size(), 1000u);
    // ASSERT ends the test at the first wrong row, instead of printing texts of 40,000 characters
    // for each.
    for (const auto& row : grid)
        ASSERT_EQ(row, (std::vector<std::string>{"text:" + long_text, "text:" + other.text(),
                                                 "text:" + long_text}));
    EXPECT_EQ(sheet_kind_text_grid(dir + "/длинные.xlsx", "Лист2").at(0),
              (std::vector<std::string>{"text:" + other.text(), "text:" + long_text}));
}

// A run stopped while it writes (the operation's stop unwinds through the workbook) publishes
// nothing: neither the workbook nor its temporary file stays, whole sheets already written or
// not; the workbooks it finished before stay whole.
TEST(StreamingWorkbook, AWorkbookLeftUnfinishedLeavesNoFile) {
    const std::string dir = folder();
    {
        StreamingWorkbook finished(dir + "/готов.xlsx");
        finished.add_sheet("Данные");
        finished.write_row({Value("готово")});
        ASSERT_FALSE(finished.close());
    }
    // The last one is long enough to go into the archive in pieces before it is abandoned.
    for (std::uint32_t rows : {0u, 10u, 400'000u}) {
        // The book is created inside the loop and close is never called, so the destructor at the
        // end of each pass has to discard everything. Adding the second sheet ends the first,
        // which leaves one complete sheet and one in progress.
        SCOPED_TRACE(rows);
        StreamingWorkbook book(dir + "/брошен.xlsx");
        book.add_sheet("Первый");
        for (std::uint32_t r = 0; r < rows; ++r)
            book.write_row({Value("Иванов Иван Иванович " + std::to_string(r)), Value(r * 0.5)});
        book.add_sheet("Второй");
        book.write_row({Value("не закончен")});
    }
    {
        ResultWorkbook book;
        book.sheet("Sheet")->set(0, 0, Value("не сохранён"));
        // save_pending writes the workbook without putting it in place. The assertion shows that
        // writing succeeded; dropping the PendingFile at the end of the block must then remove its
        // file.
        WrittenFile pending = book.save_pending(dir + "/отложен.xlsx");
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PendingFile>>(pending));
    }
    EXPECT_EQ(testing::files_in(dir), (std::vector<std::string>{"готов.xlsx"}));
    EXPECT_EQ(testing::sheet_kind_text_grid(dir + "/готов.xlsx", "Данные"),
              (std::vector<std::vector<std::string>>{{"text:готово"}}));
}

TEST(XlsxWriter, LibreOfficeReadsTheWorkbookAsWritten) {
    // An independent program reads the file here, so an error that our writer and our reader share
    // would still show.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    const std::vector<std::vector<Value>> rows{
        {Value("ФИО"), Value("Сумма"), Value("Дата"), Value("Флаг")},
        {Value("Иванов & сын <ООО>"), Value(33.300000000000004),
         Value(DateTime::from_parts(2024, 5, 10)), Value(true)},
        {Value("_x0041_"), Value(std::int64_t{-7}), Value(), Value(false)},
    };
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < rows[r].size(); ++c) sheet.set(r, c, rows[r][c]);
    const std::string dir = folder();
    ASSERT_FALSE(book.save(dir + "/образец.xlsx"));
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already running.
    QTemporaryDir profile;
    QProcess process;
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                            QStringLiteral("--outdir"), QString::fromStdString(dir),
                            QString::fromStdString(dir + "/образец.xlsx")});
    // False if the program did not start or takes longer than two minutes. The exit code is not
    // looked at: a failed conversion shows when the CSV file cannot be opened.
    ASSERT_TRUE(process.waitForFinished(120'000));
    QFile csv(QString::fromStdString(dir + "/образец.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The number arrives rounded as stored, the cell without a value leaves two commas in a row,
    // and the literal _x0041_ is not turned into "A".
    EXPECT_EQ(QString::fromUtf8(csv.readAll()).toStdString(),
              "ФИО,Сумма,Дата,Флаг\n"
              "Иванов & сын <ООО>,33.3,10.05.2024,TRUE\n"
              "_x0041_,-7,,FALSE\n");
}

}  // namespace
}  // namespace sornela
