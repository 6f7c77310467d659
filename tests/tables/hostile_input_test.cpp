#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>

#include "files/error_log.h"
#include "support/raw_zip.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::RawEntry;
using testing::WorkbookFixture;

const char* const kSheetPart = "xl/worksheets/sheet1.xml";

WorkbookFixture plain_book() {
    return WorkbookFixture().sheet("Лист1", R"(<row r="1"><c r="A1"><v>1</v></c></row>
        <row r="2"><c r="A2"><v>2</v></c></row>)");
}

// The fixture's parts stored as they are, with the sheet part replaced by the given entry.
std::string package_with_sheet_entry(const RawEntry& sheet) {
    std::vector<RawEntry> entries;
    for (const auto& [name, content] : plain_book().parts()) {
        if (name == kSheetPart) continue;
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        entries.push_back(RawEntry{name, content, false, content.size(), crc});
    }
    entries.push_back(sheet);
    return testing::assemble_zip(entries);
}

ReadError read_failure_of(const std::string& bytes) {
    const auto result = read_sheet(testing::write_file("hostile.xlsx", bytes));
    EXPECT_FALSE(result) << "a hostile workbook was read";
    return result ? ReadError{ReadErrorKind::SheetNotFound, "read"} : result.error();
}

// The workbook is refused, and by the rule the test is about.
void expect_read_failure(const std::string& bytes, const std::string& rule) {
    const ReadError error = read_failure_of(bytes);
    EXPECT_EQ(error.kind, ReadErrorKind::ReadFailure);
    EXPECT_EQ(error.detail, rule);
}

std::string with_part(const std::string& name, const std::string& content) {
    return plain_book().part(name, content).bytes();
}

TEST(HostileInput, HandAssembledPackageReads) {
    const std::string sheet = plain_book().parts().at(kSheetPart);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(sheet.data()), static_cast<uInt>(sheet.size())));
    const auto result = read_sheet(testing::write_file(
        "plain.xlsx",
        package_with_sheet_entry(RawEntry{kSheetPart, sheet, false, sheet.size(), crc})));
    ASSERT_TRUE(result) << result.error().detail;
    EXPECT_EQ(result->column(0)[0], Value("2"));
}

TEST(HostileInput, NotAZipEmptyTruncatedOrCorrupt) {
    expect_read_failure("Имя;Фамилия\nИван;Иванов\n", "not a valid zip package: Not a zip archive");
    expect_read_failure("", "the package holds no workbook");
    const std::string good = plain_book().bytes();
    expect_read_failure(good.substr(0, good.size() / 2),
                        "not a valid zip package: Not a zip archive");
    expect_read_failure(good.substr(0, good.size() - 10),
                        "not a valid zip package: Not a zip archive");
    std::string corrupt = good;
    for (std::size_t i = 40; i < 400 && i < corrupt.size(); i += 7)
        corrupt[i] = static_cast<char>(~corrupt[i]);
    expect_read_failure(corrupt, "not a valid zip package: Zip archive inconsistent");
}

