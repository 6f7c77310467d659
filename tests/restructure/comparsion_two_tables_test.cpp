/*
 * Runs the join of two workbooks from written input files to results read back from disk, and
 * checks its refusals too. book and parameters write the inputs, join or join_as_tab runs the
 * operation with a RecordingReporter, and the tests compare the recorded boxes and the cells of
 * the output. One run makes two passes over the same tables, a loose one that ignores case and
 * spaces in the keys and a strict one that respects them, and each pass writes three workbooks.
 * The refusal tests depend on a fresh output folder, since an empty one is their proof that
 * nothing was written. The last tests call the key, name and date helpers directly.
 */
#include "restructure/comparsion_two_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <pugixml.hpp>

#include "package/archive.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::Boxes;
using testing::files_in;
using testing::Grid;
using testing::RecordingReporter;
using testing::sheet_kind_text_grid;
using Rows = std::vector<std::vector<Value>>;

// A recorded box is one text with its kind in front, so these constants carry "info: " or "error:
// ". kBadDate has no such prefix because it is the text of a cell, not of a box.
const std::string kDone = "info: Данные успешно обработаны";
const std::string kGeneral =
    "error: Возникла ошибка!!! Подробности ошибки в файле error.log. Возможно обрабатываемые файлы повреждены.";
const std::string kCheckNumbers =
    "error: Проверьте порядковые номера колонок которые вы хотите обработать.";
const std::string kBadDate = "Не удалось конвертировать дату.Проверьте значение ячейки!!!";

// The order counts: these lists are compared whole with what sheet_names returns.
const std::vector<std::string> kJoinSheets{"Таблица 1", "Таблица 2", "Совпадающие данные",
                                           "Обновленная таблица", "Объединённая таблица"};
const std::vector<std::string> kDuplicateSheets{"1 таблица Дубликаты", "2 таблица Дубликаты"};

// A workbook of one sheet; a missing value leaves its cell empty.
std::string book(const std::string& file, const std::string& sheet, const Rows& rows) {
    // front() needs a new workbook to hold one sheet already; nothing is added here first.
    ResultWorkbook workbook;
    ResultSheet& out = workbook.sheets().front();
    out.set_name(sheet);
    // Indexes start at 0, so rows[0], the captions in these tests, lands in sheet row 1 and the
    // first data row in sheet row 2. The row numbers expected in the duplicate sheets count the
    // same way.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].is_missing())
                out.set(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), rows[r][c]);
    const std::string path = testing::test_folder() + "/" + file;
    // save returns an optional that is empty on success. EXPECT is needed rather than ASSERT,
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns a string.
    EXPECT_FALSE(workbook.save(path).has_value());
    return path;
}

// A parameter workbook: captions over the key numbers of column A and column B.
std::string parameters(const std::vector<Value>& first, const std::vector<Value>& second) {
    // The shorter column is filled up with missing values, for which book writes no cell: {2, 1}
    // and {1} give A2 = 2, A3 = 1, B2 = 1 and an empty B3. The file name is fixed, so two calls
    // that get the same test folder write to the same path.
    Rows rows{{Value("Первая таблица"), Value("Вторая таблица")}};
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i)
        rows.push_back(
            {i < first.size() ? first[i] : Value(), i < second.size() ? second[i] : Value()});
    return book("параметры.xlsx", "Лист1", rows);
}

Rows text_rows(const Grid& grid) {
    // An empty string becomes a missing value and so no cell at all, while a string of one space
    // stays a text cell. Tests that tell empty cells from blank ones depend on this difference.
    Rows rows;
    for (const auto& line : grid) {
        auto& row = rows.emplace_back();
        for (const std::string& cell : line) row.push_back(cell.empty() ? Value() : Value(cell));
    }
    return rows;
}

// A request naming only the sheets: the tab's action fills in what was chosen.
JoinRequest sheets(const std::string& first_sheet, const std::string& second_sheet) {
    JoinRequest request;
    request.first_sheet = first_sheet;
    request.second_sheet = second_sheet;
    return request;
}

// The join as its tab runs it: the chosen files (unset ones are nothing) and the typed sheets.
void join_as_tab(Reporter& reporter, Slot params, Slot first, Slot second, Slot folder,
                 JoinRequest request) {
    // These four replace whatever the request held, so the caller's request matters for its sheet
    // names. A Slot of nullopt means the file was never chosen and an empty string means an empty
    // choice; the operation answers the two with different boxes.
    request.params_file = std::move(params);
    request.first_file = std::move(first);
    request.second_file = std::move(second);
    request.output_folder = std::move(folder);
    run_operation(reporter, merging_two_tables_operation(), request);
}

struct JoinRun {
    // files holds bare names and file() puts the folder in front, so its result can be opened
    // directly.
    Boxes boxes;
    std::string folder;
    std::vector<std::string> files;

    // The one file whose name begins so.
    std::string file(const std::string& start) const {
        // The start has to name the pass as well: "Соединение С" finds one file, but "Соединение"
        // alone would find both passes and fail the check. When nothing matches, a failure is
        // recorded and an empty path returned, so the calling test goes on.
        std::string found;
        for (const std::string& f : files)
            if (f.rfind(start, 0) == 0) {
                EXPECT_TRUE(found.empty()) << start;
                found = folder + "/" + f;
            }
        EXPECT_FALSE(found.empty()) << start;
        return found;
    }
};

JoinRun join(const std::string& params, const std::string& first, const std::string& second,
             const std::string& first_sheet = "Данные",
             const std::string& second_sheet = "Данные") {
    RecordingReporter reporter;
    // The fresh folder makes run.files the list of what this run wrote, without leftovers of an
    // earlier join in the same test.
    JoinRun run{{}, testing::fresh_folder("результат"), {}};
    join_as_tab(reporter, params, first, second, run.folder, sheets(first_sheet, second_sheet));
    run.boxes = reporter.boxes;
    // This check and the one on titles also apply to runs that are refused, since the failure
    // tests call join too. That is why the expected folders come from the reporter instead of
    // being fixed to run.folder.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    run.files = files_in(run.folder);
    return run;
}

