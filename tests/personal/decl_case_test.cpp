/*
 * Checks how Russian full names are declined and shortened to initials, first through the plain
 * functions and then through whole runs over workbooks. Most run tests build a workbook, hand it
 * to decline_book with a column name, and compare the recorded boxes; result_of then reads the
 * single result file back as a typed table. The written-out tables at the start pin
 * create_initials and decl_on_case, and the tests with thousands of rows use those two functions
 * to compute what they expect. Refused and cancelled runs are expected to leave the folder empty.
 */
#include "personal/decl_case.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>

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
using testing::RecordingReporter;
using testing::WorkbookFixture;

const std::string kDone = "info: Данные успешно обработаны";
// Stands in a cell in place of a declined form when the name does not have two or three words. It
// has more than three words itself, so create_initials returns it unchanged and the initials made
// from such a form show the same message.
const std::string kWordCount =
    "Проверьте количество слов, должно быть 3 или 2 разделенных пробелами слова";

// ---- Initials -------------------------------------------------------------------------------

struct InitialsCase {
    std::string text;
    InitialsOrder order;
    InitialsSpacing spacing;
    std::string expected;
};

constexpr auto LF = InitialsOrder::LastNameFirst, IF = InitialsOrder::InitialsFirst;
constexpr auto Tight = InitialsSpacing::NoSpace, Spaced = InitialsSpacing::Space;

TEST(DeclCase, InitialsInEveryOrderAndSpacing) {
    // The optional space follows the first initial even when no second one comes after it. Spaced
    // therefore gives "Петрова А. " with a space at the end, and Tight with the initials first
    // gives "А.Петрова" with no space at all. These spaces are part of the expected result.
    const InitialsCase cases[] = {
        {"Иванов Иван Иванович", LF, Tight, "Иванов И.И."},
        {"Иванов Иван Иванович", LF, Spaced, "Иванов И. И."},
        {"Иванов Иван Иванович", IF, Tight, "И.И. Иванов"},
        {"Иванов Иван Иванович", IF, Spaced, "И. И. Иванов"},
        {"Петрова Анна", LF, Tight, "Петрова А."},
        {"Петрова Анна", LF, Spaced, "Петрова А. "},
        {"Петрова Анна", IF, Tight, "А.Петрова"},
        {"Петрова Анна", IF, Spaced, "А. Петрова"},
        // The last name as written; initials in capitals; extra single spaces dropped.
        {"иВАНОВ иВАН иВАНОВИЧ", LF, Tight, "иВАНОВ И.И."},
        {"Не  заполнено", IF, Spaced, "З. Не"},
        {"Соколова-Белова Анна-Мария Сергеевна", IF, Tight, "А.С. Соколова-Белова"},
        {"ёжиков ёрш", LF, Tight, "ёжиков Ё."},
        // Any other number of pieces: the text unchanged.
        {"Иванов", LF, Tight, "Иванов"},
        {"Иванов Иван Иванович Младший", IF, Spaced, "Иванов Иван Иванович Младший"},
        {kWordCount, LF, Tight, kWordCount},
        {"", LF, Tight, ""},
    };
    for (const InitialsCase& c : cases)
        EXPECT_EQ(create_initials(c.text, c.order, c.spacing), c.expected) << c.text;
}

// ---- Full names -----------------------------------------------------------------------------

using Forms = std::array<std::string, kDeclinedCaseCount>;

struct FullNameCase {
    std::string full_name;
    Forms forms;  //!< genitive, dative, accusative, instrumental, prepositional
};

