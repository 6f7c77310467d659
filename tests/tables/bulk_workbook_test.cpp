/*
 * Tests the bulk workbook writer and the zip writer by saving real files and reading them back.
 * Texts are first numbered in a TextPool; sheet callbacks then write cells by those numbers, and
 * close() reports whether the file was saved. Checks go through the workbook reader for cell
 * values and sheet names, and through the raw archive where the stored XML itself matters. Refused
 * input must leave neither the workbook nor a temporary file.
 */
#include "tables/bulk_workbook.h"

#include <gtest/gtest.h>

#include <QFile>

#include "package/archive.h"
#include "package/zip_writer.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// A cell reads as "kind:text", and one that was never written as "text:". A sheet that cannot be
// read fails the test without ending it and gives an empty grid, which the loop condition ensures.
Grid sheet_cells(const std::string& path, const std::string& sheet) {
    const auto table = testing::read_back(path, sheet, ReadMode::TypedKeepBlanks);
    EXPECT_TRUE(table.ok()) << sheet;
    Grid grid;
    for (std::size_t r = 0; table && r < table->row_count(); ++r) {
        auto& row = grid.emplace_back();
        for (const Column& c : table->columns())
            row.push_back(std::string(value_kind_name(c[r].kind())) + ":" + c[r].to_text());
    }
    return grid;
}

TEST(TextPool, NumbersEachTextOnce) {
    TextPool pool;
    // The empty text has a fixed number and counts in the size.
    EXPECT_EQ(pool.add(""), TextPool::kEmpty);
    const std::uint32_t a = pool.add("Иванов");
    EXPECT_EQ(pool.add("Петров"), a + 1);
    EXPECT_EQ(pool.add("Иванов"), a);
    // Far more texts than the first table of slots holds.
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(pool.add("текст " + std::to_string(i)), a + 2 + i);
    // Steps of 997 sample six texts, from 0 to 4985, to show that numbers given early still lead
    // to their texts.
    for (int i = 0; i < 5000; i += 997)
        EXPECT_EQ(pool.text(pool.add("текст " + std::to_string(i))), "текст " + std::to_string(i));
    // The two names have a and a + 1, the 5000 texts a + 2 to a + 5001; with numbering from 0 that
    // makes a + 5002 entries.
    EXPECT_EQ(pool.size(), a + 5002);
    EXPECT_EQ(pool.text(a), "Иванов");
}

TEST(BulkWorkbook, WritesTextsNumbersAndSheetsThatReadBack) {
    TextPool pool;
    const std::string long_text(40000, 'x');
    // Each text is one a careless writer would damage: markup characters, spaces at the ends,
    // "_x0041_", which spreadsheet escaping would read as "A", a carriage return, which XML
    // parsing turns into a line feed, and control characters, which XML 1.0 forbids.
    const std::vector<std::string> texts{"Сумма",
                                         "a & b < c > d",
                                         "  с пробелами ",
                                         "_x0041_ как есть",
                                         "строка\nвторая\r\nтретья",
                                         std::string("\x01управляющий") + '\x1f',
                                         "\"кавычки\" и 'апостроф'",
                                         long_text};
    std::vector<std::uint32_t> numbers;
    for (const std::string& t : texts) numbers.push_back(pool.add(t));
    const std::string path = testing::test_folder() + "/bulk.xlsx";
    BulkWorkbook book(path, pool);
    CellStyle bold_style;
    bold_style.bold = true;
    const int bold = book.add_style(bold_style);
    book.add_sheet("Тексты", [&](SheetRows& rows) {
        for (const std::uint32_t n : numbers) {
            rows.text(0, n);
            // Column 1 is skipped, so it must come back as a blank between the text and the
            // number.
            rows.whole(2, -42, bold);
            rows.end_row();
        }
    });
    book.add_sheet("Пустой лист", [](SheetRows&) {});
    book.add_sheet("Пропуски", [&](SheetRows& rows) {
        rows.end_row();  // an empty first row
        rows.text(1, numbers[0]);
        rows.text(27, numbers[0]);
        rows.end_row();
    });
    ASSERT_FALSE(book.close().has_value());
    EXPECT_EQ(Workbook::open(path)->sheet_names(),
              (std::vector<std::string>{"Тексты", "Пустой лист", "Пропуски"}));
    const Grid cells = sheet_cells(path, "Тексты");
    ASSERT_EQ(cells.size(), texts.size());
    // Stops before the last text, which comes back shortened and is checked separately.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(cells[i], (std::vector<std::string>{"text:" + texts[i], "text:", "int:-42"}))
            << i;
    EXPECT_EQ(cells.back()[0], "text:" + std::string(32767, 'x'));  // cut to what a cell holds
    EXPECT_TRUE(sheet_cells(path, "Пустой лист").empty());
    const Grid gaps = sheet_cells(path, "Пропуски");
    // The empty first row still counts, so the texts stand in the second one.
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[1][1], "text:Сумма");
    EXPECT_EQ(gaps[1][27], "text:Сумма");  // column AB
    EXPECT_EQ(gaps[1][2], "text:");
}

