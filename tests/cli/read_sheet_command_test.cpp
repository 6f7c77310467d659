#include <gtest/gtest.h>

#include "cli_run.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::CliRun;
using testing::run_cli;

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
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"text\", \"ФИО\"], [\"text\", \"Дата \\\"рождения\\\"\"], [\"int\", \"7\"]], \"labels\": [0, 1], \"rows\": [[[\"text\", \"Иванов\\\\Иван\"], [\"text\", \"2024-05-10 00:00:00\"], [\"text\", \"12\"]], [[\"missing\", \"nan\"], [\"missing\", \"nan\"], [\"text\", \"0.5\"]]]}\n");
}

TEST(ReadSheetCommand, TypedModeOptionsAndSummary) {
    CliRun run =
        run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--mode"),
                 QStringLiteral("typed"), QStringLiteral("--columns"), QStringLiteral("B:C")});
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"text\", \"Дата \\\"рождения\\\"\"], [\"int\", \"7\"]], \"labels\": [0, 1], \"rows\": [[[\"datetime\", \"2024-05-10 00:00:00\"], [\"float\", \"12.0\"]], [[\"missing\", \"nan\"], [\"float\", \"0.5\"]]]}\n");
    run = run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--headerless"),
                   QStringLiteral("--skip"), QStringLiteral("1"), QStringLiteral("--limit"),
                   QStringLiteral("1"), QStringLiteral("--summary")});
    EXPECT_EQ(
        run.out,
        "{\"columns\": [[\"int\", \"0\"], [\"int\", \"1\"], [\"int\", \"2\"]], \"rows\": 1}\n");
}

TEST(ReadSheetCommand, FailuresAndUsage) {
    CliRun run = run_cli({QStringLiteral("read_sheet"), sample_path(), QStringLiteral("--sheet"),
                          QStringLiteral("лист1")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "{\"error\": \"sheet not found\"}\n");
    run = run_cli({QStringLiteral("read_sheet"), QStringLiteral("нет такого.xlsx")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out.rfind("{\"error\": \"read failure\", \"detail\": ", 0), 0u) << run.out;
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
