/*
 * Runs the extraction operation end to end on small workbooks built for each case, then compares
 * its message boxes, progress steps and written workbooks with literal values. A typical test
 * fills the folder "данные" with forms, saves a parameters workbook beside it so that it is not
 * taken for a form, and hands both to extract. The Extraction that comes back finds a result
 * workbook by the start of its name and reads it as a grid of "type:value" strings, so an
 * expectation fixes the cell type as well as the value. Tests of failures, cancelling and repeated
 * runs call run_operation directly, because they need their own output folder or reporter.
 */
#include "stats/extract_data_from_xlsx.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "stats/form_cells.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/folder_walk.h"

namespace sornela {
namespace {

using namespace testing;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Both caption cells joined into one string, so that a parameters sheet takes them as a single
// list element.
const std::string kParamsCaption = text_at("A1", "Показатель") + text_at("B1", "Ячейка");

void form(const std::string& file, const std::string& sheet,
          const std::vector<std::string>& cells) {
    WorkbookFixture().sheet(sheet, cells_xml(cells)).save(file);
}

// Turns each pair into a name in column A and an address in column B of the same row. With
// first_row 3 the second pair lands in A4 and B4. An empty list gives no cells.
std::vector<std::string> indicator_rows(const Pairs& indicators, int first_row) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        const std::string row = std::to_string(first_row + static_cast<int>(i));
        cells.push_back(text_at("A" + row, indicators[i].first));
        cells.push_back(text_at("B" + row, indicators[i].second));
    }
    return cells;
}

// Parameters of one workbook: an indicator a row from row 2.
std::string params_one(const Pairs& indicators) {
    auto cells = indicator_rows(indicators, 2);
    cells.push_back(kParamsCaption);
    return WorkbookFixture().sheet("Параметры", cells_xml(cells)).save("параметры.xlsx");
}

// Parameters of several workbooks: the sheet's name in B2, the indicators from row 3.
std::string params_many(const std::string& sheet, const Pairs& indicators) {
    // Starts one row lower than params_one, since row 2 is taken by the sheet's name. Both
    // builders save under the same file name, so a test works with one layout or the other.
    auto cells = indicator_rows(indicators, 3);
    cells.push_back(kParamsCaption);
    cells.push_back(text_at("A2", "Лист"));
    cells.push_back(text_at("B2", sheet));
    return WorkbookFixture().sheet("Параметры", cells_xml(cells)).save("параметры.xlsx");
}

// What one run left behind: the boxes it showed, the folder it wrote to and the reporter with the
// rest of the calls it recorded.
struct Extraction {
    Boxes boxes;
    std::string out;
    RecordingReporter reporter;

    // Looks the file up by prefix because the rest of its name is chosen during the run. When
    // there is no such file the grid holds one "no file" cell, so a comparison fails with a
    // readable text. That grid still has size 1, the same as a workbook with just a header.
    Grid result(const std::string& prefix) const {
        const std::string name = file_starting(out, prefix);
        return name.empty() ? Grid{{"no file " + prefix}}
                            : stored_cell_grid(out + "/" + name, "Sheet1");
    }
    // Built from the name found in the folder, so the expected box text can quote a path that is
    // not known beforehand.
    std::string errors_path() const { return out + "/" + file_starting(out, "Ошибки "); }
};

// Runs the operation once into the folder "итоги" and keeps what it produced. With count_text true
// the run counts text variants, with false it sums numbers.
Extraction extract(bool count_text, const std::string& params, const std::string& data) {
    Extraction run;
    run.out = fresh_folder("итоги");
    run_operation(run.reporter, extract_data_from_hard_xlsx_operation(),
                  {count_text, params, data, run.out});
    run.boxes = run.reporter.boxes;
    // Counted, with or without problems: the box that ends the run offers the folder.
    const bool counted = !run.boxes.empty() && run.boxes.back().rfind("info: ", 0) == 0;
    // rfind with position 0 tests for a prefix. A run whose last box is an "info: " one must offer
    // exactly its own output folder, and a run ending in a warning or an error must offer none.
    // This is checked here so that each test using extract covers it.
    EXPECT_EQ(run.reporter.success_folders,
              counted ? std::vector<std::string>{run.out} : std::vector<std::string>{});
    return run;
}

