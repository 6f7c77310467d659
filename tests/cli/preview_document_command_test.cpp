/*
 * Runs the preview_document command through run_cli on a small workbook and a one-paragraph
 * template, then checks the exit code, the printed line and what lies in the output folder. The
 * helpers build the template, the workbook and the folder, and the tests pass their paths as
 * arguments along with a sheet row and a target file. Refusals must exit with 1, print an error
 * box as JSON and leave the folder empty. Accepted rows must exit with 0 and write a .docx, .html
 * or .pdf, chosen by the extension of the target.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "cli_run.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::CliRun;
using testing::run_cli;

// Stops inside the open "text" value, so a full match appends the message, a closing quote, a
// brace and a newline, while a prefix match appends only the start of the message.
const std::string kErrorStart =
    R"({"box": "error", "title": "Сорнела Обработка таблиц и создание документов", "text": ")";

QString path_of(const std::string& path) { return QString::fromStdString(path); }

// Row 1 is the header, so the valid row numbers are 2 and 3. Row 2 stores its date with a time
// part, and row 3 has an empty ФИО, which the file name test relies on.
QString people() {
    return path_of(testing::text_grid_book(
        {{"ФИО", "Дата_рождения"}, {"Иванов", "2024-05-10 00:00:00"}, {"", "10.05.2024"}}, "Лист1",
        "люди.xlsx"));
}

QString certificate() {
    return path_of(testing::write_file("справка.docx", testing::docx_bytes(testing::paragraph(
                                                           "{{ФИО}} родился {{Дата_рождения}}"))));
}

// The emptiness checks hold only if the folder starts out empty, so each run asks for it anew.
QString out_folder() { return path_of(testing::fresh_folder("предпросмотр")); }

// Opened without the Text flag, so line endings are not translated and the comparison sees the
// stored bytes.
std::string read_file(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

struct Refusal {
    const char* label;
    QString row;
    std::string text;  // as the JSON line writes it
};

// A row that is no data row is refused with exit 1 and its box, and nothing is written.
TEST(PreviewDocumentCommand, ARowThatIsNoDataRowIsRefusedAndNothingWritten) {
    // The messages are raw strings, so \n here is a backslash and an n, just as JSON escapes a
    // line break.
    const std::vector<Refusal> refusals{
        {"the header row", QStringLiteral("1"),
         R"(Строка 1 занята заголовком таблицы.\nУкажите номер строки с данными: от 2 до 3)"},
        {"past the end", QStringLiteral("4"),
         R"(Строки 4 нет среди строк с данными.\nУкажите номер строки с данными: от 2 до 3)"},
        {"not a number", QStringLiteral("два"),
         R"(Номер строки указан неверно: «два»\nУкажите номер строки листа с данными, например 2)"},
    };
    for (const Refusal& r : refusals) {
        const QString out = out_folder();
        // The target has an accepted extension, which leaves the row number as the only thing to
        // refuse.
        const QString target = out + QStringLiteral("/строка.docx");
        const CliRun run =
            run_cli({QStringLiteral("preview_document"), certificate(), people(), r.row, target});
        EXPECT_EQ(run.exit_code, 1) << r.label;
        EXPECT_EQ(run.out, kErrorStart + r.text + "\"}\n") << r.label;
        EXPECT_TRUE(QDir(out).isEmpty()) << r.label;
    }
}

TEST(PreviewDocumentCommand, ATemplateThatCannotBeParsedIsRefusedNamingTheTag) {
    // The if tag has no matching endif, so parsing must fail before a row can be filled in.
    const QString broken = path_of(testing::write_file(
        "сломанный.docx", testing::docx_bytes(testing::paragraph("Справка {% if ФИО %}"))));
    // Both output kinds are tried because the refusal must not depend on the format asked for.
    for (const char* file : {"/строка.docx", "/строка.html"}) {
        const QString out = out_folder();
        const CliRun run = run_cli({QStringLiteral("preview_document"), broken, people(),
                                    QStringLiteral("2"), out + QString::fromUtf8(file)});
        EXPECT_EQ(run.exit_code, 1);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "starts with" and the rest of the message stays free.
        EXPECT_EQ(run.out.rfind(kErrorStart + "Шаблон не удалось разобрать: ошибка в теге «{% if "
                                              "ФИО %}», абзац 1",
                                0),
                  0u)
            << run.out;
        EXPECT_NE(run.out.find("Что не так: нет {% endif %}"), std::string::npos) << run.out;
        EXPECT_TRUE(QDir(out).isEmpty());
    }
}

TEST(PreviewDocumentCommand, AnOutputOfAnotherKindIsRefused) {
    const QString out = out_folder();
    // Template and row are both valid here, so the .txt ending alone causes the refusal.
    const CliRun run = run_cli({QStringLiteral("preview_document"), certificate(), people(),
                                QStringLiteral("2"), out + QStringLiteral("/строка.txt")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              kErrorStart + "Документ можно записать только в файл .docx, .html или .pdf\"}\n");
    EXPECT_TRUE(QDir(out).isEmpty());
}

// The .docx written is the one the template run writes for that row, byte for byte.
TEST(PreviewDocumentCommand, TheDocumentIsTheOneTheRunWrites) {
    const QString out = out_folder();
    const QString documents = path_of(testing::fresh_folder("справки"));
    const QString no = QStringLiteral("No");
    // Asserted rather than expected, since the comparison below needs the files this run writes.
    ASSERT_EQ(run_cli({QStringLiteral("generate_docs_from_template"), certificate(), people(),
                       QStringLiteral("ФИО"), QStringLiteral("Справка"), documents, QString(), no,
                       no, no, no, QString(), no})
                  .exit_code,
              0);
    // Row 3 is the one with the empty ФИО, so the preview must fill the gap the same way as the
    // full run.
    const CliRun run =
        run_cli({QStringLiteral("preview_document"), certificate(), people(), QStringLiteral("3"),
                 out + QStringLiteral("/строка.docx"), QStringLiteral("ФИО")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // The full run names its file from "Справка" and the ФИО value; as row 3 has none, the name
    // ends in "Не заполнено".
    EXPECT_EQ(read_file(out + QStringLiteral("/строка.docx")),
              read_file(documents + QStringLiteral("/Справка Не заполнено.docx")));
}

TEST(PreviewDocumentCommand, TheHtmlIsTheTextView) {
    const QString out = out_folder();
    const CliRun run = run_cli({QStringLiteral("preview_document"), certificate(), people(),
                                QStringLiteral("2"), out + QStringLiteral("/строка.html")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    const std::string html = read_file(out + QStringLiteral("/строка.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // The value sits in a span whose title names its column, while the template's own word
    // "родился" follows outside it.
    EXPECT_NE(html.find(R"(title="Колонка «ФИО»">Иванов</span> родился )"), std::string::npos)
        << html;
    // The cell holds 2024-05-10 00:00:00, and the document shows it as 10.05.2024 without the
    // time.
    EXPECT_NE(html.find(R"(title="Колонка «Дата_рождения»">10.05.2024</span>)"), std::string::npos)
        << html;
}

// The PDF goes through the converter of the PDF options.
TEST(PreviewDocumentCommand, ThePdfIsConvertedFromTheRowsDocument) {
    // findExecutable returns an empty string when soffice is not on the PATH, and the conversion
    // cannot be tested then.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString out = out_folder();
    const CliRun run = run_cli({QStringLiteral("preview_document"), certificate(), people(),
                                QStringLiteral("2"), out + QStringLiteral("/строка.pdf")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(testing::pdf_text((out + QStringLiteral("/строка.pdf")).toStdString())
                  .find("Иванов родился 10.05.2024"),
              std::string::npos);
    // An exact list, so an intermediate .docx left beside the PDF would fail the test.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("строка.pdf")});
}

}  // namespace
}  // namespace sornela