TEST(DeclCase, FullNamesInEveryCase) {
    // The names differ in how they change: Шевченко, Черных and Гюго keep one form, Шевчук stays
    // as it is beside a woman's name, Лев and Пётр change their stems (Льва, Петра), and оглы is
    // left alone after its hyphen. A piece that cannot be declined is replaced by its message
    // while the other words of the name are still declined.
    const FullNameCase cases[] = {
        {"Иванов Иван Иванович",
         {"Иванова Ивана Ивановича", "Иванову Ивану Ивановичу", "Иванова Ивана Ивановича",
          "Ивановым Иваном Ивановичем", "Иванове Иване Ивановиче"}},
        {"Петрова Анна Сергеевна",
         {"Петровой Анны Сергеевны", "Петровой Анне Сергеевне", "Петрову Анну Сергеевну",
          "Петровой Анной Сергеевной", "Петровой Анне Сергеевне"}},
        {"Вишневская Мария Ильинична",
         {"Вишневской Марии Ильиничны", "Вишневской Марии Ильиничне", "Вишневскую Марию Ильиничну",
          "Вишневской Марией Ильиничной", "Вишневской Марии Ильиничне"}},
        {"Королёв Пётр Семёнович",
         {"Королёва Петра Семёновича", "Королёву Петру Семёновичу", "Королёва Петра Семёновича",
          "Королёвым Петром Семёновичем", "Королёве Петре Семёновиче"}},
        {"Толстой Лев Николаевич",
         {"Толстого Льва Николаевича", "Толстому Льву Николаевичу", "Толстого Льва Николаевича",
          "Толстым Львом Николаевичем", "Толстом Льве Николаевиче"}},
        {"Шевченко Павел Юрьевич",
         {"Шевченко Павла Юрьевича", "Шевченко Павлу Юрьевичу", "Шевченко Павла Юрьевича",
          "Шевченко Павлом Юрьевичем", "Шевченко Павле Юрьевиче"}},
        {"Черных Дарья Андреевна",
         {"Черных Дарьи Андреевны", "Черных Дарье Андреевне", "Черных Дарью Андреевну",
          "Черных Дарьей Андреевной", "Черных Дарье Андреевне"}},
        {"Шевчук Любовь Петровна",
         {"Шевчук Любови Петровны", "Шевчук Любови Петровне", "Шевчук Любовь Петровну",
          "Шевчук Любовью Петровной", "Шевчук Любови Петровне"}},
        {"Гюго Виктор",
         {"Гюго Виктора", "Гюго Виктору", "Гюго Виктора", "Гюго Виктором", "Гюго Викторе"}},
        {"Никитин Илья Кузьмич",
         {"Никитина Ильи Кузьмича", "Никитину Илье Кузьмичу", "Никитина Илью Кузьмича",
          "Никитиным Ильёй Кузьмичом", "Никитине Илье Кузьмиче"}},
        {"Алиев Рашид Гусейн-оглы",
         {"Алиева Рашида Гусейн-оглы", "Алиеву Рашиду Гусейн-оглы", "Алиева Рашида Гусейн-оглы",
          "Алиевым Рашидом Гусейн-оглы", "Алиеве Рашиде Гусейн-оглы"}},
        // Capitalised before declining; double names: each piece capitalised.
        {"иВАНОВ иВАН иВАНОВИЧ",
         {"Иванова Ивана Ивановича", "Иванову Ивану Ивановичу", "Иванова Ивана Ивановича",
          "Ивановым Иваном Ивановичем", "Иванове Иване Ивановиче"}},
        {"  Соколова-белова   Анна-мария Сергеевна ",
         {"Соколовой-Беловой Анны-Марии Сергеевны", "Соколовой-Беловой Анне-Марии Сергеевне",
          "Соколову-Белову Анну-Марию Сергеевну", "Соколовой-Беловой Анной-Марией Сергеевной",
          "Соколовой-Беловой Анне-Марии Сергеевне"}},
        {"Тер-Петросян Ашот",
         {"Тер-Петросяна Ашота", "Тер-Петросяну Ашоту", "Тер-Петросяна Ашота",
          "Тер-Петросяном Ашотом", "Тер-Петросяне Ашоте"}},
        // Three hyphen-joined pieces cannot be declined.
        {"Иванова-Петрова-Сидорова Анна",
         {"Не удалось просклонять Анны", "Не удалось просклонять Анне",
          "Не удалось просклонять Анну", "Не удалось просклонять Анной",
          "Не удалось просклонять Анне"}},
        {"Иванов Анна-Мария-Луиза",
         {"Иванова Не удалось просклонять", "Иванову Не удалось просклонять",
          "Иванова Не удалось просклонять", "Ивановым Не удалось просклонять",
          "Иванове Не удалось просклонять"}},
        {"Не заполнено",
         {"Не Заполнено", "Не Заполнено", "Не Заполнено", "Не Заполнено", "Не Заполнено"}},
        {"Иванов", {kWordCount, kWordCount, kWordCount, kWordCount, kWordCount}},
        {"Иванов Иван Иванович Младший",
         {kWordCount, kWordCount, kWordCount, kWordCount, kWordCount}},
    };
    // Entry k of the forms is compared with kDeclinedCases[k], so the forms above must keep the
    // order of that array.
    for (const FullNameCase& c : cases)
        for (std::size_t k = 0; k < kDeclinedCaseCount; ++k)
            EXPECT_EQ(decl_on_case(c.full_name, kDeclinedCases[k]), c.forms[k])
                << c.full_name << " case " << k;
}

TEST(DeclCase, DoubleNamePieces) {
    // The piece functions change letter case only for hyphenated names: "Салтыков-щедрин" gets a
    // capital in both halves, but "иванов" gives "иванову" and "аННе" stays as it is. Capitalising
    // a single-piece name is therefore up to the caller, as decl_on_case shows by turning "иВАНОВ"
    // into "Иванова".
    const NameDeclension& facility = NameDeclension::standard();
    EXPECT_EQ(
        case_lastname(facility, "Салтыков-щедрин", Gender::Male, GrammaticalCase::Instrumental),
        "Салтыковым-Щедриным");
    EXPECT_EQ(case_lastname(facility, "иванов", Gender::Male, GrammaticalCase::Dative), "иванову");
    EXPECT_EQ(case_lastname(facility, "А-Б-В", Gender::Male, GrammaticalCase::Dative),
              "Не удалось просклонять");
    EXPECT_EQ(capitalize_double_name("анне-марии"), "Анне-Марии");
    EXPECT_EQ(capitalize_double_name("аННе"), "аННе");
    EXPECT_EQ(capitalize_double_name("а-б-в"), "Не удалось просклонять");
    EXPECT_EQ(detect_gender(facility, "Петрова", "Анна", "Ивановна"), Gender::Female);
    // Neither word settles the gender here: Осипчук serves men and women alike, and Саша is short
    // for a man's or a woman's name. With no patronymic to decide, the result is Androgynous.
    EXPECT_EQ(detect_gender_two_part(facility, "Осипчук", "Саша"), Gender::Androgynous);
}

