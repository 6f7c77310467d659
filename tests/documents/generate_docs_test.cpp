/*
 * Runs the operation that makes documents from a template and a workbook, and checks the message
 * boxes, the files left on disk and the progress steps. Most tests write a small workbook with
 * data_book and pass it to generate, which fills the request from Options, runs the operation with
 * a recording reporter and hands back boxes, steps and output folder. The files are then compared
 * through tree and text_of. For cancelling and counting PDF conversions, StandInOffice puts a slow
 * fake converter at the front of PATH, so it has to exist before generate is called and live until
 * the run is over.
 */
#include "documents/generate_docs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "documents/docx_package.h"
#include "documents/pdf_converter.h"
#include "run/operation_kit.h"
#include "support/docx_fixture.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::paragraph;
// The template run as its tab runs it: the chosen files (unset ones are nothing) and the rest of
// the request.
void generate_as_tab(Reporter& reporter, Slot templ, Slot data, Slot folder,
                     TemplateDocumentsRequest request) {
    // The three slots overwrite what the request held for them, so callers fill in just the other
    // fields.
    request.template_file = std::move(templ);
    request.data_file = std::move(data);
    request.output_folder = std::move(folder);
    run_operation(reporter, generate_docs_from_template_operation(), request);
}
// Box texts start with their kind, "info: " or "error: ", so one comparison checks both the kind
// and the wording.
const std::string kDone = "info: Создание документов завершено!";

// A sheet of rows of texts ("" leaves the cell out), the first row the header.
std::string data_book(const testing::Grid& rows, const std::string& file = "данные.xlsx") {
    return testing::text_grid_book(rows, "Лист1", file);
}

// The default body names three columns. Sheets in some tests have fewer, and the missing ones
// render empty, as in "A_2||".
std::string template_file(
    const std::string& body = paragraph("{{ФИО}}|{{Отдел}}|{{Дата_рождения}}")) {
    return testing::write_file("шаблон.docx", testing::docx_bytes(body));
}

