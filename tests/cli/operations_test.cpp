#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <vector>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "sornela_version.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"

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
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            log.readAll().toStdString()};
}

QString book() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Ж</t></is></c></row>)")
            .save("пол.xlsx"));
}

// The line of the box that ends a successful run: its text as JSON writes it, then the folder.
std::string success_line(const std::string& json_text, const QString& folder) {
    return "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"" +
           json_text + "\", \"folder\": \"" + folder.toStdString() + "\"}\n";
}

QString folder() {
    const QString path = QString::fromStdString(testing::test_folder()) + QStringLiteral("/вывод");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

TEST(CliOperations, VersionIsTheProgramsVersion) {
    const CliRun run = run_in(folder(), {QStringLiteral("--version")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "sornela-cli " SORNELA_VERSION "\n");
}

// A working folder where error.log cannot be made (a folder holds its name): the run still
// logs, in the user's data folder.
TEST(CliOperations, TheLogGoesToTheUsersDataFolderWhenTheWorkingFolderCannotHoldIt) {
    const QString out = folder();
    ASSERT_TRUE(QDir(out).mkdir(QStringLiteral("error.log")));
    const QString data_home = QString::fromStdString(testing::fresh_folder("данные"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(out);
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), book(),
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QFile::exists(data_home + QStringLiteral("/Sornela/Sornela/error.log")));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/error.log")).isDir());
}

TEST(CliOperations, SplitTablePrintsItsBoxesAndWritesFiles) {
    const QString out = folder();
    const CliRun run = run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral(" 1 "),
                                    QStringLiteral("1"), out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, success_line("Разделение таблицы завершено!", out));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/М.xlsx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Ж.xlsx")));
    EXPECT_EQ(run.log, "");
}

TEST(CliOperations, ErrorBoxesExitWithOneAndAreLogged) {
    const QString out = folder();
    const CliRun run = run_in(out, {QStringLiteral("split_table"), book(), QStringLiteral("первая"),
                                    QStringLiteral("0"), out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(
        run.out,
        "{\"box\": \"error\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Введите целое числа начиная с 1 !!!\"}\n");
    EXPECT_NE(run.log.find(" - split_table - ERROR - processing_split_table: "), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find(" - AN ERROR HAS OCCURRED\n"), std::string::npos) << run.log;
}

TEST(CliOperations, GenerateDocsFromTemplate) {
    const QString out = folder();
    const QString templ = QString::fromStdString(testing::write_file(
        "шаблон.docx", testing::docx_bytes("<w:p><w:r><w:t>{{Пол}}</w:t></w:r></w:p>")));
    const CliRun run = run_in(
        out, {QStringLiteral("generate_docs_from_template"), templ, book(), QStringLiteral("Пол"),
              QStringLiteral("Анкета"), out, QString(), QStringLiteral("No"), QStringLiteral("No"),
              QStringLiteral("No"), QStringLiteral("No"), QString(), QStringLiteral("No")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Создание документов завершено!", out));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета М.docx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета Ж.docx")));
}

TEST(CliOperations, BatchDocuments) {
    const QString out = folder();
    const QString templates =
        QString::fromStdString(testing::test_folder()) + QStringLiteral("/шаблоны");
    QDir().mkpath(templates);
    QFile templ(templates + QStringLiteral("/Анкета раздельный.docx"));
    templ.open(QIODevice::WriteOnly);
    const std::string bytes =
        testing::docx_bytes("<w:p><w:r><w:t>{{Пол}} {{Город}}</w:t></w:r></w:p>");
    templ.write(bytes.data(), static_cast<qint64>(bytes.size()));
    templ.close();
    const QString data = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Константы", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Имя</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Город</t></is></c><c r="B2" t="inlineStr"><is><t>Омск</t></is></c></row>)")
            .sheet("Данные", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
            .save("пакет.xlsx"));
    const CliRun run = run_in(out, {QStringLiteral("processing_create_batch_documents"), data,
                                    templates, out, QStringLiteral("Пол")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Создание документов успешно завершено !", out));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Анкета _М.docx")));
}