// Texts as sheet_kind_text_grid shows them; "" stands for an empty cell.
Grid texts(const Grid& grid) {
    // Empty texts get the prefix as well, because an empty cell reads back as "text:". A whole
    // number would read back as "int:2" or the like, so comparing with this grid also proves that
    // the cells hold text.
    Grid shown;
    for (const auto& line : grid) {
        auto& row = shown.emplace_back();
        for (const std::string& cell : line) row.push_back("text:" + cell);
    }
    return shown;
}

std::vector<std::string> sheet_names(const std::string& path) {
    auto workbook = Workbook::open(path);
    // A workbook that does not open gives an empty list, so the comparison with the expected names
    // fails without dereferencing an empty result.
    return workbook ? workbook->sheet_names() : std::vector<std::string>{};
}

// ---- The worked example ---------------------------------------------------------------------

struct Example {
    std::string params, first, second;
};

// Surnames keyed in column 1 of both tables; "Сумма" clashes, "Город" and "Телефон" do not.
Example example() {
    // Each row has a part to play. "иванов " and "Иванов" match in the loose pass alone, "Петров"
    // in both passes, "Сидоров" is only in the first table and "Козлов" only in the second. The
    // single space in the second table's sum for "Петров" checks that a blank does not replace 20.
    // The second sheet is named "Лист2", so runs with this example must pass that name instead of
    // join's default.
    return {parameters({Value(1)}, {Value(1)}),
            book("первая.xlsx", "Данные",
                 text_rows({{"ФИО", "Город", "Сумма"},
                            {"иванов ", "Москва", "10"},
                            {"Петров", "Тверь", "20"},
                            {"Сидоров", "Омск", "30"}})),
            book("вторая.xlsx", "Лист2",
                 text_rows({{"ФИО", "Сумма", "Телефон"},
                            {"Иванов", "15", "111"},
                            {"Козлов", "40", "222"},
                            {"Петров", " ", "333"}}))};
}

TEST(MergingTwoTables, WritesSixWorkbooksWithTheirNamesAndSheets) {
    const Example e = example();
    const JoinRun run = join(e.params, e.first, e.second, "Данные", "Лист2");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // The patterns stand in the order in which files_in is expected to list the names, since names
    // and patterns are paired by position below.
    const std::vector<std::string> patterns{
        "Дубликаты без учета пробелов и регистра \\d\\d_\\d\\d_\\d\\d\\.xlsx",
        "Дубликаты с учетом пробелов и регистра \\d\\d_\\d\\d_\\d\\d\\.xlsx",
        "Обновленная таблица БЕЗ учета регистра и пробелов от \\d\\d_\\d\\d_\\d\\d\\.xlsx",
        "Обновленная таблица С учетом регистра и пробелов \\d\\d_\\d\\d_\\d\\d\\.xlsx",
        "Соединение БЕЗ учета регистра и пробелов \\d\\d_\\d\\d_\\d\\d\\.xlsx",
        "Соединение С учетом регистра и пробелов \\d\\d_\\d\\d_\\d\\d\\.xlsx"};
    // ASSERT ends the test on a wrong count; the loop would otherwise index past the end of
    // run.files.
    ASSERT_EQ(run.files.size(), patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Anchoring makes the pattern cover the whole name. Without it a longer name that merely
        // contains the pattern would pass.
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromStdString(patterns[i])));
        EXPECT_TRUE(pattern.match(QString::fromStdString(run.files[i])).hasMatch()) << run.files[i];
    }
    for (const char* start : {"Соединение БЕЗ", "Соединение С"})
        EXPECT_EQ(sheet_names(run.file(start)), kJoinSheets);
    for (const char* start : {"Дубликаты без", "Дубликаты с"})
        EXPECT_EQ(sheet_names(run.file(start)), kDuplicateSheets);
    for (const char* start : {"Обновленная таблица БЕЗ", "Обновленная таблица С"})
        EXPECT_EQ(sheet_names(run.file(start)), std::vector<std::string>{"Sheet1"});
}

TEST(MergingTwoTables, LoosePassIgnoresCaseAndSpaces) {
    const Example e = example();
    const JoinRun run = join(e.params, e.first, e.second, "Данные", "Лист2");
    const std::string path = run.file("Соединение БЕЗ");
    // Таблица 1 and Таблица 2 hold the rows without a partner. The identifier is the key in upper
    // case without spaces, so "Сидоров" gives "СИДОРОВ". It comes after the columns of the first
    // table here and before those of the second table in the next check.
    EXPECT_EQ(
        sheet_kind_text_grid(path, "Таблица 1"),
        texts({{"ФИО", "Город", "Сумма", "ID_объединения"}, {"Сидоров", "Омск", "30", "СИДОРОВ"}}));
    EXPECT_EQ(
        sheet_kind_text_grid(path, "Таблица 2"),
        texts({{"ID_объединения", "ФИО", "Сумма", "Телефон"}, {"КОЗЛОВ", "Козлов", "40", "222"}}));
    // "ФИО" and "Сумма" occur in both tables, so each gets the base name of its file as a suffix,
    // here "_первая" or "_вторая"; "Город" and "Телефон" keep their captions. The key cell "иванов
    // " is written without its trailing space, but the single space in the sum stays, as that
    // column is not a key.
    EXPECT_EQ(sheet_kind_text_grid(path, "Совпадающие данные"),
              texts({{"ФИО_первая", "Город", "Сумма_первая", "ID_объединения", "ФИО_вторая",
                      "Сумма_вторая", "Телефон"},
                     {"иванов", "Москва", "10", "ИВАНОВ", "Иванов", "15", "111"},
                     {"Петров", "Тверь", "20", "ПЕТРОВ", "Петров", " ", "333"}}));
    // A matched row takes the second table's values where they are filled, the key included:
    // "иванов" becomes "Иванов" and 10 becomes 15, while "Петров" keeps 20 over the blank. Columns
    // found only in the second table are appended, and its unmatched rows come last.
    const Grid updated = texts({{"ФИО", "Город", "Сумма", "Телефон"},
                                {"Иванов", "Москва", "15", "111"},
                                {"Петров", "Тверь", "20", "333"},
                                {"Сидоров", "Омск", "30", ""},
                                {"Козлов", "", "40", "222"}});
    EXPECT_EQ(sheet_kind_text_grid(path, "Обновленная таблица"), updated);
    EXPECT_EQ(sheet_kind_text_grid(run.file("Обновленная таблица БЕЗ"), "Sheet1"), updated);
    EXPECT_EQ(
        sheet_kind_text_grid(path, "Объединённая таблица"),
        texts({{"ФИО_первая", "Город", "Сумма_первая", "ID_объединения", "ФИО_вторая",
                "Сумма_вторая", "Телефон", "_merge"},
               {"иванов", "Москва", "10", "ИВАНОВ", "Иванов", "15", "111", "Совпадающие данные"},
               {"Петров", "Тверь", "20", "ПЕТРОВ", "Петров", " ", "333", "Совпадающие данные"},
               {"Сидоров", "Омск", "30", "СИДОРОВ", "", "", "", "Данные из первой таблицы"},
               {"", "", "", "КОЗЛОВ", "Козлов", "40", "222", "Данные из второй таблицы"}}));
    // Without repeats the sheet still has its header row. The first caption is empty because that
    // column holds the sheet row numbers.
    const Grid no_duplicates{
        {"text:", "text:ФИО", "text:Город", "text:Сумма", "text:ID_объединения"}};
    EXPECT_EQ(sheet_kind_text_grid(run.file("Дубликаты без"), "1 таблица Дубликаты"),
              no_duplicates);
}

