// Characters that XML cannot hold: what the reader makes of them, and that every part our writer
// makes stays well-formed and gives them back.
#include <gtest/gtest.h>

#include "support/saved_look.h"
#include "support/strict_xml.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/streaming_workbook.h"

namespace sornela {
namespace {

using testing::expect_every_part_well_formed;

// Texts as the reader holds them: a lone surrogate as its own three-byte sequence.
const std::string kHighSurrogate = "\xED\xA0\x80";     // U+D800 alone
// Three-byte sequences carry 4, 6 and 6 bits: here 0xD, 0x30 and 0x00, which make 0xDC00. Standard
// UTF-8 forbids surrogates, so this form exists only in the texts held in memory.
const std::string kLowSurrogate = "\xED\xB0\x80";      // U+DC00 alone
const std::string kNonCharacterFFFE = "\xEF\xBF\xBE";  // U+FFFE
const std::string kNonCharacterFFFF = "\xEF\xBF\xBF";  // U+FFFF
const std::string kGrinningFace = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kReplacement = "\xEF\xBF\xBD";       // U+FFFD

// The same stored text is placed in a shared string, an inline string and a formula's result, and
// has to give the same value in all three.
struct StoredCase {
    const char* what;
    std::string stored;  //!< the <t> element's content as the file holds it
    std::string read;    //!< the value's text
};

std::vector<StoredCase> stored_cases() {
    // Each _xHHHH_ spells one UTF-16 unit. D83D followed by DE00 joins into 0x10000 + 0x3D * 0x400
    // + 0x200 = 0x1F600; in the opposite order the two stay separate. An escaped surrogate is
    // kept, but the same surrogate as raw bytes is invalid UTF-8 and becomes one U+FFFD.
    // Replacements are not one per byte: the broken-off E0 A0 gives one, the overlong C0 AF gives
    // two. Where a literal is split before "b", the split stops the compiler from reading "b" as
    // another digit of the hex escape.
    return {
        {"a lone high surrogate", "a_xD800_b", "a" + kHighSurrogate + "b"},
        {"a lone low surrogate", "_xDC00_", kLowSurrogate},
        {"a surrogate pair escaped as two units", "_xD83D__xDE00_", kGrinningFace},
        {"a pair in lower case", "_xd83d__xde00_!", kGrinningFace + "!"},
        {"a low surrogate before a high one", "_xDE00__xD83D_",
         "\xED\xB8\x80"
         "\xED\xA0\xBD"},
        {"a high surrogate at the end", "конец_xD83D_", "конец\xED\xA0\xBD"},
        {"U+FFFE escaped", "_xFFFE_", kNonCharacterFFFE},
        {"U+FFFF escaped", "x_xFFFF_", "x" + kNonCharacterFFFF},
        {"U+FFFE as a character reference", "&#xFFFE;", kNonCharacterFFFE},
        {"U+FFFF as a character reference", "&#65535;", kNonCharacterFFFF},
        {"a literal escape of a surrogate", "_x005F_xD800_", "_xD800_"},
        {"bytes that are not UTF-8",
         "a\xFF\xFE"
         "b",
         "a" + kReplacement + kReplacement + "b"},
        {"a sequence broken off", "\xE0\xA0!", kReplacement + "!"},
        {"a surrogate written as raw bytes", "\xED\xA0\x80", kReplacement},
        {"an overlong form", "\xC0\xAF", kReplacement + kReplacement},
    };
}

std::string shared_strings_part(const std::vector<StoredCase>& cases) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The stored text goes in without any escaping, so character references and invalid bytes
    // reach the reader as they are. A case's position is its shared string index.
    for (const StoredCase& c : cases) xml += "<si><t>" + c.stored + "</t></si>";
    return xml + "</sst>";
}

TEST(XmlCharacters, StoredTextsReadAsTheCharactersTheySpell) {
    const std::vector<StoredCase> cases = stored_cases();
    std::string shared_rows, inline_rows;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Row numbers start at one while shared string indexes start at zero: the first case is in
        // row 1 and refers to string 0.
        const std::string r = std::to_string(i + 1);
        shared_rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(i) +
                       "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + cases[i].stored +
                       "</t></is></c><c r=\"C" + r + "\" t=\"str\"><f>A1</f><v>" + cases[i].stored +
                       "</v></c></row>";
    }
    const std::string path = testing::WorkbookFixture()
                                 .part("xl/sharedStrings.xml", shared_strings_part(cases))
                                 .sheet("Лист1", shared_rows)
                                 .save("знаки.xlsx");
    ReadOptions options;
    options.mode = ReadMode::TypedKeepBlanks;
    options.header = false;
    const auto table = read_sheet(path, options);
    ASSERT_TRUE(table) << table.error().detail;
    ASSERT_EQ(table->row_count(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Column 0 is the shared string, column 1 the inline one and column 2 the formula's stored
        // result.
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(table->column(c)[i], Value(cases[i].read));
    }
}

// Each half of the pair sits in a run of its own. Decoding the runs separately and then appending
// them would leave two lone surrogates of three bytes each instead of one four-byte character.
TEST(XmlCharacters, TextsInTheirSplitRunsJoinAPair) {
    const std::string path =
        testing::WorkbookFixture()
            .part("xl/sharedStrings.xml",
                  "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<si><r><t>a_xD83D_</t></r><r><t>_xDE00_b</t></r></si></sst>")
            .sheet("Лист1", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
            .save("прогоны.xlsx");
    ReadOptions options;
    options.header = false;
    const auto table = read_sheet(path, options);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->column(0)[0], Value("a" + kGrinningFace + "b"));
}

// The name lies in an attribute of the workbook part, not in a cell text, and an invalid byte
// there must not stop the sheet list from being read.
TEST(XmlCharacters, SheetNamesThatAreNotUtf8ReadWithTheReplacementCharacter) {
    const std::string path =
        testing::WorkbookFixture().sheet("Лист\xFF", "").save("имя листа.xlsx");
    const auto names = list_sheet_names(path);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"Лист" + kReplacement}));
}