TEST(CliOperations, PrepareList) {
    const QString out = folder();
    const CliRun run =
        run_in(out, {QStringLiteral("prepare_list"), book(), out, QStringLiteral("Yes"),
                     QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("1")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Данные успешно обработаны", out));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Дублей не обнаружено.xlsx")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Ошибок пол.xlsx")));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Дубликаты в каждой колонке *.xlsx")}).size(), 1);

    const CliRun refused =
        run_in(out, {QStringLiteral("prepare_list"), book(), out, QStringLiteral("No"),
                     QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("два")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.out.find("Введите числа через запятую. Например 3,8,25,1"),
              std::string::npos);
    EXPECT_NE(refused.log.find(" - preparation_list - ERROR - "), std::string::npos) << refused.log;
}

TEST(CliOperations, DeclensionFioByCase) {
    const QString out = folder();
    const QString names = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Петрова Анна Сергеевна</t></is></c></row>)")
            .save("фио.xlsx"));
    const CliRun run =
        run_in(out, {QStringLiteral("declension_fio_by_case"), QStringLiteral("ФИО"), names, out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, success_line("Данные успешно обработаны", out));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("ФИО по падежам от *.xlsx")}).size(), 1);
    const CliRun missing =
        run_in(out, {QStringLiteral("declension_fio_by_case"), QStringLiteral("Имя"), names, out});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.out.find("В таблице не найдена указанная колонка c ФИО: Имя"),
              std::string::npos);
    const CliRun help = run_in(out, {QStringLiteral("--help")});
    EXPECT_NE(help.out.find("declension_fio_by_case COLUMN INPUT FOLDER"), std::string::npos);
}

// Two forms with 2 and 5 in B3 of the sheet "Анкета" in the folder "формы", and parameters that
// name B3 as `address` on a row that starts with the sheet's name (after the sheet's own row,
// which parameters for several workbooks begin with).
QString forms_and_params(const QString& address) {
    testing::fresh_folder("формы");
    for (const char* value : {"2", "5"})
        testing::WorkbookFixture()
            .sheet("Анкета", std::string(R"(<row r="3"><c r="B3"><v>)") + value + "</v></c></row>")
            .save(std::string("формы/") + value + ".xlsx");
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Параметры",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Показатель</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Анкета</t></is></c><c r="B2" t="inlineStr"><is><t>Анкета</t></is></c>
              <c r="C2"><v>1</v></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Анкета</t></is></c><c r="B3" t="inlineStr"><is><t>)" +
                       address.toStdString() + R"(</t></is></c><c r="C3"><v>1</v></c></row>)")
            .save("параметры.xlsx"));
}

TEST(CliOperations, ExtractDataFromHardXlsx) {
    const QString out = folder();
    const QString params = forms_and_params(QStringLiteral("B3"));
    const QString forms = QString::fromStdString(testing::test_folder()) + QStringLiteral("/формы");
    const CliRun run = run_in(out, {QStringLiteral("extract_data_from_hard_xlsx"),
                                    QStringLiteral("No"), params, forms, out});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(
        run.out,
        success_line("Обработка файлов успешно завершена!\\nОбработано файлов:  2 из 2", out));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Итоговые значения *.xlsx")}).size(), 1);

    const CliRun unset = run_in(out, {QStringLiteral("extract_data_from_hard_xlsx"),
                                      QStringLiteral("No"), params, QString(), out});
    EXPECT_EQ(unset.exit_code, 1);
    EXPECT_NE(unset.out.find("В выбранной папке отсутствуют файлы Excel (xlsx))"),
              std::string::npos)
        << unset.out;
}

TEST(CliOperations, CountingTableReport) {
    const QString out = folder();
    const QString params = forms_and_params(QStringLiteral("B3:B3"));
    const QString forms = QString::fromStdString(testing::test_folder()) + QStringLiteral("/формы");
    const CliRun run = run_in(out, {QStringLiteral("counting_table_report"), params, forms, out});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Подсчет данных завершен!!!", out));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}).size(), 3);

    const CliRun same =
        run_in(out, {QStringLiteral("counting_table_report"), params, forms, forms});
    EXPECT_EQ(same.exit_code, 1);
    EXPECT_NE(same.out.find("Выберите разные папки в качестве исходной и конечной"),
              std::string::npos)
        << same.out;
}