// Files under a folder, with their paths relative to it, sorted.
std::vector<std::string> tree(const std::string& folder) {
    // Folders themselves are not listed, so an empty folder looks the same as none. Sorting is
    // needed because the iterator promises no order; it compares bytes, which puts "Иванов.docx"
    // before "Иванов_2.docx" since "." is below "_".
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(
            QDir(QString::fromStdString(folder)).relativeFilePath(it.next()).toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

std::string text_of(const std::string& docx) {
    const auto document = docs::DocxPackage::open(docx);
    return testing::word_text(document.part("word/document.xml"));
}

// Tests set these with designated initialisers, which must follow the order of declaration, so
// moving a field breaks calls that name it. The defaults describe the plain run: one document per
// row, named by ФИО, with no PDFs.
struct Options {
    std::string type = "Справка", group_value = "";
    bool pdf = false, combine = false, group = false, tree = false;
    std::string numbers = "";
    bool full = false;
    std::string name_column = "ФИО";
    //! The user asks to stop after this many progress steps.
    std::optional<std::size_t> cancel_after_steps = std::nullopt;
};

// What a run leaves to compare. Each step is a pair of the count reached and the total announced
// with it.
struct Result {
    Boxes boxes;
    std::string folder;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
};

// The output folder is fresh on each call, so a test that calls this repeatedly finds just the
// files of the latest run. The default argument writes the standard template anew whenever no
// other is passed.
Result generate(const std::string& data, const Options& o = {},
                const std::string& templ = template_file()) {
    testing::RecordingReporter reporter;
    // Has to be set before the run, since the reporter is what passes the user's wish to stop on
    // to the operation.
    reporter.cancel_after_steps = o.cancel_after_steps;
    Result result{{}, testing::fresh_folder("документы"), {}};
    TemplateDocumentsRequest request;
    request.name_column = o.name_column;
    request.document_type = o.type;
    request.group_value = o.group_value;
    request.pdf_copies = o.pdf;
    request.combine = o.combine;
    request.one_value = o.group;
    request.folder_tree = o.tree;
    request.tree_columns_entry = o.numbers;
    request.pdf_only = o.full;
    generate_as_tab(reporter, templ, data, result.folder, request);
    result.boxes = reporter.boxes;
    result.steps = reporter.steps;
    // Checked on each run, failed and cancelled ones included, so every test that goes through
    // this helper also covers the reported success folders and the box titles.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, result.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    return result;
}

// Each row carries its own edge cases: a date with a time and a slash in the department; no name
// and a date that is no date; a repeated name with no department; no date. The first two
// departments differ in one character and both clean to "Отдел_1" as folder names.
const std::vector<std::vector<std::string>> kPeople{{"ФИО", "Отдел", "Дата_рождения"},
                                                    {"Иванов", "Отдел/1", "2024-03-05 00:00:00"},
                                                    {"", "Отдел:1", "завтра"},
                                                    {"Иванов", "", "05.03.2024"},
                                                    {"Петров", "Склад", ""}};

TEST(GenerateDocs, PerRowNamesDatesAndFillers) {
    // With no options each row gives a document. The repeated name gets "_2" for its second row,
    // and the row without a name is called "Не заполнено".
    const Result r = generate(data_book(kPeople));
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Иванов.docx", "Справка Иванов_2.docx",
                                        "Справка Не заполнено.docx", "Справка Петров.docx"}));
    // The stored "2024-03-05 00:00:00" comes out as 05.03.2024, without its time.
    EXPECT_EQ(text_of(r.folder + "/Справка Иванов.docx"), "Иванов|Отдел/1|05.03.2024");
    // A date that cannot be read, here "завтра", renders as nothing instead of passing through.
    EXPECT_EQ(text_of(r.folder + "/Справка Не заполнено.docx"), "Не заполнено|Отдел:1|");
    // A blank cell outside the name column becomes a single space, whereas the name column gets
    // the words "Не заполнено". The blank date in the next row gives no space.
    EXPECT_EQ(text_of(r.folder + "/Справка Иванов_2.docx"), "Иванов| |05.03.2024");
    EXPECT_EQ(text_of(r.folder + "/Справка Петров.docx"), "Петров|Склад|");
}

TEST(GenerateDocs, LongNamesAreCutAndMadeUnique) {
    const std::string long_name = QString(90, QChar(0x416)).toStdString();  // 90 × "Ж"
    // Both rows hold the same 90 letters. The first name is cut to 80; the second would then
    // collide, so it is cut to 75 and given "_1". In the sorted list the shorter one comes first
    // because "_" is below the bytes of Cyrillic letters.
    const Result r = generate(data_book({{"ФИО"}, {long_name}, {long_name}}), {.type = "Акт"});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{
                                  "Акт " + QString(75, QChar(0x416)).toStdString() + "_1.docx",
                                  "Акт " + QString(80, QChar(0x416)).toStdString() + ".docx"}));
}