// ---- Written parts ---------------------------------------------------------------------------

struct WrittenCase {
    const char* what;
    std::string text;  //!< the value written
    std::string read;  //!< its text read back
};

std::vector<WrittenCase> written_cases() {
    // Only the last two cases read back differently from what was written, because their bytes are
    // not UTF-8. The cases with an escape's text are about neighbours: "_x0041" before the
    // character 01, written as "_x0041" and "_x0001_", would run together as "_x0041_x0001_" and
    // read as "Ax0001_". The underscore of the text therefore has to be escaped when what follows
    // it is written as an escape.
    return {
        {"a lone high surrogate", "a" + kHighSurrogate + "b", "a" + kHighSurrogate + "b"},
        {"a lone low surrogate", kLowSurrogate, kLowSurrogate},
        {"surrogates in the wrong order", kLowSurrogate + kHighSurrogate,
         kLowSurrogate + kHighSurrogate},
        {"a character beyond U+FFFF", "😀 " + kGrinningFace, "😀 " + kGrinningFace},
        {"U+FFFE", kNonCharacterFFFE + "е", kNonCharacterFFFE + "е"},
        {"U+FFFF", kNonCharacterFFFF, kNonCharacterFFFF},
        {"the literal text of an escape", "_xD800_ _xFFFE_", "_xD800_ _xFFFE_"},
        {"a control character", "a\x01" + kHighSurrogate, "a\x01" + kHighSurrogate},
        {"an escape's text before a control character", "_x0041\x01", "_x0041\x01"},
        {"an escape's text before a lone surrogate", "_xD83D" + kLowSurrogate,
         "_xD83D" + kLowSurrogate},
        {"bytes that are not UTF-8", "a\xFF\xC3", "a" + kReplacement + kReplacement},
        {"a sequence broken off at the end", "Ж\xD0", "Ж" + kReplacement},
    };
}

// The values under the header row of a sheet, one per row in `column`.
void expect_reads_back(const std::string& path, const std::string& sheet,
                       const std::vector<WrittenCase>& cases, std::size_t column) {
    // An ASSERT in this helper leaves only the helper; the calling test goes on with its next
    // check.
    const auto table = testing::read_back(path, sheet, ReadMode::TypedKeepBlanks);
    ASSERT_TRUE(table) << table.error().detail;
    // One row more than there are cases, because the header is read as an ordinary row. Case r is
    // therefore in row r + 1.
    ASSERT_EQ(table->row_count(), cases.size() + 1);
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        EXPECT_EQ(table->column(column)[r + 1], Value(cases[r].read));
    }
}

// Sheet names made from such values hold "_" where a sheet name cannot hold the character.
std::vector<std::string> expected_sheet_names(const std::vector<WrittenCase>& cases) {
    std::vector<std::string> names;
    // The expectation comes from the function under test, so these names only prove that a name
    // survives the file. The test that follows fixes the exact underscores.
    for (const WrittenCase& c : cases) names.push_back(shortened_sheet_name(c.text));
    return names;
}

TEST(XmlCharacters, SheetNamesMadeFromValuesHoldUnderscores) {
    EXPECT_EQ(shortened_sheet_name("a" + kHighSurrogate + "b"), "a_b");
    EXPECT_EQ(shortened_sheet_name(kNonCharacterFFFE + kNonCharacterFFFF + "х"), "__х");
    // The invalid byte FF gives one underscore and the broken-off pair E0 A0 together gives one,
    // so three bytes become two characters.
    EXPECT_EQ(shortened_sheet_name("a\xFF\xE0\xA0z"), "a__z");
    // A valid character beyond U+FFFF is allowed in a sheet name and stays.
    EXPECT_EQ(shortened_sheet_name(kGrinningFace), kGrinningFace);
}