// ---- The run --------------------------------------------------------------------------------

std::string inline_cell(const std::string& reference, const std::string& text) {
    // An inline string keeps its text in the cell, so the workbook needs no shared string table.
    // The preserve attribute protects leading and trailing spaces, which the trimming test depends
    // on.
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           testing::escape_xml(text) + "</t></is></c>";
}

// A sheet "№", NAME_HEADER, "Отдел": numbers, the given name cells ("" for an empty cell), texts.
std::string people_book(const std::vector<std::string>& names,
                        const std::string& name_header = "ФИО",
                        const std::string& extra_header = "Отдел") {
    std::string rows = "<row r=\"1\">" + inline_cell("A1", "№") + inline_cell("B1", name_header) +
                       inline_cell("C1", extra_header) + "</row>";
    // Data starts in sheet row 2: names[0] gets number 1 and "Отдел 2". For an empty name no B
    // cell is written, so the run meets a missing cell and not a cell with empty text.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string r = std::to_string(i + 2);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i + 1) +
                "</v></c>" + (names[i].empty() ? "" : inline_cell("B" + r, names[i])) +
                inline_cell("C" + r, "Отдел " + r) + "</row>";
    }
    return WorkbookFixture().sheet("Лист1", rows).save("люди.xlsx");
}

// The folder is kept beside the boxes so that a test can look for result files after a refused run
// as well as after a successful one.
struct DeclensionRun {
    Boxes boxes;
    std::string folder;
};

DeclensionRun decline_book(const std::string& book, const std::string& column = "ФИО") {
    // The operation takes its values in the order column, workbook, folder. The checks on success
    // folders and box titles below apply to each run made through here, refused ones included.
    RecordingReporter reporter;
    DeclensionRun run{{}, testing::fresh_folder("результат")};
    run_operation(reporter, declension_fio_by_case_operation(), {column, book, run.folder});
    run.boxes = reporter.boxes;
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    return run;
}

Table result_of(const DeclensionRun& run) {
    const auto files = files_in(run.folder);
    EXPECT_EQ(files.size(), 1u);
    // A failed EXPECT does not leave the function, and front() on an empty list is undefined, so
    // an empty table is returned before the file name is used.
    if (files.empty()) return {};
    // The anchored pattern allows nothing but three two-digit groups after the fixed words, for
    // example "ФИО по падежам от 10_20_30.xlsx". A name with a suffix would not match.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^ФИО по падежам от \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
            .match(QString::fromStdString(files.front()))
            .hasMatch())
        << files.front();
    const std::string path = run.folder + "/" + files.front();
    const auto sheets = list_sheet_names(path);
    EXPECT_TRUE(sheets && *sheets == std::vector<std::string>{"Лист1"});
    ReadOptions options;
    // The typed mode brings numbers back as numbers, which lets the tests compare the first column
    // with integer values.
    options.mode = ReadMode::TypedKeepBlanks;
    auto table = read_sheet(path, options);
    EXPECT_TRUE(table.ok());
    return table ? std::move(*table) : Table();
}

std::vector<std::string> headers_of(const Table& table) {
    std::vector<std::string> headers;
    for (const Column& column : table.columns()) headers.push_back(column.name().to_text());
    return headers;
}

