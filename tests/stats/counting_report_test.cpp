/*
 * Adds up table reports through counting_table_report_operation and checks the three workbooks a
 * run writes: totals, the data behind them and the errors. A test builds a parameter workbook with
 * params, fills the folder "отчеты" with fixture workbooks and calls sum, which leaves the output
 * folder and the boxes in a Summation for reading back by file name prefix. The number of reports
 * decides the mode: several are added by named sheet, a single one over all its sheets.
 * Parameterized cases cover the runs that must stop with boxes and no files.
 */
#include "stats/counting_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "stats/form_cells.h"
#include "support/recording_reporter.h"
#include "support/workbook_fixture.h"
#include "tables/folder_walk.h"

namespace sornela {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

const std::string kDone = "info: Подсчет данных завершен!!!";
// The error sheet of a run without problems is its header alone. Tests that expect errors reuse
// row 0 as the first row of their grid.
const Grid kNoErrors{{"text:Название файла", "text:Название листа", "text:Описание ошибки"}};

//! A parameter row: sheet, range and column count as cell XML contents; "" leaves a cell empty.
struct ParamRow {
    std::string sheet, range, columns;
};

// Writes the parameter workbook and returns its path. The file name is the same on each call, so a
// test should finish with one parameter set before building the next.
std::string params(const std::vector<ParamRow>& rows) {
    std::vector<std::string> cells{text_at("A1", "Лист"), text_at("B1", "Диапазон"),
                                   text_at("C1", "Колонок")};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 1 holds the headers, so rows[0] lands in sheet row 2.
        const std::string r = std::to_string(i + 2);
        // An empty string writes no cell at all, which lets a test leave out the sheet, the range
        // or the count separately.
        if (!rows[i].sheet.empty()) cells.push_back(text_at("A" + r, rows[i].sheet));
        if (!rows[i].range.empty()) cells.push_back(text_at("B" + r, rows[i].range));
        // The count goes in as a number cell, so the string has to hold a number such as "3".
        if (!rows[i].columns.empty()) cells.push_back(number_at("C" + r, rows[i].columns));
    }
    return WorkbookFixture().sheet("Параметры", cells_xml(cells)).save("параметры.xlsx");
}

// Holds the output folder and the recorded boxes of one run, and reads its result workbooks back.
// It has to go through sum before its readers are used, because out is empty until then.
struct Summation {
    std::string out;
    RecordingReporter reporter;

    // Finds a result file by the start of its name; the rest of the name is not fixed by the
    // tests. This relies on out holding one file per prefix, which is why sum starts each run in a
    // fresh folder.
    std::string file(const std::string& prefix) const {
        return out + "/" + file_starting(out, prefix);
    }
    Names sheets(const std::string& prefix) const {
        auto book = Workbook::open(file(prefix));
        // A book that does not open yields a name no test expects, so the comparison fails with a
        // readable text and no empty result is dereferenced.
        return book ? book->sheet_names() : Names{"unreadable"};
    }
    Grid sheet(const std::string& prefix, const std::string& name) const {
        return stored_cell_grid(file(prefix), name);
    }
};

// The three prefixes tell the result workbooks apart. They differ from the first word on, so a
// lookup by prefix cannot hit another kind.
const char* const kTotals = "Итог подсчета ";
const char* const kChecks = "Данные для проверки подсчета ";
const char* const kErrors = "Ошибки при подсчете ";

// Runs the operation into a fresh folder and checks the success folder on behalf of its callers.
// The boxes are left to the test, which knows whether a run should end with kDone.
void sum(Summation& run, const std::string& parameters, const std::string& reports) {
    run.out = fresh_folder("итоги");
    run_operation(run.reporter, counting_table_report_operation(), {parameters, reports, run.out});
    EXPECT_EQ(run.reporter.success_folders, run.reporter.expected_success_folders(kDone, run.out));
}