// Documents are stopped between: those finished stay whole, the later ones are never made.
TEST(GenerateDocs, ACancelledRunKeepsTheDocumentsItFinished) {
    const testing::Grid people{{"ФИО", "Отдел", "Дата_рождения"},
                               {"Алексеев", "А", ""},
                               {"Борисов", "Б", ""},
                               {"Васильев", "В", ""},
                               {"Григорьев", "Г", ""}};
    // Without PDFs one step is one finished document, so stopping after 2 leaves the first two
    // rows in sheet order and nothing of the other two.
    const Result r = generate(data_book(people), {.cancel_after_steps = 2});
    EXPECT_EQ(r.boxes, Boxes{testing::cancelled_box(r.folder)});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Алексеев.docx", "Справка Борисов.docx"}));
    EXPECT_EQ(text_of(r.folder + "/Справка Алексеев.docx"), "Алексеев|А|");
    EXPECT_EQ(text_of(r.folder + "/Справка Борисов.docx"), "Борисов|Б|");
    // A document being written when the stop arrives must not leave its temporary file beside the
    // finished ones.
    EXPECT_TRUE(testing::temporary_files_below(r.folder).empty());
    // Combining stops between the records it renders: no combined document at all, and the box
    // says so (its scratch files are no results).
    const Result combined = generate(data_book(people), {.combine = true, .cancel_after_steps = 0});
    EXPECT_EQ(combined.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_TRUE(testing::files_in(combined.folder).empty());
}

// A made name is checked against every name of the run, not only against the suffix counter.
TEST(GenerateDocs, NoDocumentReplacesAnother) {
    // The third row wants "A", which is taken, and then "A_2", which the second row already owns,
    // so it ends as "A_2_2". A counter per name alone would have overwritten the second document.
    const Result r = generate(data_book({{"ФИО"}, {"A"}, {"A_2"}, {"A"}}));
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{"Справка A.docx", "Справка A_2.docx",
                                                        "Справка A_2_2.docx"}));
    // The file names alone would not show a swap, so the contents tie each name to its row.
    EXPECT_EQ(text_of(r.folder + "/Справка A_2.docx"), "A_2||");
    EXPECT_EQ(text_of(r.folder + "/Справка A_2_2.docx"), "A||");
}

// Control characters (NUL is written "_x0000_" in a workbook) never cut a name short.
TEST(GenerateDocs, ControlCharactersInNames) {
    // NUL and tab each become "_". Were the names cut at NUL, the first two would both be "Иванов"
    // and one would need a number; as it is they stay distinct and need none.
    const Result r = generate(
        data_book({{"ФИО"}, {"Иванов_x0000_один"}, {"Иванов_x0000_два"}, {"Петров\tтаб"}}));
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Иванов_два.docx", "Справка Иванов_один.docx",
                                        "Справка Петров_таб.docx"}));
}

TEST(GenerateDocs, FolderNamesThatCleanAlikeKeepEveryDocument) {
    // Each of the four departments becomes the folder "a_b", so four separate groups write the
    // same document name into one place. The first keeps the plain name, the second gets "_0", and
    // the later ones add "_2" and "_3" to that already numbered name.
    const Result r = generate(data_book({{"ФИО", "Отдел"},
                                         {"Иванов", "a/b"},
                                         {"Иванов", "a:b"},
                                         {"Иванов", "a|b"},
                                         {"Иванов", "a?b"}}),
                              {.tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{
                                  "a_b/Справка Иванов.docx", "a_b/Справка Иванов_0.docx",
                                  "a_b/Справка Иванов_0_2.docx", "a_b/Справка Иванов_0_3.docx"}));
}

// In a folder tree the characters a file name cannot hold become spaces in document names.
TEST(GenerateDocs, DocumentNamesInATreeHaveSpacesForForbiddenCharacters) {
    // Slash and colon turn into spaces here, while the same kind of character in a folder name
    // turns into "_", as "a_b" shows in the test before.
    const Result r = generate(data_book({{"ФИО", "Отдел"}, {"Иванов/Петров:Сидоров", "a"}}),
                              {.tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{"a/Справка Иванов Петров Сидоров.docx"}));
}

// Control characters cannot stand in a file name on Windows: they become spaces as well.
TEST(GenerateDocs, DocumentNamesInATreeHaveSpacesForControlCharacters) {
    // The same tab becomes "_" when documents are written without a tree, so the two modes have
    // different rules for document names.
    const Result r = generate(data_book({{"ФИО", "Отдел"}, {"Иванов\tПетров\x01Сидоров", "a"}}),
                              {.tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{"a/Справка Иванов Петров Сидоров.docx"}));
}