// The 29 column names spelled out here, not taken from the code under test, so that a renamed or
// reordered column fails the test.
std::vector<std::string> expected_headers() {
    // There are 32 names: positions 0 and 1 come from the source, 2 to 30 are added, and 31 is the
    // source column pushed to the right. Cases take 2 to 6 and initials of the undeclined name 7
    // to 10. Then come five groups of four, one for each case, so position 30 is the last
    // prepositional form. The order inside the first group differs: it alternates the two layouts
    // and puts the spaced pair last, while later groups put each spaced form right after its tight
    // one.
    return {"№",
            "ФИО",
            "Родительный_падеж",
            "Дательный_падеж",
            "Винительный_падеж",
            "Творительный_падеж",
            "Предложный_падеж",
            "Фамилия_инициалы",
            "Инициалы_фамилия",
            "Фамилия_инициалы_пробел",
            "Инициалы_фамилия_пробел",
            "Фамилия_инициалы_род_падеж",
            "Фамилия_инициалы_род_падеж_пробел",
            "Инициалы_фамилия_род_падеж",
            "Инициалы_фамилия_род_падеж_пробел",
            "Фамилия_инициалы_дат_падеж",
            "Фамилия_инициалы_дат_падеж_пробел",
            "Инициалы_фамилия_дат_падеж",
            "Инициалы_фамилия_дат_падеж_пробел",
            "Фамилия_инициалы_вин_падеж",
            "Фамилия_инициалы_вин_падеж_пробел",
            "Инициалы_фамилия_вин_падеж",
            "Инициалы_фамилия_вин_падеж_пробел",
            "Фамилия_инициалы_твор_падеж",
            "Фамилия_инициалы_твор_падеж_пробел",
            "Инициалы_фамилия_твор_падеж",
            "Инициалы_фамилия_твор_падеж_пробел",
            "Фамилия_инициалы_пред_падеж",
            "Фамилия_инициалы_пред_падеж_пробел",
            "Инициалы_фамилия_пред_падеж",
            "Инициалы_фамилия_пред_падеж_пробел",
            "Отдел"};
}

TEST(DeclCase, WritesTheTwentyNineColumnsAfterTheNameColumn) {
    // The four names stand for text with spaces around it, a name without a patronymic, a missing
    // cell and a single word.
    const auto run =
        decline_book(people_book({" Иванов Иван Иванович ", "Петрова Анна", "", "Иванов"}));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Table table = result_of(run);
    ASSERT_EQ(headers_of(table), expected_headers());
    ASSERT_EQ(table.row_count(), 4u);
    // A row here starts with the name column, so its entry c belongs to table column c + 1. The
    // spaces around the first name are gone from the name column too. The missing cell becomes "Не
    // заполнено" and is then handled as a two-word name, which is why its initials read "Не З.".
    // The single word stays as it is in the four columns of undeclined initials and shows the
    // word-count message in the 25 others.
    const std::vector<std::vector<std::string>> expected{
        {"Иванов Иван Иванович",
         "Иванова Ивана Ивановича",
         "Иванову Ивану Ивановичу",
         "Иванова Ивана Ивановича",
         "Ивановым Иваном Ивановичем",
         "Иванове Иване Ивановиче",
         "Иванов И.И.",
         "И.И. Иванов",
         "Иванов И. И.",
         "И. И. Иванов",
         "Иванова И.И.",
         "Иванова И. И.",
         "И.И. Иванова",
         "И. И. Иванова",
         "Иванову И.И.",
         "Иванову И. И.",
         "И.И. Иванову",
         "И. И. Иванову",
         "Иванова И.И.",
         "Иванова И. И.",
         "И.И. Иванова",
         "И. И. Иванова",
         "Ивановым И.И.",
         "Ивановым И. И.",
         "И.И. Ивановым",
         "И. И. Ивановым",
         "Иванове И.И.",
         "Иванове И. И.",
         "И.И. Иванове",
         "И. И. Иванове"},
        {"Петрова Анна",  "Петровой Анны", "Петровой Анне", "Петрову Анну", "Петровой Анной",
         "Петровой Анне", "Петрова А.",    "А.Петрова",     "Петрова А. ",  "А. Петрова",
         "Петровой А.",   "Петровой А. ",  "А.Петровой",    "А. Петровой",  "Петровой А.",
         "Петровой А. ",  "А.Петровой",    "А. Петровой",   "Петрову А.",   "Петрову А. ",
         "А.Петрову",     "А. Петрову",    "Петровой А.",   "Петровой А. ", "А.Петровой",
         "А. Петровой",   "Петровой А.",   "Петровой А. ",  "А.Петровой",   "А. Петровой"},
        {"Не заполнено", "Не Заполнено", "Не Заполнено", "Не Заполнено", "Не Заполнено",
         "Не Заполнено", "Не З.",        "З.Не",         "Не З. ",       "З. Не",
         "Не З.",        "Не З. ",       "З.Не",         "З. Не",        "Не З.",
         "Не З. ",       "З.Не",         "З. Не",        "Не З.",        "Не З. ",
         "З.Не",         "З. Не",        "Не З.",        "Не З. ",       "З.Не",
         "З. Не",        "Не З.",        "Не З. ",       "З.Не",         "З. Не"},
        {"Иванов",   kWordCount, kWordCount, kWordCount, kWordCount, kWordCount,
         "Иванов",   "Иванов",   "Иванов",   "Иванов",   kWordCount, kWordCount,
         kWordCount, kWordCount, kWordCount, kWordCount, kWordCount, kWordCount,
         kWordCount, kWordCount, kWordCount, kWordCount, kWordCount, kWordCount,
         kWordCount, kWordCount, kWordCount, kWordCount, kWordCount, kWordCount},
    };
    for (std::size_t row = 0; row < expected.size(); ++row) {
        // Row 0 of the table is sheet row 2, hence number 1 at the left and "Отдел 2" at the
        // right. A shift of either column against the names would show here.
        EXPECT_EQ(table.column(0)[row], Value(std::int64_t(row + 1)));
        for (std::size_t c = 0; c < expected[row].size(); ++c)
            EXPECT_EQ(table.column(c + 1)[row], Value(expected[row][c]))
                << "row " << row << " column " << c + 1;
        EXPECT_EQ(table.column(31)[row], Value("Отдел " + std::to_string(row + 2)));
    }
}