// With several reports, each parameter row names a sheet, and the same cell of that sheet is added
// over all workbooks. Cells that hold no usable number add 0, while the check workbook shows them
// as they were stored.
TEST(CountingReport, ManyReportsAddTheNamedSheetsCellByCell) {
    const std::string reports = fresh_folder("отчеты");
    // The second report lies one folder deeper, so the run has to descend into subfolders to find
    // it.
    fresh_folder("отчеты/район");
    // The two books hold their sheets in opposite order, so only a lookup by name pairs them
    // correctly. The formula cell carries a stored result of 2, and that is the value expected in
    // the sum.
    WorkbookFixture()
        .sheet("Форма", cells_xml({number_at("B6", "5"), number_at("C6", "2.5"),
                                   boolean_at("B7", true), error_at("C7", "#N/A")}))
        .sheet("Итоги", cells_xml({number_at("A1", "1"), formula_at("A2", "A1*2", "2")}))
        .save("отчеты/Район 1.xlsx");
    WorkbookFixture()
        .sheet("Итоги", cells_xml({text_at("A1", "x"), number_at("A2", "3")}))
        .sheet("Форма", cells_xml({number_at("B6", "5"), text_at("C6", "7"), date_at("B7", "45422"),
                                   text_at("C7", "1,5")}))
        .save("отчеты/район/ Район 2 .xlsm");
    // The third row has the key of the first and takes its place: its column count holds.
    Summation run;
    sum(run, params({{"Форма", "B6:C7", "3"}, {"Итоги", "A1:A2", "1"}, {"Форма", "B6:C7", "2"}}),
        reports);

    EXPECT_EQ(run.reporter.boxes, Boxes{kDone});
    // One file each for totals, check data and errors; the error file is written even when there
    // is nothing to list.
    EXPECT_EQ(files_in(run.out).size(), 3u);
    // The colon of the range becomes a hyphen, since Excel does not allow a colon in a sheet name.
    // The replaced row keeps the place of its first appearance, before "Итоги".
    EXPECT_EQ(run.sheets(kTotals), (Names{"Форма_B6-C7", "Итоги_A1-A2"}));
    EXPECT_EQ(run.sheets(kChecks), (Names{"Форма_B6-C7", "Итоги_A1-A2"}));
    EXPECT_EQ(run.sheets(kErrors), (Names{"Ошибки"}));
    // C6 is 2.5 plus the text "7", which counts as a number, so 9.5. B7 is true as 1 plus a date
    // as 0, so 1. C7 is an error value and "1,5" with a decimal comma, and both count as 0.
    EXPECT_EQ(run.sheet(kTotals, "Форма_B6-C7"),
              (Grid{{"missing:nan", "text:Колонка 1", "text:Колонка 2"},
                    {"text:Строка 1", "int:10", "float:9.5"},
                    {"text:Строка 2", "int:1", "int:0"}}));
    // A1 is 1 plus the text "x" as 0; A2 is the stored formula result 2 plus 3, so 5.
    EXPECT_EQ(run.sheet(kTotals, "Итоги_A1-A2"), (Grid{{"missing:nan", "text:Колонка 1"},
                                                       {"text:Строка 1", "int:1"},
                                                       {"text:Строка 2", "int:5"}}));
    // Check rows keep the source values and types: "7" stays text and the date stays a date,
    // although the totals turned them into 7 and 0. Each report contributes one row per row of the
    // range, labelled with the file name without extension and outer spaces.
    EXPECT_EQ(
        run.sheet(kChecks, "Форма_B6-C7"),
        (Grid{{"text:Номер строки", "text:Название файла", "text:Колонка 1", "text:Колонка 2"},
              {"text:Строка 1", "text:Район 1", "int:5", "float:2.5"},
              {"text:Строка 2", "text:Район 1", "bool:True", "text:#N/A"},
              {"text:Строка 1", "text:Район 2", "int:5", "text:7"},
              {"text:Строка 2", "text:Район 2", "datetime:2024-05-10 00:00:00", "text:1,5"}}));
    EXPECT_EQ(run.sheet(kChecks, "Итоги_A1-A2"),
              (Grid{{"text:Номер строки", "text:Название файла", "text:Колонка 1"},
                    {"text:Строка 1", "text:Район 1", "int:1"},
                    {"text:Строка 2", "text:Район 1", "int:2"},
                    {"text:Строка 1", "text:Район 2", "text:x"},
                    {"text:Строка 2", "text:Район 2", "int:3"}}));
    EXPECT_EQ(run.sheet(kErrors, "Ошибки"), kNoErrors);
}