// The errors workbook is written for a run without problems too, and then holds its header row
// alone.
const Grid kNoErrors{{"text:Название файла", "text:Описание ошибки"}};

TEST(ExtractData, SumModeAddsNumbersOnlyOverNamedSheetsOfTheFolderTree) {
    const std::string data = fresh_folder("данные");
    // The nested folder receives the third form, which shows that the walk goes below the chosen
    // folder.
    fresh_folder("данные/район");
    // The merge hides the 7 that some programs keep in C2.
    WorkbookFixture()
        .sheet("Анкета",
               cells_xml({number_at("C5", "2"), number_at("D7", "2.5"), number_at("B2", "5"),
                          number_at("C2", "7")}),
               R"(<mergeCells count="1"><mergeCell ref="B2:C3"/></mergeCells>)")
        .save("данные/Школа 1.xlsx");
    // Values that look like numbers but differ in type: a text "2", a formula with the stored
    // result 3, and a date given as serial 45422, which is 2024-05-10.
    form("данные/Школа 2.xlsx", "Анкета",
         {text_at("C5", "2"), formula_at("D7", "1+2", "3"), date_at("B2", "45422")});
    // The 100 on the sheet "Прочее" would turn the total for C5 from 2 into 102 if sheets were not
    // picked by name. The spaces around the file name must be gone from the check workbook, which
    // lists this form as "Школа 3".
    WorkbookFixture()
        .sheet("Прочее", cells_xml({number_at("C5", "100")}))
        .sheet("Анкета", cells_xml({boolean_at("D7", true), error_at("B2", "#N/A")}))
        .save("данные/район/ Школа 3 .xlsm");

    const Extraction run = extract(
        false,
        params_many("Анкета", {{"Учеников", "C5"}, {"Баллы", "D7"}, {"Верх", "B2"}, {"Под", "C2"}}),
        data);

    EXPECT_EQ(run.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  3 из 3"});
    // C5 gives 2 from the first form, as the second holds text and the third nothing. D7 gives 2.5
    // + 3 = 5.5, with the boolean left out. B2 gives 5, without the date and the error value. C2
    // lies under the merge B2:C3, so its total is 0.
    EXPECT_EQ(run.result("Итоговые значения "),
              (Grid{{"text:Наименование показателя", "text:Значение показателя"},
                    {"text:Учеников", "int:2"},
                    {"text:Баллы", "float:5.5"},
                    {"text:Верх", "int:5"},
                    {"text:Под", "int:0"}}));
    // The check workbook shows what was read from each form with its type, including values the
    // sum passes over, so a reader can see why a total is lower than expected.
    EXPECT_EQ(
        run.result("Проверка вычисления "),
        (Grid{{"text:Название файла", "text:Учеников", "text:Баллы", "text:Верх", "text:Под"},
              {"text:Школа 1", "int:2", "float:2.5", "int:5", "missing:nan"},
              {"text:Школа 2", "text:2", "int:3", "datetime:2024-05-10 00:00:00", "missing:nan"},
              {"text:Школа 3", "missing:nan", "bool:True", "text:#N/A", "missing:nan"}}));
    EXPECT_EQ(run.result("Ошибки "), kNoErrors);
    // The three files are the totals, the check and the errors.
    EXPECT_EQ(files_in(run.out).size(), 3u);
    const SavedLook look =
        saved_look(run.out + "/" + file_starting(run.out, "Итоговые значения "), 1);
    EXPECT_EQ(look.emphasis, (std::map<std::string, std::string>{{"A1", "bold centred bordered"},
                                                                 {"B1", "bold centred bordered"}}));
    // The last progress step must reach the total, three forms out of three.
    EXPECT_EQ(run.reporter.steps.back(), (std::pair<std::size_t, std::size_t>{3, 3}));
}

TEST(ExtractData, TextCountsListPiecesByCountUnderMergedIndicatorCells) {
    const std::string data = fresh_folder("данные");
    // The fourth form has no D7 and the others differ in the type of E2, so one run covers a
    // missing answer, a list of answers and the text form of a date, an error, a boolean, a whole
    // number and a fraction.
    const std::vector<std::vector<std::string>> forms{
        {text_at("D7", "Да"), date_at("E2", "45422")},
        {text_at("D7", "Нет"), error_at("E2", "#N/A")},
        {text_at("D7", "Да;Нет"), boolean_at("E2", true)},
        {number_at("E2", "12")},
        {text_at("D7", "Да"), number_at("E2", "12.5")},
    };
    for (std::size_t i = 0; i < forms.size(); ++i)
        form("данные/" + std::to_string(i + 1) + ".xlsx", "Ответы", forms[i]);

    const Extraction run = extract(
        true, params_many("Ответы", {{"Ответ", "D7"}, {"Разное", "E2"}, {"Пусто", "F1"}}), data);

    EXPECT_EQ(run.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  5 из 5"});
    // "Да;Нет" is split at the semicolon and adds one to each variant: "Да" comes from forms 1, 3
    // and 5, "Нет" from forms 2 and 3. The values of E2 are counted by their text and, with equal
    // counts, stand in the order of the forms. F1 is empty in each form, so "Пусто" gets no row.
    // The missing cells in column A are the lower parts of merged indicator cells.
    EXPECT_EQ(run.result("Подсчет текстовых значений "),
              (Grid{{"text:Название показателя", "text:Вариант показателя", "text:Количество"},
                    {"text:Ответ", "text:Да", "int:3"},
                    {"missing:nan", "text:Нет", "int:2"},
                    {"text:Разное", "text:2024-05-10 00:00:00", "int:1"},
                    {"missing:nan", "text:#N/A", "int:1"},
                    {"missing:nan", "text:True", "int:1"},
                    {"missing:nan", "text:12", "int:1"},
                    {"missing:nan", "text:12.5", "int:1"}}));
    EXPECT_TRUE(file_starting(run.out, "Итоговые значения ").empty());
    const SavedLook look =
        saved_look(run.out + "/" + file_starting(run.out, "Подсчет текстовых значений "), 1);
    // Each merge spans the variants of one indicator: two rows for "Ответ", then five for
    // "Разное".
    EXPECT_EQ(look.merged, (std::vector<std::string>{"A2:A3", "A4:A8"}));
    // C1 is the sole entry for column C, so the counts below it must stay plain, while A and B are
    // emphasised from the header down to row 8, that is 1 + 2 + 5 rows.
    std::map<std::string, std::string> expected{{"C1", "bold centred bordered"}};
    for (int row = 1; row <= 8; ++row)
        for (const char* column : {"A", "B"})
            expected[column + std::to_string(row)] = "bold centred bordered";
    EXPECT_EQ(look.emphasis, expected);
}

TEST(ExtractData, TextCountsOverFormsWithoutAnyTextGiveTheHeaderOnly) {
    const std::string data = fresh_folder("данные");
    // The text stands in A1 while the indicator asks for D7, and the next form has no cells at
    // all. An empty cell is not a problem, so both forms count as processed.
    form("данные/1.xlsx", "Ответы", {text_at("A1", "не тот адрес")});
    form("данные/2.xlsx", "Ответы", {});

    const Extraction run = extract(true, params_many("Ответы", {{"Ответ", "D7"}}), data);

    EXPECT_EQ(run.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  2 из 2"});
    EXPECT_EQ(run.result("Подсчет текстовых значений "),
              (Grid{{"text:Название показателя", "text:Вариант показателя", "text:Количество"}}));
}

TEST(ExtractData, OneWorkbookGivesAFormPerSheetAndIgnoresOtherFiles) {
    const std::string data = fresh_folder("данные");
    // With a single workbook in the folder the parameters name no sheet, and each of its sheets is
    // read as a form of its own.
    WorkbookFixture()
        .sheet("Январь", cells_xml({number_at("A1", "1"), date_at("B1", "45422")}))
        .sheet("Февраль", cells_xml({number_at("A1", "2.5")}))
        .sheet("Март", cells_xml({text_at("A1", "x")}))
        .save("данные/Сводная.xlsx");
    // Neither the text file nor the "~$" lock file may raise the count above one workbook. Here
    // the text file is not listed as an error either, unlike in a run over several workbooks.
    write_file("данные/заметки.txt", "текст");
    write_file("данные/~$Сводная.xlsx", "замок");

    const Extraction run = extract(false, params_one({{"Итог", "A1"}, {"Дата", "B1"}}), data);

    EXPECT_EQ(run.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  1 из 1"});
    // 1 + 2.5 = 3.5, with the "x" of the third sheet left out. The date is not summed, so its
    // indicator stays at 0.
    EXPECT_EQ(run.result("Итоговые значения "),
              (Grid{{"text:Наименование показателя", "text:Значение показателя"},
                    {"text:Итог", "float:3.5"},
                    {"text:Дата", "int:0"}}));
    // The first column is headed by the sheet's name here, not by the file's name as in a run over
    // several workbooks.
    EXPECT_EQ(run.result("Проверка вычисления "),
              (Grid{{"text:Название листа", "text:Итог", "text:Дата"},
                    {"text:Январь", "int:1", "datetime:2024-05-10 00:00:00"},
                    {"text:Февраль", "float:2.5", "missing:nan"},
                    {"text:Март", "text:x", "missing:nan"}}));
    EXPECT_EQ(run.result("Ошибки "), kNoErrors);
}

TEST(ExtractData, ProblemsOfFilesAndAddressesAreListedAndTheRestIsCounted) {
    const std::string data = fresh_folder("данные");
    fresh_folder("данные/вложенная");
    // A5 holds a 4 so that a range or a lower-case address wrongly read as A5 would show up in the
    // totals.
    form("данные/a.xlsx", "Форма", {number_at("A1", "1"), number_at("A5", "4")});
    write_file("данные/b.xlsx", "это не книга");
    WorkbookFixture().sheet("Лист1", "").sheet("Лист 2", "").save("данные/c.xlsx");
    write_file("данные/notes.txt", "заметки");
    write_file("данные/~$a.xlsx", "замок");
    form("данные/вложенная/d.xlsm", "Форма", {number_at("A1", "2")});

    // The addresses fail at two stages. "a5" is rejected while the parameters are read, so it
    // gives one error row and no column in the results. "A5:B6", "A5B" and "A0" get past that
    // check and fail in each form that is opened, so they give an error row per form and keep
    // their columns.
    const Extraction run = extract(false,
                                   params_many("Форма", {{"Первый", "A1"},
                                                         {"Диапазон", "A5:B6"},
                                                         {"Опечатка", "A5B"},
                                                         {"Ноль", "A0"},
                                                         {"Строчная", "a5"}}),
                                   data);

    const auto unreadable = [](const std::string& name, const std::string& address) {
        return "text:При извлечении данных показателя " + name + " из ячейки " + address +
               " возникла ошибка. Проверьте правильность написания адреса ячейки. Правильный адрес это A2,F1211";
    };
    const std::string range =
        "text:При извлечении данных показателя Диапазон из ячейки A5:B6 возникла неопределенная ошибка";
    // The order is part of the expectation: the parameters row first, then the files of the data
    // folder, then those of the nested one. The lock file appears nowhere, while notes.txt is
    // listed although it is not a workbook.
    EXPECT_EQ(
        run.result("Ошибки "),
        (Grid{
            {"text:Название файла", "text:Описание ошибки"},
            {"text:Ошибка в файле параметров",
             "text:Ошибка в написании адреса ячейки- a5 . Правильный формат написания 1,2,3 буквы латинского алфавита потом число. Например AZ10"},
            {"text:a.xlsx", range},
            {"text:a.xlsx", unreadable("Опечатка", "A5B")},
            {"text:a.xlsx", unreadable("Ноль", "A0")},
            {"text:b.xlsx", "text:Не удалось обработать файл. Возможно файл поврежден"},
            {"text:c.xlsx",
             "text:Среди листов ['Лист1', 'Лист 2'] не найден лист Форма. Название листа из которого вы хотите получить данные должно быть на 2 строке файла параметров в ячейке B2"},
            {"text:notes.txt",
             "text:Неверное расширение файла! Обрабатываются только файлы с расширением XLSX!"},
            {"text:d.xlsm", range},
            {"text:d.xlsm", unreadable("Опечатка", "A5B")},
            {"text:d.xlsm", unreadable("Ноль", "A0")}}));
    // A form with unreadable addresses still counts as processed and keeps a row, with missing
    // values in place of the failed indicators.
    EXPECT_EQ(
        run.result("Проверка вычисления "),
        (Grid{{"text:Название файла", "text:Первый", "text:Диапазон", "text:Опечатка", "text:Ноль"},
              {"text:a", "int:1", "missing:nan", "missing:nan", "missing:nan"},
              {"text:d", "int:2", "missing:nan", "missing:nan", "missing:nan"}}));
    // "Первый" is 1 + 2 = 3 from the two readable forms. The failed indicators stay in the table
    // with 0.
    EXPECT_EQ(run.result("Итоговые значения "),
              (Grid{{"text:Наименование показателя", "text:Значение показателя"},
                    {"text:Первый", "int:3"},
                    {"text:Диапазон", "int:0"},
                    {"text:Опечатка", "int:0"},
                    {"text:Ноль", "int:0"}}));
    // The four are a, b, c and d, of which b and c were not processed. One processed form is
    // enough for an "info: " box, though its text now points to the errors workbook.
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "info: В некоторых файлах обнаружены ошибки!\nОбработано файлов:  2 из 4\n Необработанные файлы указаны в файле " +
            run.errors_path()});
}

TEST(ExtractData, NoFormProcessedWarnsAndWritesNoResults) {
    const std::string data = fresh_folder("данные");
    // One form cannot be opened and the other lacks the sheet "Форма", so both fail, each for its
    // own reason.
    write_file("данные/1.xlsx", "повреждена");
    form("данные/2.xlsx", "Другой", {number_at("A1", "1")});

    const Extraction run = extract(false, params_many("Форма", {{"Первый", "A1"}}), data);

    EXPECT_EQ(
        run.boxes,
        Boxes{"warning: Обработано 0 из 2 файлов.\n Причины необработки файлов указаны в файле " +
              run.errors_path()});
    // The two files are the check and the errors; no totals are written when nothing was
    // processed.
    EXPECT_EQ(files_in(run.out).size(), 2u);
    EXPECT_FALSE(file_starting(run.out, "Проверка вычисления ").empty());
    // The header and one row for each of the two failed forms.
    EXPECT_EQ(run.result("Ошибки ").size(), 3u);
}

TEST(ExtractData, RepeatedNameKeepsItsFirstPlaceAndLastAddressIncompleteRowsDropped) {
    const std::string data = fresh_folder("данные");
    form("данные/книга.xlsx", "Лист1",
         {number_at("A1", "1"), number_at("B1", "2"), number_at("C1", "3")});
    // The caption in C1 gives the table a third column, so row 4, which has no C4, counts as
    // incomplete and is dropped. "Итог" occurs in rows 2 and 5: it keeps the place of the first
    // and takes the address B1 of the last.
    const std::string params =
        WorkbookFixture()
            .sheet(
                "Параметры",
                cells_xml({kParamsCaption, text_at("C1", "Примечание"), text_at("A2", "Итог"),
                           text_at("B2", "A1"), text_at("C2", "первый"), text_at("A3", "Среднее"),
                           text_at("B3", "C1"), text_at("C3", "второй"),
                           text_at("A4", "Без заметки"), text_at("B4", "C1"), text_at("A5", "Итог"),
                           text_at("B5", "B1"), text_at("C5", "третий")}))
            .save("параметры.xlsx");

    const Extraction run = extract(false, params, data);

    // "Итог" is read from B1, giving 2 and not the 1 of A1. "Среднее" is read from C1, giving 3.
    EXPECT_EQ(run.result("Итоговые значения "),
              (Grid{{"text:Наименование показателя", "text:Значение показателя"},
                    {"text:Итог", "int:2"},
                    {"text:Среднее", "int:3"}}));
}

TEST(ExtractData, ParametersOfSeveralWorkbooksUsedWithOneTurnTheSheetRowIntoAnIndicator) {
    const std::string data = fresh_folder("данные");
    form("данные/книга.xlsx", "Анкета", {number_at("A1", "7")});

    // With one workbook in the folder row 2 is not treated as the sheet's name, so "Лист" becomes
    // an indicator whose address is "Анкета". That address is rejected and "Итог" in row 3 is
    // still summed.
    const Extraction run = extract(false, params_many("Анкета", {{"Итог", "A1"}}), data);

    EXPECT_EQ(
        run.result("Ошибки "),
        (Grid{
            {"text:Название файла", "text:Описание ошибки"},
            {"text:Ошибка в файле параметров",
             "text:Ошибка в написании адреса ячейки- Анкета . Правильный формат написания 1,2,3 буквы латинского алфавита потом число. Например AZ10"}}));
    EXPECT_EQ(run.result("Итоговые значения "),
              (Grid{{"text:Наименование показателя", "text:Значение показателя"},
                    {"text:Итог", "int:7"}}));
    // Rows of the parameters do not count as problems of the forms.
    EXPECT_EQ(run.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  1 из 1"});
}

// One run that must end in a single box. The parameters come from a function because the cases are
// built when the tests are registered, while the files have to be made inside the running test.
// The name becomes part of the test's name, so it may hold letters, digits and underscores alone.
struct FailureCase {
    std::string name;
    std::function<std::string()> make_params;  //!< also fills the folder "данные"
    bool output_exists;
    std::string box;
};

class ExtractFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExtractFailures, EndWithTheirBoxAndWriteNothing) {
    // The data folder has to be prepared before make_params runs, since that function puts files
    // into it.
    const std::string data = fresh_folder("данные");
    const std::string params = GetParam().make_params();
    const std::string parent = fresh_folder("вывод");
    // A missing output folder is imitated by a path below an existing one, which can then be
    // checked for stray files in either case.
    const std::string out = GetParam().output_exists ? parent : parent + "/нет такой папки";
    RecordingReporter reporter;
    run_operation(reporter, extract_data_from_hard_xlsx_operation(), {false, params, data, out});
    EXPECT_EQ(reporter.boxes, Boxes{GetParam().box});
    EXPECT_TRUE(files_in(parent).empty());
}

// The values are gathered in memory: a walk stopped between files writes no result.
TEST(ExtractData, ACancelledWalkStopsBetweenFilesAndWritesNothing) {
    const std::string data = fresh_folder("данные");
    for (const char* name : {"данные/а.xlsx", "данные/б.xlsx", "данные/в.xlsx"})
        form(name, "Анкета", {number_at("C5", "2")});
    const std::string out = fresh_folder("итоги отмены");
    RecordingReporter reporter;
    // The cancel comes after the first progress step, so with three forms the list of steps must
    // end at 1 of 3.
    reporter.cancel_after_steps = 1;
    run_operation(reporter, extract_data_from_hard_xlsx_operation(),
                  {false, params_many("Анкета", {{"Учеников", "C5"}}), data, out});
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_EQ(reporter.steps, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}}));
    EXPECT_TRUE(files_in(out).empty());
}