TEST(DeclCase, AHeaderWithoutRowsKeepsItsHeaderAndTheNewColumns) {
    // A table without people counts as a success, not as a failure: the run still reports that it
    // is done and writes a sheet with the 32 headers.
    const auto run = decline_book(people_book({}));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Table table = result_of(run);
    EXPECT_EQ(headers_of(table), expected_headers());
    EXPECT_EQ(table.row_count(), 0u);
}

std::string only_file(const DeclensionRun& run) {
    // Anything but exactly one file gives an empty path, so a caller does not read an arbitrary
    // one of several.
    const auto files = files_in(run.folder);
    return files.size() == 1 ? run.folder + "/" + files.front() : std::string();
}

// Every cell of a row as "kind:text", without the 29 added columns (from position 2 on).
std::vector<std::string> without_added(std::vector<std::string> row) {
    // The row must have at least 31 cells, since erasing beyond the end is undefined. The rows of
    // the test below have 34 cells and keep 5.
    row.erase(row.begin() + 2, row.begin() + 2 + 29);
    return row;
}

// A code typed as text beside numbers of its column, dates, fractions, flags and empty cells
// come back as they were stored: the declension never retypes a column.
TEST(DeclCase, OtherColumnsAreWrittenBackAsStored) {
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet(ResultWorkbook::kDefaultSheet);
    // Most columns mix kinds on purpose. The first holds the text "007", the number 12 and the
    // text "12"; giving the column a single type would drop the zeros or make the last two alike.
    // The date stands beside a date typed as text, and the flags have an empty cell between them.
    const std::vector<std::vector<Value>> rows{
        {Value("Код"), Value("ФИО"), Value("Принят"), Value("Ставка"), Value("Совместитель")},
        {Value("007"), Value("Иванов Иван"), DateTime::from_parts(2020, 1, 31), Value(0.5),
         Value(true)},
        {Value(std::int64_t{12}), Value("Петрова Анна"), Value("31.01.2020"),
         Value(std::int64_t{1}), Value()},
        {Value("12"), Value(std::int64_t{2024}), Value(), Value("полная"), Value(false)},
    };
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < rows[r].size(); ++c) sheet.set(r, c, rows[r][c]);
    const std::string path = testing::test_folder() + "/коды.xlsx";
    ASSERT_FALSE(book.save(path).has_value());

    const auto run = decline_book(path);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const auto cells = testing::sheet_kind_text_grid(only_file(run), "Лист1");
    ASSERT_EQ(cells.size(), 4u);
    using Row = std::vector<std::string>;
    EXPECT_EQ(without_added(cells[0]),
              (Row{"text:Код", "text:ФИО", "text:Принят", "text:Ставка", "text:Совместитель"}));
    EXPECT_EQ(without_added(cells[1]),
              (Row{"text:007", "text:Иванов Иван", "datetime:2020-01-31 00:00:00", "float:0.5",
                   "bool:True"}));
    EXPECT_EQ(without_added(cells[2]),
              (Row{"int:12", "text:Петрова Анна", "text:31.01.2020", "int:1", "text:"}));
    // A number in the name column is declined from its text form.
    EXPECT_EQ(without_added(cells[3]),
              (Row{"text:12", "text:2024", "text:", "text:полная", "bool:False"}));
    // Position 2 is the genitive. The number 2024 becomes one word of text, so its row shows the
    // word-count message there.
    EXPECT_EQ(cells[1][2], "text:Иванова Ивана");
    EXPECT_EQ(cells[3][2], "text:" + kWordCount);
}

TEST(DeclCase, ColumnsAreAsWideAsTheirLongestText) {
    const auto run = decline_book(people_book({"Иванов Иван Иванович", "Ли Ан"}));
    const auto widths = testing::saved_look(only_file(run), 1).widths;
    // The expected width is the longest text in characters plus 2, and the header counts as a
    // text. "Фамилия_инициалы" has 16 characters against 11 in "Иванов И.И.", so that column is 18
    // wide.
    const auto width = [](const std::string& text) {
        return static_cast<double>(text_length(text) + 2);
    };
    ASSERT_EQ(widths.size(), 32u);
    EXPECT_DOUBLE_EQ(widths.at(0), width("№"));  // numbers do not count
    EXPECT_DOUBLE_EQ(widths.at(1), width("Иванов Иван Иванович"));
    EXPECT_DOUBLE_EQ(widths.at(2), width("Иванова Ивана Ивановича"));
    EXPECT_DOUBLE_EQ(widths.at(5), width("Ивановым Иваном Ивановичем"));
    EXPECT_DOUBLE_EQ(widths.at(7), width("Фамилия_инициалы"));
    EXPECT_DOUBLE_EQ(widths.at(30), width("Инициалы_фамилия_пред_падеж_пробел"));
    EXPECT_DOUBLE_EQ(widths.at(31), width("Отдел 3"));
}

