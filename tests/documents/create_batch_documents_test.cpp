/*
 * Checks the batch run that fills a folder of docx templates from a workbook, by running the
 * operation on real files and reading the result folder back. A test lays out templates with
 * put(), builds the workbook with data_file(), starts the operation through run() and compares the
 * message boxes, file names and document text. The folders stay on disk under the test folder, so
 * a test picks its own folder names and empties them with fresh_folder() before writing. The last
 * test calls the date and column name helpers directly and needs no files.
 */
#include "documents/create_batch_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "documents/docx_package.h"
#include "support/docx_fixture.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::paragraph;
// Box text of a run that ended well; run() also hands it to the reporter to work out the success
// folders to expect.
const std::string kDone = "info: Создание документов успешно завершено !";

using testing::text_grid_xml;

// The first row is the header. The padded organization name must come out as "ООО Ромашка", with
// the outer spaces gone and the inner three reduced to one.
const std::vector<std::vector<std::string>> kConstants{{"Константа", "Значение"},
                                                       {"Организация", "  ООО   Ромашка "},
                                                       {"Дата_договора", "05.02.2024"},
                                                       {"Итого сумма", "не дойдет"}};
// Two rows share the name "Иванов" to force a numbered file name. 31 February is no real date and
// must print as nothing. The columns "Дата_рождения" and "Дата рождения" differ only by the space,
// which decides whether a template can refer to them.
const std::vector<std::vector<std::string>> kData{
    {"ФИО", "Дата_рождения", "Дата рождения", "Сумма"},
    {"Иванов", "31.02.2024", "2024-02-05", "100"},
    {"Петров", "2024-02-05", "", ""},
    {"Иванов", "", "", "5"}};

std::string data_file(const std::vector<std::vector<std::string>>& constants = kConstants,
                      const std::vector<std::vector<std::string>>& data = kData) {
    // Sheet order matters: constants come first and the data rows second, since the operation
    // finds the data sheet by position. The file name is the same for each call.
    return testing::WorkbookFixture()
        .sheet("Константы", text_grid_xml(constants))
        .sheet("Данные", text_grid_xml(data))
        .save("пакет.xlsx");
}