TEST(HostileInput, MissingPartsAndBrokenMarkup) {
    expect_read_failure(plain_book().without_part(kSheetPart).bytes(),
                        "missing part: xl/worksheets/sheet1.xml");
    expect_read_failure(plain_book().without_part("xl/workbook.xml").bytes(),
                        "missing part: xl/workbook.xml");
    expect_read_failure(plain_book().without_part("_rels/.rels").bytes(),
                        "the package holds no workbook");
    expect_read_failure(
        with_part(kSheetPart, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"),
        "malformed XML: unexpected end");
    expect_read_failure(
        with_part(kSheetPart, "<worksheet><sheetData></row></sheetData></worksheet>"),
        "malformed XML: mismatched tag");
    expect_read_failure(with_part(kSheetPart, "<worksheet/><worksheet/>"),
                        "malformed XML: content after the root");
    expect_read_failure(with_part(kSheetPart, "<worksheet a=\"1></worksheet>"),
                        "malformed XML: unterminated value");
    expect_read_failure(with_part(kSheetPart, "not xml at all"),
                        "malformed XML: text outside the root");
    expect_read_failure(with_part("xl/styles.xml", "<styleSheet><cellXfs>"),
                        "malformed XML: unexpected end");
}

TEST(HostileInput, DoctypesAndUnknownEntitiesAreRefused) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&lol3;</t></"
        "si></sst>";
    expect_read_failure(plain_book().part("xl/sharedStrings.xml", laughs).bytes(),
                        "document type declarations are not allowed");
    expect_read_failure(
        with_part("xl/workbook.xml",
                  "<!DOCTYPE w SYSTEM \"file:///etc/passwd\"><workbook><sheets/></workbook>"),
        "document type declarations are not allowed");
    expect_read_failure(
        with_part(kSheetPart,
                  "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
                  "t=\"inlineStr\"><is><t>&xxe;</t></is></c></row></sheetData></worksheet>"),
        "unknown entity reference");
    expect_read_failure(
        with_part(kSheetPart,
                  "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
                  "t=\"inlineStr\"><is><t>&#0;</t></is></c></row></sheetData></worksheet>"),
        "bad character reference");
}

TEST(HostileInput, IndexesAndReferencesOutOfRange) {
    const auto sheet = [](const std::string& cells) {
        return "<worksheet><sheetData>" + cells + "</sheetData></worksheet>";
    };
    expect_read_failure(
        with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")),
        "shared string index out of range");
    expect_read_failure(
        plain_book()
            .shared_strings({"a"})
            .part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"))
            .bytes(),
        "shared string index out of range");
    expect_read_failure(
        plain_book()
            .shared_strings({"a"})
            .part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>"))
            .bytes(),
        "shared string index out of range");
    expect_read_failure(
        with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1\" s=\"99\"><v>1</v></c></row>")),
        "cell format index out of range");
    expect_read_failure(
        with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")),
        "cell reference out of range");
    expect_read_failure(with_part(kSheetPart, sheet("<row r=\"1048577\"><c><v>1</v></c></row>")),
                        "row number out of range");
    expect_read_failure(
        with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>")),
        "cell reference out of range");
    expect_read_failure(with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")),
                        "cell reference out of range");
    expect_read_failure(
        with_part(kSheetPart, sheet("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>")),
        "a number cell holds no number");
    // A cell after XFD in a row without references.
    std::string wide = "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>";
    expect_read_failure(with_part(kSheetPart, sheet(wide)), "cell reference out of range");
}

TEST(HostileInput, LoneCellAtTheLastCellIsTooLargeForATableButReadsCellByCell) {
    const std::string bytes =
        with_part(kSheetPart,
                  "<worksheet><dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"1048576\">"
                  "<c r=\"XFD1048576\"><v>7</v></c></row></sheetData></worksheet>");
    EXPECT_EQ(read_failure_of(bytes).detail, "sheet too large");
    auto book = Workbook::open_bytes(bytes);
    ASSERT_TRUE(book);
    EXPECT_EQ(*book->cell("Лист1", "XFD1048576"), Value(7));
}

TEST(HostileInput, HugeDimensionDoesNotAllocate) {
    const auto result = read_sheet(testing::write_file(
        "dim.xlsx", with_part(kSheetPart,
                              "<worksheet><dimension ref=\"A1:XFD1048576\"/><sheetData><row "
                              "r=\"1\" spans=\"1:16384\">"
                              "<c r=\"A1\"><v>1</v></c></row></sheetData><mergeCells><mergeCell "
                              "ref=\"A1:XFD1048576\"/></mergeCells></worksheet>")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->column_count(), 1u);
}

TEST(HostileInput, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    expect_read_failure(with_part(kSheetPart, "<worksheet><sheetData>" + deep),
                        "XML nested deeper than 256 elements (the nesting bound)");
}

TEST(HostileInput, RelationshipTargetsStayInsideThePackage) {
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"../../../etc/passwd\"/></Relationships>";
    expect_read_failure(with_part("xl/_rels/workbook.xml.rels", rels),
                        "relationship target outside the package");
}

TEST(HostileInput, DuplicateEntryNamesAreRefused) {
    const std::string part = "<a/>";
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size())));
    std::vector<RawEntry> entries{{"xl/workbook.xml", part, false, part.size(), crc},
                                  {"XL/Workbook.xml", part, false, part.size(), crc}};
    expect_read_failure(testing::assemble_zip(entries), "duplicate entry name: XL/Workbook.xml");
}