TEST(GenerateDocs, GroupMode) {
    const std::string data = data_book(kPeople);
    // Two rows match, so both documents are numbered, starting at 0. A single match, as for Петров
    // below, carries no number.
    Result r = generate(data, {.group_value = "Иванов", .group = true});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Иванов_0.docx", "Справка Иванов_1.docx"}));
    r = generate(data, {.group_value = "Петров", .group = true});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{"Справка Петров.docx"}));
    // The value is compared exactly: one trailing space is enough to find nothing, and then the
    // run ends in an error with no file written.
    r = generate(data, {.group_value = "Петров ", .group = true});
    EXPECT_EQ(
        r.boxes,
        Boxes{
            "error: Указанное значение не найдено в выбранной колонке\nПроверьте наличие такого значения в таблице"});
    EXPECT_TRUE(tree(r.folder).empty());
}

TEST(GenerateDocs, CombinedModeWritesOneDocumentInRowOrder) {
    // Records follow the order of the rows, with the same fillers and date forms as separate
    // documents.
    const Result r = generate(data_book(kPeople), {.combine = true});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    const auto files = tree(r.folder);
    ASSERT_EQ(files.size(), 1u);
    // Only the fixed start of the name is compared. The 21 counts letters and spaces up to the
    // blank after "от", which is why the text goes through QString: in UTF-8 the same start is
    // longer.
    EXPECT_EQ(QString::fromStdString(files[0]).left(21).toStdString(), "Объединенный файл от ");
    // Between the records, and after the last one too, stands a paragraph of its own holding just
    // a break, which word_text shows as "\n".
    EXPECT_EQ(
        text_of(r.folder + "/" + files[0]),
        "Иванов|Отдел/1|05.03.2024|\n|Не заполнено|Отдел:1||\n|Иванов| |05.03.2024|\n|Петров|Склад||\n");
}

TEST(GenerateDocs, OptionsThatCannotGoTogether) {
    const std::string message =
        "error: Уберите галочку из чекбокса Поставьте галочку, если вам нужно создать один документ\n"
        "для конкретного значения (например для определенного ФИО)";
    // Combining and a single value exclude each other, and this pair is refused before anything is
    // written.
    Result r =
        generate(data_book(kPeople), {.group_value = "Иванов", .combine = true, .group = true});
    EXPECT_EQ(r.boxes, Boxes{message});
    EXPECT_TRUE(tree(r.folder).empty());
    // The single value excludes the folder tree as well, with the same message. tree lists files
    // only, so the folder this run has made needs the separate check below.
    r = generate(data_book(kPeople),
                 {.group_value = "Иванов", .group = true, .tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{message});
    EXPECT_TRUE(QDir(QString::fromStdString(r.folder + "/Отдел_1"))
                    .exists());  // the first leaf folder is made
}

TEST(GenerateDocs, FolderNamesEverySystemKeeps) {
    // Windows drops a dot at the end of a name and reserves CON for a device, and a leading dot
    // hides a folder on Unix. Each gets a "_": after CON, in place of the dot in the other two.
    const Result r = generate(
        data_book(
            {{"ФИО", "Отдел"}, {"Иванов", "склад."}, {"Петров", ".скрытый"}, {"Сидоров", "CON"}}),
        {.tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"CON_/Справка Сидоров.docx", "_скрытый/Справка Петров.docx",
                                        "склад_/Справка Иванов.docx"}));
}