std::string fresh_folder(const std::string& name) {
    const std::string path = testing::test_folder() + "/" + name;
    // Leftovers of an earlier test run would show up in files_under() or change the numbering of
    // names, so the folder is emptied and made again.
    QDir(QString::fromStdString(path)).removeRecursively();
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

void put(const std::string& folder, const std::string& file, const std::string& body) {
    // The file may carry subfolders, as in "Отдел/Склад/Итоги.docx"; QFile does not create them,
    // so the parent path is made first.
    QDir().mkpath(QFileInfo(QString::fromStdString(folder + "/" + file)).absolutePath());
    QFile out(QString::fromStdString(folder + "/" + file));
    out.open(QIODevice::WriteOnly);
    const std::string bytes = testing::docx_bytes(body);
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::vector<std::string> files_under(const std::string& folder) {
    std::vector<std::string> files;
    // Lists files only, so an empty subfolder leaves no trace here and has to be checked
    // separately.
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Time stamps vary: "12_34_56" shown as "HH_MM_SS".
        QString name = QDir(QString::fromStdString(folder)).relativeFilePath(it.next());
        name.replace(QRegularExpression(QStringLiteral("\\d\\d_\\d\\d_\\d\\d")),
                     QStringLiteral("HH_MM_SS"));
        files.push_back(name.toStdString());
    }
    // QDirIterator promises no order. Sorting compares UTF-8 bytes: "b3/" comes before Cyrillic
    // names, and "_Иванов.docx" before "_Иванов_2.docx" because the dot is lower than the
    // underscore.
    std::sort(files.begin(), files.end());
    return files;
}

// Takes a wildcard, since some result names hold a time. The first match is read, so the pattern
// should fit one file.
std::string text_of(const std::string& folder, const std::string& pattern) {
    QDirIterator it(QString::fromStdString(folder), {QString::fromStdString(pattern)}, QDir::Files,
                    QDirIterator::Subdirectories);
    // A missing document gives a text that no expectation equals, so the comparison fails instead
    // of opening a file that is not there.
    if (!it.hasNext()) return "<none>";
    return testing::word_text(
        docs::DocxPackage::open(it.next().toStdString()).part("word/document.xml"));
}

Boxes run(const std::string& data, const std::string& templates, const std::string& result,
          const std::string& name_column = "ФИО") {
    testing::RecordingReporter reporter;
    // The braces fill the request by position: data file, template folder, result folder, name
    // column.
    run_operation(reporter, processing_create_batch_documents_operation(),
                  {data, templates, result, name_column});
    // Checked for runs that end in an error too, not just for successful ones.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, result));
    return reporter.boxes;
}

TEST(BatchDocuments, EachTemplateKindByItsFileName) {
    const std::string templates = fresh_folder("шаблоны");
    const std::string result = fresh_folder("итог");
    // "раздельный" in the name asks for one document per data row. The leading "Шаблон " and the
    // kind word are cut from the result name but the space before the kind word stays, hence
    // "Договор _Иванов.docx".
    put(templates, "Шаблон Договор раздельный.docx",
        paragraph("{{ФИО}} {{Организация}} {{Дата_договора}} {{Дата_рождения}}"));
    // With a capital letter the word still selects one document per row, but it is not cut from
    // the result name.
    put(templates, "Раздельный акт.docx", paragraph("Акт {{ФИО}}"));
    // "общий" gives a single document in which the template body is repeated for each row.
    put(templates, "Список общий.docx", paragraph("{{ФИО}}:{{Сумма}}"));
    // With neither word in the name, one document is made for the whole table, and the rows are
    // reached through the list "Итог".
    put(templates, "Шаблон Сводка.docx",
        paragraph("{{Организация}}") + paragraph("{% for r in Итог %}{{ r.ФИО }};{% endfor %}"));
    // This file and the next must be passed over: one has its extension in capitals, the other has
    // the "~$" prefix of Word's lock files. Neither appears among the results.
    put(templates, "отчёт.DOCX", paragraph("{{ФИО}}"));
    put(templates, "~$акт.docx", paragraph("{{ФИО}}"));
    EXPECT_EQ(run(data_file(), templates, result), Boxes{kDone});
    EXPECT_EQ(
        files_under(result),
        (std::vector<std::string>{"Договор _Иванов.docx", "Договор _Иванов_2.docx",
                                  "Договор _Петров.docx", "Раздельный акт_Иванов.docx",
                                  "Раздельный акт_Иванов_2.docx", "Раздельный акт_Петров.docx",
                                  "Сводка HH_MM_SS.docx", "Список _ОБЩИЙ файл от HH_MM_SS.docx"}));
    // The text ends in a space because the impossible birth date became empty after the separator.
    EXPECT_EQ(text_of(result, "Договор _Иванов.docx"), "Иванов ООО Ромашка 05.02.2024 ");
    EXPECT_EQ(text_of(result, "Договор _Петров.docx"), "Петров ООО Ромашка 05.02.2024 05.02.2024");
    // The empty sum of "Петров" prints as one space, not as nothing.
    EXPECT_EQ(text_of(result, "Список *"), "Иванов:100|Петров: |Иванов:5");
    EXPECT_EQ(text_of(result, "Сводка *"), "ООО Ромашка|Иванов;Петров;Иванов;");
}

// A run asked to stop goes no further than the template it is on: the documents of the templates
// done stay, whole.
TEST(BatchDocuments, ACancelledRunStopsBetweenTemplates) {
    const std::string templates = fresh_folder("отмена шаблоны");
    const std::string result = fresh_folder("отмена итог");
    put(templates, "Акт раздельный.docx", paragraph("Акт {{ФИО}}"));
    put(templates, "Справка раздельный.docx", paragraph("Справка {{ФИО}}"));
    testing::RecordingReporter reporter;
    // One step is one template: all three documents of "Акт" are written, and "Справка" is never
    // started.
    reporter.cancel_after_steps = 1;
    run_operation(reporter, processing_create_batch_documents_operation(),
                  {data_file(), templates, result, "ФИО"});
    EXPECT_EQ(reporter.boxes, Boxes{testing::cancelled_box(result)});
    EXPECT_EQ(
        files_under(result),
        (std::vector<std::string>{"Акт _Иванов.docx", "Акт _Иванов_2.docx", "Акт _Петров.docx"}));
    EXPECT_EQ(text_of(result, "Акт _Петров.docx"), "Акт Петров");
    EXPECT_TRUE(testing::temporary_files_below(result).empty());
}

TEST(BatchDocuments, SubfoldersAreMirroredAndTheTopFilesLeftAlone) {
    const std::string templates = fresh_folder("дерево");
    const std::string result = fresh_folder("дерево итог");
    // Once the template folder has subfolders, a template at its top yields no documents, so
    // "Верхний" is absent from the expected list.
    put(templates, "Верхний раздельный.docx", paragraph("{{ФИО}}"));
    put(templates, "Отдел/Справка раздельный.docx", paragraph("{{ФИО}}"));
    put(templates, "Отдел/Склад/Итоги.docx", paragraph("{{Организация}}"));
    QDir().mkpath(QString::fromStdString(templates + "/Пустая"));
    EXPECT_EQ(run(data_file(), templates, result), Boxes{kDone});
    EXPECT_EQ(
        files_under(result),
        (std::vector<std::string>{"Отдел/Склад/Итоги HH_MM_SS.docx", "Отдел/Справка _Иванов.docx",
                                  "Отдел/Справка _Иванов_2.docx", "Отдел/Справка _Петров.docx"}));
    // An empty template subfolder is mirrored as well.
    EXPECT_TRUE(QDir(QString::fromStdString(result + "/Пустая")).exists());
}

TEST(BatchDocuments, ConstantNamedItogReplacesTheList) {
    const std::string templates = fresh_folder("итог шаблоны");
    const std::string result = fresh_folder("итог результат");
    put(templates, "Сводка.docx", paragraph("[{{Итог}}]"));
    // A copy is extended, as kConstants is shared by the tests.
    auto constants = kConstants;
    constants.push_back({"Итог", "константа"});
    EXPECT_EQ(run(data_file(constants), templates, result), Boxes{kDone});
    EXPECT_EQ(text_of(result, "Сводка *"), "[константа]");
}

TEST(BatchDocuments, Failures) {
    const std::string templates = fresh_folder("ш");
    const std::string result = fresh_folder("р");
    put(templates, "Акт раздельный.docx", paragraph("{{ФИО}}"));
    EXPECT_EQ(run(testing::WorkbookFixture().sheet("Один", text_grid_xml(kData)).save("один.xlsx"),
                  templates, result),
              Boxes{"error: В файле с данными должно быть минимум 2 листа"});
    EXPECT_EQ(
        run(data_file(), templates, result, "Фамилия"),
        Boxes{
            "error: На листе с изменяемыми данными (т.е. второй лист по порядку) отсутствует колонка по значениям которой будут создаваться названия файлов"});
    EXPECT_EQ(run(data_file(), fresh_folder("пусто"), result),
              Boxes{"error: В папке с шаблонами не найдены файлы docx !!!"});
    // Templates and results in one folder: a single box, whose text is checked in the test on
    // result folders.
    EXPECT_EQ(run(data_file(), templates, templates).size(), 1u);
    auto constants = kConstants;
    // A constant named like a data column would be ambiguous, so the run must end in an error.
    constants.push_back({"ФИО", "x"});
    const Boxes same = run(data_file(constants), templates, result);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].rfind("error: ", 0), 0u);
    // None of the refused runs above may have left a file behind.
    EXPECT_TRUE(files_under(result).empty());
    // A name with a space cannot stand in a tag, so this template fails to parse.
    put(templates, "Плохой раздельный.docx", paragraph("{{Дата рождения}}"));
    const Boxes syntax = run(data_file(), templates, result);
    ASSERT_EQ(syntax.size(), 1u);
    EXPECT_EQ(syntax[0].rfind("error: Ошибка в оформлении вставляемых значений в шаблоне", 0), 0u);
    testing::RecordingReporter never;
    // A folder that was not chosen is nullopt, and it gets its own message.
    run_operation(never, processing_create_batch_documents_operation(),
                  {data_file(), std::nullopt, result, "ФИО"});
    EXPECT_EQ(
        never.boxes,
        Boxes{
            "error: Выберите папку с шаблонами,файл с данными и папку куда будут генерироваться файлы"});
}