// With a single report the sheet column of the parameters does not select anything: the range is
// read from every sheet of the book, and the check rows are labelled by sheet instead of by file.
TEST(CountingReport, OneReportAddsTheRangesOverAllItsSheets) {
    const std::string reports = fresh_folder("отчеты");
    WorkbookFixture()
        .sheet("Школа 1", cells_xml({number_at("B2", "1"), number_at("C2", "2")}))
        .sheet("Школа 2", cells_xml({number_at("B2", "3"), text_at("C2", "4")}))
        .sheet("Заметки", cells_xml({text_at("B2", "примечание")}))
        .save("отчеты/Свод.xlsx");
    // A lock file with the "~$" prefix is passed over silently: it is neither a second report nor
    // an entry in the error list.
    write_file("отчеты/~$Свод.xlsx", "замок");
    // An old-format file is listed as an error but does not count as a report, so the run stays in
    // the mode for one report.
    write_file("отчеты/Старый.xls", "старый формат");
    Summation run;
    // Two of three cells are enough with one report; a count below 1 drops the row.
    sum(run, params({{"", "B2:C2", "2"}, {"Лист", "B2:C3", ""}, {"", "", "3"}}), reports);

    EXPECT_EQ(run.reporter.boxes, Boxes{kDone});
    // Only the first parameter row survives: the second has no count and the third no range. The
    // sheet name is the range alone, joined by an underscore, without a sheet prefix.
    EXPECT_EQ(run.sheets(kTotals), (Names{"B2_C2"}));
    // B2 is 1 + 3 + 0 = 4, as the remark on the third sheet counts as 0. C2 is 2 + 4 + 0 = 6, with
    // the text "4" taken as a number and the missing cell as 0.
    EXPECT_EQ(run.sheet(kTotals, "B2_C2"),
              (Grid{{"missing:nan", "text:Колонка 1", "text:Колонка 2"},
                    {"text:Строка 1", "int:4", "int:6"}}));
    // Unlike with several reports, the check rows here show the converted numbers: the text "4"
    // appears as 4, the remark and the empty cell as 0.
    EXPECT_EQ(
        run.sheet(kChecks, "B2_C2"),
        (Grid{{"text:Номер строки", "text:Название листа", "text:Колонка 1", "text:Колонка 2"},
              {"text:Строка 1", "text:Школа 1", "int:1", "int:2"},
              {"text:Строка 1", "text:Школа 2", "int:3", "int:4"},
              {"text:Строка 1", "text:Заметки", "int:0", "int:0"}}));
    EXPECT_EQ(
        run.sheet(kErrors, "Ошибки"),
        (Grid{
            kNoErrors[0],
            {"text:Старый.xls", "missing:nan",
             "text:Программа обрабатывает файлы с разрешением xlsx, xlsm. XLS и ODS файлы не обрабатываются !"}}));
}