TEST(MergingTwoTables, StrictPassRespectsCaseAndSpaces) {
    const Example e = example();
    const JoinRun run = join(e.params, e.first, e.second, "Данные", "Лист2");
    const std::string path = run.file("Соединение С");
    // The identifier is now the key exactly as typed, trailing space included, so "иванов " finds
    // no partner and joins "Сидоров" among the unmatched rows.
    EXPECT_EQ(sheet_kind_text_grid(path, "Таблица 1"),
              texts({{"ФИО", "Город", "Сумма", "ID_объединения"},
                     {"иванов ", "Москва", "10", "иванов "},
                     {"Сидоров", "Омск", "30", "Сидоров"}}));
    // There is one row more than in the loose pass: "иванов " and "Иванов" are separate keys here,
    // so the first keeps 10 and has no phone, and the second is added without a city.
    const Grid updated = texts({{"ФИО", "Город", "Сумма", "Телефон"},
                                {"иванов ", "Москва", "10", ""},
                                {"Петров", "Тверь", "20", "333"},
                                {"Сидоров", "Омск", "30", ""},
                                {"Иванов", "", "15", "111"},
                                {"Козлов", "", "40", "222"}});
    EXPECT_EQ(sheet_kind_text_grid(run.file("Обновленная таблица С"), "Sheet1"), updated);
    // texts works on whole grids, so the single expected row is wrapped in one and taken out again
    // with front(). The row itself shows that the strict identifier keeps its case, "Козлов" and
    // not "КОЗЛОВ".
    EXPECT_EQ(
        sheet_kind_text_grid(path, "Объединённая таблица").back(),
        texts({{"", "", "", "Козлов", "Козлов", "40", "222", "Данные из второй таблицы"}}).front());
}

// ---- Keys -----------------------------------------------------------------------------------

struct KeyCase {
    std::string what;
    std::vector<std::string> headers;  // of the key columns, the same in both tables
    std::vector<std::string> first, second;
    std::string loose_id;  // of the matched row; empty when the pass finds none
    std::string strict_id;
};

class JoinKeys : public ::testing::TestWithParam<KeyCase> {};

// The identifier of the one matched pairing of a pass, or "" when there is none.
std::string matched_id(const std::string& path, std::size_t id_column) {
    // Row 0 is the header, so two rows mean one match. The result keeps its "text:" prefix. The
    // column is passed in because the identifier's place depends on how many columns the first
    // table has.
    const Grid matched = sheet_kind_text_grid(path, "Совпадающие данные");
    EXPECT_LE(matched.size(), 2u);
    return matched.size() < 2 ? "" : matched[1][id_column];
}

TEST_P(JoinKeys, MatchInEachPass) {
    const KeyCase& c = GetParam();
    std::vector<Value> numbers;
    // The key columns are numbered from 1, as in a parameter workbook: two headers give 1 and 2.
    for (std::size_t k = 0; k < c.headers.size(); ++k)
        numbers.push_back(Value(static_cast<int>(k + 1)));
    Grid first{c.headers, c.first}, second{c.headers, c.second};
    // The marks go after the key cells so that the key numbers stay right. Their captions differ
    // between the tables, so they do not clash and need no suffix.
    first[0].push_back("Метка");
    first[1].push_back("первая");
    second[0].push_back("Код");
    second[1].push_back("вторая");
    const JoinRun run =
        join(parameters(numbers, numbers), book("первая.xlsx", "Данные", text_rows(first)),
             book("вторая.xlsx", "Данные", text_rows(second)));
    ASSERT_EQ(run.boxes, Boxes{kDone}) << c.what;
    // "" without a prefix means no match, as matched_id returns it. A match with an empty
    // identifier would give "text:" instead, so the two cannot be confused.
    const auto shown = [](const std::string& id) { return id.empty() ? "" : "text:" + id; };
    // The keys and the mark of the first table come before the identifier.
    const std::size_t id_column = c.headers.size() + 1;
    EXPECT_EQ(matched_id(run.file("Соединение БЕЗ"), id_column), shown(c.loose_id)) << c.what;
    EXPECT_EQ(matched_id(run.file("Соединение С"), id_column), shown(c.strict_id)) << c.what;
}