TEST(GenerateDocs, ReadOnlyFolderIsNamedAsSuch) {
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "a folder is made read-only by its access rights on Windows, which Wine does "
                    "not enforce; its read-only attribute does not stop writing";
#endif
    const std::string folder = testing::fresh_folder("только чтение");
    const QString qfolder = QString::fromStdString(folder);
    // Write permission goes while the right to enter stays, so the folder can be reached but
    // nothing can be made in it. generate is not used here because it makes its own folder, and
    // this one must be locked before the run starts.
    QFile::setPermissions(qfolder,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    TemplateDocumentsRequest request;
    request.name_column = "ФИО";
    request.document_type = "Справка";
    request.folder_tree = true;
    request.tree_columns_entry = "2";
    testing::RecordingReporter reporter;
    generate_as_tab(reporter, template_file(), data_book(kPeople), folder, request);
    // Given back before the checks, so the folder can be listed and removed whatever they find.
    QFile::setPermissions(qfolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(reporter.boxes, Boxes{"error: Нет прав на запись в конечную папку " + folder +
                                    "\nВыберите другую конечную папку"});
    EXPECT_TRUE(tree(folder).empty());
}

// File systems count a name's length in bytes (UTF-16 units on Windows), not in letters.
TEST(GenerateDocs, LongCyrillicNamesFitTheFileSystem) {
    // The name has 150 letters but 300 bytes in UTF-8, so a limit that counted letters would let
    // it through.
    const std::string long_name = QString(150, QChar(0x416)).toStdString();  // 150 × "Ж", 300 bytes
    const Result r = generate(data_book({{"ФИО", "Отдел"}, {long_name, "Склад"}}),
                              {.tree = true, .numbers = "2"});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    const std::vector<std::string> files = tree(r.folder);
    ASSERT_EQ(files.size(), 1u);
    // The listed path begins with the department's folder, and the limit applies to one path
    // component, so that part is taken off first.
    const std::string file_name = files[0].substr(files[0].find('/') + 1);
    EXPECT_LE(file_name_units(file_name), kMaxFileNameUnits);
    EXPECT_EQ(file_name.rfind("Справка ЖЖЖ", 0), 0u);
    // The cut has to fall on the name and not on its end, or the extension would be lost.
    EXPECT_TRUE(file_name.ends_with(".docx"));
}

TEST(GenerateDocs, FolderTree) {
    // Blanks around the number and a stray dot are put up with, so " 2 . " still means the second
    // column.
    const Result r = generate(data_book(kPeople), {.tree = true, .numbers = " 2 . "});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    // In a tree the fillers work differently from a plain run. A blank department names the folder
    // "Не заполнено", but a blank name stays blank and gives "Справка .docx". The two departments
    // that clean to "Отдел_1" share one folder.
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{
                                  "Не заполнено/Справка Иванов.docx", "Отдел_1/Справка .docx",
                                  "Отдел_1/Справка Иванов.docx", "Склад/Справка Петров.docx"}));
    EXPECT_EQ(text_of(r.folder + "/Отдел_1/Справка .docx"), "|Отдел:1|");
    // The blank department renders as nothing here, where the plain run puts one space.
    EXPECT_EQ(text_of(r.folder + "/Не заполнено/Справка Иванов.docx"), "Иванов||05.03.2024");
}

// The text typed for the tree columns and the one box it must lead to.
struct NumbersCase {
    std::string numbers;
    std::string box;
};

// Each case runs as a test of its own, so one wrong message does not hide the others.
class FolderTreeNumbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(FolderTreeNumbers, AreChecked) {
    const Result r = generate(data_book(kPeople), {.tree = true, .numbers = GetParam().numbers});
    EXPECT_EQ(r.boxes, Boxes{GetParam().box});
}

// kPeople has three columns, so 4 is past the end. Up to three numbers are accepted: four numbers
// and an empty entry give the same message about their count. "0" is accepted, yet "00" is
// answered as a column that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTreeNumbers,
    ::testing::Values(
        NumbersCase{"0", kDone}, NumbersCase{"1,2,3", kDone},
        NumbersCase{
            "1,2,3,4",
            "error: Проверьте количество введенных порядковых номеров колонок.\nНе более 3 чисел разделенных запятыми.\nНапример 3,12,8"},
        NumbersCase{
            "",
            "error: Проверьте количество введенных порядковых номеров колонок.\nНе более 3 чисел разделенных запятыми.\nНапример 3,12,8"},
        NumbersCase{
            "4",
            "error: Колонки с таким порядковым номером нет в таблице.\nПроверьте правильность введенных данных."},
        NumbersCase{
            "00",
            "error: Колонки с таким порядковым номером нет в таблице.\nПроверьте правильность введенных данных."}));