// A problem with one range or one file must not stop the others. Each problem becomes a row of the
// error sheet, and the valid ranges are still summed.
TEST(CountingReport, ProblemsAreListedAndTheRestIsSummed) {
    const std::string reports = fresh_folder("отчеты");
    WorkbookFixture()
        .sheet("Форма", cells_xml({number_at("B1", "4")}))
        .sheet("Другой", cells_xml({number_at("A1", "1")}))
        .save("отчеты/a.xlsx");
    // This book lacks the sheet "Другой", so it is left out as a whole. Its 100 is large enough to
    // show up if it slipped into the total of "Форма" B1:B1.
    WorkbookFixture().sheet("Форма", cells_xml({number_at("B1", "100")})).save("отчеты/b.xlsx");
    write_file("отчеты/c.xlsx", "повреждена");
    write_file("отчеты/d.xls", "старый формат");
    write_file("отчеты/e.ods", "другая программа");
    Summation run;
    // In order: lower-case letters, a trailing space, a count of 3 for a range two columns wide, a
    // last row one past the end of a sheet, and two valid ranges.
    sum(run,
        params({{"Форма", "a5:c15", "3"},
                {"Форма", "A5:C15 ", "3"},
                {"Форма", "A5:B10", "3"},
                {"Форма", "A1048576:A1048577", "1"},
                {"Форма", "B1:B1", "1"},
                {"Другой", "A1:A1", "1"}}),
        reports);

    const std::string format =
        " . Правильный формат написания 1 или 2 буквы латинского алфавита потом число потом двоеточие потом одна или 2 буквы латинского алфавита потом число. Например F2:AZ10";
    // Errors in the parameters come first, then the files in name order. Problems of a range
    // inside a report name the file without extension and the sheet; problems of a whole file keep
    // the extension and leave the sheet empty.
    EXPECT_EQ(
        run.sheet(kErrors, "Ошибки"),
        (Grid{
            kNoErrors[0],
            {"text:Ошибка в файле параметров", "text:Строка Форма",
             "text:Ошибка в написании диапазона- a5:c15" + format},
            {"text:Ошибка в файле параметров", "text:Строка Форма",
             "text:Ошибка в написании диапазона- A5:C15 " + format},
            {"text:a", "text:Форма",
             "text:Указанный для листа Форма диапазон A5:B10 не совпадает с количество обрабатываемых колонок. В параметрах отчета указано количество обрабатываемых колонок равное 3, а указанный диапазон занимает 2"},
            {"text:a", "text:Форма",
             "text:Указанный для листа Форма диапазон A1048576:A1048577 превышает допустимые для листа xlsx значения. Допустимые значения от 1 до 1048576"},
            {"text:b.xlsx", "missing:nan", "text:В файле отсутствуют указанные листы :Другой"},
            {"text:c.xlsx", "missing:nan",
             "text:Не удалось обработать файл. Возможно файл поврежден"},
            {"text:d.xls", "missing:nan",
             "text:Программа обрабатывает файлы с разрешением xlsx, xlsm. XLS и ODS файлы не обрабатываются !"},
            {"text:e.ods", "missing:nan",
             "text:Программа обрабатывает файлы с разрешением xlsx, xlsm. XLS и ODS файлы не обрабатываются !"}}));
    // Result sheet names are cut to 20 characters: "Форма_A1048576-A1048577" loses its last three.
    // The two misspelled ranges get no sheet, but the ranges refused while reading the report do.
    // The header width of such a sheet follows the stated count, 3, and not the range's two
    // columns.
    EXPECT_EQ(run.sheets(kTotals),
              (Names{"Форма_A5-B10", "Форма_A1048576-A1048", "Форма_B1-B1", "Другой_A1-A1"}));
    // A range no sheet contributed to keeps its header only; a workbook lacking a sheet adds
    // nothing.
    EXPECT_EQ(run.sheet(kTotals, "Форма_A5-B10"),
              (Grid{{"missing:nan", "text:Колонка 1", "text:Колонка 2", "text:Колонка 3"}}));
    EXPECT_EQ(run.sheet(kChecks, "Форма_A5-B10"),
              (Grid{{"text:Номер строки", "text:Название файла", "text:Колонка 1", "text:Колонка 2",
                     "text:Колонка 3"}}));
    // Only a.xlsx contributes: 4, not 104.
    EXPECT_EQ(run.sheet(kTotals, "Форма_B1-B1"),
              (Grid{{"missing:nan", "text:Колонка 1"}, {"text:Строка 1", "int:4"}}));
    EXPECT_EQ(run.sheet(kTotals, "Другой_A1-A1"),
              (Grid{{"missing:nan", "text:Колонка 1"}, {"text:Строка 1", "int:1"}}));
    // A run with listed problems still ends with the ordinary success box, so the error workbook
    // is where the user learns of them.
    EXPECT_EQ(run.reporter.boxes, Boxes{kDone});
}