// The loose pass joins several keys with nothing between them, so "ab", "c" and "a", "bc" both
// give "ABC"; the strict pass puts a space between, and "ab c" differs from "a bc". A key column
// captioned with the word for date, in any of the cases used here, is compared as dates, so two
// spellings of one day match even strictly. Empty or unreadable dates all turn into the same check
// text and therefore match each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinKeys,
    ::testing::Values(
        KeyCase{"trailing space and case", {"ФИО"}, {"иванов "}, {"Иванов"}, "ИВАНОВ", ""},
        KeyCase{"spaces inside", {"ФИО"}, {"Иванов Иван"}, {"ИвановИван"}, "ИВАНОВИВАН", ""},
        KeyCase{"no-break space at the edge",
                {"ФИО"},
                {"\u00A0Петров\u2003"},
                {"Петров"},
                "ПЕТРОВ",
                ""},
        KeyCase{"ё and full case mapping",
                {"Слово"},
                {"ёлка straße"},
                {"ЁЛКА STRASSE"},
                "ЁЛКАSTRASSE",
                ""},
        KeyCase{"keys split differently", {"А", "Б"}, {"ab", "c"}, {"a", "bc"}, "ABC", ""},
        KeyCase{"two keys alike", {"А", "Б"}, {"a", "b"}, {"a", "b"}, "AB", "a b"},
        KeyCase{"date key",
                {"Дата рождения"},
                {"2001-03-05 00:00:00"},
                {"05.03.2001"},
                "05.03.2001",
                "05.03.2001"},
        KeyCase{"empty date key",
                {"ДАТА"},
                {""},
                {""},
                "НЕУДАЛОСЬКОНВЕРТИРОВАТЬДАТУ.ПРОВЕРЬТЕЗНАЧЕНИЕЯЧЕЙКИ!!!",
                kBadDate},
        KeyCase{"unreadable date key",
                {"Дата"},
                {"2024-12-25"},
                {"31.02.2024"},
                "НЕУДАЛОСЬКОНВЕРТИРОВАТЬДАТУ.ПРОВЕРЬТЕЗНАЧЕНИЕЯЧЕЙКИ!!!",
                kBadDate},
        KeyCase{"different values", {"ФИО"}, {"Иванов"}, {"Петров"}, "", ""}));

TEST(MergingTwoTables, DateKeysAreWrittenAsDocumentDates) {
    const JoinRun run =
        join(parameters({Value(2)}, {Value(1)}),
             book("первая.xlsx", "Данные",
                  text_rows({{"ФИО", "Дата рождения"}, {"Иванов", "2001-03-05 00:00:00"}})),
             book("вторая.xlsx", "Данные",
                  text_rows({{"дата", "Город"}, {"05.03.2001", "Омск"}, {"", "Тверь"}})));
    // The second column is the key of the first table and the first column that of the second.
    // Both spellings of the day come out as 05.03.2001 in the key cells as well as in the
    // identifier. The empty date of "Тверь" is written as the check text in both places, and that
    // row finds no partner because no date in the first table is unreadable.
    EXPECT_EQ(
        sheet_kind_text_grid(run.file("Соединение С"), "Объединённая таблица"),
        texts({{"ФИО", "Дата рождения", "ID_объединения", "дата", "Город", "_merge"},
               {"Иванов", "05.03.2001", "05.03.2001", "05.03.2001", "Омск", "Совпадающие данные"},
               {"", "", kBadDate, kBadDate, "Тверь", "Данные из второй таблицы"}}));
}

TEST(MergingTwoTables, KeyColumnsOfDifferentCountsAndCaptions) {
    // Column A lists two keys under a caption and a zero, column B one; text and empty cells are
    // passed over.
    const JoinRun run =
        join(parameters({Value(0), Value(2), Value("три"), Value(1)}, {Value(), Value(1)}),
             book("первая.xlsx", "Данные", text_rows({{"Имя", "Фамилия"}, {"Иван", "Петров"}})),
             book("вторая.xlsx", "Данные", text_rows({{"ФИО"}, {"петров иван"}})));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Keys are joined in the order in which the parameter column lists them: 2 and then 1 gives
    // "Петров" before "Иван", which equals "петров иван" once case and spaces are gone. Sheet
    // order would give "ИВАНПЕТРОВ" and no match. The strict pass fails on the case alone.
    EXPECT_EQ(matched_id(run.file("Соединение БЕЗ"), 2), "text:ПЕТРОВИВАН");
    EXPECT_EQ(matched_id(run.file("Соединение С"), 2), "");
}

// ---- Duplicates and pairings ----------------------------------------------------------------

TEST(MergingTwoTables, RepeatedKeysPairEveryRowAndAreListedWithSheetRows) {
    // The first table's row 2 repeats its row 6; "А" occurs three times in the second table.
    const JoinRun run = join(
        parameters({Value(1)}, {Value(1)}),
        book("первая.xlsx", "Данные",
             text_rows(
                 {{"Ключ", "Номер"}, {"А", "1"}, {"Б", "2"}, {"В", "3"}, {"Г", "4"}, {"А", "5"}})),
        book("вторая.xlsx", "Данные",
             text_rows({{"Ключ", "Код"}, {"а", "x"}, {"А", "y"}, {"Д", "z"}, {"а ", "w"}})));
    ASSERT_EQ(run.boxes, Boxes{kDone});
    const std::string duplicates = run.file("Дубликаты без");
    // Every occurrence of a repeated key is listed, the first one too. The header is sheet row 1,
    // so the two "А" rows are 2 and 6.
    EXPECT_EQ(sheet_kind_text_grid(duplicates, "1 таблица Дубликаты"),
              (Grid{{"text:", "text:Ключ", "text:Номер", "text:ID_объединения"},
                    {"int:2", "text:А", "text:1", "text:А"},
                    {"int:6", "text:А", "text:5", "text:А"}}));
    // "а ", "А" and "а" share the identifier "А". The key in sheet row 5 is shown without its
    // trailing space.
    EXPECT_EQ(sheet_kind_text_grid(duplicates, "2 таблица Дубликаты"),
              (Grid{{"text:", "text:Ключ", "text:Код", "text:ID_объединения"},
                    {"int:2", "text:а", "text:x", "text:А"},
                    {"int:3", "text:А", "text:y", "text:А"},
                    {"int:5", "text:а", "text:w", "text:А"}}));
    const std::string path = run.file("Соединение БЕЗ");
    const Grid matched = sheet_kind_text_grid(path, "Совпадающие данные");
    // Two rows with "А" in the first table times three in the second make six pairs, plus the
    // header. ASSERT protects the fixed indexes into these rows below.
    ASSERT_EQ(matched.size(), 7u);
    Grid pairs;
    // The matched sheet has the columns key, "Номер", identifier, key and "Код", so indexes 1 and
    // 4 pick one distinguishing cell from each table. The expected order runs through all partners
    // of row "1" before turning to row "5".
    for (std::size_t r = 1; r < matched.size(); ++r)
        pairs.push_back({matched[r][1], matched[r][4]});
    EXPECT_EQ(pairs,
              texts({{"1", "x"}, {"1", "y"}, {"1", "w"}, {"5", "x"}, {"5", "y"}, {"5", "w"}}));
    const Grid updated = sheet_kind_text_grid(run.file("Обновленная таблица БЕЗ"), "Sheet1");
    // Pairs of one key stay together where the key first appears: those of row "5" follow those of
    // row "1" and come before "Б", although "5" is the last row of its table. Six pairs, three
    // rows of the first table alone and one of the second make ten.
    EXPECT_EQ(updated, texts({{"Ключ", "Номер", "Код"},
                              {"а", "1", "x"},
                              {"А", "1", "y"},
                              {"а", "1", "w"},
                              {"а", "5", "x"},
                              {"А", "5", "y"},
                              {"а", "5", "w"},
                              {"Б", "2", ""},
                              {"В", "3", ""},
                              {"Г", "4", ""},
                              {"Д", "", "z"}}));
    // The strict pass sees "А" once in the second table and "а " as a key of its own.
    EXPECT_EQ(sheet_kind_text_grid(run.file("Дубликаты с"), "2 таблица Дубликаты").size(), 1u);
}

