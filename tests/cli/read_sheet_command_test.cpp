/*
 * Runs the read_sheet command through run_cli on workbooks built from hand-written sheet XML and
 * compares the printed JSON with exact text. A cell is printed as a pair of kind and text, and the
 * tests follow how that pair changes with the mode, the header setting and unusual characters. The
 * last test covers exit codes: 1 for a sheet or file that cannot be read, 2 for wrong usage.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "cli_run.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::CliRun;
using testing::run_cli;

// The sheet mixes the cases the tests need: a numeric header in C1, a quote and a backslash that
// JSON must escape, a styled date serial in B2 (45422 is 2024-05-10), and a third row holding only
// C3, so A3 and B3 come out as missing.
QString sample_path() {
    const auto book =
        testing::WorkbookFixture()
            .shared_strings({"ФИО", "Дата \"рождения\""})
            .sheet(
                "Лист1",
                R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>7</v></c></row>
        <row r="2"><c r="A2" t="inlineStr"><is><t>Иванов\Иван</t></is></c><c r="B2" s="1"><v>45422</v></c><c r="C2"><v>12</v></c></row>
        <row r="3"><c r="C3"><v>0.5</v></c></row>)");
    return QString::fromStdString(book.save("Список.xlsx"));
}

TEST(ReadSheetCommand, PrintsTheTableAsJson) {
    const CliRun run = run_cli({QStringLiteral("read_sheet"), sample_path()});
    EXPECT_EQ(run.exit_code, 0);
    // Without --mode the data numbers and the date print as text, yet the header 7 keeps its int
    // kind. Labels count data rows from 0, so sheet row 2 has label 0.
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"text\", \"ФИО\"], [\"text\", \"Дата \\\"рождения\\\"\"], [\"int\", \"7\"]], \"labels\": [0, 1], \"rows\": [[[\"text\", \"Иванов\\\\Иван\"], [\"text\", \"2024-05-10 00:00:00\"], [\"text\", \"12\"]], [[\"missing\", \"nan\"], [\"missing\", \"nan\"], [\"text\", \"0.5\"]]]}\n");
}

TEST(ReadSheetCommand, TypedModeOptionsAndSummary) {
    CliRun run =
        run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--mode"),
                 QStringLiteral("typed"), QStringLiteral("--columns"), QStringLiteral("B:C")});
    // Typed mode keeps the kinds: the date becomes datetime and 12 becomes the float 12.0. The
    // range B:C drops the ФИО column from both header and rows.
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"text\", \"Дата \\\"рождения\\\"\"], [\"int\", \"7\"]], \"labels\": [0, 1], \"rows\": [[[\"datetime\", \"2024-05-10 00:00:00\"], [\"float\", \"12.0\"]], [[\"missing\", \"nan\"], [\"float\", \"0.5\"]]]}\n");
    // Skipping one row leaves two and the limit keeps one, so the summary gives 1 as a row count
    // in place of the cells. With no header, the columns are numbered from 0.
    run = run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--headerless"),
                   QStringLiteral("--skip"), QStringLiteral("1"), QStringLiteral("--limit"),
                   QStringLiteral("1"), QStringLiteral("--summary")});
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"int\", \"0\"], [\"int\", \"1\"], [\"int\", \"2\"]], \"rows\": 1}\n");
}

// Texts holding what XML cannot hold print as valid UTF-8 JSON: a lone surrogate as its escape,
// told apart from the literal text "_xD800_"; bytes that are not UTF-8 as U+FFFD.
TEST(ReadSheetCommand, PrintsValidUtf8ForCharactersXmlCannotHold) {
    // In order: a lone surrogate, a surrogate pair written as two escapes, the noncharacters
    // U+FFFE and U+FFFF, an escaped underscore that keeps "_xD800_" literal, and raw bytes that
    // are not UTF-8.
    const std::string shared =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>a_xD800_b</t></si><si><t>_xD83D__xDE00_</t></si><si><t>&#xFFFE;_xFFFF_</t></si>"
        "<si><t>_x005F_xD800_</t></si><si><t>a\xFF\xED\xA0\x80</t></si></sst>";
    std::string rows;
    // One row per shared string, so the bound must match the five entries above. For i = 2 the
    // cell is A3 and points at string 2.
    for (int i = 0; i < 5; ++i) {
        const std::string r = std::to_string(i + 1);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(i) +
                "</v></c></row>";
    }
    const std::string path = testing::WorkbookFixture()
                                 .part("xl/sharedStrings.xml", shared)
                                 .sheet("Лист1", rows)
                                 .save("знаки.xlsx");
    // Headerless, so the first text stays a data cell instead of becoming a column name.
    const CliRun run = run_cli({QStringLiteral("read_sheet"), QString::fromStdString(path),
                                QStringLiteral("--headerless")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out,
              "{\"columns\": [[\"int\", \"0\"]], \"labels\": [0, 1, 2, 3, 4], \"rows\": "
              "[[[\"text\", \"a\\ud800b\"]], [[\"text\", \"\xF0\x9F\x98\x80\"]], "
              "[[\"text\", \"\xEF\xBF\xBE\xEF\xBF\xBF\"]], [[\"text\", \"_xD800_\"]], "
              "[[\"text\", \"a\xEF\xBF\xBD\xEF\xBF\xBD\"]]]}\n");
    // Stateless makes a sequence cut off at the end of the output count as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError has to be asked after this line.
    const QString decoded = decoder(QByteArrayView(run.out.data(), qsizetype(run.out.size())));
    EXPECT_FALSE(decoder.hasError());
    QJsonParseError parse_error;
    const QJsonDocument json = QJsonDocument::fromJson(decoded.toUtf8(), &parse_error);
    ASSERT_EQ(parse_error.error, QJsonParseError::NoError)
        << parse_error.errorString().toStdString();
    const QJsonArray cells = json.object()[QStringLiteral("rows")].toArray();
    // Asserted because the checks below index into the array.
    ASSERT_EQ(cells.size(), 5);
    // The indexes go row, then column, then the text half of the pair.
    EXPECT_EQ(cells[0].toArray()[0].toArray()[1].toString(),
              QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
    EXPECT_EQ(cells[3].toArray()[0].toArray()[1].toString(), QStringLiteral("_xD800_"));
}

TEST(ReadSheetCommand, FailuresAndUsage) {
    // The name differs from the real sheet "Лист1" only in the case of its first letter, so sheet
    // names must match exactly.
    CliRun run = run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--sheet"),
                          QStringLiteral("лист1")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "{\"error\": \"sheet not found\"}\n");
    run = run_cli({QStringLiteral("read_sheet"), QStringLiteral("нет такого.xlsx")});
    EXPECT_EQ(run.exit_code, 1);
    // Only the start is compared, which leaves the wording of the detail open.
    EXPECT_EQ(run.out.rfind("{\"error\": \"read failure\", \"detail\": ", 0), 0u) << run.out;
    // Usage errors exit with 2, here for a missing path, then for an unknown mode and an unknown
    // operation.
    EXPECT_EQ(run_cli({QStringLiteral("read_sheet")}).exit_code, 2);
    EXPECT_EQ(run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--mode"),
                       QStringLiteral("fancy")})
                  .exit_code,
              2);
    EXPECT_EQ(run_cli({QStringLiteral("no_such_operation")}).exit_code, 2);
    run = run_cli({QStringLiteral("--help")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("read_sheet PATH"), std::string::npos);
}

}  // namespace
}  // namespace sornela