TEST(GenerateDocs, Failures) {
    const std::string data = data_book(kPeople);
    // An empty path is still a chosen file, so the run gets as far as reading the workbook and
    // fails there. The case of nothing chosen comes further down, with std::nullopt.
    Result r = generate("", {});
    EXPECT_EQ(
        r.boxes,
        Boxes{
            "error: Не удалось обработать файл xlsx с данными на основе которых будут создаваться документы. Возможно файл поврежден"});
    // The column name is shown in quotes inside brackets with a comma after it, and that exact
    // form is part of the expected text.
    r = generate(data, {.name_column = "Фамилия"});
    EXPECT_EQ(r.boxes, Boxes{"error: В таблице не найдена указанная колонка ('Фамилия',)"});
    r = generate(data, {}, template_file(paragraph("{{Дата рождения}}")));
    ASSERT_EQ(r.boxes.size(), 1u);
    // Both sides are cut at 60 bytes, not letters, so the check covers the start of the message
    // and leaves open what follows it.
    EXPECT_EQ(
        r.boxes[0].substr(0, 60),
        std::string("error: Ошибка в оформлении вставляемых значений в шаблоне").substr(0, 60));
    // A file that is no Word package gets the general box pointing to error.log, unlike a real
    // template with a faulty tag, which gets a message about its tags.
    r = generate(data, {}, testing::write_file("не шаблон.docx", "текст"));
    EXPECT_EQ(r.boxes, Boxes{"error: Возникла ошибка!!! Подробности ошибки в файле error.log"});
    testing::RecordingReporter never;
    // The template is left unset while the data and folder are given; one missing choice is enough
    // for the request to choose them.
    generate_as_tab(never, std::nullopt, data, std::string("/tmp"), {});
    EXPECT_EQ(
        never.boxes,
        Boxes{"error: Выберите шаблон,файл с данными и папку куда будут генерироваться файлы"});
    // A sheet with nothing but its header gives no records to combine, and that ends in the
    // general error, not in an empty document.
    EXPECT_EQ(generate(data_book({{"ФИО"}}), {.combine = true}).boxes,
              Boxes{"error: Возникла ошибка!!! Подробности ошибки в файле error.log"});
}

using testing::pdf_text;

// Stands in for the office while it is installed: converts the documents it is given one by one,
// slowly, in a child process as the office's launcher does, and notes each PDF in a log.
class StandInOffice {
  public:
    StandInOffice()
        : folder_(testing::fresh_folder_for_environment("подставной офис", "stand-in office")),
          old_path_(qgetenv("PATH")) {
        // The old PATH is already saved by the initialiser list at this point, before either
        // branch below changes it.
        log_ = folder_ + "/сделано.txt";
#if defined(Q_OS_WIN)
        // A program of the tests' own, with the log named in its environment.
        const QString office = QString::fromStdString(folder_) + QStringLiteral("/soffice.exe");
        // The copy has to bear the name soffice.exe, because the program is found by that name
        // through PATH.
        QFile::copy(QStringLiteral(SORNELA_STAND_IN_OFFICE), office);
        qputenv("SORNELA_STAND_IN_LOG", QByteArray::fromStdString(log_));
        qputenv("PATH", QByteArray::fromStdString(folder_) + ";" + old_path_);
#else
        // The file must land in folder_, the folder put on PATH. The script takes the argument
        // after --outdir as the target, skips other options and the word pdf, and treats the rest
        // as documents. A PDF is written under a .tmp name and then renamed, so a .pdf is never
        // half done, and the log line follows the rename. Converting runs in the background while
        // the script waits, so ending just the script would leave its child at work. The doubled
        // percent sign makes printf write one.
        const std::string script =
            testing::write_file("подставной офис/soffice",
                                "#!/bin/sh\n"
                                "convert() {\n"
                                "  while [ $# -gt 0 ]; do\n"
                                "    case \"$1\" in\n"
                                "      --outdir) outdir=\"$2\"; shift ;;\n"
                                "      -*|pdf) ;;\n"
                                "      *) sleep 0.3\n"
                                "         name=$(basename \"$1\" .docx)\n"
                                "         printf '%%PDF-1.4\\n' > \"$outdir/$name.tmp\"\n"
                                "         mv \"$outdir/$name.tmp\" \"$outdir/$name.pdf\"\n"
                                "         echo \"$name\" >> '" +
                                    log_ +
                                    "' ;;\n"
                                    "    esac\n"
                                    "    shift\n"
                                    "  done\n"
                                    "}\n"
                                    "convert \"$@\" &\n"
                                    "wait\n");
        // Without the execute right the search through PATH would pass the script over.
        QFile::setPermissions(QString::fromStdString(script),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QByteArray::fromStdString(folder_) + ":" + old_path_);
#endif
    }
    // PATH belongs to the whole process, so later tests that look for a real converter depend on
    // this being undone.
    ~StandInOffice() { qputenv("PATH", old_path_); }