TEST(BatchDocuments, NoDocumentReplacesAnother) {
    const std::string templates = fresh_folder("ш_имена");
    const std::string result = fresh_folder("р_имена");
    put(templates, "Акт раздельный.docx", paragraph("{{ФИО}}"));
    // The third row wants "A", which is taken; "A_2" already belongs to the second row, so it
    // becomes "A_2_2". The text "A" checked below proves that this file came from the third row.
    EXPECT_EQ(run(data_file(kConstants, {{"ФИО"}, {"A"}, {"A_2"}, {"A"}}), templates, result),
              Boxes{kDone});
    EXPECT_EQ(files_under(result),
              (std::vector<std::string>{"Акт _A.docx", "Акт _A_2.docx", "Акт _A_2_2.docx"}));
    EXPECT_EQ(text_of(result, "Акт _A_2_2.docx"), "A");
}

// Results inside the template folder would be taken for templates by the next run.
TEST(BatchDocuments, ResultFolderInsideTheTemplateFolderIsRefused) {
    const std::string templates = fresh_folder("ш_внутри");
    put(templates, "Акт раздельный.docx", paragraph("{{ФИО}}"));
    put(templates, "b3/Справка раздельный.docx", paragraph("{{ФИО}}"));
    const Boxes same{
        "error: Папка с шаблонами и конечная папка совпадают.\nВыберите другую конечную папку, чтобы не смешивать шаблоны и созданные документы"};
    // The same folder is spelled in several ways: a trailing slash, an existing subfolder, a path
    // through "..", and a subfolder that does not exist yet. Comparing plain path strings would
    // miss some of these.
    for (const std::string& result : {templates, templates + "/", templates + "/b3/",
                                      templates + "/b3/../b3", templates + "/новая"})
        EXPECT_EQ(run(data_file(), templates, result), same) << result;
    EXPECT_EQ(files_under(templates),
              (std::vector<std::string>{"b3/Справка раздельный.docx", "Акт раздельный.docx"}));
    EXPECT_EQ(run(data_file(), templates, ""), Boxes{std::string("error: ") + kMoveFilesMessage});
}