// Covers the wording for a single report, where messages leave out the parameter's sheet name, and
// two limits: the size of a range and the last row of a sheet.
TEST(CountingReport, OneReportMessagesNameNoSheetAndRowsBeyondTheSheetAreReported) {
    const std::string reports = fresh_folder("отчеты");
    WorkbookFixture().sheet("Лист1", cells_xml({number_at("A1", "1")})).save("отчеты/Отчет.xlsx");
    Summation run;
    // A1:Z5000 spans 26 × 5000 = 130000 cells and is over the limit of 100000. A1048570:A1048590
    // is small, but it ends 14 rows below the last row, 1048576.
    sum(run,
        params({{"", "A1:B1", "1"},
                {"", "A1048570:A1048590", "1"},
                {"", "a1:a2", "1"},
                {"", "A1:Z5000", "26"},
                {"", "C1:A1", "3"}}),
        reports);

    // A misspelled or oversized range is refused while the parameters are read, so its row names
    // the parameter file. The other two are found while reading the report and therefore name
    // "Отчет" and its sheet.
    EXPECT_EQ(
        run.sheet(kErrors, "Ошибки"),
        (Grid{
            kNoErrors[0],
            {"text:Ошибка в файле параметров", "missing:nan",
             "text:Ошибка в написании диапазона- a1:a2 . Правильный формат написания 1,2,3 буквы латинского алфавита потом число потом двоеточие потом одна или 1,2,3 буквы латинского алфавита потом число. Например F2:AZ10,XFD5:XFD7"},
            {"text:Ошибка в файле параметров", "missing:nan",
             "text:Диапазон A1:Z5000 слишком большой: в нем больше 100000 ячеек. Укажите диапазон, который занимает таблица отчета"},
            {"text:Отчет", "text:Лист1",
             "text:Указанный диапазон A1:B1 не совпадает с количество обрабатываемых колонок. В параметрах отчета указано количество обрабатываемых колонок равное 1, а указанный диапазон занимает 2"},
            {"text:Отчет", "text:Лист1",
             "text:Указанный диапазон A1048570:A1048590 превышает допустимые для листа xlsx значения. Допустимые значения от 1 до 1048576"}}));
    // Corners written the other way round mean the same rectangle.
    EXPECT_EQ(run.sheet(kTotals, "C1_A1"),
              (Grid{{"missing:nan", "text:Колонка 1", "text:Колонка 2", "text:Колонка 3"},
                    {"text:Строка 1", "int:1", "int:0", "int:0"}}));
}

// Results written among the reports would mix with the input, so the handler refuses equal folders
// before it writes anything.
TEST(CountingReport, HandlerRefusesOneFolderForReportsAndResults) {
    const std::string folder = fresh_folder("отчеты");
    WorkbookFixture().sheet("Лист1", cells_xml({number_at("A1", "1")})).save("отчеты/Отчет.xlsx");
    const std::string parameters = params({{"", "A1:A1", "1"}});
    // Three spellings of one folder: comparing the typed texts alone would let the last two
    // through.
    for (const std::string& out : {folder, folder + "/", folder + "/."}) {
        RecordingReporter reporter;
        run_operation(reporter, counting_table_report_operation(), {parameters, folder, out});
        EXPECT_EQ(reporter.boxes,
                  Boxes{"error: Выберите разные папки в качестве исходной и конечной"})
            << out;
    }
    EXPECT_EQ(files_in(folder), Names{"Отчет.xlsx"});

    RecordingReporter unset;
    // std::nullopt stands for a selection that was not made; one missing selection is enough for
    // the message.
    run_operation(unset, counting_table_report_operation(),
                  {std::nullopt, folder, fresh_folder("вывод")});
    EXPECT_EQ(
        unset.boxes,
        Boxes{
            "error: Выберите файл с параметрами , папку с отчетами и папку куда будет генерироваться результат"});
}