// Ten thousand names and more are declined in shares on several threads and written row by row:
// every row comes back in its place, with its own forms.
TEST(DeclCase, ManyRowsComeBackInTheirPlaces) {
    const std::vector<std::string> last{"Иванов", "Кузнецова", "Толстой", "Шевченко", "Гоголь"};
    const std::vector<std::string> first{"Пётр", "Анна", "Лев", "Мария", "Илья", "Никита"};
    const std::vector<std::string> middle{"Сергеевич", "Ильинична", "", "Петровна"};
    // The number is prime, so several equal shares cannot use up the rows: four shares of 2501
    // leave 3 over. A split that forgot the remainder would lose rows at the end.
    constexpr std::size_t kRows = 10'007;
    std::vector<std::string> names;
    // The three lists advance at different rates (every row, every 7 rows, every 3 rows), so
    // neighbouring names differ and a row put in the wrong place is noticed. Rows 999, 1999 and so
    // on get no name, ten in total.
    for (std::size_t r = 0; r < kRows; ++r) {
        std::string name = last[r % last.size()] + " " + first[r / 7 % first.size()];
        if (!middle[r / 3 % middle.size()].empty()) name += " " + middle[r / 3 % middle.size()];
        names.push_back(r % 1000 == 999 ? std::string() : name);
    }
    const auto run = decline_book(people_book(names));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Table table = result_of(run);
    ASSERT_EQ(table.row_count(), kRows);
    std::map<std::string, std::vector<Value>> expected;  // full name -> its cases and last form
    for (std::size_t r = 0; r < kRows; ++r) {
        const std::string name = names[r].empty() ? "Не заполнено" : names[r];
        // The insertion succeeds only the first time a name occurs, so its forms are computed once
        // and reused for the later rows that repeat it.
        auto [forms, added] = expected.try_emplace(name);
        if (added) {
            for (GrammaticalCase grammatical_case : kDeclinedCases)
                forms->second.push_back(Value(decl_on_case(name, grammatical_case)));
            // At this point back() is still the prepositional form, the last of the declined
            // cases, and the initials are made from it. Once they are added, back() is those
            // initials, which is what column 30 is compared with below.
            forms->second.push_back(
                Value(create_initials(forms->second.back().text(), InitialsOrder::InitialsFirst,
                                      InitialsSpacing::Space)));
        }
        // ASSERT ends the test at the first wrong row, where EXPECT could report thousands.
        ASSERT_EQ(table.column(0)[r], Value(std::int64_t(r + 1))) << r;
        ASSERT_EQ(table.column(1)[r], Value(name)) << r;
        for (std::size_t c = 0; c < kDeclinedCaseCount; ++c)
            ASSERT_EQ(table.column(2 + c)[r], forms->second[c]) << r;
        ASSERT_EQ(table.column(30)[r], forms->second.back()) << r;
        ASSERT_EQ(table.column(31)[r], Value("Отдел " + std::to_string(r + 2))) << r;
    }
}