TEST(MergingTwoTables, BlankRowsShareTheEmptyKey) {
    const JoinRun run =
        join(parameters({Value(1)}, {Value(1)}),
             book("первая.xlsx", "Данные",
                  text_rows({{"Ключ", "Номер"}, {"А", "1"}, {"", ""}, {"", ""}, {"Б", "4"}})),
             book("вторая.xlsx", "Данные", text_rows({{"Ключ"}, {""}, {"Б"}})));
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // A blank row inside a table is kept and has the empty text as its key, which counts as a key
    // like any other. Sheet rows 3 and 4 are therefore listed as repeats.
    EXPECT_EQ(sheet_kind_text_grid(run.file("Дубликаты без"), "1 таблица Дубликаты"),
              (Grid{{"text:", "text:Ключ", "text:Номер", "text:ID_объединения"},
                    {"int:3", "text:", "text:", "text:"},
                    {"int:4", "text:", "text:", "text:"}}));
    // Both blank rows of the first table pair with the one blank row of the second, giving two
    // matched rows whose only filled cell is the merge mark.
    EXPECT_EQ(sheet_kind_text_grid(run.file("Соединение БЕЗ"), "Объединённая таблица"),
              texts({{"Ключ_первая", "Номер", "ID_объединения", "Ключ_вторая", "_merge"},
                     {"А", "1", "А", "", "Данные из первой таблицы"},
                     {"", "", "", "", "Совпадающие данные"},
                     {"", "", "", "", "Совпадающие данные"},
                     {"Б", "4", "Б", "Б", "Совпадающие данные"}}));
}

TEST(MergingTwoTables, UpdatedTableKeepsFirstValuesOverEmptyOrOneSpace) {
    const JoinRun run =
        join(parameters({Value(1)}, {Value(1)}),
             book("первая.xlsx", "Данные",
                  text_rows({{"Ключ", "Сумма"}, {"а", "1"}, {"б", "2"}, {"в", "3"}, {"г", "4"}})),
             book("вторая.xlsx", "Данные",
                  text_rows({{"Ключ", "Сумма"}, {"а", " "}, {"б", ""}, {"в", "  "}, {"г", "0"}})));
    // Only an empty cell or exactly one space leaves the first value in place. Two spaces replace
    // "3", and "0" is a value like any other.
    EXPECT_EQ(sheet_kind_text_grid(run.file("Обновленная таблица С"), "Sheet1"),
              texts({{"Ключ", "Сумма"}, {"а", "1"}, {"б", "2"}, {"в", "  "}, {"г", "0"}}));
}

TEST(MergingTwoTables, ColumnsOfAnEarlierJoinGiveWay) {
    const JoinRun run =
        join(parameters({Value(1)}, {Value(2)}),
             book("первая.xlsx", "Данные",
                  text_rows({{"ФИО", "ID_объединения", "_merge", "Сумма"},
                             {"Иванов", "старый", "Совпадающие данные", "1"}})),
             book("Отчет.xlsm", "Данные", text_rows({{"_merge", "ФИО"}, {"x", "Иванов"}})));
    // Key number 2 of the second table still means "ФИО", although "_merge" stands before it and
    // is dropped. Key numbers thus count the columns as they are in the file, before old join
    // columns are removed.
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // The old "старый" identifier and the old marks are gone, and the new identifier takes the
    // usual place. The suffix of the second table is "_Отчет.xlsm", because only an .xlsx ending
    // is cut from the file name.
    EXPECT_EQ(sheet_kind_text_grid(run.file("Соединение БЕЗ"), "Совпадающие данные"),
              texts({{"ФИО_первая", "Сумма", "ID_объединения", "ФИО_Отчет.xlsm"},
                     {"Иванов", "1", "ИВАНОВ", "Иванов"}}));
    EXPECT_EQ(sheet_kind_text_grid(run.file("Дубликаты с"), "1 таблица Дубликаты"),
              (Grid{{"text:", "text:ФИО", "text:Сумма", "text:ID_объединения"}}));
}

// ---- Looks ----------------------------------------------------------------------------------

struct CellLook {
    // The defaults describe a cell without any styling, which is what plain{} stands for in the
    // test.
    bool bold = false, border = false, centred = false;
    bool operator==(const CellLook&) const = default;
};

// How a cell of the first sheet of a workbook is styled, read from the package.
CellLook look_of(const std::string& path, const std::string& sheet_part, const std::string& cell) {
    const auto archive = package::Archive::open_file(path);
    pugi::xml_document sheet, styles;
    const std::string sheet_xml = archive.read(sheet_part),
                      styles_xml = archive.read("xl/styles.xml");
    sheet.load_buffer(sheet_xml.data(), sheet_xml.size());
    styles.load_buffer(styles_xml.data(), styles_xml.size());
    const auto c = sheet.select_node(("//c[@r='" + cell + "']").c_str()).node();
    // The s attribute is a position in cellXfs counted from 0, and fontId and borderId are
    // positions in fonts and borders, so each is reached by stepping through siblings. pugixml
    // answers a missing node or attribute with 0 here, so a cell that is absent or has no style
    // reads as the first format rather than failing.
    std::size_t index = c.attribute("s").as_uint();
    auto format = styles.child("styleSheet").child("cellXfs").first_child();
    for (std::size_t i = 0; i < index; ++i) format = format.next_sibling();
    auto font = styles.child("styleSheet").child("fonts").first_child();
    for (unsigned i = 0; i < format.attribute("fontId").as_uint(); ++i) font = font.next_sibling();
    auto border = styles.child("styleSheet").child("borders").first_child();
    for (unsigned i = 0; i < format.attribute("borderId").as_uint(); ++i)
        border = border.next_sibling();
    // The left edge alone stands for the whole border; the other three sides are not looked at.
    return {!font.child("b").empty(),
            std::string(border.child("left").attribute("style").value()) == "thin",
            std::string(format.child("alignment").attribute("horizontal").value()) == "center"};
}