    //! How many PDFs the office has made so far.
    std::size_t made() const {
        // The log does not exist until the first PDF is done, so a file that cannot be opened
        // counts as zero.
        QFile log(QString::fromStdString(log_));
        if (!log.open(QIODevice::ReadOnly)) return 0;
        return static_cast<std::size_t>(log.readAll().count('\n'));
    }

  private:
    std::string folder_, log_;
    QByteArray old_path_;
};

// A header and six names in alphabetical order, so the sorted listing from tree is also the order
// of the rows. The cancel test below compares by position and needs this.
const testing::Grid kSixPeople{{"ФИО"},       {"Алексеев"}, {"Борисов"}, {"Васильев"},
                               {"Григорьев"}, {"Дмитриев"}, {"Егоров"}};

// Cancel during the conversions: the office is ended at once, the documents and the PDFs made
// by then stay, and the run says it was cancelled.
TEST(GenerateDocs, ACancelReachesThePdfConversion) {
    StandInOffice office;
    // Six documents, then the user stops after the second PDF.
    const Result r = generate(data_book(kSixPeople), {.pdf = true, .cancel_after_steps = 8});
    // Read straight after the run returns, to be compared with the count a second later.
    const std::size_t made_at_cancel = office.made();
    EXPECT_EQ(r.boxes, Boxes{testing::cancelled_box(r.folder)});
    // Row 0 is the header, so the names start at row 1. All six documents were finished before the
    // first conversion and must survive the cancel.
    std::vector<std::string> expected;
    for (std::size_t row = 1; row < kSixPeople.size(); ++row)
        expected.push_back("Справка " + kSixPeople[row][0] + ".docx");
    std::vector<std::string> pdfs;
    for (const std::string& file : tree(r.folder)) {
        if (file.ends_with(".pdf"))
            pdfs.push_back(file);
        else
            EXPECT_NE(std::find(expected.begin(), expected.end(), file), expected.end()) << file;
    }
    // The loop above has shown that each file which is no PDF is an expected document; with the
    // total matching too, none of the six can be missing.
    EXPECT_EQ(tree(r.folder).size(), expected.size() + pdfs.size());
    // The stop comes after the second PDF, but another may be finished before the office is ended,
    // so the number is bounded from both sides instead of fixed.
    ASSERT_GE(pdfs.size(), 2u);
    EXPECT_LT(pdfs.size(), 6u);
    // The first ones in row order, each complete.
    for (std::size_t k = 0; k < pdfs.size(); ++k) {
        EXPECT_EQ(pdfs[k], "Справка " + kSixPeople[k + 1][0] + ".pdf");
        QFile pdf(QString::fromStdString(r.folder + "/" + pdfs[k]));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // The whole content is compared, so a PDF cut off by the cancel would be noticed.
        EXPECT_EQ(pdf.readAll().toStdString(), "%PDF-1.4\n");
    }
    // Nothing converts on behind the run's back: the office and its child are gone.
    QThread::msleep(1000);
    // At about 0.3 seconds per document, a child still running would have added some three lines
    // to the log during the wait.
    EXPECT_EQ(office.made(), made_at_cancel);
    EXPECT_LT(made_at_cancel, 6u);
}