// Long names that many cells show, each stored once among the shared strings: every row gets its
// own forms, and the result shows each long text once among its own shared strings.
TEST(DeclCase, LongNamesShownByManyCellsAreDeclinedAndWrittenOnce) {
    // The two strings differ only in the spaces around the name. The source holds the padded one,
    // and the result may show only the trimmed one.
    const std::string padded = "  Римская-Корсакова Александра Константиновна  ";
    const std::string trimmed = "Римская-Корсакова Александра Константиновна";
    std::string many_words;
    // This makes 21 words and 144 characters: too many words to decline, so its rows show the
    // word-count message, and long enough to set the width of the first column.
    for (int i = 0; i < 20; ++i) many_words += "Иванов ";  // narrower than the widest column
    many_words += "Иван";
    const std::vector<std::string> shown{padded, many_words, "Ли Ан"};
    constexpr std::size_t kRows = 12'000;  // in shares on several threads
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    // Shared string 0 is the header, so data rows refer to strings 1 to 3 in turn. Row r shows
    // shown[r % 3], and each text is used by 4000 cells.
    for (std::size_t r = 0; r < kRows; ++r) {
        const std::string at = std::to_string(r + 2);
        rows += "<row r=\"" + at + "\"><c r=\"A" + at + "\" t=\"s\"><v>" +
                std::to_string(1 + r % 3) + "</v></c></row>";
    }
    const std::string book = WorkbookFixture()
                                 .shared_strings({"ФИО", padded, many_words, "Ли Ан"})
                                 .sheet("Лист1", rows)
                                 .save("длинные имена.xlsx");
    const auto run = decline_book(book);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Table table = result_of(run);
    ASSERT_EQ(table.row_count(), kRows);
    // The source has a single column, so positions are one lower than in the tables above: the
    // name at 0, the cases at 1 to 5, the first initials at 6 and the last prepositional form at
    // 29.
    ASSERT_EQ(table.column_count(), 30u);
    for (std::size_t r = 0; r < kRows; ++r) {
        const std::string name = r % 3 == 0 ? trimmed : shown[r % 3];
        ASSERT_EQ(table.column(0)[r], Value(name)) << r;
        for (std::size_t c = 0; c < kDeclinedCaseCount; ++c)
            ASSERT_EQ(table.column(1 + c)[r], Value(decl_on_case(name, kDeclinedCases[c]))) << r;
        ASSERT_EQ(table.column(6)[r], Value(create_initials(name, InitialsOrder::LastNameFirst,
                                                            InitialsSpacing::NoSpace)))
            << r;
        ASSERT_EQ(table.column(29)[r],
                  Value(create_initials(decl_on_case(name, GrammaticalCase::Prepositional),
                                        InitialsOrder::InitialsFirst, InitialsSpacing::Space)))
            << r;
    }
    // The loop takes its expected values from the functions under test. These two rows are
    // compared with texts that do not come from a call, so an error shared by both sides would
    // still show.
    EXPECT_EQ(table.column(1)[0], Value("Римской-Корсаковой Александры Константиновны"));
    EXPECT_EQ(table.column(1)[1], Value(kWordCount));

    const auto result = package::Archive::open_file(run.folder + "/" + files_in(run.folder)[0]);
    const std::string strings = result.read("xl/sharedStrings.xml");
    const auto occurrences = [&](const std::string& text) {
        std::size_t count = 0;
        // The search resumes one byte after the last hit, so overlapping occurrences would be
        // counted too.
        for (std::size_t at = strings.find(text); at != std::string::npos;
             at = strings.find(text, at + 1))
            ++count;
        return count;
    };
    // The angle brackets limit a match to the complete text of an element, so a longer string that
    // merely contains the name is not counted. The padded form is searched without them, because
    // it may not occur anywhere in the table.
    EXPECT_EQ(occurrences(">" + many_words + "<"), 1u);
    EXPECT_EQ(occurrences(">" + trimmed + "<"), 1u);
    EXPECT_EQ(occurrences(padded), 0u);
    EXPECT_EQ(testing::saved_look(run.folder + "/" + files_in(run.folder)[0], 1).widths.at(0),
              static_cast<double>(text_length(many_words) + 2));
}

struct FailureCase {
    std::string name;
    // The book is given as a function so that it is built just before its own run. people_book
    // uses one file name for every workbook, although the cases need different contents.
    std::function<std::string()> book;
    std::string column;
    std::string box;
};

TEST(DeclCase, FailuresStopWithTheirMessageAndWriteNothing) {
    // The column name is compared exactly as typed: a leading space makes it a different column,
    // and the message repeats the name with that space. The last case shows that the search for
    // existing declension columns includes the chosen name column itself.
    const FailureCase cases[] = {
        {"unreadable", [] { return testing::write_file("битый.xlsx", "not a workbook"); }, "ФИО",
         "error: Не удалось обработать файл. Возможно файл поврежден"},
        {"missing file", [] { return std::string(); }, "ФИО",
         "error: Не удалось обработать файл. Возможно файл поврежден"},
        {"no such column", [] { return people_book({"Иванов Иван"}); }, "Фамилия",
         "error: В таблице не найдена указанная колонка c ФИО: Фамилия"},
        {"column typed with spaces", [] { return people_book({"Иванов Иван"}); }, " ФИО",
         "error: В таблице не найдена указанная колонка c ФИО:  ФИО"},
        {"a declension column present",
         [] { return people_book({"Иванов Иван"}, "ФИО", "Дательный_падеж"); }, "ФИО",
         "error: В таблице присутствуют колонки созданные с помощью функции Склонение ФИО по падежам.\nУдалите в файле с данными колонки: {'Дательный_падеж'}"},
        {"the name column is one", [] { return people_book({"Иванов Иван"}, "Фамилия_инициалы"); },
         "Фамилия_инициалы",
         "error: В таблице присутствуют колонки созданные с помощью функции Склонение ФИО по падежам.\nУдалите в файле с данными колонки: {'Фамилия_инициалы'}"},
    };
    for (const FailureCase& c : cases) {
        const auto run = decline_book(c.book(), c.column);
        EXPECT_EQ(run.boxes, Boxes{c.box}) << c.name;
        EXPECT_TRUE(files_in(run.folder).empty()) << c.name;
    }
}