TEST(MergingTwoTables, HeadersAndRowNumbersAreBoldAndBordered) {
    const JoinRun run =
        join(parameters({Value(1)}, {Value(1)}),
             book("первая.xlsx", "Данные", text_rows({{"Ключ", "Сумма"}, {"а", "1"}, {"а", "2"}})),
             book("вторая.xlsx", "Данные", text_rows({{"Ключ"}, {"а"}})));
    // Row numbers differ from headers only in not being centred.
    const CellLook header{true, true, true}, number{true, true, false}, plain{};
    // The key "а" occurs twice in the first table so that the duplicates sheet has a data row,
    // with a row number in A2 to look at.
    const std::string duplicates = run.file("Дубликаты без");
    EXPECT_EQ(look_of(duplicates, "xl/worksheets/sheet1.xml", "A1"), header);
    EXPECT_EQ(look_of(duplicates, "xl/worksheets/sheet1.xml", "C1"), header);
    EXPECT_EQ(look_of(duplicates, "xl/worksheets/sheet1.xml", "A2"), number);
    EXPECT_EQ(look_of(duplicates, "xl/worksheets/sheet1.xml", "B2"), plain);
    const std::string updated = run.file("Обновленная таблица С");
    EXPECT_EQ(look_of(updated, "xl/worksheets/sheet1.xml", "B1"), header);
    EXPECT_EQ(look_of(updated, "xl/worksheets/sheet1.xml", "B2"), plain);
    // The combined sheet of the join workbook has plain headers, unlike the duplicates and the
    // updated table.
    EXPECT_EQ(look_of(run.file("Соединение С"), "xl/worksheets/sheet5.xml", "A1"), plain);
}

// ---- Failures -------------------------------------------------------------------------------

TEST(MergingTwoTables, ReadingFailuresOfTheDataWorkbooks) {
    const Example e = example();
    const std::string no_first =
        "error: В первом файле нет листа с таким названием!\nПроверьте написание названия листа";
    const std::string no_second =
        "error: Во втором файле нет листа с таким названием!\nПроверьте написание названия листа";
    const std::string unreadable = "error: Не удалось обработать файл. Возможно файл поврежден";
    // This file has a workbook's name but plain text inside, so opening it fails even though it
    // exists.
    const std::string damaged = testing::write_file("повреждена.xlsx", "не книга");
    const std::string legacy = testing::legacy_workbook("вторая.xls");
    const std::string legacy_box = "error: " + testing::legacy_workbook_message(legacy);
    struct Case {
        std::string first, first_sheet, second, second_sheet;
        Boxes boxes;
    };
    // Sheet names are compared with their case, so "данные" does not find "Данные". A failure in
    // the first workbook does not keep the second from being read: two bad files give two boxes,
    // the first table's before the second's, and no success or general box follows.
    for (const Case& c : {Case{e.first, "данные", e.second, "Лист2", {no_first}},
                          Case{"", "Данные", e.second, "лист2", {unreadable, no_second}},
                          Case{e.first, "Данные", damaged, "Лист2", {unreadable}},
                          Case{damaged, "Данные", "", "Лист2", {unreadable, unreadable}},
                          Case{e.first, "Данные", legacy, "Лист2", {legacy_box}}}) {
        const JoinRun run = join(e.params, c.first, c.second, c.first_sheet, c.second_sheet);
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_TRUE(run.files.empty());
    }
}

TEST(MergingTwoTables, ParameterWorkbookFailures) {
    const Example e = example();
    struct Case {
        std::string params;
        Boxes boxes;
    };
    // The parameter workbook must have a column B as well. A sheet with only column A filled gives
    // the same box as an empty sheet.
    const std::string one_column = book("один столбец.xlsx", "Лист1", Rows{{Value(1)}, {Value(2)}});
    const std::string empty = book("пустой.xlsx", "Лист1", Rows{});
    const Boxes no_column{
        "error: В таблице нет такой колонки!\nПроверьте написание названия колонки"};
    // In the last case both tables have three columns. Numbers 4 and 9 lie beyond the first and 5
    // beyond the second, while 1 is valid and adds no box, which makes three number boxes before
    // the general one.
    for (
        const Case& c :
        {Case{
             "",
             {"error: Не удалось обработать файл c параметрами соединения. Возможно файл поврежден"}},
         Case{one_column, no_column}, Case{empty, no_column},
         Case{testing::legacy_workbook("параметры.xls"),
              {"error: " + testing::legacy_workbook_message("параметры.xls")}},
         // One box per number beyond its table, column A's first, then the general one.
         Case{parameters({Value(4), Value(1), Value(9)}, {Value(5)}),
              {kCheckNumbers, kCheckNumbers, kCheckNumbers, kGeneral}}}) {
        const JoinRun run = join(c.params, e.first, e.second, "Данные", "Лист2");
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_TRUE(run.files.empty());
    }
}