TEST(BatchDocuments, DateConversions) {
    EXPECT_EQ(batch::document_date_text(Value("2024-02-05 00:00:00")), "05.02.2024");
    EXPECT_EQ(batch::document_date_text(Value("05.02.2024")), "05.02.2024");
    EXPECT_EQ(batch::document_date_text(Value("2024-02-05")), "05.02.2024");
    EXPECT_EQ(batch::document_date_text(Value("31.02.2024")), "");
    // Digits without separators are not read as a date; like an impossible date or an empty cell,
    // they give an empty text.
    EXPECT_EQ(batch::document_date_text(Value("05022024")), "");
    EXPECT_EQ(batch::document_date_text(Value()), "");
    EXPECT_EQ(batch::convert_string_date("05.02.2024"), "05.02.2024");
    EXPECT_EQ(batch::convert_string_date("2024-02-05 10:00:00"), "05.02.2024");
    // The day comes first, and single digits are padded to two.
    EXPECT_EQ(batch::convert_string_date("5/2/2024"), "05.02.2024");
    EXPECT_EQ(batch::convert_string_date("когда-нибудь"), "");
    // Names fit for templates are kept in order; the one with a space and "x1" are left out.
    EXPECT_EQ(batch::selection_name_column({"ФИО", "Дата рождения", "Ёлка_ё", "x1"}).first,
              (std::vector<std::string>{"ФИО", "Ёлка_ё"}));
}

}  // namespace
}  // namespace sornela