TEST(CliOperations, ColumnStatisticsAndPivots) {
    const QString out = folder();
    const std::string done = success_line("Данные успешно обработаны", out);
    for (const char* command : {"counting_by_category", "counting_quantitative_stat"}) {
        const CliRun run = run_in(out, {QString::fromUtf8(command), book(), out});
        EXPECT_EQ(run.exit_code, 0) << command;
        EXPECT_EQ(run.out, done) << command;
    }
    EXPECT_EQ(QDir(out)
                  .entryList({QStringLiteral(
                      "Подсчет частоты значений для всех колонок таблицы от *.xlsx")})
                  .size(),
              1);
    EXPECT_EQ(QDir(out)
                  .entryList({QStringLiteral(
                      "Подсчет базовых статистик для всех колонок таблицы от *.xlsx")})
                  .size(),
              1);

    const CliRun pivot =
        run_in(out, {QStringLiteral("generate_svod_for_columns"), book(), QStringLiteral("Лист1"),
                     out, QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(pivot.exit_code, 0) << pivot.out;
    EXPECT_EQ(pivot.out, done);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Сводные данные *.xlsx")}).size(), 1);

    const CliRun same =
        run_in(out, {QStringLiteral("generate_svod_for_columns"), book(), QStringLiteral("Лист1"),
                     out, QStringLiteral("1"), QStringLiteral("1")});
    EXPECT_EQ(same.exit_code, 1);
    EXPECT_NE(same.out.find("Порядковые номера колонок должны быть разными."), std::string::npos)
        << same.out;
    EXPECT_NE(same.log.find(" - ERROR - "), std::string::npos) << same.log;
    EXPECT_NE(same.log.find("SameColumns: {'1'}"), std::string::npos) << same.log;
    const CliRun help = run_in(out, {QStringLiteral("--help")});
    EXPECT_NE(help.out.find("generate_svod_for_columns INPUT SHEET FOLDER GROUPS TARGETS"),
              std::string::npos);
    EXPECT_NE(help.out.find("counting_by_category INPUT FOLDER"), std::string::npos);
}

// Argument lists the command line refuses before any work: too few or too many arguments, a
// Yes/No flag or a variant outside its choices, an unknown operation. Each exits with status 2.
TEST(CliOperations, UsageErrors) {
    const QString out = folder();
    const QString table = book();
    const QString templ = QString::fromStdString(testing::write_file(
        "шаблон.docx", testing::docx_bytes("<w:p><w:r><w:t>{{Пол}}</w:t></w:r></w:p>")));
    const QString no = QStringLiteral("No");
    const std::vector<QStringList> refused{
        {QStringLiteral("generate_docs_from_template"), templ, table, QStringLiteral("Пол"),
         QStringLiteral("Анкета"), out, QString(), QStringLiteral("да"), no, no, no, QString(), no},
        {QStringLiteral("prepare_list"), table, out, QStringLiteral("Да"), no, no, QString()},
        {QStringLiteral("prepare_list")},
        {QStringLiteral("declension_fio_by_case"), QStringLiteral("ФИО"), table},
        {QStringLiteral("extract_data_from_hard_xlsx"), QStringLiteral("Да"), table, out, out},
        {QStringLiteral("counting_table_report"), table, out},
        {QStringLiteral("generate_svod_for_columns"), table, QStringLiteral("Лист1"), out,
         QStringLiteral("1")},
        {QStringLiteral("split_table"), table, QStringLiteral("1")},
        {QStringLiteral("split_table"), table, QStringLiteral("1"), QStringLiteral("А"), out},
        {QStringLiteral("find_diffrence"), QStringLiteral("Лист1"), table, table, out},
        {QStringLiteral("proccessing_date"), QStringLiteral("25.12.2024"), table, out},
        {QStringLiteral("union_tables"), QStringLiteral("3"), QStringLiteral("1"), table, out, out},
        {QStringLiteral("union_tables"), QStringLiteral("0"), QStringLiteral("1"), table, out},
        {QStringLiteral("merging_two_tables"), table, QStringLiteral("Лист1")},
        {QStringLiteral("no_such_operation")},
    };
    for (const QStringList& arguments : refused)
        EXPECT_EQ(run_in(out, arguments).exit_code, 2) << arguments.join(' ').toStdString();
    const CliRun help = run_in(out, {QStringLiteral("--help")});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("split_table FILE COLUMN_NUMBER VARIANT(0|1) FOLDER"),
              std::string::npos);
    EXPECT_NE(
        help.out.find("extract_data_from_hard_xlsx FLAG(Yes|No) PARAMS DATA_FOLDER OUT_FOLDER"),
        std::string::npos);
    EXPECT_NE(help.out.find("counting_table_report PARAMS REPORT_FOLDER OUT_FOLDER"),
              std::string::npos);
}

TEST(CliOperations, FindDiffrence) {
    const QString out = folder();
    const QString changed = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Итог", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>М</t></is></c></row>)")
            .save("пол итог.xlsx"));
    const CliRun run = run_in(out, {QStringLiteral("find_diffrence"), QStringLiteral("Лист1"),
                                    QStringLiteral("Итог"), book(), changed, out});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Таблицы успешно обработаны", out));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Разница между 2 таблицами *.xlsx")}).size(), 1);

    const CliRun wrong_sheet =
        run_in(out, {QStringLiteral("find_diffrence"), QStringLiteral("Лист1"),
                     QStringLiteral("Лист1"), book(), changed, out});
    EXPECT_EQ(wrong_sheet.exit_code, 1);
    EXPECT_NE(wrong_sheet.out.find("В файлах нет листа с таким названием!"), std::string::npos)
        << wrong_sheet.out;
    EXPECT_NE(run_in(out, {QStringLiteral("--help")})
                  .out.find("find_diffrence SHEET1 SHEET2 FILE1 FILE2 FOLDER"),
              std::string::npos);
}

}  // namespace
}  // namespace sornela