// A parameter column whose cells hold no positive whole number leaves its table without a key:
// every identifier would be empty and every row would pair with every row of the other table.
TEST(MergingTwoTables, AParameterColumnWithoutKeyNumbersIsRefused) {
    const Example e = example();
    // Cells of column A or B, after a caption: none of them names a column.
    const std::vector<std::string> unusable{R"(<v>-1</v>)",
                                            R"(<v>0</v>)",
                                            R"(<v>1.5</v>)",
                                            R"( t="b"><v>1</v>)",
                                            R"( t="inlineStr"><is><t>три</t></is>)",
                                            R"(<v>NaN</v>)",
                                            ""};
    // Content that starts with "<" needs the c tag closed before it. Other content starts with
    // further attributes and closes the tag itself: the boolean one becomes <c r="A5"
    // t="b"><v>1</v></c>. Empty content yields no cell at all.
    const auto cell = [](const std::string& ref, const std::string& content) {
        if (content.empty()) return std::string();
        return "<c r=\"" + ref + "\"" + (content.front() == '<' ? ">" : "") + content + "</c>";
    };
    // A usable column gets a 1 in place of the fourth entry, index 3, which is sheet row 5 since
    // the captions take row 1. The other unusable cells stay around it, so the run with both
    // columns usable also shows that they are passed over.
    const auto params = [&](bool first_usable, bool second_usable) {
        std::string xml = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Первая</t></is></c>)"
                          R"(<c r="B1" t="inlineStr"><is><t>Вторая</t></is></c></row>)";
        for (std::size_t i = 0; i < unusable.size(); ++i) {
            const std::string row = std::to_string(i + 2);
            xml += "<row r=\"" + row + "\">" +
                   cell("A" + row, first_usable && i == 3 ? "<v>1</v>" : unusable[i]) +
                   cell("B" + row, second_usable && i == 3 ? "<v>1</v>" : unusable[i]) + "</row>";
        }
        return testing::WorkbookFixture().sheet("Лист1", xml).save("ключи.xlsx");
    };
    // The box quotes the parameter file by name, so the name here must stay equal to the one
    // params saves under.
    const auto refused = [](const std::string& tables) {
        return Boxes{
            "error: В файле с параметрами слияния ключи.xlsx нет порядковых номеров колонок " +
            tables +
            "!\nВ колонке A укажите номера колонок первой таблицы, в колонке B второй:\n"
            "целые числа начиная с 1, по одному в ячейке.\nФайлы соединения не созданы."};
    };
    struct Case {
        bool first_usable, second_usable;
        Boxes boxes;
    };
    // The box names the table whose column has no usable number, and when both have none a single
    // box covers them together.
    for (const Case& c : {Case{false, true, refused("первой таблицы")},
                          Case{true, false, refused("второй таблицы")},
                          Case{false, false, refused("обеих таблиц")}}) {
        const JoinRun run =
            join(params(c.first_usable, c.second_usable), e.first, e.second, "Данные", "Лист2");
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_TRUE(run.files.empty());
    }
    // The same columns with one usable number each join as usual.
    EXPECT_EQ(join(params(true, true), e.first, e.second, "Данные", "Лист2").boxes, Boxes{kDone});
}

// Both passes are prepared in memory before any workbook is written: a run stopped then writes
// nothing.
TEST(MergingTwoTables, ACancelledJoinBeforeWritingLeavesNoFile) {
    const Example e = example();
    const std::string folder = testing::fresh_folder("отмена");
    RecordingReporter reporter;
    // join creates its own reporter, so this test calls join_as_tab directly. The count has to be
    // set before the run starts.
    reporter.cancel_after_steps = 1;
    join_as_tab(reporter, e.params, e.first, e.second, folder, sheets("Данные", "Лист2"));
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_TRUE(files_in(folder).empty());
}

TEST(MergingTwoTables, SelectionsAndFolders) {
    const Example e = example();
    RecordingReporter never_chosen;
    // The second file is nullopt, that is, never chosen, and this is answered with the request to
    // choose files. The folder given here plays no part in that answer.
    join_as_tab(never_chosen, e.params, e.first, std::nullopt, std::string("/tmp"),
                sheets("Данные", "Лист2"));
    EXPECT_EQ(never_chosen.boxes,
              Boxes{"error: Выберите файлы с данными и папку куда будет генерироваться файл"});
    const Boxes moved{
        "error: Перенесите файлы которые вы хотите обработать в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам"};
    // An empty folder text counts as chosen, so it gets the same box as a folder that does not
    // exist instead of the request to choose files.
    for (const std::string& folder : {std::string(), testing::test_folder() + "/нет такой папки"}) {
        RecordingReporter reporter;
        join_as_tab(reporter, e.params, e.first, e.second, folder, sheets("Данные", "Лист2"));
        EXPECT_EQ(reporter.boxes, moved);
    }
}

// ---- Joins too large for a sheet ------------------------------------------------------------

struct LargeCase {
    // These numbers become columns A and B of the parameter workbook.
    std::vector<Value> first_keys, second_keys;
    std::string first_key, second_key;  // the key cell of every row
    std::string reason;
};

class JoinTooLarge : public ::testing::TestWithParam<LargeCase> {};

TEST_P(JoinTooLarge, IsRefusedBeforeAnythingIsWritten) {
    const LargeCase& c = GetParam();
    Grid first{{"Ключ", "Номер"}}, second{{"Ключ"}};
    // Both inputs are far below the sheet limit by themselves. The trouble lies in the pairing:
    // 1100 rows times 1000 partners make 1100000 rows, more than the 1048576 a sheet holds.
    for (int r = 0; r < 1100; ++r) first.push_back({c.first_key, std::to_string(r)});
    for (int r = 0; r < 1000; ++r) second.push_back({c.second_key});
    const JoinRun run = join(parameters(c.first_keys, c.second_keys),
                             book("первая.xlsx", "Данные", text_rows(first)),
                             book("вторая.xlsx", "Данные", text_rows(second)));
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Соединение без учета регистра и пробелов дало бы 1100000 строк, а лист Excel вмещает не более 1048576 строк.\n" +
            c.reason +
            "\nПроверьте порядковые номера колонок в файле с параметрами слияния или уберите повторы ключей.\nФайлы этого соединения не созданы."});
    // The refusal of one pass also keeps the files of the other from being written.
    EXPECT_TRUE(run.files.empty());
}

// The keys differ only in case, so the loose pass alone pairs them; the strict pass would give
// 2100 rows without partners and fit. This is why the box names the loose pass, and the reason
// quotes the key in upper case, as that pass compares it.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTooLarge,
    ::testing::Values(LargeCase{
        {Value(1)},
        {Value(1)},
        "Иванов",
        "иванов",
        "Ключ «ИВАНОВ» есть в 1100 строках первой таблицы и в 1000 строках второй, и каждая такая строка первой таблицы соединяется с каждой такой строкой второй."}));

