/*
 * Runs the list preparation operation from start to finish on small generated workbooks and reads
 * the results back from disk. prepare() takes the options, starts the operation with a recording
 * reporter and a fresh folder, and returns the message boxes together with that folder; the tests
 * then compare sheets, cells, widths and fills. Other tests cover refusals before writing,
 * cancelled runs, an output file that cannot be replaced and long texts shared by many cells. The
 * result names carry a time stamp in part, so files are mostly looked up by the start of their
 * name.
 */
#include "personal/preparation_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

#include "package/archive.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::files_in;
using testing::Grid;
using testing::RecordingReporter;
using testing::WorkbookFixture;
using Fills = std::map<std::string, std::string>;

// The recorded boxes start with their kind, so comparing with this text checks both that the run
// succeeded and what it said.
const std::string kDone = "info: Данные успешно обработаны";
const std::string kOrange = "FFA500";

// A first sheet of text cells; an empty text leaves the cell out.
std::string list_book(const Grid& rows, const std::string& file = "люди.xlsx") {
    // The file name matters beyond the disk: results are named after it, so the default gives
    // "Обработанный люди ..." and "Ошибки люди.xlsx".
    return testing::text_grid_book(rows, "Список", file);
}

// The first and third people become equal only after cleaning: their spaces, date forms and СНИЛС
// separators differ. The second has an impossible date and no СНИЛС, the fourth a Latin "o" in the
// surname, and two rows have no group. Results number the rows as the sheet does, header first, so
// these five are rows 2 to 6.
const Grid kPeople = {
    {"ФИО", "Дата рождения", "СНИЛС", "Телефон", "Группа"},
    {"иванов  иван", "05.03.2001", "12345678901", "+7 900 1", "Б"},
    {"Петров Пётр", "31.02.2001", "", "8-900", "А"},
    {" иванов\u00a0иван", "2001-03-05", "123 456 789 01", "+7 900 1", ""},
    {"Сидoров", "01.01.1990", "12345678902", "нет", "Б"},
    {"Ким Ли", "01.01.1991", "98765432101", "7", ""},
};

// The words of this message keep their small letters although it stands in a name column, so the
// search for mixed letters has to come after the capitalising.
const std::string kSidorovError =
    "Ошибка: в тексте Сидoров найдено смешение русского и английского: Ошибка: в слове Сидoров найдены английские буквы: o";
const std::string kBadDate = "Ошибка - Ошибка: 31.02.2001, проверьте  правильность даты";

// What a finished run leaves behind: its boxes in order and the folder that holds its files.
struct ListRun {
    Boxes boxes;
    std::string folder;

    // The file whose name starts so; the time stamp differs from run to run.
    std::string file(const std::string& prefix) const {
        // rfind with position 0 tests only the start of the name, so this reads as "begins with".
        for (const std::string& name : files_in(folder))
            if (name.rfind(prefix, 0) == 0) return folder + "/" + name;
        // Marks the test as failed without stopping it; the caller goes on with an empty path.
        ADD_FAILURE() << "no file " << prefix;
        return {};
    }
};

// A run with no option ticked.
PrepareListRequest plain_run(Slot book, Slot folder) {
    // Unset slots are selections never made.
    PrepareListRequest request;
    // Either slot may be std::nullopt, which stands for a selection that was not made and differs
    // from an empty path.
    request.data_file = std::move(book);
    request.output_folder = std::move(folder);
    return request;
}

// The flags ask, in order, for duplicates in single columns, for mixed letters and for duplicates
// over several key columns; entry holds the key column numbers, counted from one. The checks
// inside count for the calling test, so every run made here also has its message titles verified.
ListRun prepare(const std::string& book, bool dupl, bool mix, bool many, const std::string& entry) {
    RecordingReporter reporter;
    // A fresh folder per run keeps the file counts and the prefix search free of results from
    // earlier runs.
    ListRun run{{}, testing::fresh_folder("списки")};
    run_operation(reporter, prepare_list_operation(), {book, run.folder, dupl, mix, many, entry});
    run.boxes = reporter.boxes;
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    return run;
}

// A workbook that cannot be read yields one marker name, so the comparison in the test fails with
// a clear text instead of a crash.
std::vector<std::string> sheets_of(const std::string& path) {
    auto names = list_sheet_names(path);
    return names ? *names : std::vector<std::string>{"(unreadable)"};
}