namespace sornela {
namespace {

TEST(CliOperations, ProccessingDate) {
    const QString out = folder();
    const QString births = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Дата рождения</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>25.12.2006</t></is></c></row>)")
            .save("рождения.xlsx"));
    const CliRun run =
        run_in(out, {QStringLiteral("proccessing_date"), QStringLiteral("25.12.2024"),
                     QStringLiteral("Дата рождения"), births, out});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Данные успешно обработаны", out));
    EXPECT_EQ(
        QDir(out)
            .entryList({QStringLiteral("Результат обработки колонки Дата_рождения от *.xlsx")})
            .size(),
        1);
    EXPECT_EQ(run.log, "");

    const CliRun missing =
        run_in(out, {QStringLiteral("proccessing_date"), QStringLiteral("25.12.2024"),
                     QStringLiteral("Дата"), births, out});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(
        missing.out.find("В таблице нет такой колонки!\\nПроверьте написание названия колонки"),
        std::string::npos)
        << missing.out;
    EXPECT_NE(missing.log.find(" - AN ERROR HAS OCCURRED\n"), std::string::npos) << missing.log;

    EXPECT_NE(run_in(out, {QStringLiteral("--help")})
                  .out.find("proccessing_date DATE COLUMN INPUT FOLDER"),
              std::string::npos);
}

TEST(CliOperations, UnionTablesTakesTheParameterWorkbookOnlyInVariantV) {
    const QString out = folder();
    const QString data = out + QStringLiteral("/данные");
    QDir().mkpath(data);
    QFile::copy(book(), data + QStringLiteral("/школа.xlsx"));
    const QString reference = book();
    const CliRun run = run_in(out, {QStringLiteral("union_tables"), QStringLiteral("0"),
                                    QStringLiteral("1"), reference, data, out});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, success_line("Создание общей таблицы успешно завершено!!!", out));
    EXPECT_EQ(QDir(out)
                  .entryList({QStringLiteral("Слияние по варианту А Общая таблица от *.xlsx")})
                  .size(),
              1);
    EXPECT_EQ(
        QDir(out).entryList({QStringLiteral("Слияние по варианту А Ошибки от *.xlsx")}).size(), 1);

    const CliRun without_params = run_in(out, {QStringLiteral("union_tables"), QStringLiteral("2"),
                                               QString(), reference, data, out});
    EXPECT_EQ(without_params.exit_code, 1);
    EXPECT_NE(
        without_params.out.find(
            "Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы"),
        std::string::npos);
    const QString params = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet(
                "П",
                R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Лист1</t></is></c><c r="B1"><v>1</v></c></row>)")
            .save("параметры.xlsx"));
    const CliRun with_params = run_in(out, {QStringLiteral("union_tables"), QStringLiteral("2"),
                                            QString(), reference, data, out, params});
    EXPECT_EQ(with_params.exit_code, 0) << with_params.out;
}