// The results of a run into a folder inside the reports folder are not reports to the next run.
TEST(CountingReport, ASecondRunIntoAFolderInsideTheReportsLeavesTheFirstRunsResultsOut) {
    const std::string reports = fresh_folder("отчеты");
    for (const char* name : {"отчеты/Район 1.xlsx", "отчеты/Район 2.xlsx"})
        WorkbookFixture().sheet("Форма", cells_xml({number_at("A1", "4")})).save(name);
    const std::string out = fresh_folder("отчеты/итоги");
    const std::string parameters = params({{"Форма", "A1:A1", "1"}});
    // The second pass repeats the same call while the first run's three files already lie below
    // the reports folder.
    for (int run = 1; run <= 2; ++run) {
        RecordingReporter reporter;
        run_operation(reporter, counting_table_report_operation(), {parameters, reports, out});
        EXPECT_EQ(reporter.boxes, Boxes{kDone}) << run;
        const Names files = files_in(out);
        // Each run adds three files under new names: 3 after the first, 6 after the second. An
        // overwritten result would make the second count fall short.
        ASSERT_EQ(files.size(), 3u * static_cast<std::size_t>(run));
        for (const std::string& name : files) {
            // rfind with position 0 tests whether the name starts with the prefix. A result
            // mistaken for a report would lack the sheet "Форма" and be listed here.
            if (name.rfind(kErrors, 0) == 0) {
                EXPECT_EQ(stored_cell_grid(out + "/" + name, "Ошибки"), kNoErrors) << run;
            }
            if (name.rfind(kTotals, 0) == 0) {
                // Row 1 is the first one below the header, and 4 + 4 = 8 has to hold for both
                // runs. On the second pass the files of the first run are checked again too.
                EXPECT_EQ(stored_cell_grid(out + "/" + name, "Форма_A1-A1").at(1),
                          (std::vector<std::string>{"text:Строка 1", "int:8"}))
                    << run;
            }
        }
    }
}

// One way for a run to fail, with the boxes it must show in that order. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct FailureCase {
    std::string name;
    // A function and not a ready path, because the files must be created inside the running test,
    // after the reports folder has been made anew.
    std::function<std::string()> make_params;  //!< also fills the folder "отчеты"
    // When false, the run gets a path below the output folder that does not exist.
    bool output_exists;
    Boxes boxes;
};

class CountingFailures : public ::testing::TestWithParam<FailureCase> {};

// Makes the reports folder first, since make_params writes into it and a later fresh_folder would
// clear that away. The parent of the output path is checked in both variants, so files that land
// beside a missing folder are noticed as well.
TEST_P(CountingFailures, EndWithTheirBoxesAndWriteNothing) {
    const std::string reports = fresh_folder("отчеты");
    const std::string parameters = GetParam().make_params();
    const std::string parent = fresh_folder("вывод");
    RecordingReporter reporter;
    run_operation(reporter, counting_table_report_operation(),
                  {parameters, reports, GetParam().output_exists ? parent : parent + "/нет такой"});
    EXPECT_EQ(reporter.boxes, GetParam().boxes);
    EXPECT_TRUE(files_in(parent).empty());
}

// Saves a single report and hands the parameter path through unchanged, so a case can write both
// in one expression. With just this report the run uses the mode for one report.
std::string one_report_and(const std::string& parameters) {
    WorkbookFixture().sheet("Лист1", cells_xml({number_at("A1", "1")})).save("отчеты/Отчет.xlsx");
    return parameters;
}