// Numbers as "N:text", other cells as their text, empty cells as "".
Grid sheet_cells(const std::string& path, const std::string& sheet) {
    // The typed reading keeps numbers apart from texts that look like numbers; the "N:" mark then
    // makes a count written as text fail the comparison.
    const auto table = testing::read_back(path, sheet, ReadMode::Typed);
    Grid grid;
    // When the sheet cannot be read the loop does not start and the grid stays empty, which the
    // callers see as a mismatch.
    for (std::size_t r = 0; table && r < table->row_count(); ++r) {
        auto& row = grid.emplace_back();
        for (const Column& c : table->columns()) {
            const Value& v = c[r];
            row.push_back(v.is_number() ? "N:" + v.to_text() : v.is_missing() ? "" : v.to_text());
        }
    }
    return grid;
}

TEST(PrepareList, WritesEveryResultWorkbook) {
    const ListRun run = prepare(list_book(kPeople), true, true, true, "1,2");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    const auto files = files_in(run.folder);
    // Three workbooks for the three options, and the value counts, the cleaned list and the
    // errors, which do not depend on an option.
    ASSERT_EQ(files.size(), 6u);

    const std::string duplicates = run.file("Дубликаты в каждой колонке ");
    // All five columns have a repeated value, so each gets a sheet; spaces in a header become
    // underscores in the sheet name.
    EXPECT_EQ(sheets_of(duplicates),
              (std::vector<std::string>{"ФИО", "Дата_рождения", "СНИЛС", "Телефон", "Группа"}));
    EXPECT_EQ(sheet_cells(duplicates, "ФИО"),
              (Grid{{"№ строки дубликата ", "ФИО", "Дата рождения", "СНИЛС", "Телефон", "Группа"},
                    {"N:2", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", "Б"},
                    {"N:4", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", ""}}));
    // Sorted by the value, empty cells (equal to one another) last.
    EXPECT_EQ(sheet_cells(duplicates, "Группа"),
              (Grid{{"№ строки дубликата ", "ФИО", "Дата рождения", "СНИЛС", "Телефон", "Группа"},
                    {"N:2", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", "Б"},
                    {"N:5", kSidorovError, "01.01.1990", "123-456-789 02", "", "Б"},
                    {"N:4", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", ""},
                    {"N:6", "Ким Ли", "01.01.1991", "987-654-321 01", "7", ""}}));

    const std::string mixing = run.file("Смешения русских и английских букв в словах ");
    // Here only a column with a finding gets a sheet, unlike the counts below, which have one for
    // each column of the list.
    EXPECT_EQ(sheets_of(mixing), std::vector<std::string>{"ФИО"});
    EXPECT_EQ(sheet_cells(mixing, "ФИО"),
              (Grid{{"№ строки смешения ", "ФИО", "Дата рождения", "СНИЛС", "Телефон", "Группа"},
                    {"N:5", kSidorovError, "01.01.1990", "123-456-789 02", "", "Б"}}));

    const std::string counts = run.file("Количество ");
    // These sheets are named by column number and not by header, so the header text plays no part
    // in them.
    EXPECT_EQ(sheets_of(counts), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The greatest count comes first, and equal counts keep the order of the list. The total is
    // the sum of the counts.
    EXPECT_EQ(sheet_cells(counts, "1"), (Grid{{"", "Количество"},
                                              {"Иванов Иван", "N:2"},
                                              {"Петров Пётр", "N:1"},
                                              {kSidorovError, "N:1"},
                                              {"Ким Ли", "N:1"},
                                              {"Итого", "N:5"}}));
    // Cells left empty are not counted: two "Б" and one "А" give 3, although the list has five
    // rows.
    EXPECT_EQ(sheet_cells(counts, "5"),
              (Grid{{"", "Количество"}, {"Б", "N:2"}, {"А", "N:1"}, {"Итого", "N:3"}}));
    // The empty СНИЛС was filled with "Не заполнено" by the cleaning before the counting, so it
    // counts as a value and the total reaches 5.
    EXPECT_EQ(sheet_cells(counts, "3"), (Grid{{"", "Количество"},
                                              {"123-456-789 01", "N:2"},
                                              {"Не заполнено", "N:1"},
                                              {"123-456-789 02", "N:1"},
                                              {"987-654-321 01", "N:1"},
                                              {"Итого", "N:5"}}));
    EXPECT_DOUBLE_EQ(testing::saved_look(counts, 1).widths.at(0), 50);

    const std::string over_keys = run.file("Дубли по нескольким колонкам ");
    // The names tell how many keys are joined, not which column is meant: for the entry "1,2"
    // sheet "2" groups by both columns, starting with the full set.
    EXPECT_EQ(sheets_of(over_keys), (std::vector<std::string>{"2", "1"}));
    // The identifier is the key values joined by an underscore. The group is empty in row 4 and
    // stays empty, since that column is not among the keys.
    const Grid pair = {{"№ строки дубликата", "ID_дубликата", "ФИО", "Дата рождения", "СНИЛС",
                        "Телефон", "Группа"},
                       {"N:2", "Иванов Иван_05.03.2001", "Иванов Иван", "05.03.2001",
                        "123-456-789 01", "79001", "Б"},
                       {"N:4", "Иванов Иван_05.03.2001", "Иванов Иван", "05.03.2001",
                        "123-456-789 01", "79001", ""}};
    EXPECT_EQ(sheet_cells(over_keys, "2"), pair);

    const std::string cleaned = run.file("Обработанный люди ");
    EXPECT_EQ(sheets_of(cleaned), std::vector<std::string>{"Лист1"});
    EXPECT_EQ(sheet_cells(cleaned, "Лист1"),
              (Grid{{"ФИО", "Дата рождения", "СНИЛС", "Телефон", "Группа"},
                    {"Иванов Иван", "05.03.2001", "123-456-789 01", "79001", "Б"},
                    {"Петров Пётр", kBadDate, "Не заполнено", "8900", "А"},
                    {"Иванов Иван", "05.03.2001", "123-456-789 01", "79001", ""},
                    {kSidorovError, "01.01.1990", "123-456-789 02", "", "Б"},
                    {"Ким Ли", "01.01.1991", "987-654-321 01", "7", ""}}));
    // A row with an error is coloured over its full width, not just in the faulty cell: row 3 for
    // the date and row 5 for the surname. Comparing the complete map also proves that no other
    // cell has a fill.
    Fills fills;
    for (const char* cell : {"A3", "B3", "C3", "D3", "E3", "A5", "B5", "C5", "D5", "E5"})
        fills[cell] = kOrange;
    EXPECT_EQ(testing::saved_look(cleaned, 1).fills, fills);

    // The errors workbook has no time stamp, so its path can be written out in full.
    const std::string errors = run.folder + "/Ошибки люди.xlsx";
    EXPECT_EQ(sheets_of(errors), (std::vector<std::string>{"ФИО", "Дата_рождения"}));
    // An error sheet shows the row number and the faulty column alone, not the whole row. "Не
    // заполнено" in the СНИЛС column is not an error and brings no sheet.
    EXPECT_EQ(sheet_cells(errors, "ФИО"),
              (Grid{{"№ строки с ошибкой в исходном файле", "ФИО"}, {"N:5", kSidorovError}}));
    EXPECT_EQ(sheet_cells(errors, "Дата_рождения"),
              (Grid{{"№ строки с ошибкой в исходном файле", "Дата рождения"}, {"N:3", kBadDate}}));
}

TEST(PrepareList, GroupsOfDuplicatesOverKeysFollowTheTableWithSeparators) {
    // The entry "5" groups by the last column, where two cells hold "Б" and two are empty.
    const ListRun run = prepare(list_book(kPeople), false, false, true, "5");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    const std::string over_keys = run.file("Дубли по нескольким колонкам ");
    EXPECT_EQ(sheets_of(over_keys), std::vector<std::string>{"1"});
    // Each group is followed by an empty row; the last one ends the sheet, so reading stops before
    // it.
    const Grid expected = {
        {"№ строки дубликата", "ID_дубликата", "ФИО", "Дата рождения", "СНИЛС", "Телефон",
         "Группа"},
        {"N:2", "Б", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", "Б"},
        {"N:5", "Б", kSidorovError, "01.01.1990", "123-456-789 02", "", "Б"},
        {"", "", "", "", "", "", ""},
        {"N:4", "nan", "Иванов Иван", "05.03.2001", "123-456-789 01", "79001", "nan"},
        {"N:6", "nan", "Ким Ли", "01.01.1991", "987-654-321 01", "7", "nan"}};
    // Empty key cells become the text "nan" and so form a group of their own, both in the
    // identifier and in the key column. The phone of row 5 is not a key and stays empty. "А"
    // occurs once and is left out.
    EXPECT_EQ(sheet_cells(over_keys, "1"), expected);
    // Widths follow the longest text of each column, header included, at most 60.
    const std::map<std::uint32_t, double> widths{{0, 20}, {1, 14}, {2, 60}, {3, 15},
                                                 {4, 16}, {5, 9},  {6, 8}};
    // The width is the longest text plus two: "№ строки дубликата" has 18 characters and gives 20,
    // and a СНИЛС of 14 gives 16. The long error text in column 2 meets the limit of 60.
    EXPECT_EQ(testing::saved_look(over_keys, 1).widths, widths);
    // The counts, the duplicates over keys, the cleaned list and the errors; the two options left
    // off bring no file.
    EXPECT_EQ(files_in(run.folder).size(), 4u);
}

// "a_b" with "c" and "a" with "b_c" both join to "a_b_c", so grouping goes by the joined text and
// not by the separate cells. All four rows form one group in list order, with no separator between
// them.
TEST(PrepareList, JoinedKeysThatCoincideFallIntoOneGroup) {
    const std::string book = list_book(
        {{"Код", "Вид"}, {"a_b", "c"}, {"a", "b_c"}, {"a_b", "c"}, {"a", "b_c"}}, "ключи.xlsx");
    const ListRun run = prepare(book, false, false, true, "1,2");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    const Grid two = sheet_cells(run.file("Дубли по нескольким колонкам "), "2");
    EXPECT_EQ(two, (Grid{{"№ строки дубликата", "ID_дубликата", "Код", "Вид"},
                         {"N:2", "a_b_c", "a_b", "c"},
                         {"N:3", "a_b_c", "a", "b_c"},
                         {"N:4", "a_b_c", "a_b", "c"},
                         {"N:5", "a_b_c", "a", "b_c"}}));
}

TEST(PrepareList, CleanListsGiveTheEmptyWorkbooks) {
    // The headers match none of the personal data keywords and no value repeats, so every search
    // comes back empty. The source ends in .xlsm, while the results are named after the base name
    // and end in .xlsx.
    const std::string book =
        list_book({{"Город", "Улица"}, {"Омск", "Ленина"}, {"Тула", "Мира"}}, "чисто.xlsm");
    const ListRun run = prepare(book, true, true, true, "1");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // With no errors the file gets another name, "Ошибок" instead of "Ошибки"; the duplicates over
    // keys likewise change to a fixed name without a time stamp.
    EXPECT_EQ(sheets_of(run.folder + "/Ошибок чисто.xlsx"), std::vector<std::string>{"Sheet"});
    EXPECT_EQ(sheets_of(run.folder + "/Дублей не обнаружено.xlsx"),
              std::vector<std::string>{"Sheet"});
    // The two searches by column keep their usual names when they find nothing and hold one sheet
    // called "Sheet".
    EXPECT_EQ(sheets_of(run.file("Дубликаты в каждой колонке ")),
              std::vector<std::string>{"Sheet"});
    EXPECT_EQ(sheets_of(run.file("Смешения русских и английских букв в словах ")),
              std::vector<std::string>{"Sheet"});
    EXPECT_TRUE(testing::saved_look(run.file("Обработанный чисто "), 1).fills.empty());
}

TEST(PrepareList, SheetNamesStayApart) {
    // With spaces turned into underscores, the sheet name is cut to 20 characters, before the
    // final "1" or "2" that tells the two headers apart.
    const std::string long_name = "Очень большое название столбца";
    const std::string book = list_book({{long_name + " 1", long_name + " 2", "sheet1"},
                                        {"x", "x", "Ошибка: 1"},
                                        {"x", "x", "Ошибка: 1"}},
                                       "имена.xlsx");
    const ListRun run = prepare(book, true, false, false, "");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // Both long headers come down to "Очень_большое_назван", so the second one gets "_1" to stay
    // unique in the workbook.
    EXPECT_EQ(
        sheets_of(run.file("Дубликаты в каждой колонке ")),
        (std::vector<std::string>{"Очень_большое_назван", "Очень_большое_назван_1", "sheet1"}));
    // "Sheet1" is removed from the errors workbook by name; a column of that name keeps its sheet.
    EXPECT_EQ(sheets_of(run.folder + "/Ошибки имена.xlsx"), std::vector<std::string>{"sheet1_2"});
}

// A text typed for the key columns and the single box it must lead to.
struct EntryCase {
    std::string entry;
    std::string box;
};

class KeyEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KeyEntry, IsReadBeforeAnythingIsWritten) {
    const ListRun run = prepare(list_book(kPeople), false, false, true, GetParam().entry);
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    // A refused entry must leave the folder empty, including the workbooks that do not depend on
    // the keys.
    if (GetParam().box != kDone) {
        EXPECT_TRUE(files_in(run.folder).empty());
    }
}

// The list has five columns, so "5" is the last number accepted and "6" the first refused. An
// empty entry gets the same message as letters. "0", "4.5" and a repeated number go through, while
// "00" is refused as out of range; a change to the parsing has to keep these apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyEntry,
    ::testing::Values(
        EntryCase{"abc", "error: Введите числа через запятую. Например 3,8,25,1"},
        EntryCase{"", "error: Введите числа через запятую. Например 3,8,25,1"},
        EntryCase{
            "6",
            "error: Введите числа не превышающие количество колонок в таблице которую вы хотите обработать"},
        EntryCase{
            "00",
            "error: Введите числа не превышающие количество колонок в таблице которую вы хотите обработать"},
        EntryCase{"5", kDone}, EntryCase{"0", kDone}, EntryCase{"4.5", kDone},
        EntryCase{"1,1", kDone}));

// The same "abc" that is refused when duplicates over keys are asked for does no harm here, and
// the run writes its three basic workbooks.
TEST(PrepareList, TheEntryIsNotReadWithoutTheFlag) {
    const ListRun run = prepare(list_book(kPeople), false, false, false, "abc");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(files_in(run.folder).size(), 3u);
}

// While the success box is up the folder holds the workbooks written and nothing else: no empty
// file under the name of a workbook the options did not ask for.
TEST(PrepareList, TheSuccessBoxFindsOnlyTheWrittenWorkbooks) {
    // Looks at the folder at the moment the success box is raised; listing it after the run would
    // miss files that are removed later.
    struct FolderAtSuccess : RecordingReporter {
        std::vector<std::string> files;
        void success(const std::string& title, const std::string& text) override {
            files = files_in(output_folder());
            // The base method still has to record the box, or the check of the boxes below would
            // find none.
            RecordingReporter::success(title, text);
        }
    } reporter;
    const std::string folder = testing::fresh_folder("списки без опций");
    run_operation(reporter, prepare_list_operation(), plain_run(list_book(kPeople), folder));
    ASSERT_EQ(reporter.boxes, Boxes{kDone});
    ASSERT_EQ(reporter.files.size(), 3u);
    // The fixed indexes rest on the names being listed in alphabetical order.
    EXPECT_EQ(reporter.files[0].rfind("Количество ", 0), 0u) << reporter.files[0];
    EXPECT_EQ(reporter.files[1].rfind("Обработанный люди ", 0), 0u) << reporter.files[1];
    EXPECT_EQ(reporter.files[2], "Ошибки люди.xlsx");
    // Opening the files shows that they are complete workbooks already while the box is up, not
    // just names on the disk.
    for (const std::string& name : reporter.files)
        EXPECT_TRUE(list_sheet_names(folder + "/" + name).ok()) << name;
}

TEST(PrepareList, TablesOf253ColumnsAreRefusedOnlyForThePerColumnWorkbooks) {
    // A header row and one row of data are enough, since it is the number of columns that is
    // tested.
    Grid wide(2);
    for (int c = 0; c < 253; ++c) {
        wide[0].push_back("К" + std::to_string(c + 1));
        wide[1].push_back("v");
    }
    const std::string book = list_book(wide, "широкая.xlsx");
    const std::string refused =
        "error: В таблице больше 252 колонок.\nПоиск дубликатов и смешений по каждой колонке возможен только в таблицах не более чем из 252 колонок.";
    // Either search by column is enough to cause the refusal, and then nothing at all is written,
    // not even the counts.
    ListRun run = prepare(book, true, false, false, "");
    EXPECT_EQ(run.boxes, Boxes{refused});
    EXPECT_TRUE(files_in(run.folder).empty());
    run = prepare(book, false, true, false, "");
    EXPECT_EQ(run.boxes, Boxes{refused});
    EXPECT_TRUE(files_in(run.folder).empty());
    // With both searches off the same table is processed, and the counts workbook itself gets 253
    // sheets: the limit of 252 belongs to the searches and not to this file.
    run = prepare(book, false, false, false, "");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheets_of(run.file("Количество ")).size(), 253u);
}

TEST(PrepareList, MoreThan252SheetsOfDuplicatesOverKeysAreRefused) {
    std::string entry;
    // One column named 253 times. Repeated numbers are allowed and every further key adds a sheet,
    // so this asks for one sheet more than the 252 permitted. The comma at the end does not make
    // the entry invalid.
    for (int i = 0; i < 253; ++i) entry += "1,";
    const ListRun run =
        prepare(list_book({{"Город"}, {"Омск"}, {"Омск"}}, "ключ.xlsx"), false, false, true, entry);
    ASSERT_EQ(run.boxes.size(), 1u);
    // The file name inside the message carries a time stamp, so the text is checked by its
    // beginning and its end.
    EXPECT_EQ(run.boxes[0].rfind("error: Не удалось создать файл Дубли по нескольким колонкам ", 0),
              0u)
        << run.boxes[0];
    EXPECT_NE(run.boxes[0].find(".xlsx: в нем получилось бы больше 252 листов."),
              std::string::npos);
    // Refused before anything is written: no other workbook of the run is left without a word.
    EXPECT_TRUE(files_in(run.folder).empty());
}

// A sheet of one column: the header, then the given numbers one per row.
std::string numbers_book(const std::string& header, std::size_t rows,
                         const std::function<std::size_t(std::size_t)>& number_of_row,
                         const std::string& file) {
    // The sheet is written as raw XML, with the header as an inline string and the numbers as
    // plain values.
    std::string xml =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + header + "</t></is></c></row>";
    // Reserves about 48 bytes a row at once, so that a text of up to a million rows does not have
    // to be copied again and again as it grows.
    xml.reserve(rows * 48);
    for (std::size_t r = 0; r < rows; ++r) {
        // The loop counts from zero and the header takes row 1, so the first number lands in row
        // 2.
        const std::string at = std::to_string(r + 2);
        xml += "<row r=\"" + at + "\"><c r=\"A" + at + "\"><v>" + std::to_string(number_of_row(r)) +
               "</v></c></row>";
    }
    return WorkbookFixture().sheet("Лист1", xml).save(file);
}

// Results that a sheet cannot hold are found before anything is written.
TEST(PrepareList, ResultsBeyondTheRowsOfASheetAreRefusedBeforeWriting) {
    // 700,000 rows in pairs: the duplicates over the key take the header, the rows and a separator
    // after each pair, more than a sheet holds.
    ListRun run = prepare(numbers_book(
                              "Код", 700'000, [](std::size_t r) { return r / 2; }, "пары.xlsx"),
                          true, true, true, "1");
    // Halving the index gives 350,000 pairs: 1 header, 700,000 rows and 350,000 separators make
    // 1,050,001 rows, more than the 1,048,576 of a sheet.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].rfind("error: Не удалось создать файл Дубли по нескольким колонкам ", 0),
              0u)
        << run.boxes[0];
    EXPECT_NE(run.boxes[0].find(".xlsx: на листе 1 получилось бы больше 1048576 строк."),
              std::string::npos)
        << run.boxes[0];
    // The other options were on too; their workbooks would fit, but none of them may be left
    // behind by a refused run.
    EXPECT_TRUE(files_in(run.folder).empty());

    // A full sheet of distinct values: their counts with the header and the total do not fit.
    run = prepare(numbers_book(
                      "Код", 1'048'575, [](std::size_t r) { return r; }, "полный.xlsx"),
                  false, false, false, "");
    // The source just fits, with 1,048,575 numbers under its header. The counts need a total row
    // as well, 1,048,577 in all, one more than a sheet can hold.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].rfind("error: Не удалось создать файл Количество ", 0), 0u)
        << run.boxes[0];
    EXPECT_NE(run.boxes[0].find(".xlsx: на листе 1 получилось бы больше 1048576 строк."),
              std::string::npos)
        << run.boxes[0];
    EXPECT_TRUE(files_in(run.folder).empty());
}

// A long text that many cells show is cleaned once and stays one text for all of them.
TEST(ListHelpers, ALongTextShownByManyCellsStaysOneText) {
    // Builds a value around a shared string; copies of that value then stand in for many cells
    // that show the same long text.
    const auto held = [](const std::string& text) {
        return Value(std::make_shared<const std::string>(text));
    };
    std::string words;
    for (int i = 0; i < 20; ++i) words += "Иванов  Иван ";
    // One text needs cleaning because of its double spaces and the other is clean already, so both
    // ways through the cleaning are covered.
    const Value spaced = held(words);
    const Value clean = held("Список сотрудников отдела кадров на первое число месяца");
    std::vector<Column> columns;
    // The long texts alternate, so the cells of one text are not neighbours, and a short ordinary
    // value closes the column.
    columns.emplace_back(Value("Примечание"),
                         std::vector<Value>{spaced, clean, spaced, clean, Value("  a  b ")});
    const Table cleaned = clean_list_texts(Table(std::move(columns)));
    const Column& column = cleaned.column(0);
    std::string collapsed;
    // The expected text has single spaces between the names and none at the end, though the source
    // ends with one.
    for (int i = 0; i < 20; ++i) collapsed += i == 0 ? "Иванов Иван" : " Иванов Иван";
    EXPECT_EQ(column[0], Value(collapsed));
    EXPECT_EQ(column[4], Value("a b"));
    // Both cells must hold a shared text before it is dereferenced below, so this stops the test
    // where an EXPECT would go on.
    ASSERT_TRUE(column[0].shared_text() && column[2].shared_text());
    EXPECT_EQ(*column[0].shared_text(), *column[2].shared_text());
    ASSERT_TRUE(column[1].shared_text() && column[3].shared_text());
    // A text that needed no cleaning is compared with the one put in, not merely with its
    // neighbour.
    EXPECT_EQ(*column[1].shared_text(), *clean.shared_text());
    EXPECT_EQ(*column[3].shared_text(), *clean.shared_text());
}

// The cleaned list, the counts and the duplicates show a long text of many cells, written once
// among each workbook's shared strings.
TEST(PrepareList, ALongTextShownByManyCellsIsWrittenOnce) {
    std::string note;
    for (int i = 0; i < 30; ++i) note += "Примечание  к   списку ";
    std::string cleaned_note;
    for (int i = 0; i < 30; ++i)
        cleaned_note += i == 0 ? "Примечание к списку" : " Примечание к списку";
    constexpr std::size_t kRows = 300;
    // Cells marked t="s" hold an index into the shared strings listed below: 0 and 1 are the
    // headers, 2 is "Б" and 3 is the note. All 300 rows therefore point to one stored text.
    std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
        "t=\"s\"><v>1</v></c></row>";
    for (std::size_t r = 0; r < kRows; ++r) {
        const std::string at = std::to_string(r + 2);
        rows += "<row r=\"" + at + "\"><c r=\"A" + at + "\" t=\"s\"><v>2</v></c><c r=\"B" + at +
                "\" t=\"s\"><v>3</v></c></row>";
    }
    const std::string book = WorkbookFixture()
                                 .shared_strings({"Группа", "Примечание", "Б", note})
                                 .sheet("Лист1", rows)
                                 .save("примечания.xlsx");
    const ListRun run = prepare(book, true, false, true, "2");
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // Searching with the closing and opening brackets matches the text as the full content of an
    // element, so a longer string that contains it does not count. The second search starts just
    // after the first hit and has to find nothing.
    const auto once_among_strings = [&](const std::string& path) {
        const std::string strings = package::Archive::open_file(path).read("xl/sharedStrings.xml");
        const std::size_t first = strings.find(">" + cleaned_note + "<");
        return first != std::string::npos &&
               strings.find(">" + cleaned_note + "<", first + 1) == std::string::npos;
    };
    const std::string cleaned = run.file("Обработанный примечания ");
    EXPECT_TRUE(once_among_strings(cleaned));
    const Grid cells = sheet_cells(cleaned, "Лист1");
    ASSERT_EQ(cells.size(), kRows + 1);
    // ASSERT_EQ ends the test at the first wrong row; otherwise one fault could print the long
    // note hundreds of times.
    for (std::size_t r = 1; r <= kRows; ++r)
        ASSERT_EQ(cells[r], (std::vector<std::string>{"Б", cleaned_note})) << r;
    // The note is the second column, so its counts are on sheet "2": a single value with all 300
    // rows.
    EXPECT_EQ(sheet_cells(run.file("Количество "), "2"),
              (Grid{{"", "Количество"}, {cleaned_note, "N:300"}, {"Итого", "N:300"}}));
    const std::string per_column = run.file("Дубликаты в каждой колонке ");
    EXPECT_TRUE(once_among_strings(per_column));
    EXPECT_EQ(sheet_cells(per_column, "Примечание").size(), kRows + 1);
    const std::string over_keys = run.file("Дубли по нескольким колонкам ");
    EXPECT_TRUE(once_among_strings(over_keys));
    const Grid duplicates = sheet_cells(over_keys, "1");
    ASSERT_EQ(duplicates.size(), kRows + 1);  // the header and the rows; the separator ends it
    // With one key the identifier is the cell text itself, so the note appears twice in each row
    // and is still expected once among the strings.
    EXPECT_EQ(duplicates[1], (std::vector<std::string>{"N:2", cleaned_note, "Б", cleaned_note}));
    // The last of the 300 rows is row 301 of the source, since the header is row 1.
    EXPECT_EQ(duplicates[kRows],
              (std::vector<std::string>{"N:301", cleaned_note, "Б", cleaned_note}));
}

TEST(PrepareList, FailuresBeforeWriting) {
    const std::string missing_folder =
        "error: Перенесите файлы, конечную папку с которой вы работете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";
    // One reporter serves all five runs, so its boxes have to match the expected list in the order
    // of the calls.
    RecordingReporter reporter;
    // The content is no zip archive, which an .xlsx file must be, so reading fails although the
    // file exists.
    run_operation(
        reporter, prepare_list_operation(),
        plain_run(testing::write_file("битый.xlsx", "not a zip"), testing::fresh_folder("списки")));
    run_operation(reporter, prepare_list_operation(),
                  plain_run(list_book(kPeople), testing::test_folder() + "/нет такой папки"));
    // An empty folder path is treated as a folder that is not there. The two runs after it leave a
    // slot unset and get the other message, which asks for a selection.
    run_operation(reporter, prepare_list_operation(), plain_run(list_book(kPeople), ""));
    run_operation(reporter, prepare_list_operation(),
                  plain_run(std::nullopt, testing::fresh_folder("списки")));
    run_operation(reporter, prepare_list_operation(), plain_run(list_book(kPeople), std::nullopt));
    EXPECT_EQ(reporter.boxes,
              (Boxes{"error: Не удалось обработать файл. Возможно файл поврежден", missing_folder,
                     missing_folder,
                     "error: Выберите файл с данными и папку куда будет генерироваться файл",
                     "error: Выберите файл с данными и папку куда будет генерироваться файл"}));
    // A run must not create the missing output folder on its own.
    EXPECT_FALSE(
        QDir(QString::fromStdString(testing::test_folder() + "/нет такой папки")).exists());
}

// The workbooks finished before the request to stop are put in place, whole; the later ones are
// never written.
TEST(PrepareList, ACancelledRunKeepsTheWorkbooksItFinished) {
    const std::string folder = testing::fresh_folder("отмена списка");
    RecordingReporter reporter;
    reporter.cancel_after_steps = 3;  // after the value counts and the duplicates over keys
    run_operation(reporter, prepare_list_operation(),
                  {list_book(kPeople), folder, false, false, true, "1,2"});
    // The box depends on whether files were kept: this one goes with the folder that holds them,
    // while the run stopped at once below gets the text for no files.
    EXPECT_EQ(reporter.boxes, Boxes{testing::cancelled_box(folder)});
    const auto files = files_in(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("Дубли по нескольким колонкам ", 0), 0u) << files[0];
    EXPECT_EQ(files[1].rfind("Количество ", 0), 0u) << files[1];
    // Reading the sheets back shows that the workbooks kept are whole and not cut off at the
    // moment of the stop.
    EXPECT_EQ(sheets_of(folder + "/" + files[1]),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(sheets_of(folder + "/" + files[0]), (std::vector<std::string>{"2", "1"}));

    const std::string early = testing::fresh_folder("отмена в начале");
    RecordingReporter at_once;
    // The stop comes before the first step, so the folder has to stay empty even though every
    // option is on.
    at_once.cancel_after_steps = 0;
    run_operation(at_once, prepare_list_operation(),
                  {list_book(kPeople), early, true, true, true, "1,2"});
    EXPECT_EQ(at_once.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_TRUE(files_in(early).empty());
}

TEST(PrepareList, ABusyFileStopsTheRunAndKeepsWhatWasWritten) {
    const std::string folder = testing::fresh_folder("списки");
    // A folder in the place of the errors workbook: it cannot be replaced.
    QDir().mkpath(QString::fromStdString(folder + "/Ошибки люди.xlsx"));
    RecordingReporter reporter;
    run_operation(reporter, prepare_list_operation(), plain_run(list_book(kPeople), folder));
    ASSERT_EQ(reporter.boxes.size(), 1u);
    // Only the kind of box is checked; the rest of its text is left open here.
    EXPECT_EQ(reporter.boxes[0].rfind("error: ", 0), 0u);
    const auto files = files_in(folder);
    // The counts and the cleaned list are written before the errors workbook, so they survive its
    // failure. The blocking folder is not among the names listed.
    EXPECT_EQ(files.size(), 2u);
    for (const std::string& f : files)
        EXPECT_TRUE(f.rfind("Количество ", 0) == 0 || f.rfind("Обработанный ", 0) == 0);
}

TEST(ListHelpers, BaseNameAndTextForms) {
    // The folder name also ends in ".xlsx", which must not confuse the search for the extension;
    // only the last part of the path counts.
    EXPECT_EQ(list_base_name("C:/папка.xlsx/Список.xlsx"), "Список");
    EXPECT_EQ(list_base_name("/tmp/отчет.xlsm"), "отчет");
    // The endings .xlsx and .xlsm are cut off, but .xls stays part of the name.
    EXPECT_EQ(list_base_name("/tmp/old.xls"), "old.xls");
    Table table({Column(Value("К"), {Value(), Value(" a "), Value(12)})});
    // Columns are given by index from zero, unlike the numbers a user types. A missing cell
    // becomes the text "nan", which is how empty keys come to form a group in the duplicates over
    // keys.
    table = convert_columns_to_str(std::move(table), {0});
    EXPECT_EQ(table.column(0).values(),
              (std::vector<Value>{Value("nan"), Value("a"), Value("12")}));
}

}  // namespace
}  // namespace sornela
