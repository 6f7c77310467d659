/*
 * Runs the command-line program's check_template on templates and workbooks built on the spot, and
 * compares its exit status and printed JSON line. Bodies made by the fixtures are written into a
 * temporary folder that lives as long as its test, and run_cli starts the program on those paths.
 * The expected statuses are 0 for a report, 1 for an error box and 2 for a wrong argument list.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cli_run.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::CliRun;
using testing::run_cli;

// Writes to the same name in `dir` on each call, so a second template in one folder replaces the
// first. The file is closed when `file` goes out of scope, before the program opens it.
QString saved_template(const QTemporaryDir& dir, const std::string& body) {
    const QString path = dir.filePath(QStringLiteral("Шаблон.docx"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = testing::docx_bytes(body);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

QString people_workbook() {
    const auto book = testing::WorkbookFixture().sheet(
        "Лист1",
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c><c r="B1" t="inlineStr"><is><t>Дата рождения</t></is></c><c r="C1" t="inlineStr"><is><t>Отдел</t></is></c></row>
        <row r="2"><c r="A2" t="inlineStr"><is><t>Иванов</t></is></c></row>)");
    return QString::fromStdString(book.save("Люди.xlsx"));
}

TEST(CheckTemplateCommand, PrintsFieldsMissingAndUnused) {
    QTemporaryDir dir;
    const QString path = saved_template(
        dir, testing::paragraph(
                 "{{ ФИО }} {{ Дата_рождения }} {% for x in Список %}{{ x }}{% endfor %}"));
    // The names are compared exactly: the template's Дата_рождения does not match the column «Дата
    // рождения», so one is reported missing and the other unused. The loop variable x is not a
    // field, but the list it runs over is.
    const CliRun run = run_cli({QStringLiteral("check_template"), path, people_workbook()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        run.out,
        "{\"fields\": [\"ФИО\", \"Дата_рождения\", \"Список\"], \"missing\": [\"Дата_рождения\", \"Список\"], \"unused\": [\"Дата рождения\", \"Отдел\"]}\n");
}

TEST(CheckTemplateCommand, FailuresShowTheirBox) {
    QTemporaryDir dir;
    const QString good = saved_template(dir, testing::paragraph("{{ ФИО }}"));
    CliRun run =
        run_cli({QStringLiteral("check_template"), good, dir.filePath(QStringLiteral("нет.xlsx"))});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(
        run.out,
        "{\"box\": \"error\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Не удалось обработать файл xlsx с данными на основе которых будут создаваться документы. Возможно файл поврежден\"}\n");
    run = run_cli({QStringLiteral("check_template"), dir.filePath(QStringLiteral("нет.docx")),
                   people_workbook()});
    EXPECT_EQ(run.exit_code, 1);
    // The doubled backslash stands for a backslash and an n in the output, the JSON form of a line
    // break.
    EXPECT_NE(run.out.find("Не удалось прочитать шаблон нет.docx\\nВозможно файл поврежден"),
              std::string::npos)
        << run.out;
    // This overwrites the file that `good` names. The last run can still use that path, because it
    // leaves out the workbook and expects only status 2.
    const QString bad = saved_template(dir, testing::paragraph("Итого: {{ Сумма + }}"));
    run = run_cli({QStringLiteral("check_template"), bad, people_workbook()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(
        run.out.find(
            "ошибка в теге «{{ Сумма + }}», абзац 1 (основной текст): «Итого: {{ Сумма + }}»"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("«Итого: {{ Сумма + }}»\\nЧто не так: нет значения\"}"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run_cli({QStringLiteral("check_template"), good}).exit_code, 2);
}

QString saved_file(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// `text` goes in as it stands, so the caller passes it already escaped for JSON.
std::string error_line(const std::string& text) {
    return "{\"box\": \"error\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"" +
           text + "\"}\n";
}

// A workbook renamed .docx was checked as a template without fields, and the check succeeded.
TEST(CheckTemplateCommand, AFileThatHoldsNoWordDocumentIsRefused) {
    QTemporaryDir dir;
    const QString renamed =
        saved_file(dir, QStringLiteral("Книга.docx"),
                   testing::WorkbookFixture()
                       .sheet("Лист1", R"(<row r="1"><c r="A1"><v>1</v></c></row>)")
                       .bytes());
    CliRun run = run_cli({QStringLiteral("check_template"), renamed, people_workbook()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              error_line("Не удалось прочитать шаблон Книга.docx\\nВозможно файл поврежден"));
    // A compound file with just these two entries stands for a password-protected document, which
    // gets its own message instead of the one about damage.
    const QString locked =
        saved_file(dir, QStringLiteral("Закрытый.docx"),
                   testing::compound_file_bytes({"EncryptionInfo", "EncryptedPackage"}));
    run = run_cli({QStringLiteral("check_template"), locked, people_workbook()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, error_line("Файл Закрытый.docx защищен паролем.\\nСнимите пароль с файла и "
                                  "повторите обработку."));
}

}  // namespace
}  // namespace sornela