// Builds count one-cell ranges A1:A1, A2:A2 and so on. They all differ, so none replaces another
// and the number of result sheets equals count. This serves both sides of the limit: 252 passes,
// 253 is refused.
std::string many_ranges(int count) {
    std::vector<ParamRow> rows;
    for (int i = 1; i <= count; ++i) {
        std::string cell = "A";
        cell += std::to_string(i);
        rows.push_back({"", cell + ":" + cell, "1"});
    }
    return one_report_and(params(rows));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountingFailures,
    ::testing::Values(
        FailureCase{"NoReport",
                    [] {
                        // The folder is not empty, yet neither a lock file nor an old-format book
                        // counts as a report.
                        write_file("отчеты/~$Отчет.xlsx", "замок");
                        write_file("отчеты/Отчет.xls", "старый");
                        return params({{"", "A1:A1", "1"}});
                    },
                    true,
                    {"error: Не найдено ни одного файла Excel (xlsx)."}},
        FailureCase{
            "ParametersDamaged",
            [] { return one_report_and(write_file("параметры.xlsx", "не книга")); },
            true,
            {"error: Не удалось обработать файл с параметрами обработки отчетов!\nПроверьте файл на повреждения. Пересохраните в новом файле.",
             "error: Выберите файл с параметрами , папку с отчетами и папку куда будет генерироваться результат"}},
        FailureCase{
            "ParametersInTheOldBinaryFormat",
            [] { return one_report_and(testing::legacy_workbook("параметры.xls")); },
            true,
            {"error: " + testing::legacy_workbook_message("параметры.xls"),
             "error: Выберите файл с параметрами , папку с отчетами и папку куда будет генерироваться результат"}},
        FailureCase{
            "NoValidRange",
            [] {
                // "A1" lacks the colon and is given as the reason. The row with count 0 is dropped
                // without a word, so the box holds one reason, not two.
                return one_report_and(params({{"", "A1", "1"}, {"", "A1:B2", "0"}}));
            },
            true,
            {"error: Не найдено ни одного корректного диапазона ячеек. Адрес ячейки должен выглядить так A5:C15, H20:H155 и т.п.\nОшибка в написании диапазона- A1 . Правильный формат написания 1,2,3 буквы латинского алфавита потом число потом двоеточие потом одна или 1,2,3 буквы латинского алфавита потом число. Например F2:AZ10,XFD5:XFD7"}},
        // The only range is too large: the box names it and the limit.
        FailureCase{
            "OnlyRangeTooLarge",
            [] {
                return one_report_and(params({{"", "A1:Z5000", "26"}}));
            },
            true,
            {"error: Не найдено ни одного корректного диапазона ячеек. Адрес ячейки должен выглядить так A5:C15, H20:H155 и т.п.\nДиапазон A1:Z5000 слишком большой: в нем больше 100000 ячеек. Укажите диапазон, который занимает таблица отчета"}},
        FailureCase{
            "ManyRangesRefused",
            [] {
                // Six ranges that are all too large; even the narrowest, F1:Z5000, has 21 × 5000 =
                // 105000 cells. The box gives the first five reasons and then an ellipsis, so
                // F1:Z5000 is not named.
                return one_report_and(params({{"", "A1:Z5000", "26"},
                                              {"", "B1:Z5000", "25"},
                                              {"", "C1:Z5000", "24"},
                                              {"", "D1:Z5000", "23"},
                                              {"", "E1:Z5000", "22"},
                                              {"", "F1:Z5000", "21"}}));
            },
            true,
            {"error: Не найдено ни одного корректного диапазона ячеек. Адрес ячейки должен выглядить так A5:C15, H20:H155 и т.п." +
             [] {
                 // Built in place by a lambda called at once, as the five lines differ only in the
                 // range.
                 std::string reasons;
                 for (const char* range :
                      {"A1:Z5000", "B1:Z5000", "C1:Z5000", "D1:Z5000", "E1:Z5000"})
                     reasons +=
                         std::string("\nДиапазон ") + range +
                         " слишком большой: в нем больше 100000 ячеек. Укажите диапазон, который занимает таблица отчета";
                 return reasons;
             }() +
             "\n…"}},
        FailureCase{
            "MoreRangesThanSheets",
            [] { return many_ranges(253); },
            true,
            {"error: В файле параметров больше 252 диапазонов.\nИтоги записываются на отдельные листы одного файла, а в файле Excel может быть не больше 252 таких листов. Разделите параметры на несколько файлов."}},
        // The result sheets put the row labels (and the sheet or file) before the columns.
        FailureCase{
            "NoRoomBesideAWholeRow",
            [] {
                // A whole row has 16384 columns and leaves no room for the two label columns,
                // hence the widest allowed range of 16382.
                return one_report_and(params({{"", "A1:XFD1", "16384"}}));
            },
            true,
            {"error: Для диапазона A1:XFD1 указано количество колонок 16384, а к ним на листах результата\nдобавляются колонки с номером строки и названием листа или файла.\nНа листе xlsx не больше 16384 колонок: укажите диапазон не шире 16382 колонок."}},
        FailureCase{
            "NoRoomAfterAValidRange",
            [] {
                // 16383 + 2 = 16385 is one more than a sheet holds. The valid first range does not
                // save the run: it stops and writes nothing.
                return one_report_and(params({{"", "A1:A1", "1"}, {"", "B1:XFD1", "16383"}}));
            },
            true,
            {"error: Для диапазона B1:XFD1 указано количество колонок 16383, а к ним на листах результата\nдобавляются колонки с номером строки и названием листа или файла.\nНа листе xlsx не больше 16384 колонок: укажите диапазон не шире 16382 колонок."}},
        FailureCase{"OutputFolderMissing",
                    [] {
                        return one_report_and(params({{"", "A1:A1", "1"}}));
                    },
                    false,
                    {std::string("error: ") + kMoveFilesMessage}}),
    [](const auto& test_case) { return test_case.param.name; });