// The progress counts the PDFs as well as the documents, one count to the end.
TEST(GenerateDocs, TheProgressCountsTheConversions) {
    StandInOffice office;
    // The header and the first three names, so a run with copies has 3 documents + 3 PDFs = 6
    // steps.
    const testing::Grid three(kSixPeople.begin(), kSixPeople.begin() + 4);
    const Result copies = generate(data_book(three), {.pdf = true});
    EXPECT_EQ(copies.boxes, Boxes{kDone});
    using Steps = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(copies.steps, (Steps{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_EQ(tree(copies.folder).size(), 6u);
    // The documents are still made and counted when PDFs alone are wanted, so the total stays 6
    // although three files remain in the end.
    const Result only = generate(data_book(three), {.full = true});
    EXPECT_EQ(only.steps, (Steps{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_EQ(tree(only.folder),
              (std::vector<std::string>{"Справка Алексеев.pdf", "Справка Борисов.pdf",
                                        "Справка Васильев.pdf"}));
    // A combined PDF: its three records, then the one conversion.
    const Result combined = generate(data_book(three), {.combine = true, .full = true});
    EXPECT_EQ(combined.steps, (Steps{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // A folder tree: every leaf's documents and PDFs counted from the start.
    const Result leaves = generate(data_book(three), {.pdf = true, .tree = true, .numbers = "1"});
    EXPECT_EQ(leaves.steps, (Steps{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_EQ(tree(leaves.folder).size(), 6u);
}

TEST(GenerateDocs, PdfCopiesAndPdfOnly) {
    if (!docs::find_pdf_converter()) GTEST_SKIP() << "no PDF converter installed";
    const std::string data =
        data_book({{"ФИО", "Отдел"}, {"Иванов", "Склад"}, {"Петров", "Склад"}});
    Result r = generate(data, {.pdf = true});
    EXPECT_EQ(r.boxes, Boxes{kDone});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Иванов.docx", "Справка Иванов.pdf",
                                        "Справка Петров.docx", "Справка Петров.pdf"}));
    // Reading the text back shows that the conversion carried over the rendered values, not merely
    // that a file appeared.
    EXPECT_NE(pdf_text(r.folder + "/Справка Петров.pdf").find("Петров|Склад"), std::string::npos);
    // With the single-value option on but no value given, both rows are still made.
    r = generate(data, {.group = true, .full = true});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Справка Иванов.pdf", "Справка Петров.pdf"}));
    // The combined PDF has a fixed name, while the combined document has "от" and more after the
    // same beginning.
    r = generate(data, {.combine = true, .full = true});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{"Объединенный файл.pdf"}));
    // With PDFs alone they take the documents' place, directly in the folder of the department.
    r = generate(data, {.tree = true, .numbers = "2", .full = true});
    EXPECT_EQ(tree(r.folder),
              (std::vector<std::string>{"Склад/Справка Иванов.pdf", "Склад/Справка Петров.pdf"}));
    // As copies in a tree the PDFs go into a PDF subfolder of each department, whereas a run
    // without a tree puts them next to the documents.
    r = generate(data, {.pdf = true, .tree = true, .numbers = "2"});
    EXPECT_EQ(tree(r.folder), (std::vector<std::string>{
                                  "Склад/PDF/Справка Иванов.pdf", "Склад/PDF/Справка Петров.pdf",
                                  "Склад/Справка Иванов.docx", "Склад/Справка Петров.docx"}));
}

}  // namespace
}  // namespace sornela