TEST(HostileInput, ZipBombDeclaringTenGigabytesIsRefused) {
    constexpr std::uint64_t kTenGigabytes = 10ull << 30;
    const std::string bomb = testing::deflated_zeros(kTenGigabytes);
    const ReadError error = read_failure_of(
        package_with_sheet_entry(RawEntry{kSheetPart, bomb, true, kTenGigabytes, 0}));
    EXPECT_EQ(
        error.detail,
        "part xl/worksheets/sheet1.xml inflates beyond 1024 MiB (the size bound of one part)");
}

TEST(HostileInput, ZipBombUnderstatingItsSizeIsRefused) {
    const std::string bomb = testing::deflated_zeros(10ull << 30);
    expect_read_failure(package_with_sheet_entry(RawEntry{kSheetPart, bomb, true, 4096, 0}),
                        "part xl/worksheets/sheet1.xml inflates beyond the size it declares");
}

TEST(HostileInput, EntryInflatingPastTheRatioAfterTheGraceSizeIsRefused) {
    // 200 MiB of zeros: honest sizes and checksum, but a compression ratio far below 1%.
    constexpr std::uint64_t kSize = 200ull << 20;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    const std::string zeros(1 << 20, '\0');
    for (std::uint64_t i = 0; i < kSize >> 20; ++i)
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), 1 << 20));
    const ReadError error = read_failure_of(package_with_sheet_entry(
        RawEntry{kSheetPart, testing::deflated_zeros(kSize), true, kSize, crc}));
    EXPECT_EQ(error.detail,
              "part xl/worksheets/sheet1.xml is compressed below 1% beyond 64 MiB inflated (the "
              "compression ratio "
              "rule)");
}

TEST(HostileInput, RefusalsByABoundNameTheirRuleInTheLog) {
    const std::string log = testing::test_folder() + "/refusals.log";
    start_error_log(log);
    constexpr std::uint64_t kTenGigabytes = 10ull << 30;
    read_failure_of(package_with_sheet_entry(
        RawEntry{kSheetPart, testing::deflated_zeros(kTenGigabytes), true, kTenGigabytes, 0}));
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    read_failure_of(with_part(kSheetPart, "<worksheet><sheetData>" + deep));
    QFile file(QString::fromStdString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    start_error_log(testing::test_folder() + "/error.log");
    EXPECT_NE(text.find("WARNING - guarded: "), std::string::npos) << text;
    EXPECT_NE(text.find("workbook refused: part xl/worksheets/sheet1.xml inflates beyond 1024 MiB "
                        "(the size bound of "
                        "one part)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("workbook refused: XML nested deeper than 256 elements (the nesting bound)\n"),
        std::string::npos)
        << text;
}

// An empty table or a long run of repeated markup compresses far below 1%: that alone does not
// make a bomb while the part stays within the bounds.
TEST(HostileInput, HighlyCompressiblePartWithinTheBoundsReads) {
    std::string rows;
    for (int r = 2; r <= 2000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\" spans=\"1:6\" s=\"1\" customFormat=\"1\"/>";
    const std::string padding = "<!--" + std::string(4 << 20, ' ') + "-->";
    const std::string bytes =
        WorkbookFixture()
            .sheet("Лист1", "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>" + rows + padding)
            .bytes();
    ASSERT_LT(bytes.size() * 100, 4u << 20) << "the fixture should compress below 1%";
    const auto table = read_sheet(testing::write_file("repetitive.xlsx", bytes));
    ASSERT_TRUE(table) << table.error().detail;
    EXPECT_EQ(table->column_count(), 1u);
}

}  // namespace
}  // namespace sornela