TEST(XmlCharacters, ResultWorkbookWritesWellFormedPartsAndReadsBack) {
    const std::vector<WrittenCase> cases = written_cases();
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet("Sheet");
    sheet.set(0, 0, Value("Заголовок"));
    for (std::uint32_t r = 0; r < cases.size(); ++r) sheet.set(r + 1, 0, Value(cases[r].text));
    // The number at the end keeps the names different: the lone low surrogate and U+FFFF both
    // shorten to a single underscore.
    for (std::uint32_t r = 0; r < cases.size(); ++r)
        book.create_sheet(shortened_sheet_name(cases[r].text) + "_" + std::to_string(r))
            .set(0, 0, Value(cases[r].text));
    const std::string path = testing::fresh_folder("знаки целиком") + "/книга.xlsx";
    ASSERT_FALSE(book.save(path));
    // A strict check of its own, since reading back alone would also pass if our reader tolerated
    // a part that is not well-formed.
    expect_every_part_well_formed(path);
    expect_reads_back(path, "Sheet", cases, 0);
    const auto names = list_sheet_names(path);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), cases.size() + 1);
    // The first name in the list is the sheet the workbook started with, so the added sheets begin
    // at index 1.
    for (std::size_t r = 0; r < cases.size(); ++r)
        EXPECT_EQ((*names)[r + 1], expected_sheet_names(cases)[r] + "_" + std::to_string(r));
}

TEST(XmlCharacters, StreamingWorkbookWritesWellFormedPartsByEveryPath) {
    const std::vector<WrittenCase> cases = written_cases();
    const std::string path = testing::fresh_folder("знаки потоком") + "/книга.xlsx";
    StreamingWorkbook book(path);
    ASSERT_TRUE(book.add_sheet("Значения"));
    for (const char* header : {"ячейка", "текст", "номер"}) book.write_text(0, header);
    book.end_row();
    for (const WrittenCase& c : cases) {
        // The same text takes three routes into one row: as a value, as plain text and by its
        // shared number. Each has its own column, so a failure below names the route.
        book.write_cell(0, Value(c.text));
        book.write_text(1, c.text);
        book.write_shared_text(2, book.share_text(c.text));
        book.end_row();
    }
    const std::vector<std::string> names = expected_sheet_names(cases);
    for (std::size_t r = 0; r < names.size(); ++r) {
        // add_sheet returns false for a name it refuses; the shortened names must all be accepted.
        ASSERT_TRUE(book.add_sheet(names[r] + "_" + std::to_string(r))) << names[r];
        book.write_text(0, cases[r].text);
        book.end_row();
    }
    ASSERT_FALSE(book.close());
    expect_every_part_well_formed(path);
    for (std::size_t column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        // The column selects the route, and the trace above prints its number with a failure.
        expect_reads_back(path, "Значения", cases, column);
    }
    const auto sheets = list_sheet_names(path);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), names.size() + 1);
    for (std::size_t r = 0; r < names.size(); ++r)
        EXPECT_EQ((*sheets)[r + 1], names[r] + "_" + std::to_string(r));
}

// A name that a caller gives unchanged and that holds what no sheet name can is refused, with
// nothing written, rather than written as a part no program opens.
TEST(XmlCharacters, ASheetNameXmlCannotHoldIsRefused) {
    const std::string dir = testing::fresh_folder("знаки в имени");
    // One name for each kind of content: a lone surrogate, a character XML excludes, a byte that
    // is not UTF-8 and a control character.
    for (const std::string& name :
         {"a" + kHighSurrogate, kNonCharacterFFFE, std::string("a\xFF"), std::string("a\x01")}) {
        SCOPED_TRACE(name);
        ResultWorkbook book;
        // create_sheet takes the name as given, and the refusal comes only from save.
        book.create_sheet(name);
        const auto failure = book.save(dir + "/книга.xlsx");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, SaveErrorKind::General);
        StreamingWorkbook streaming(dir + "/поток.xlsx");
        // The streaming writer refuses at once, and close then still reports a failure, so a
        // caller that ignores this result does not get a workbook lacking a sheet.
        EXPECT_FALSE(streaming.add_sheet(name));
        EXPECT_TRUE(streaming.close());
        // Checked while the streaming workbook still exists, so neither writer may leave even a
        // temporary file after its failure. The folder is shared by all four names and must be
        // empty after each.
        EXPECT_EQ(testing::files_in(dir), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sornela
