/*
 * Starts the command-line program as a separate process and checks what a user would see: exit
 * status, the JSON line on standard output, error.log and the files left behind. Most tests empty
 * one shared output folder, build small input workbooks, run the program there through run_in and
 * inspect the results. The commands themselves are described by a table of cases that a single
 * test walks through. Other tests compare the help with the README, expect status 2 for wrong
 * argument lists, and send signals to a running program. Those signal tests drive QProcess
 * themselves, because they must act while the program is still working.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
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

// Adds the text of error.log to the result. `log` is empty both for an empty error.log and for one
// that could not be opened.
struct CliRun {
    int exit_code;
    std::string out;
    std::string log;
};

// Runs the program with `folder` as its working folder, which is where it puts error.log when it
// can. The log is read only after the wait, so the text is what the run left at its end.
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

// One column with two different values. A split by column 1 therefore gives two workbooks, a
// search for duplicates finds none, and column number 2 lies beyond the table. Several cases below
// count on these facts, so another row or column here changes their expected files.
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
    // Both parts go in as they stand: `json_text` must already be escaped, so a line break is
    // written as a backslash and an n. The folder is compared character for character with the
    // path handed to the program.
    return "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"" +
           json_text + "\", \"folder\": \"" + folder.toStdString() + "\"}\n";
}

// Returns the same path each time and empties it first. A call therefore wipes what an earlier run
// left there, so look at one run's files before calling it for the next.
QString folder() {
    const QString path = QString::fromStdString(testing::test_folder()) + QStringLiteral("/вывод");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

TEST(CliOperations, VersionIsTheProgramsVersion) {
    const CliRun run = run_in(folder(), {QStringLiteral("--version")});
    EXPECT_EQ(run.exit_code, 0);
    // The three literals are joined at compile time, so SORNELA_VERSION has to be a string
    // literal.
    EXPECT_EQ(run.out, "sornela-cli " SORNELA_VERSION "\n");
}

// A working folder where error.log cannot be made (a folder holds its name): the run still
// logs, in the user's data folder. On Linux that is a folder of the test's own; Windows gives the
// program the user's own %LOCALAPPDATA%, where the log must be the one this run wrote.
TEST(CliOperations, TheLogGoesToTheUsersDataFolderWhenTheWorkingFolderCannotHoldIt) {
    const QString out = folder();
    ASSERT_TRUE(QDir(out).mkdir(QStringLiteral("error.log")));
    QProcess process;
#if defined(Q_OS_WIN)
    const QString data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Two seconds of slack let a file time slightly behind the clock still count as this run's. A
    // log left by an earlier run is older than that and fails the comparison below.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
#else
    const QString data_home = QString::fromStdString(testing::fresh_folder("данные"));
    // setProcessEnvironment replaces the whole environment, so the system's variables are copied
    // first and only XDG_DATA_HOME is changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    process.setProcessEnvironment(environment);
#endif
    process.setWorkingDirectory(out);
    // An ordinary split that should succeed, so status 0 shows that a log that cannot be made in
    // the working folder does not fail the command.
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), book(),
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    const QFileInfo log(data_home + QStringLiteral("/Sornela/Sornela/error.log"));
    EXPECT_TRUE(log.isFile());
#if defined(Q_OS_WIN)
    EXPECT_GE(log.lastModified(), started);
#endif
    // The folder that took the log's name must still be there: the program may not replace it with
    // a file.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/error.log")).isDir());
}

// Two forms with 2 and 5 in B3 of the sheet "Анкета" in the folder "формы", and parameters that
// name B3 as `address` on a row that starts with the sheet's name (after the sheet's own row,
// which parameters for several workbooks begin with).
QString forms_and_params(const QString& address) {
    testing::fresh_folder("формы");
    // Gives 2.xlsx and 5.xlsx in the folder that forms_folder() names. Their number is what the
    // text «2 из 2» in the extraction case rests on.
    for (const char* value : {"2", "5"})
        testing::WorkbookFixture()
            .sheet("Анкета", std::string(R"(<row r="3"><c r="B3"><v>)") + value + "</v></c></row>")
            .save(std::string("формы/") + value + ".xlsx");
    // `address` is put straight into the sheet's XML, so it may hold no character that XML
    // reserves. Extraction passes the single cell "B3", the counting report the range "B3:B3".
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

// The two-sheet workbook of the batch run and its folder of one template.
QString batch_templates() {
    const QString templates =
        QString::fromStdString(testing::test_folder()) + QStringLiteral("/шаблоны");
    QDir().mkpath(templates);
    // Opening for writing truncates the file, so repeated calls leave one template. Its two fields
    // come from different sheets of batch_data(): Пол is a column of «Данные», Город a row of
    // «Константы». The case expects the result to be called «Анкета _М.docx», without the word
    // «раздельный».
    QFile templ(templates + QStringLiteral("/Анкета раздельный.docx"));
    templ.open(QIODevice::WriteOnly);
    const std::string bytes =
        testing::docx_bytes("<w:p><w:r><w:t>{{Пол}} {{Город}}</w:t></w:r></w:p>");
    templ.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return templates;
}

// One data row and one template make one document. Adding a row here changes the number of files
// the batch case has to expect.
QString batch_data() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Константы", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Имя</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Город</t></is></c><c r="B2" t="inlineStr"><is><t>Омск</t></is></c></row>)")
            .sheet("Данные", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
            .save("пакет.xlsx"));
}

// The field is named like the only column of book(), so the same pair serves both document
// generation and the preview.
QString word_template() {
    return QString::fromStdString(testing::write_file(
        "шаблон.docx", testing::docx_bytes("<w:p><w:r><w:t>{{Пол}}</w:t></w:r></w:p>")));
}

// The heading is ФИО, which the successful case names. The failing case asks for «Имя» in the same
// workbook, so only the column name differs between the two.
QString names_book() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Петрова Анна Сергеевна</t></is></c></row>)")
            .save("фио.xlsx"));
}

QString forms_folder() {
    return QString::fromStdString(testing::test_folder()) + QStringLiteral("/формы");
}

// Compared with book(), the sheet has another name and the last value is М instead of Ж. The sheet
// name matters: a case that asks for «Лист1» in this workbook has to fail.
QString changed_book() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Итог", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>М</t></is></c></row>)")
            .save("пол итог.xlsx"));
}

// The date is stored as text, not as a numeric Excel date, so the command has to read the
// day.month.year form itself.
QString births_book() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Лист1",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Дата рождения</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>25.12.2006</t></is></c></row>)")
            .save("рождения.xlsx"));
}

// A folder of one workbook to merge, inside the output folder.
QString union_data(const QString& out) {
    const QString data = out + QStringLiteral("/данные");
    QDir().mkpath(data);
    // QFile::copy does not overwrite, so `out` must have been emptied before this call, as
    // folder() does. The copy sits one level down, where the check that counts files in `out` does
    // not see it.
    QFile::copy(book(), data + QStringLiteral("/школа.xlsx"));
    return data;
}

// Shares its file name with the parameters of other commands. This works because each case writes
// its own parameters just before its run.
QString union_params() {
    return QString::fromStdString(
        testing::WorkbookFixture()
            .sheet(
                "П",
                R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Лист1</t></is></c><c r="B1"><v>1</v></c></row>)")
            .save("параметры.xlsx"));
}

// Builds a pair of key columns: `first_key` for the first table and 1 for the second. The key goes
// into a numeric cell, so it has to be the text of a number. With the one-column book() on both
// sides, "1" can be joined and "2" is out of range.
QString join_params(const char* first_key, const char* name) {
    return QString::fromStdString(testing::WorkbookFixture()
                                      .sheet("Лист1", std::string(R"(<row r="1"><c r="A1"><v>)") +
                                                          first_key +
                                                          R"(</v></c><c r="B1"><v>1</v></c></row>)")
                                      .save(name));
}

// What a command prints: the whole box line, or a text its error box holds.
struct Printed {
    // Success compares the whole line, folder included, and WholeError the whole error line.
    // ErrorHolding only looks for the text somewhere in the output. Unchecked ignores the output,
    // while the status, files and log of the case are still checked.
    enum Kind { Success, WholeError, ErrorHolding, Unchecked } kind;
    const char* text;
};

// The line of an error box.
std::string error_line(const std::string& json_text) {
    // Unlike success_line, an error box has no "folder" entry.
    return "{\"box\": \"error\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"" +
           json_text + "\"}\n";
}

// One run of a command: its arguments (made in the output folder given), its exit status, what
// it prints, the files it leaves there (a name pattern and how many files match it) and what
// error.log holds (an empty list: nothing is checked; {""}: the log is empty).
struct CommandCase {
    const char* label;
    // A function and not a ready list, because building the arguments also writes the input files.
    // It has to run after the output folder has been emptied, or inputs placed inside that folder
    // would be lost.
    std::function<QStringList(const QString& out)> arguments;
    int exit_code;
    Printed printed;
    // Patterns are matched by QDir against plain files directly in the output folder. An empty
    // list checks nothing, so it does not state that no file was made.
    std::vector<std::pair<QString, int>> files;
    std::vector<const char*> logged;
};

// The words the command line takes for a flag. UsageErrors expects the Russian «да» and «Да» to be
// refused with status 2.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Built once, on the first call. The lambdas capture nothing and create their input only when
// called, so building the table writes no file.
const std::vector<CommandCase>& command_cases() {
    static const std::vector<CommandCase> cases{
        {"split_table",
         [](const QString& out) {
             // The spaces around the column number are deliberate: " 1 " must still be read as
             // column 1 and give one workbook for each of the two values.
             return QStringList{QStringLiteral("split_table"), book(), QStringLiteral(" 1 "),
                                QStringLiteral("1"), out};
         },
         0,
         {Printed::Success, "Разделение таблицы завершено!"},
         {{QStringLiteral("М.xlsx"), 1}, {QStringLiteral("Ж.xlsx"), 1}},
         {""}},
        {"split_table, a column number that is no number",
         [](const QString& out) {
             // A column number that is no number gets past the check of the argument list. The
             // operation itself reports it, with a box, a log entry and status 1, not status 2.
             return QStringList{QStringLiteral("split_table"), book(), QStringLiteral("первая"),
                                QStringLiteral("0"), out};
         },
         1,
         {Printed::WholeError, "Введите целое числа начиная с 1 !!!"},
         {},
         {" - split_table - ERROR - processing_split_table: ", " - AN ERROR HAS OCCURRED\n"}},
        {"generate_docs_from_template",
         [](const QString& out) {
             // The value of the column «Пол» is added to the given name, so the rows М and Ж
             // become «Анкета М.docx» and «Анкета Ж.docx». The arguments are positional, so the
             // empty strings have to stay to keep the later flags in place.
             return QStringList{QStringLiteral("generate_docs_from_template"),
                                word_template(),
                                book(),
                                QStringLiteral("Пол"),
                                QStringLiteral("Анкета"),
                                out,
                                QString(),
                                kNo,
                                kNo,
                                kNo,
                                kNo,
                                QString(),
                                kNo};
         },
         0,
         {Printed::Success, "Создание документов завершено!"},
         {{QStringLiteral("Анкета М.docx"), 1}, {QStringLiteral("Анкета Ж.docx"), 1}},
         {}},
        {"processing_create_batch_documents",
         [](const QString& out) {
             return QStringList{QStringLiteral("processing_create_batch_documents"), batch_data(),
                                batch_templates(), out, QStringLiteral("Пол")};
         },
         0,
         {Printed::Success, "Создание документов успешно завершено !"},
         {{QStringLiteral("Анкета _М.docx"), 1}},
         {}},
        {"preview_document",
         [](const QString& out) {
             // Rows are counted as on the sheet, heading included: 1 is the heading, 2 is М and 3
             // is Ж. The last argument is a file path here, yet the success line is still expected
             // to name the folder that holds it.
             return QStringList{QStringLiteral("preview_document"), word_template(), book(),
                                QStringLiteral("3"), out + QStringLiteral("/строка 3.docx")};
         },
         0,
         {Printed::Success, "Документ строки 3 записан в файл «строка 3.docx»"},
         {{QStringLiteral("строка 3.docx"), 1}},
         {""}},
        {"prepare_list",
         [](const QString& out) {
             // Column 1 holds two different values, so the expected workbook is «Дублей не
             // обнаружено.xlsx». In the patterns, * covers the part of a name that the test leaves
             // open.
             return QStringList{
                 QStringLiteral("prepare_list"), book(), out, kYes, kNo, kYes, QStringLiteral("1")};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("Дублей не обнаружено.xlsx"), 1},
          {QStringLiteral("Ошибок пол.xlsx"), 1},
          {QStringLiteral("Дубликаты в каждой колонке *.xlsx"), 1}},
         {}},
        {"prepare_list, key columns that are no numbers",
         [](const QString& out) {
             // The same call with a word for the key columns. The log names this operation
             // preparation_list, not prepare_list as on the command line.
             return QStringList{QStringLiteral("prepare_list"), book(), out, kNo, kNo, kYes,
                                QStringLiteral("два")};
         },
         1,
         {Printed::ErrorHolding, "Введите числа через запятую. Например 3,8,25,1"},
         {},
         {" - preparation_list - ERROR - "}},
        {"declension_fio_by_case",
         [](const QString& out) {
             return QStringList{QStringLiteral("declension_fio_by_case"), QStringLiteral("ФИО"),
                                names_book(), out};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("ФИО по падежам от *.xlsx"), 1}},
         {}},
        {"declension_fio_by_case, a column the table lacks",
         [](const QString& out) {
             return QStringList{QStringLiteral("declension_fio_by_case"), QStringLiteral("Имя"),
                                names_book(), out};
         },
         1,
         {Printed::ErrorHolding, "В таблице не найдена указанная колонка c ФИО: Имя"},
         {},
         {}},
        {"extract_data_from_hard_xlsx",
         [](const QString& out) {
             // Both forms have the sheet and the cell that the parameters name, which gives «2 из
             // 2». The reported text holds a JSON line break, hence the doubled backslash.
             const QString params = forms_and_params(QStringLiteral("B3"));
             return QStringList{QStringLiteral("extract_data_from_hard_xlsx"), kNo, params,
                                forms_folder(), out};
         },
         0,
         {Printed::Success, "Обработка файлов успешно завершена!\\nОбработано файлов:  2 из 2"},
         {{QStringLiteral("Итоговые значения *.xlsx"), 1}},
         {}},
        {"extract_data_from_hard_xlsx, no data folder",
         [](const QString& out) {
             // An empty string still counts as an argument, so the list is complete and the
             // operation itself reports the folder, with status 1.
             return QStringList{QStringLiteral("extract_data_from_hard_xlsx"), kNo,
                                forms_and_params(QStringLiteral("B3")), QString(), out};
         },
         1,
         {Printed::ErrorHolding, "В выбранной папке отсутствуют файлы Excel (xlsx))"},
         {},
         {}},
        {"counting_table_report",
         [](const QString& out) {
             // The forms lie outside `out`, so the three workbooks counted there are results and
             // not input.
             const QString params = forms_and_params(QStringLiteral("B3:B3"));
             return QStringList{QStringLiteral("counting_table_report"), params, forms_folder(),
                                out};
         },
         0,
         {Printed::Success, "Подсчет данных завершен!!!"},
         {{QStringLiteral("*.xlsx"), 3}},
         {}},
        {"counting_table_report, one folder for the reports and the results",
         [](const QString&) {
             // The output folder goes unused: the folder of the forms is given twice to provoke
             // the refusal.
             const QString params = forms_and_params(QStringLiteral("B3:B3"));
             return QStringList{QStringLiteral("counting_table_report"), params, forms_folder(),
                                forms_folder()};
         },
         1,
         {Printed::ErrorHolding, "Выберите разные папки в качестве исходной и конечной"},
         {},
         {}},
        {"counting_by_category",
         [](const QString& out) {
             return QStringList{QStringLiteral("counting_by_category"), book(), out};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("Подсчет частоты значений для всех колонок таблицы от *.xlsx"), 1}},
         {}},
        {"counting_quantitative_stat",
         [](const QString& out) {
             return QStringList{QStringLiteral("counting_quantitative_stat"), book(), out};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("Подсчет базовых статистик для всех колонок таблицы от *.xlsx"), 1}},
         {}},
        {"generate_svod_for_columns",
         [](const QString& out) {
             // Grouping and counted columns are two separate arguments. The failing case below
             // changes only the last one, from "0" to "1", so that both name the same column.
             return QStringList{QStringLiteral("generate_svod_for_columns"),
                                book(),
                                QStringLiteral("Лист1"),
                                out,
                                QStringLiteral("1"),
                                QStringLiteral("0")};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("Сводные данные *.xlsx"), 1}},
         {}},
        {"generate_svod_for_columns, the same column to group by and to count",
         [](const QString& out) {
             return QStringList{QStringLiteral("generate_svod_for_columns"),
                                book(),
                                QStringLiteral("Лист1"),
                                out,
                                QStringLiteral("1"),
                                QStringLiteral("1")};
         },
         1,
         {Printed::ErrorHolding, "Порядковые номера колонок должны быть разными."},
         {},
         {" - ERROR - ", "SameColumns: {'1'}"}},
        {"find_diffrence",
         [](const QString& out) {
             // Both sheet names come before both files: «Лист1» belongs to book() and «Итог» to
             // changed_book(). Swapping one pair without the other would ask for sheets that are
             // not there.
             return QStringList{QStringLiteral("find_diffrence"),
                                QStringLiteral("Лист1"),
                                QStringLiteral("Итог"),
                                book(),
                                changed_book(),
                                out};
         },
         0,
         {Printed::Success, "Таблицы успешно обработаны"},
         {{QStringLiteral("Разница между 2 таблицами *.xlsx"), 1}},
         {}},
        {"find_diffrence, a sheet the second table lacks",
         [](const QString& out) {
             // The first table does have «Лист1», so the error can only come from the second one.
             return QStringList{QStringLiteral("find_diffrence"),
                                QStringLiteral("Лист1"),
                                QStringLiteral("Лист1"),
                                book(),
                                changed_book(),
                                out};
         },
         1,
         {Printed::ErrorHolding, "В файлах нет листа с таким названием!"},
         {},
         {}},
        {"proccessing_date",
         [](const QString& out) {
             // The heading has a space, but the expected file name has an underscore in its place:
             // «Дата рождения» becomes «Дата_рождения».
             return QStringList{QStringLiteral("proccessing_date"), QStringLiteral("25.12.2024"),
                                QStringLiteral("Дата рождения"), births_book(), out};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("Результат обработки колонки Дата_рождения от *.xlsx"), 1}},
         {""}},
        {"proccessing_date, a column the table lacks",
         [](const QString& out) {
             return QStringList{QStringLiteral("proccessing_date"), QStringLiteral("25.12.2024"),
                                QStringLiteral("Дата"), births_book(), out};
         },
         1,
         {Printed::ErrorHolding,
          "В таблице нет такой колонки!\\nПроверьте написание названия колонки"},
         {},
         {" - AN ERROR HAS OCCURRED\n"}},
        {"union_tables",
         [](const QString& out) {
             // The variant is given as a number but named by a letter in the results: "0" writes
             // files called «варианту А», and "2" is the variant В of the cases below.
             return QStringList{QStringLiteral("union_tables"),
                                QStringLiteral("0"),
                                QStringLiteral("1"),
                                book(),
                                union_data(out),
                                out};
         },
         0,
         {Printed::Success, "Создание общей таблицы успешно завершено!!!"},
         {{QStringLiteral("Слияние по варианту А Общая таблица от *.xlsx"), 1},
          {QStringLiteral("Слияние по варианту А Ошибки от *.xlsx"), 1}},
         {}},
        // The parameter workbook is taken only in variant В, which needs it.
        {"union_tables, variant В without its parameters",
         [](const QString& out) {
             // The parameter workbook is an optional last argument. Leaving it out is therefore no
             // usage error with status 2: the operation starts, finds it missing and answers with
             // a box and status 1.
             return QStringList{QStringLiteral("union_tables"),
                                QStringLiteral("2"),
                                QString(),
                                book(),
                                union_data(out),
                                out};
         },
         1,
         {Printed::ErrorHolding,
          "Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы"},
         {},
         {}},
        {"union_tables, variant В with its parameters",
         [](const QString& out) {
             // Only status 0 is checked, which is enough to show that the extra argument is
             // accepted and used without an error.
             return QStringList{QStringLiteral("union_tables"),
                                QStringLiteral("2"),
                                QString(),
                                book(),
                                union_data(out),
                                out,
                                union_params()};
         },
         0,
         {Printed::Unchecked, ""},
         {},
         {}},
        {"merging_two_tables",
         [](const QString& out) {
             // One workbook serves as both tables, so each key value finds its partner in the
             // other.
             const QString table = book();
             return QStringList{QStringLiteral("merging_two_tables"),
                                join_params("1", "параметры.xlsx"),
                                QStringLiteral("Лист1"),
                                QStringLiteral("Лист1"),
                                table,
                                table,
                                out};
         },
         0,
         {Printed::Success, "Данные успешно обработаны"},
         {{QStringLiteral("*.xlsx"), 6}},
         {}},
        {"merging_two_tables, a key column beyond the table",
         [](const QString& out) {
             // book() has a single column, so key column 2 does not exist. The printed text is
             // left open here and the cause is looked for in the log.
             const QString table = book();
             return QStringList{QStringLiteral("merging_two_tables"),
                                join_params("2", "параметры 2.xlsx"),
                                QStringLiteral("Лист1"),
                                QStringLiteral("Лист1"),
                                table,
                                table,
                                out};
         },
         1,
         {Printed::Unchecked, ""},
         {},
         {" - AN ERROR HAS OCCURRED\n", "IndexError: a key column number beyond its table"}},
    };
    return cases;
}

TEST(CliOperations, EveryCommandPrintsItsBoxesAndWritesItsFiles) {
    for (const CommandCase& c : command_cases()) {
        // The order matters: folder() empties the output folder, then the arguments are built, and
        // some of them put input into it. EXPECT is used throughout, so one failing case does not
        // stop the others, and the label tells which one failed.
        const QString out = folder();
        const CliRun run = run_in(out, c.arguments(out));
        EXPECT_EQ(run.exit_code, c.exit_code) << c.label << "\n" << run.out;
        switch (c.printed.kind) {
            case Printed::Success:
                EXPECT_EQ(run.out, success_line(c.printed.text, out)) << c.label;
                break;
            case Printed::WholeError:
                EXPECT_EQ(run.out, error_line(c.printed.text)) << c.label;
                break;
            case Printed::ErrorHolding:
                EXPECT_NE(run.out.find(c.printed.text), std::string::npos) << c.label << run.out;
                break;
            case Printed::Unchecked:
                break;
        }
        for (const auto& [pattern, count] : c.files)
            EXPECT_EQ(QDir(out).entryList({pattern}, QDir::Files).size(), count)
                << c.label << ": " << pattern.toStdString();
        // The copy into a std::string turns the literal into something that can be tested for
        // emptiness. An empty entry asks for an empty log, while other entries only have to occur
        // somewhere in it.
        for (const std::string logged : c.logged) {
            if (logged.empty())
                EXPECT_EQ(run.log, "") << c.label;
            else
                EXPECT_NE(run.log.find(logged), std::string::npos) << c.label << run.log;
        }
    }
}

// The help names every command with its arguments.
TEST(CliOperations, HelpNamesEveryCommandWithItsArguments) {
    const CliRun help = run_in(folder(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exit_code, 0);
    // Searched for as plain parts of the output, so neither indentation nor order counts here. The
    // order is compared by the README test below.
    for (const char* line : {
             "declension_fio_by_case COLUMN INPUT FOLDER",
             "generate_svod_for_columns INPUT SHEET FOLDER GROUPS TARGETS",
             "counting_by_category INPUT FOLDER",
             "split_table FILE COLUMN_NUMBER VARIANT(0|1) FOLDER",
             "extract_data_from_hard_xlsx FLAG(Yes|No) PARAMS DATA_FOLDER OUT_FOLDER",
             "counting_table_report PARAMS REPORT_FOLDER OUT_FOLDER",
             "find_diffrence SHEET1 SHEET2 FILE1 FILE2 FOLDER",
             "proccessing_date DATE COLUMN INPUT FOLDER",
             "merging_two_tables PARAMS SHEET1 SHEET2 FILE1 FILE2 FOLDER",
         })
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
}

// The operations README's command line section lists, each on one line (a line ending in "\"
// goes on on the next), are those the help lists, in its order.
std::vector<std::string> readme_commands() {
    QFile readme(QStringLiteral(SORNELA_README));
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    std::vector<std::string> commands;
    std::string pending;
    for (const QByteArray& raw : readme.readAll().split('\n')) {
        // Trimming removes the indentation and also the carriage return of a file with Windows
        // line ends, which would otherwise hide a closing backslash.
        std::string line = QString::fromUtf8(raw).trimmed().toStdString();
        // Outside a command, only a line that begins with the program's name starts one. Once
        // `pending` holds text, the next line is taken whatever it begins with.
        if (pending.empty() && line.rfind("sornela-cli ", 0) != 0) continue;
        const bool goes_on = !line.empty() && line.back() == '\\';
        if (goes_on) line = QString::fromStdString(line).chopped(1).trimmed().toStdString();
        // Pieces are joined with a single space. «sornela-cli prepare_list A \» followed by «B C»
        // becomes «sornela-cli prepare_list A B C», and the program's name is then cut off before
        // the command is stored.
        pending += (pending.empty() ? "" : " ") + line;
        if (goes_on) continue;
        commands.push_back(pending.substr(std::string("sornela-cli ").size()));
        pending.clear();
    }
    return commands;
}

std::vector<std::string> help_commands() {
    const std::string help = run_in(folder(), {QStringLiteral("--help")}).out;
    // The block runs from this heading to the first blank line after it. mid(1) then drops the
    // heading, so a blank line between two operations would end the list early.
    const std::size_t from = help.find("Operations:\n");
    const std::size_t to = help.find("\n\n", from);
    std::vector<std::string> commands;
    for (const QString& line :
         QString::fromStdString(help.substr(from, to - from)).split(QLatin1Char('\n')).mid(1))
        commands.push_back(line.trimmed().toStdString());
    return commands;
}

TEST(CliOperations, TheReadmeListsTheCommandsOfTheHelp) {
    // rfind(text, 0) != 0 means "does not begin with". The README also shows the general form,
    // read_sheet, check_template and options, which are left out before the two lists are
    // compared. Equality covers the order and the argument names too.
    std::vector<std::string> listed;
    for (const std::string& command : readme_commands())
        if (command.rfind("OPERATION", 0) != 0 && command.rfind("read_sheet", 0) != 0 &&
            command.rfind("check_template", 0) != 0 && command.rfind("--", 0) != 0)
            listed.push_back(command);
    EXPECT_EQ(listed, help_commands());
}

// Argument lists the command line refuses before any work: too few or too many arguments, a
// Yes/No flag or a variant outside its choices, an unknown operation. Each exits with status 2.
TEST(CliOperations, UsageErrors) {
    const QString out = folder();
    const QString table = book();
    const QString templ = QString::fromStdString(testing::write_file(
        "шаблон.docx", testing::docx_bytes("<w:p><w:r><w:t>{{Пол}}</w:t></w:r></w:p>")));
    const QString no = QStringLiteral("No");
    // The workbook, template and folder passed here exist, so status 2 stems from the argument
    // list and not from a file that cannot be found. Most entries differ from a valid call in one
    // point, such as "3" for the variant of union_tables or «А» for that of split_table.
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
    // The joined arguments in the message tell which list was accepted, as the entries have no
    // labels.
    for (const QStringList& arguments : refused)
        EXPECT_EQ(run_in(out, arguments).exit_code, 2) << arguments.join(' ').toStdString();
}

// A column of distinct codes: split by it, every row is a workbook of its own.
QString codes_book(int parts) {
    // Gives the heading plus `parts` rows with the codes К1, К2 and so on. Row 1 is the heading,
    // so code i stands in row i + 1: К1 is in A2. A split by column 1 makes `parts` workbooks.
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
    // Large enough for the split to be still going on when the first three workbooks appear. With
    // too small a number the run would be over before the signal, and the check of the process
    // state would stop the test.
    constexpr int kParts = 3000;
    const QString codes = codes_book(kParts);
    const QString out = folder();
    QProcess process;
    process.setWorkingDirectory(out);
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), codes,
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForStarted());
    const auto written = [&] { return QDir(out).entryList({QStringLiteral("*.xlsx")}).size(); };
    // Waits until three workbooks are there or the process has ended. Each round pauses up to 5 ms
    // inside waitForFinished, which also lets QProcess notice the end.
    while (written() < 3 && !process.waitForFinished(5)) {
    }
    ASSERT_EQ(process.state(), QProcess::Running) << "the split ended before Ctrl+C";
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    // A process killed by the signal would be reported as CrashExit. NormalExit shows that the
    // program caught SIGINT and left by itself; 130 is 128 plus the signal's number, 2.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(
        process.readAllStandardOutput().toStdString(),
        "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Операция отменена. Готовые файлы сохранены в папке\\n" +
            out.toStdString() + "\"}\n");
    // Listed again after the end, since more workbooks may have been written between the third one
    // and the stop.
    const QStringList parts = QDir(out).entryList({QStringLiteral("*.xlsx")});
    EXPECT_GE(parts.size(), 3);
    EXPECT_LT(parts.size(), kParts);
    for (const QString& part : parts) {
        // Reading each workbook back proves that none was cut off halfway. The codes are all
        // different, so each part holds exactly one row below its heading.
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
    // Lays the folder out as <folder>/sornela_test/<category>, which is how the C library looks
    // for a locale under LOCPATH. Opening a named pipe for reading blocks until someone opens it
    // for writing, and that is what holds the program. There is a pipe for each listed category,
    // so the test does not depend on which one is loaded first.
    WaitingLocale() : folder_(QString::fromStdString(testing::fresh_folder("локали"))) {
        QDir(folder_).mkdir(kName);
        for (const char* category : kCategories)
            ::mkfifo(QFile::encodeName(file(category)).constData(), 0600);
    }
    // The parent of the locale's own folder, as LOCPATH needs it; the locale is then chosen by
    // kName.
    QString folder() const { return folder_; }
    //! Lets the program that waits on one of the files go on (it reads no locale from it).
    void release() const {
        // O_NONBLOCK keeps the test itself from hanging: opening a pipe for writing fails at once
        // when nobody is reading it. Where the program does wait, the open succeeds and wakes it,
        // and closing without a write gives it an empty file. One call frees only a wait that
        // exists at that moment, so callers may need to repeat it.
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
    // An unreadable entry gives an empty string, which matches no waiting place and so leads to a
    // skipped test, not a failed one.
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
    // Both variables are needed: LOCPATH says where locales are looked for, and LC_ALL selects the
    // one with the pipes over any other locale setting.
    environment.insert(QStringLiteral("LOCPATH"), locale.folder());
    environment.insert(QStringLiteral("LC_ALL"), QLatin1String(WaitingLocale::kName));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(out);
    // Three codes are enough, because the run should not write a single workbook. If the signal
    // were ignored, the files found at the end would show it.
    process.start(QString::fromUtf8(SORNELA_CLI), {QStringLiteral("split_table"), codes_book(3),
                                                   QStringLiteral("1"), QStringLiteral("1"), out});
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Waits up to 20 seconds for the program to reach a pipe. A signal sent earlier might arrive
    // before the program has prepared for it, and one sent later would test an ordinary running
    // split.
    while (waiting_in(process.processId()) != "wait_for_partner" &&
           process.state() == QProcess::Running && waited.elapsed() < 20000) {
    }
    // Where the program does not stop at a pipe, the state under test cannot be set up, so the
    // test is skipped. The pipes are released first in case it has just arrived at one.
    if (waiting_in(process.processId()) != "wait_for_partner") {
        locale.release();
        process.waitForFinished(60000);
        GTEST_SKIP() << "the program did not wait for its locale here";
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    QElapsedTimer released;
    // The loop releases the pipes again in each round for up to 60 seconds, because the program
    // may go from one pipe to the next and be held once more.
    released.start();
    while (!process.waitForFinished(5) && released.elapsed() < 60000) locale.release();
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    // The text differs from that of a split stopped midway: nothing was written, so it says that
    // no files were made and names no folder.
    EXPECT_EQ(
        process.readAllStandardOutput().toStdString(),
        "{\"box\": \"info\", \"title\": \"Сорнела Обработка таблиц и создание документов\", \"text\": \"Операция отменена. Файлы не созданы.\"}\n");
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}), QStringList());
    EXPECT_TRUE(testing::temporary_files_below(out.toStdString()).empty());
#endif
}

// A wide table of distinct numbers, so that counting its values writes for a while.
QString wide_numbers_book() {
    // Gives 240,000 numbers, none of them repeated: r * 60 + c with c below 60 is different for
    // each cell. The first, in row 2, is 120 and the last, in row 4001, is 240119. Fewer cells
    // would shorten the time in which the signal can be sent.
    constexpr int kColumns = 60, kRows = 4000;
    std::string rows = "<row r=\"1\">";
    for (int c = 0; c < kColumns; ++c)
        rows += "<c r=\"" + testing::column_letters(c) + "1\" t=\"inlineStr\"><is><t>К" +
                std::to_string(c) + "</t></is></c>";
    rows += "</row>";
    // Data starts in row 2, below the heading, so the last row is kRows + 1.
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
    // Made once, as both cases only read it. Within this test the name hides the function book().
    const QString book = wide_numbers_book();
    // The expected status is 128 plus the signal's number: 143 for SIGTERM and 130 for SIGINT.
    const struct {
        const char* label;
        std::vector<int> signal_numbers;
        int exit_code;
    } cases[] = {{"terminate", {SIGTERM}, 128 + SIGTERM},
                 {"second Ctrl+C", {SIGINT, SIGINT}, 128 + SIGINT}};
    for (const auto& c : cases) {
        const QString out = folder();
        // An empty temporary folder for each case, handed to the program as TMPDIR. Whatever
        // appears in it comes from this run, and other programs' temporary files cannot disturb
        // the check.
        const QString temporary = QString::fromStdString(testing::fresh_folder("временные"));
        // Lists hidden and system entries too, so that a leftover with a leading dot is not
        // missed. The names come back as one string, which lets a failed check print what stayed
        // behind.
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
        // The loop above also ends when the process does. Signals make sense only while it runs,
        // so a run that was too quick stops the test here.
        ASSERT_EQ(process.state(), QProcess::Running) << c.label << ": the run ended first";
        for (int signal_number : c.signal_numbers)
            ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal_number), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), c.exit_code) << c.label;
        // Checked after the process has ended: its temporary folder, which was there when the
        // signal was sent, has to be gone. The output folder is checked separately, since a
        // workbook being written may have its temporary file there.
        EXPECT_EQ(left(), "") << c.label;
        EXPECT_TRUE(testing::temporary_files_below(out.toStdString()).empty()) << c.label;
    }
#endif
}

}  // namespace
}  // namespace sornela