TEST(CliOperations, MergingTwoTables) {
    const QString out = folder();
    const QString parameters = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>1</v></c></row>)")
            .save("параметры.xlsx"));
    const QString table = book();
    const CliRun run =
        run_in(out, {QStringLiteral("merging_two_tables"), parameters, QStringLiteral("Лист1"),
                     QStringLiteral("Лист1"), table, table, out});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, success_line("Данные успешно обработаны", out));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size(), 6);
    const CliRun beyond = run_in(
        out,
        {QStringLiteral("merging_two_tables"),
         QString::fromStdString(
             testing::WorkbookFixture()
                 .sheet("Лист1", R"(<row r="1"><c r="A1"><v>2</v></c><c r="B1"><v>1</v></c></row>)")
                 .save("параметры 2.xlsx")),
         QStringLiteral("Лист1"), QStringLiteral("Лист1"), table, table, out});
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE(beyond.log.find(" - AN ERROR HAS OCCURRED\n"), std::string::npos) << beyond.log;
    EXPECT_NE(beyond.log.find("IndexError: a key column number beyond its table"),
              std::string::npos)
        << beyond.log;
    EXPECT_NE(run_in(out, {QStringLiteral("--help")})
                  .out.find("merging_two_tables PARAMS SHEET1 SHEET2 FILE1 FILE2 FOLDER"),
              std::string::npos);
}

// A column of distinct codes: split by it, every row is a workbook of its own.
QString codes_book(int parts) {
    std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Код</t></is></c></row>)";
    for (int i = 1; i <= parts; ++i) {
        const std::string r = std::to_string(i + 1);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>К" +
                std::to_string(i) + "</t></is></c></row>";
    }
    return QString::fromStdString(
        testing::WorkbookFixture().sheet("Лист1", rows).save("коды.xlsx"));
}

// Ctrl+C during a long split: the run stops between workbooks, the ones written stay whole, no
// temporary file is left, and the exit status says the run was cancelled.
TEST(CliOperations, CtrlCStopsTheRunAtItsNextSafePoint) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "Ctrl+C is sent to another process as a Unix signal only";
#else
    constexpr int kParts = 3000;
    const QString codes = codes_book(kParts);
    const QString out = folder();
    QProcess process;
    process.setWorkingDirectory(out);
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), codes,
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForStarted());
    const auto written = [&] { return QDir(out).entryList({QStringLiteral("*.xlsx")}).size(); };
    while (written() < 3 && !process.waitForFinished(5)) {
    }
    ASSERT_EQ(process.state(), QProcess::Running) << "the split ended before Ctrl+C";
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(
        process.readAllStandardOutput().toStdString(),
        "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Операция отменена. Готовые файлы сохранены в папке\\n" +
            out.toStdString() + "\"}\n");
    const QStringList parts = QDir(out).entryList({QStringLiteral("*.xlsx")});
    EXPECT_GE(parts.size(), 3);
    EXPECT_LT(parts.size(), kParts);
    for (const QString& part : parts) {
        const auto table = read_sheet((out + QLatin1Char('/') + part).toStdString());
        ASSERT_TRUE(table.ok()) << part.toStdString();
        EXPECT_EQ(table->row_count(), 1u) << part.toStdString();
    }
    EXPECT_TRUE(testing::temporary_files_below(out.toStdString()).empty());
#endif
}