// Results written inside the data folder, or copied into it, are never read as forms: a second
// run counts the same three forms.
TEST(ExtractData, ASecondRunIntoAFolderInsideTheDataFolderLeavesTheFirstRunsResultsOut) {
    const std::string data = fresh_folder("данные");
    for (const char* name : {"данные/а.xlsx", "данные/б.xlsx", "данные/в.xlsx"})
        form(name, "Анкета", {number_at("C5", "10")});
    // The output folder lies inside the data folder on purpose, so the second walk passes over the
    // results of the first run.
    const std::string out = fresh_folder("данные/итоги");
    const std::string params = params_many("Анкета", {{"Учеников", "C5"}});
    std::vector<std::string> before;
    for (int run = 1; run <= 2; ++run) {
        RecordingReporter reporter;
        run_operation(reporter, extract_data_from_hard_xlsx_operation(),
                      {false, params, data, out});
        EXPECT_EQ(reporter.boxes,
                  Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  3 из 3"})
            << run;
        const std::vector<std::string> now = files_in(out);
        // Three new files a run, 3 and then 6, which also shows that the second run does not
        // overwrite the first. It is an ASSERT because the loop below relies on the files being
        // there.
        ASSERT_EQ(now.size(), 3u * static_cast<std::size_t>(run));
        // Skips names other than totals and names already present after the previous run, so the
        // check falls on the totals just written.
        for (const std::string& name : now) {
            if (name.rfind("Итоговые значения ", 0) != 0 ||
                std::count(before.begin(), before.end(), name))
                continue;
            // Row 1 is the first one below the header: three forms with 10 each make 30. Had
            // earlier results been read as forms, the count in the box would have grown.
            EXPECT_EQ(stored_cell_grid(out + "/" + name, "Sheet1").at(1),
                      (std::vector<std::string>{"text:Учеников", "int:30"}))
                << run;
        }
        before = now;
    }
    // The results of a run copied beside the forms are left out too; a form of another name stays.
    QFile::copy(QString::fromStdString(out + "/" + file_starting(out, "Проверка вычисления ")),
                QString::fromStdString(data + "/Проверка вычисления 10_00_00 (2).xlsx"));
    // Begins like a totals workbook but goes on with a word where the copied result above has a
    // time, so it must be read as a form. That makes four workbooks: the three forms and this one.
    form("данные/Итоговые значения района.xlsx", "Анкета", {number_at("C5", "5")});
    const std::string elsewhere = fresh_folder("итоги в стороне");
    RecordingReporter reporter;
    run_operation(reporter, extract_data_from_hard_xlsx_operation(),
                  {false, params, data, elsewhere});
    EXPECT_EQ(reporter.boxes,
              Boxes{"info: Обработка файлов успешно завершена!\nОбработано файлов:  4 из 4"});
}

// Adds a valid form beside the parameters already built, so that a failing case fails because of
// its parameters or output folder and not for want of a workbook.
std::string one_form_and(const std::string& params) {
    form("данные/форма.xlsx", "Лист1", {number_at("A1", "1")});
    return params;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFailures,
    ::testing::Values(
        FailureCase{"NoWorkbook",
                    [] {
                        // The folder is not empty, but neither a lock file nor a workbook in the
                        // old .xls format counts as a workbook to process.
                        write_file("данные/~$форма.xlsx", "замок");
                        write_file("данные/форма.xls", "старый формат");
                        return params_one({{"Итог", "A1"}});
                    },
                    true, "error: В выбранной папке отсутствуют файлы Excel (xlsx))"},
        FailureCase{"ParametersDamaged",
                    [] { return one_form_and(write_file("параметры.xlsx", "не книга")); }, true,
                    "error: Не удалось обработать файл с параметрами. Возможно файл поврежден"},
        FailureCase{"ParametersInTheOldFormat",
                    [] { return one_form_and(testing::legacy_workbook("параметры.xls")); }, true,
                    "error: " + testing::legacy_workbook_message("параметры.xls")},
        FailureCase{
            "NoValidAddress",
            [] {
                // A lower-case letter and a digit before the letter are both rejected. One bad
                // address among good ones is merely listed, but with no valid address left the run
                // stops with an error.
                return one_form_and(params_one({{"Итог", "a1"}, {"Среднее", "1A"}}));
            },
            true,
            "error: Не найдено ни одного корректного адреса ячейки. Адрес ячейки должен выглядить так A5, AB14 и т.п."},
        FailureCase{"OutputFolderMissing",
                    [] {
                        return one_form_and(params_one({{"Итог", "A1"}}));
                    },
                    false, std::string("error: ") + kMoveFilesMessage}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(ExtractData, MissingDataFolderHasNoWorkbooks) {
    RecordingReporter reporter;
    // A data folder that does not exist ends with the same box as one without workbooks.
    run_operation(
        reporter, extract_data_from_hard_xlsx_operation(),
        {false, params_one({{"Итог", "A1"}}), test_folder() + "/нет", fresh_folder("вывод")});
    EXPECT_EQ(reporter.boxes, Boxes{"error: В выбранной папке отсутствуют файлы Excel (xlsx))"});
}

TEST(ExtractData, HandlerAsksForSelectionsNeverMade) {
    RecordingReporter reporter;
    // std::nullopt stands for a selection the user never made. The run must ask for it in one box
    // under the usual title.
    run_operation(reporter, extract_data_from_hard_xlsx_operation(),
                  {false, std::string("параметры.xlsx"), std::nullopt, std::string("вывод")});
    EXPECT_EQ(
        reporter.boxes,
        Boxes{
            "error: Выберите параметры ,папку или файл с данными и папку куда будут генерироваться файлы"});
    EXPECT_EQ(reporter.titles, std::vector<std::string>{kMessageTitle});
}

TEST(Corpus, ExtractionOverRealWorkbooksCountsOrListsEveryOne) {
    const std::string corpus = std::string(SORNELA_CORPUS_DIR) + "/libxlsxwriter";
    if (!QDir(QString::fromUtf8(corpus)).exists()) GTEST_SKIP() << "no corpus at " << corpus;
    const std::size_t total = count_workbooks(walk_folder(corpus));
    // More than one workbook is needed, because the parameters below use the layout that names a
    // sheet.
    ASSERT_GT(total, 1u);

    // A1 and XFD1048576 are the first and last cells an xlsx sheet can have, so the run reaches
    // both ends of the address range.
    const Extraction run = extract(
        true, params_many("Sheet1", {{"Первая", "A1"}, {"Последняя", "XFD1048576"}}), corpus);

    ASSERT_EQ(run.boxes.size(), 1u);
    const Grid checks = run.result("Проверка вычисления ");
    const Grid errors = run.result("Ошибки ");
    // The number of processed forms is taken from the check workbook, less its header row, and
    // must agree with the one in the box.
    const std::string counted =
        "Обработано файлов:  " + std::to_string(checks.size() - 1) + " из " + std::to_string(total);
    EXPECT_NE(run.boxes[0].find(counted), std::string::npos) << run.boxes[0];
    // Each workbook must leave a row in the check or in the errors. The sum may exceed the total,
    // since one workbook can have several error rows or appear in both.
    EXPECT_GE(checks.size() - 1 + errors.size() - 1, total);
}

}  // namespace
}  // namespace sornela