// A sheet of one column "Ключ" holding the numbers from `first` on, one a row.
std::string numbered_keys(const std::string& file, std::int64_t first, std::int64_t rows) {
    std::string xml = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Ключ</t></is></c></row>)";
    // The reserve merely saves reallocations. It is an estimate per row, and the string still
    // grows when rows turn out longer.
    xml.reserve(static_cast<std::size_t>(rows) * 48);
    for (std::int64_t r = 0; r < rows; ++r) {
        // The caption takes row 1, so the first key, at r = 0, goes to sheet row 2.
        const std::string row = std::to_string(r + 2);
        xml += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + std::to_string(first + r) +
               "</v></c></row>";
    }
    return testing::WorkbookFixture().sheet("Данные", xml).save(file);
}

// Unique keys pair no row with many: a join too long for a sheet then holds too many rows of the
// tables themselves, most often rows without a partner.
TEST(MergingTwoTables, UnmatchedRowsOfBothTablesBeyondASheetAreRefused) {
    struct Case {
        std::int64_t second_first_key;
        std::string rows, reason;
    };
    // With the caption each input has 530001 rows and fits a sheet, but two such tables together
    // do not unless enough of their keys are shared.
    const std::int64_t rows = 530'000;
    const std::string first = numbered_keys("первая.xlsx", 1, rows);
    // The first case starts the second table at 530001, right after the last key of the first, so
    // nothing matches and 530000 + 530000 = 1060000 rows result. The second starts at 520001, so
    // keys 520001 to 530000 are shared: 520000 + 520000 + 10000 = 1050000, still over the limit.
    // The reason text mentions matches only when there are some.
    for (
        const Case& c :
        {Case{
             rows + 1, "1060000",
             "Строки без пары из обеих таблиц вместе не помещаются на лист:\n530000 строк есть только в первой таблице и 530000 только во второй."},
         Case{
             rows - 10'000 + 1, "1050000",
             "Строки обеих таблиц вместе не помещаются на лист:\n520000 строк есть только в первой таблице, 520000 только во второй, 10000 совпадают."}}) {
        const JoinRun run = join(parameters({Value(1)}, {Value(1)}), first,
                                 numbered_keys("вторая.xlsx", c.second_first_key, rows));
        EXPECT_EQ(
            run.boxes,
            Boxes{
                "error: Соединение без учета регистра и пробелов дало бы " + c.rows +
                " строк, а лист Excel вмещает не более 1048576 строк.\n" + c.reason +
                "\nПроверьте номера колонок в файле с параметрами слияния или разделите таблицы на части.\nФайлы этого соединения не созданы."});
        EXPECT_TRUE(run.files.empty());
    }
}

// The combined sheet puts both tables side by side with two columns of the join's own.
TEST(MergingTwoTables, TablesTooWideForTheCombinedSheetAreRefused) {
    // Only columns A and XFD have captions, but the table counts as 16384 columns wide because XFD
    // is the last column of a sheet. Width follows the furthest used cell, not the number of
    // filled ones.
    const std::string wide =
        testing::WorkbookFixture()
            .sheet("Данные", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Ключ</t></is></c>)"
                             R"(<c r="XFD1" t="inlineStr"><is><t>Итог</t></is></c></row>)"
                             R"(<row r="2"><c r="A2"><v>1</v></c></row>)")
            .save("широкая.xlsx");
    const JoinRun run =
        join(parameters({Value(1)}, {Value(1)}), wide,
             book("вторая.xlsx", "Данные", text_rows({{"Ключ", "Сумма"}, {"1", "5"}})));
    // 16384 columns of the first table, 2 of the second and 2 added by the join make 16388. The
    // box covers the join as a whole and does not name one of the passes.
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: Соединение дало бы 16388 колонок, а лист Excel вмещает не более 16384 колонок.\nВ первой таблице 16384 колонок, во второй 2, и соединение добавляет еще 2:\n«ID_объединения» и «_merge». Уберите лишние колонки из таблиц.\nФайлы соединения не созданы."});
    EXPECT_TRUE(run.files.empty());
}

// ---- Helpers --------------------------------------------------------------------------------

TEST(MergingTwoTables, KeyNumbersOfAParameterColumn) {
    // Only cells holding a positive whole number count, and their order is kept. 2.0 passes as 2,
    // but 2.5, 0, -2 and true do not, nor does "4", which is text.
    EXPECT_EQ(key_column_numbers({Value("Первая таблица"), Value(3), Value(0), Value(-2),
                                  Value("4"), Value(std::string()), Value(), Value(2.0), Value(2.5),
                                  Value(true), Value(1)}),
              (std::vector<std::int64_t>{3, 2, 1}));
}

TEST(MergingTwoTables, BaseNamesOfFiles) {
    // The result is used as the suffix of clashing captions. It is the part after the last slash,
    // cut at the first ".xlsx" in it: "данные.xlsx.копия.xlsx" gives "данные", and ".xlsx" in a
    // folder name has no effect. Other endings such as .xlsm remain.
    EXPECT_EQ(join_base_name("/папка/Отчет.xlsx"), "Отчет");
    EXPECT_EQ(join_base_name("/папка/Отчет.xlsm"), "Отчет.xlsm");
    EXPECT_EQ(join_base_name("/папка.xlsx/данные.xlsx.копия.xlsx"), "данные");
    EXPECT_EQ(join_base_name("Список"), "Список");
}

TEST(MergingTwoTables, OwnDocumentDate) {
    // Only a real date value is formatted, with day and month padded to two digits. Text gives the
    // check text even when it already reads as a date, so it must be turned into a DateTime before
    // the call.
    EXPECT_EQ(comparsion_two_tables::date_or_check_text(Value(DateTime::from_parts(2001, 3, 5))),
              "05.03.2001");
    for (const Value& v : {Value("05.03.2001"), Value(std::string()), Value(), Value(5)})
        EXPECT_EQ(comparsion_two_tables::date_or_check_text(v), kBadDate);
}

TEST(MergingTwoTables, KeyTextsLoseWhiteSpaceAtTheirEnds) {
    // Besides tab and newline, the no-break space U+00A0 and the wide space U+3000 go from the
    // ends, while the space between the two words stays. A text of nothing but white space becomes
    // empty, and the zero-width U+200B between two letters is left alone.
    EXPECT_EQ(trim_key_text(" \t\u00A0Иванов Иван\u3000\n"), "Иванов Иван");
    EXPECT_EQ(trim_key_text("\u2009"), "");
    EXPECT_EQ(trim_key_text("а\u200Bб"), "а\u200Bб");
}

}  // namespace
}  // namespace sornela