TEST(DeclCase, SeveralPresentColumnsAreAllNamed) {
    const std::string rows = "<row r=\"1\">" + inline_cell("A1", "ФИО") +
                             inline_cell("B1", "Инициалы_фамилия") +
                             inline_cell("C1", "Предложный_падеж") + "</row>";
    const auto run = decline_book(WorkbookFixture().sheet("Лист1", rows).save("два.xlsx"));
    // The message lists the columns in the order the operation adds them, not in the order of the
    // sheet: here the prepositional column stands last in the table but is named first.
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: В таблице присутствуют колонки созданные с помощью функции Склонение ФИО по падежам.\nУдалите в файле с данными колонки: {'Предложный_падеж', 'Инициалы_фамилия'}"});
}

// The 29 columns go beside the name column, within the sheet's 16384 columns.
TEST(DeclCase, ATableWithoutRoomForTheTwentyNineColumnsIsRefused) {
    // Only two header cells are written, but the table reaches as far as the last of them, so one
    // cell far to the right is enough to make it wide.
    const auto wide = [](const std::string& last_column) {
        const std::string rows = "<row r=\"1\">" + inline_cell("A1", "ФИО") +
                                 inline_cell(last_column + "1", "Итог") + "</row><row r=\"2\">" +
                                 inline_cell("A2", "Иванов Иван Иванович") + "</row>";
        return WorkbookFixture().sheet("Лист1", rows).save("широкая.xlsx");
    };
    // XFD is the last column of a sheet: 24 * 676 + 6 * 26 + 4 = 16384. XEA below is 24 * 676 + 5
    // * 26 + 1 = 16355, the widest table that still leaves room for 29 more.
    DeclensionRun run = decline_book(wide("XFD"));
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: В таблице нет места для колонок создаваемых функцией Склонение ФИО по падежам.\nВ таблице 16384 колонок, функция добавит еще 29, а лист вмещает не более 16384.\nУдалите в файле с данными лишние колонки."});
    EXPECT_TRUE(files_in(run.folder).empty());
    // 16355 columns and 29 more fill the sheet exactly.
    run = decline_book(wide("XEA"));
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(result_of(run).column_count(), 16384u);
}

// The rows are declined in memory; a run asked to stop writes no result at all.
TEST(DeclCase, ACancelledRunWritesNothing) {
    const std::string folder = testing::fresh_folder("отмена");
    RecordingReporter reporter;
    reporter.cancel_after_steps = 0;
    run_operation(reporter, declension_fio_by_case_operation(),
                  {"ФИО", people_book({"Иванов Иван", "Петрова Анна"}), folder});
    // The box must be the one for a cancelled run that left no files, and the look into the folder
    // confirms that this is true.
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    EXPECT_TRUE(files_in(folder).empty());
}

TEST(DeclCase, NoFolderChosenWritesNothing) {
    RecordingReporter reporter;
    run_operation(reporter, declension_fio_by_case_operation(),
                  {"ФИО", people_book({"Иванов Иван"}), ""});
    EXPECT_EQ(reporter.boxes, Boxes{std::string("error: ") + kMoveFilesMessage});
}

TEST(DeclCase, TheTabAsksForBothSelections) {
    const std::string book = people_book({"Иванов Иван"});
    const std::string folder = testing::fresh_folder("выбор");
    const std::string message =
        "error: Выберите файлы с данными и папку куда будет генерироваться файл";
    // A selection that was not made is passed as nullopt. The file, the folder and both are left
    // out in turn, and the message is the same in the three cases.
    for (const auto& [file, end] :
         std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {std::nullopt, folder}, {book, std::nullopt}, {std::nullopt, std::nullopt}}) {
        RecordingReporter reporter;
        run_operation(reporter, declension_fio_by_case_operation(), {"ФИО", file, end});
        EXPECT_EQ(reporter.boxes, Boxes{message});
    }
    // This check has to come before the complete run below, which puts a file into the same
    // folder. That run uses the same book and folder, so the refusals above can be put down to the
    // missing selections.
    EXPECT_TRUE(files_in(folder).empty());
    RecordingReporter reporter;
    run_operation(reporter, declension_fio_by_case_operation(), {"ФИО", book, folder});
    EXPECT_EQ(reporter.boxes, Boxes{kDone});
    EXPECT_EQ(files_in(folder).size(), 1u);
}

TEST(DeclCase, TwoRunsInOneSecondKeepBothFiles) {
    const std::string book = people_book({"Иванов Иван"});
    const std::string folder = testing::fresh_folder("дважды");
    // Both runs write into one folder, and result names have no more than three two-digit groups
    // to tell them apart. The second run must find a free name instead of replacing the first
    // file.
    for (int run = 0; run < 2; ++run) {
        RecordingReporter reporter;
        run_operation(reporter, declension_fio_by_case_operation(), {"ФИО", book, folder});
        EXPECT_EQ(reporter.boxes, Boxes{kDone});
    }
    EXPECT_GE(files_in(folder).size(), 2u);
}

}  // namespace
}  // namespace sornela