TEST(BulkWorkbook, ListsEachUsedTextOnce) {
    TextPool pool;
    const std::uint32_t used = pool.add("нужный"), unused = pool.add("лишний");
    (void)unused;
    const std::string path = testing::test_folder() + "/bulk_strings.xlsx";
    BulkWorkbook book(path, pool);
    book.add_sheet("Лист", [&](SheetRows& rows) {
        for (int r = 0; r < 3; ++r) {
            rows.text(0, used);
            rows.end_row();
        }
    });
    ASSERT_FALSE(book.close().has_value());
    const std::string strings = package::Archive::open_file(path).read("xl/sharedStrings.xml");
    // The count is the three cells that refer to a text, the unique count the one text they share.
    // The pool's other text must not reach the file.
    EXPECT_NE(strings.find("count=\"3\" uniqueCount=\"1\""), std::string::npos) << strings;
    EXPECT_EQ(strings.find("лишний"), std::string::npos);
}

TEST(BulkWorkbook, WithoutSheetsHoldsTheDefaultSheet) {
    TextPool pool;
    const std::string path = testing::test_folder() + "/bulk_empty.xlsx";
    BulkWorkbook book(path, pool);
    ASSERT_FALSE(book.close().has_value());
    EXPECT_EQ(Workbook::open(path)->sheet_names(), std::vector<std::string>{"Sheet"});
}

TEST(BulkWorkbook, FailuresLeaveNoFile) {
    TextPool pool;
    const std::uint32_t text = pool.add("x");
    struct Case {
        std::string sheet;
        std::uint32_t column;
    };
    // The cases are the first 0-based column past the limit, a slash in the sheet name, an empty
    // name and a name of 38 characters where 31 are allowed.
    for (const Case& c : {Case{"Лист", kMaxSheetColumns}, Case{"a/b", 0}, Case{"", 0},
                          Case{"Название длиннее тридцати одного знака", 0}}) {
        const std::string path = testing::test_folder() + "/bulk_refused.xlsx";
        BulkWorkbook book(path, pool);
        book.add_sheet(c.sheet, [&](SheetRows& rows) {
            rows.text(c.column, text);
            rows.end_row();
        });
        // The refusal is picked up here, after the sheet callback has had its turn.
        const auto failure = book.close();
        ASSERT_TRUE(failure.has_value()) << c.sheet;
        EXPECT_EQ(failure->kind, SaveErrorKind::General);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix ".~".
        for (const std::string& file : testing::files_in(testing::test_folder()))
            EXPECT_NE(file.rfind(".~", 0), 0u) << "a temporary file stayed: " << file;
    }
    // No sheet is added, so the missing folder is the sole reason to fail, and it has an error
    // kind of its own.
    const std::string in_missing_folder = testing::test_folder() + "/нет папки/книга.xlsx";
    BulkWorkbook book(in_missing_folder, pool);
    const auto failure = book.close();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, SaveErrorKind::PathNotFound);
}

TEST(ZipWriter, EntriesReadBackWithTheirChecksums) {
    const std::string path = testing::test_folder() + "/archive.zip";
    std::string large;
    for (int i = 0; i < 200000; ++i) large += "<c r=\"A" + std::to_string(i) + "\"/>";
    package::ZipWriter zip(path);
    zip.begin_entry("a.xml");
    zip.write("первая");
    zip.write(" часть");
    zip.end_entry();
    zip.begin_entry("папка/b.xml");
    // The text has 3,088,890 bytes and goes in as 48 pieces; substr shortens the last one. Reading
    // it back equal shows that no seam between pieces loses data.
    for (std::size_t at = 0; at < large.size(); at += 65536)
        zip.write(std::string_view(large).substr(at, 65536));
    zip.end_entry();
    // An entry closed without a write must still be listed and read as empty.
    zip.begin_entry("пусто");
    zip.end_entry();
    ASSERT_FALSE(zip.finish().has_value());
    const auto archive = package::Archive::open_file(path);
    EXPECT_EQ(archive.names(), (std::vector<std::string>{"a.xml", "папка/b.xml", "пусто"}));
    EXPECT_EQ(archive.read("a.xml"), "первая часть");
    EXPECT_EQ(archive.read("папка/b.xml"), large);
    EXPECT_EQ(archive.read("пусто"), "");
}

}  // namespace
}  // namespace sornela