// The upper limit itself must pass. Only A1 holds a value, so the other 251 ranges show that empty
// cells still get their sheet, and the last name shows that the order of the parameters is kept.
TEST(CountingReport, AsManyRangesAsSheetsAreWritten) {
    const std::string reports = fresh_folder("отчеты");
    const std::string parameters = many_ranges(252);
    Summation run;
    sum(run, parameters, reports);
    EXPECT_EQ(run.reporter.boxes, Boxes{kDone});
    EXPECT_EQ(run.sheets(kTotals).size(), 252u);
    EXPECT_EQ(run.sheets(kTotals).back(), "A252_A252");
}

// Runs over real workbooks, many of which may lack "Sheet1" or fail to open, and checks that none
// gets lost between the check data and the error list.
TEST(Corpus, SummationOverRealWorkbooksListsWhatItCannotSum) {
    const std::string corpus = std::string(SORNELA_CORPUS_DIR) + "/libxlsxwriter";
    if (!QDir(QString::fromUtf8(corpus)).exists()) GTEST_SKIP() << "no corpus at " << corpus;
    Summation run;
    // The second range is the very last cell of a sheet. It must be accepted as it stands: a
    // refusal would add an error row and upset the count below.
    sum(run, params({{"Sheet1", "A1:C3", "3"}, {"Sheet1", "XFD1048576:XFD1048576", "1"}}), corpus);
    EXPECT_EQ(run.reporter.boxes, Boxes{kDone});
    const Grid checks = run.sheet(kChecks, "Sheet1_A1-C3");
    const Grid errors = run.sheet(kErrors, "Ошибки");
    // Every workbook either adds its three rows or is listed once.
    EXPECT_EQ((checks.size() - 1) / 3 + errors.size() - 1, count_workbooks(walk_folder(corpus)));
}

}  // namespace
}  // namespace sornela
