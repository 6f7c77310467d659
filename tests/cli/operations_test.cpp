#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

struct CliRun {
    int exit_code;
    std::string out;
    std::string log;
};

CliRun run_in(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QString::fromUtf8(SORNELA_CLI), arguments);
    process.waitForFinished(60000);
    QFile log(folder + QStringLiteral("/error.log"));
    log.open(QIODevice::ReadOnly);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(), log.readAll().toStdString()};
}

QString book() {
    return QString::fromStdString(testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Ж</t></is></c></row>)")
        .save("пол.xlsx"));
}

QString folder() {
    const QString path = QString::fromStdString(testing::test_folder()) + QStringLiteral("/вывод");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

TEST(CliOperations, SplitTablePrintsItsBoxesAndWritesFiles) {
    const QString out = folder();
    const CliRun run = run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral(" 1 "),
                                    QStringLiteral("1"), out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Разделение таблицы завершено!\"}\n");
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/М.xlsx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Ж.xlsx")));
    EXPECT_EQ(run.log, "");
}

TEST(CliOperations, ErrorBoxesExitWithOneAndAreLogged) {
    const QString out = folder();
    const CliRun run = run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral("первая"),
                                    QStringLiteral("0"), out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "{\"box\": \"error\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Введите целое числа начиная с 1 !!!\"}\n");
    EXPECT_NE(run.log.find(" - split_table - ERROR - processing_split_table: "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(" - AN ERROR HAS OCCURRED\n"), std::string::npos) << run.log;
}

TEST(CliOperations, GenerateDocsFromTemplate) {
    const QString out = folder();
    const QString templ = QString::fromStdString(testing::write_file(
        "шаблон.docx", testing::docx_bytes("<w:p><w:r><w:t>{{Пол}}</w:t></w:r></w:p>")));
    const CliRun run = run_in(out, {QStringLiteral("generate_docs_from_template"), templ, book(), QStringLiteral("Пол"),
                                    QStringLiteral("Анкета"), out, QString(), QStringLiteral("No"), QStringLiteral("No"),
                                    QStringLiteral("No"), QStringLiteral("No"), QString(), QStringLiteral("No")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Создание документов завершено!\"}\n");
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета М.docx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета Ж.docx")));
    EXPECT_EQ(run_in(out, {QStringLiteral("generate_docs_from_template"), templ, book(), QStringLiteral("Пол"),
                           QStringLiteral("Анкета"), out, QString(), QStringLiteral("да"), QStringLiteral("No"),
                           QStringLiteral("No"), QStringLiteral("No"), QString(), QStringLiteral("No")})
                  .exit_code,
              2);
}

TEST(CliOperations, BatchDocuments) {
    const QString out = folder();
    const QString templates = QString::fromStdString(testing::test_folder()) + QStringLiteral("/шаблоны");
    QDir().mkpath(templates);
    QFile templ(templates + QStringLiteral("/Анкета раздельный.docx"));
    templ.open(QIODevice::WriteOnly);
    const std::string bytes = testing::docx_bytes("<w:p><w:r><w:t>{{Пол}} {{Город}}</w:t></w:r></w:p>");
    templ.write(bytes.data(), static_cast<qint64>(bytes.size()));
    templ.close();
    const QString data = QString::fromStdString(testing::WorkbookFixture()
        .sheet("Константы", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Имя</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Город</t></is></c><c r="B2" t="inlineStr"><is><t>Омск</t></is></c></row>)")
        .sheet("Данные", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
        .save("пакет.xlsx"));
    const CliRun run = run_in(out, {QStringLiteral("processing_create_batch_documents"), data, templates, out, QStringLiteral("Пол")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Создание документов успешно завершено !\"}\n");
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета _М.docx")));
}

TEST(CliOperations, PrepareList) {
    const QString out = folder();
    const CliRun run = run_in(out, {QStringLiteral("prepare_list"), book(), out, QStringLiteral("Yes"), QStringLiteral("No"),
                                    QStringLiteral("Yes"), QStringLiteral("1")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Данные успешно обработаны\"}\n");
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Дублей не обнаружено.xlsx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Ошибок пол.xlsx")));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Дубликаты в каждой колонке *.xlsx")}).size(), 1);

    const CliRun refused = run_in(out, {QStringLiteral("prepare_list"), book(), out, QStringLiteral("No"),
                                        QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("два")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.out.find("Введите числа через запятую. Например 3,8,25,1"), std::string::npos);
    EXPECT_NE(refused.log.find(" - preparation_list - ERROR - "), std::string::npos) << refused.log;
    EXPECT_EQ(run_in(out, {QStringLiteral("prepare_list"), book(), out, QStringLiteral("Да"), QStringLiteral("No"),
                           QStringLiteral("No"), QString()})
                  .exit_code,
              2);
}

TEST(CliOperations, UsageErrors) {
    const QString out = folder();
    EXPECT_EQ(run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral("1")}).exit_code, 2);
    EXPECT_EQ(run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral("1"), QStringLiteral("А"), out})
                  .exit_code,
              2);
    EXPECT_EQ(run_in(out, {QStringLiteral("prepare_list")}).exit_code, 2);
    EXPECT_EQ(run_in(out, {QStringLiteral("no_such_operation")}).exit_code, 2);
    const CliRun help = run_in(out, {QStringLiteral("--help")});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("split_table FILE COLUMN_NUMBER VARIANT(0|1) FOLDER"), std::string::npos);
}

TEST(CliOperations, MergingTwoTables) {
    const QString out = folder();
    const QString parameters = QString::fromStdString(testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>1</v></c></row>)")
        .save("параметры.xlsx"));
    const QString table = book();
    const CliRun run = run_in(out, {QStringLiteral("merging_two_tables"), parameters, QStringLiteral("Лист1"),
                                    QStringLiteral("Лист1"), table, table, out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", "
                       "\"text\": \"Данные успешно обработаны\"}\n");
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(), 6);
    const CliRun beyond = run_in(out, {QStringLiteral("merging_two_tables"),
                                       QString::fromStdString(testing::WorkbookFixture()
                                           .sheet("Лист1", R"(<row r="1"><c r="A1"><v>2</v></c><c r="B1"><v>1</v></c></row>)")
                                           .save("параметры 2.xlsx")),
                                       QStringLiteral("Лист1"), QStringLiteral("Лист1"), table, table, out});
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE(beyond.log.find(" - AN ERROR HAS OCCURRED\n"), std::string::npos) << beyond.log;
    EXPECT_NE(beyond.log.find("IndexError: a key column number beyond its table"), std::string::npos) << beyond.log;
    EXPECT_EQ(run_in(out, {QStringLiteral("merging_two_tables"), parameters, QStringLiteral("Лист1")}).exit_code, 2);
    EXPECT_NE(run_in(out, {QStringLiteral("--help")}).out.find("merging_two_tables PARAMS SHEET1 SHEET2 FILE1 FILE2 FOLDER"),
              std::string::npos);
}

}  // namespace
}  // namespace sornela