#ifdef Q_OS_LINUX
// A locale whose files are named pipes: a program that loads it waits, inside the set-up of the
// Qt application object, until each pipe is opened for writing.
class WaitingLocale {
  public:
    WaitingLocale() : folder_(QString::fromStdString(testing::fresh_folder("локали"))) {
        QDir(folder_).mkdir(kName);
        for (const char* category : kCategories)
            ::mkfifo(QFile::encodeName(file(category)).constData(), 0600);
    }
    QString folder() const { return folder_; }
    //! Lets the program that waits on one of the files go on (it reads no locale from it).
    void release() const {
        for (const char* category : kCategories) {
            const int fd =
                ::open(QFile::encodeName(file(category)).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    static constexpr const char* kName = "sornela_test";

  private:
    QString file(const char* category) const {
        return folder_ + QLatin1Char('/') + QLatin1String(kName) + QLatin1Char('/') +
               QLatin1String(category);
    }
    static constexpr const char* kCategories[] = {
        "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_TELEPHONE", "LC_ADDRESS",
        "LC_NAME",           "LC_PAPER",       "LC_MESSAGES",  "LC_MONETARY",
        "LC_COLLATE",        "LC_TIME",        "LC_NUMERIC",   "LC_CTYPE"};
    QString folder_;
};

// Where the process sleeps in the kernel ("wait_for_partner": opening a named pipe).
std::string waiting_in(qint64 pid) {
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) ? wchan.readAll().toStdString() : std::string();
}
#endif

// Ctrl+C while the program is still setting itself up (here: held in loading its locale, as the
// Qt application object does): it ended the process by the system's default, without a box. It
// now stops the run before it begins, with the cancellation box.
TEST(CliOperations, CtrlCWhileTheProgramStartsCancelsTheRun) {
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "a process's waiting place is seen in /proc on Linux only";
#else
    const WaitingLocale locale;
    const QString out = folder();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), locale.folder());
    environment.insert(QStringLiteral("LC_ALL"), QLatin1String(WaitingLocale::kName));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(out);
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), codes_book(3),
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (waiting_in(process.processId()) != "wait_for_partner" &&
           process.state() == QProcess::Running && waited.elapsed() < 20000) {
    }
    if (waiting_in(process.processId()) != "wait_for_partner") {
        locale.release();
        process.waitForFinished(60000);
        GTEST_SKIP() << "the program did not wait for its locale here";
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    QElapsedTimer released;
    released.start();
    while (!process.waitForFinished(5) && released.elapsed() < 60000) locale.release();
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(
        process.readAllStandardOutput().toStdString(),
        "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Операция отменена. Файлы не созданы.\"}\n");
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}), QStringList());
    EXPECT_TRUE(testing::temporary_files_below(out.toStdString()).empty());
#endif
}

// A wide table of distinct numbers, so that counting its values writes for a while.
QString wide_numbers_book() {
    constexpr int kColumns = 60, kRows = 4000;
    std::string rows = "<row r=\"1\">";
    for (int c = 0; c < kColumns; ++c)
        rows += "<c r=\"" + testing::column_letters(c) + "1\" t=\"inlineStr\"><is><t>К" +
                std::to_string(c) + "</t></is></c>";
    rows += "</row>";
    for (int r = 2; r <= kRows + 1; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < kColumns; ++c)
            rows += "<c r=\"" + testing::column_letters(c) + std::to_string(r) + "\"><v>" +
                    std::to_string(r * kColumns + c) + "</v></c>";
        rows += "</row>";
    }
    return QString::fromStdString(
        testing::WorkbookFixture().sheet("Лист1", rows).save("широкая.xlsx"));
}

// A request to terminate, or a second Ctrl+C, ends a run at once, whatever it is doing: no
// temporary folder or file of the run stays in the system's temporary folder.
TEST(CliOperations, ARunEndedAtOnceLeavesNothingInTheTemporaryFolder) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "signals are sent to another process on Unix only";
#else
    const QString book = wide_numbers_book();
    const struct {
        const char* label;
        std::vector<int> signal_numbers;
        int exit_code;
    } cases[] = {{"terminate", {SIGTERM}, 128 + SIGTERM},
                 {"second Ctrl+C", {SIGINT, SIGINT}, 128 + SIGINT}};
    for (const auto& c : cases) {
        const QString out = folder();
        const QString temporary = QString::fromStdString(testing::fresh_folder("временные"));
        const auto left = [&] {
            return QDir(temporary)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .join(QStringLiteral(", "))
                .toStdString();
        };
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(out);
        process.start(QString::fromUtf8(SORNELA_CLI),
                      {QStringLiteral("counting_by_category"), book, out});
        ASSERT_TRUE(process.waitForStarted());
        // Stopped once the run has a temporary folder of its own.
        while (left().empty() && !process.waitForFinished(1)) {
        }
        ASSERT_EQ(process.state(), QProcess::Running) << c.label << ": the run ended first";
        for (int signal_number : c.signal_numbers)
            ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal_number), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), c.exit_code) << c.label;
        EXPECT_EQ(left(), "") << c.label;
        EXPECT_TRUE(testing::temporary_files_below(out.toStdString()).empty()) << c.label;
    }
#endif
}

}  // namespace
}  // namespace sornela
