/*
 * Checks how birth dates are read and turned into ages, maturity, months and age groups, first
 * function by function, then through complete runs of the operation. Most run tests write a
 * workbook with birth_book and give it to process, which runs the operation with a recording
 * reporter and returns boxes, folder and log as a DateRun; the saved result is then found with
 * only_file and read back. Several of them share kBirths and the reference 25.12.2024, so changing
 * one birth changes expected figures in more than one test. The last test runs a folder of
 * workbooks and accepts a result or a known refusal.
 */
#include "personal/processing_date.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>

#include "files/error_log.h"
#include "support/recording_reporter.h"
#include "support/saved_charts.h"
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

// The "info: " in front is part of what the recording reporter stores in boxes. Failures are
// stored with "error: " instead, which the failure tests add to their expected text themselves.
const std::string kDone = "info: Данные успешно обработаны";
// Stands in a derived cell whose value could not be worked out, either because the birth cell
// holds no date or because the age falls in no group. The summaries count it like an ordinary
// value.
const std::string kWrong = "Ошибочное значение!!!";
const std::string kBirth = "Дата рождения";

Value date(int year, int month, int day) { return DateTime::from_parts(year, month, day); }

// Turns an optional date into fixed-width text, so that a mismatch prints two readable dates and
// "no date" can be compared like any other result. The 16 bytes hold the ten characters of
// "05.03.1950" and the closing zero.
std::string shown(const std::optional<CivilDate>& date) {
    if (!date) return "нет";
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date->day, date->month, date->year);
    return text;
}

// ---- Reading dates day first -----------------------------------------------------------------

struct DateCase {
    // Not simply a string: the cases also pass real date cells, numbers, a boolean, a time of day
    // and a missing value.
    Value cell;
    std::string date;  //!< "dd.mm.yyyy", or "нет" for no date
};

class DayFirstDate : public ::testing::TestWithParam<DateCase> {};

// The cell's own text is added to the failure message because the expected text "нет" is shared by
// many cases and would not tell which one failed.
TEST_P(DayFirstDate, ReadsCalendarDatesOnly) {
    EXPECT_EQ(shown(read_day_first_date(GetParam().cell)), GetParam().date)
        << GetParam().cell.to_text();
}

// A time may follow the date but is checked as well: "25.12.2024 10:30" gives the date, while hour
// 25 or a time glued to the year gives none. Separators must agree, the year needs four digits,
// and 29 February needs a leap year. Numbers are refused, whole or fractional. The 1969 case lies
// one second before 1970, where a time of day rounded the wrong way would move the date on by one
// day.
INSTANTIATE_TEST_SUITE_P(
    Cells, DayFirstDate,
    ::testing::Values(
        DateCase{date(2006, 12, 25), "25.12.2006"},
        DateCase{DateTime::from_parts(1950, 3, 5, 14, 30), "05.03.1950"},
        DateCase{DateTime::from_parts(1969, 12, 31, 23, 59, 59), "31.12.1969"},
        DateCase{"25.12.2024", "25.12.2024"}, DateCase{"5.3.2001", "05.03.2001"},
        DateCase{"25/12/2024", "25.12.2024"}, DateCase{"25-12-2024", "25.12.2024"},
        DateCase{" 25.12.2024\u00a0", "25.12.2024"}, DateCase{"25.12.2024 г.", "25.12.2024"},
        DateCase{"25.12.2024г", "25.12.2024"}, DateCase{"25.12.2024 10:30", "25.12.2024"},
        DateCase{"29.02.2000", "29.02.2000"}, DateCase{"2001-03-05", "05.03.2001"},
        DateCase{"2001-03-05 00:00:00", "05.03.2001"}, DateCase{"2001-3-5 7:05:00", "05.03.2001"},
        DateCase{"2001-03-05T10:30:00", "05.03.2001"},
        DateCase{"2024-05-10 12:30:00.500000", "10.05.2024"},
        // Impossible dates, other spellings and values that are no dates.
        DateCase{"31.02.2001", "нет"}, DateCase{"29.02.2001", "нет"}, DateCase{"2001-02-29", "нет"},
        DateCase{"00.01.2001", "нет"}, DateCase{"01.13.2001", "нет"}, DateCase{"2024-13-01", "нет"},
        DateCase{"25.12.24", "нет"}, DateCase{"25122024", "нет"}, DateCase{"25.12/2024", "нет"},
        DateCase{"25.12.20245", "нет"}, DateCase{"25.12.2024 abc", "нет"},
        DateCase{"25.12.2024 25:00", "нет"}, DateCase{"25.12.202410:30", "нет"},
        DateCase{"2001-03-05 00:00:0", "нет"}, DateCase{"дата 25.12.2024", "нет"},
        DateCase{"", "нет"}, DateCase{" ", "нет"}, DateCase{Value(), "нет"},
        DateCase{Value(std::int64_t{36526}), "нет"}, DateCase{Value(36526.0), "нет"},
        DateCase{Value(true), "нет"}, DateCase{TimeOfDay::from_parts(12, 0, 0), "нет"}));

// ---- Ages, maturity, months --------------------------------------------------------------------

struct AgeCase {
    // Born comes first in the braces of the cases. Both are plain calendar dates, so no time of
    // day enters the age.
    CivilDate born, reference;
    std::int64_t age;
    std::string maturity;
};

class Age : public ::testing::TestWithParam<AgeCase> {};

// Maturity is worked out from the age just computed, not from the expected one, so the case checks
// the two functions as the chain they form.
TEST_P(Age, CountsWholeYearsAtTheReferenceDate) {
    const std::int64_t age = calculate_age(GetParam().born, GetParam().reference);
    EXPECT_EQ(age, GetParam().age);
    EXPECT_EQ(calculation_maturity(age), GetParam().maturity);
}

// The age is the difference of years, less one while the birthday is still to come. Born
// 26.12.2024, seen on 25.12.2024: 0 - 1 = -1, so one day in the future is already a negative age.
// Born 01.01.2030: 2024 - 2030 = -6 with the birthday passed, so -6 stays. Someone born on 29
// February turns a year older on 1 March in a common year and on 29 February in a leap year.
INSTANTIATE_TEST_SUITE_P(
    Birthdays, Age,
    ::testing::Values(AgeCase{{2006, 12, 25}, {2024, 12, 25}, 18, "совершеннолетний"},
                      AgeCase{{2006, 12, 26}, {2024, 12, 25}, 17, "несовершеннолетний"},
                      AgeCase{{2000, 2, 29}, {2001, 2, 28}, 0, "несовершеннолетний"},
                      AgeCase{{2000, 2, 29}, {2001, 3, 1}, 1, "несовершеннолетний"},
                      AgeCase{{2000, 2, 29}, {2004, 2, 28}, 3, "несовершеннолетний"},
                      AgeCase{{2000, 2, 29}, {2004, 2, 29}, 4, "несовершеннолетний"},
                      AgeCase{{2024, 12, 26}, {2024, 12, 25}, -1, "отрицательный возраст"},
                      AgeCase{{2030, 1, 1}, {2024, 12, 25}, -6, "отрицательный возраст"},
                      AgeCase{{1922, 1, 1}, {2024, 12, 25}, 102, "совершеннолетний"}));

// The expected names are written out here instead of being taken from a locale, so the test gives
// the same answer whatever language the system is set to.
TEST(BirthMonth, NamesAreRussianOnEverySystem) {
    const std::vector<std::string> names{"Январь",   "Февраль", "Март",   "Апрель",
                                         "Май",      "Июнь",    "Июль",   "Август",
                                         "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    for (int month = 1; month <= 12; ++month) {
        const CivilDate born{1987, month, 9};
        // Months count from 1 and the list from 0, hence month - 1: month 12 reads names[11],
        // "Декабрь".
        EXPECT_EQ(extract_name_month(born), names[static_cast<std::size_t>(month - 1)]);
        EXPECT_EQ(extract_number_month(born), month);
        EXPECT_EQ(extract_year(born), 1987);
    }
}

// ---- Age groups --------------------------------------------------------------------------------

struct BandCase {
    // The same age can have a different label in another scheme, so scheme and age together choose
    // the group. Age 40 is "40-44" in Form1PK but "40 лет и старше" in FormSPO1.
    AgeScheme scheme;
    std::int64_t age;
    std::string label;  //!< empty: in no group
};

class AgeBands : public ::testing::TestWithParam<BandCase> {};

// An age outside the groups gives an empty optional, which value_or turns into the empty label
// used by the table.
TEST_P(AgeBands, HoldTheirEdges) {
    EXPECT_EQ(age_band(GetParam().scheme, GetParam().age).value_or(""), GetParam().label)
        << "age " << GetParam().age;
}

// Builds the cases in two parts: a written table for the irregular edges, then loops for the runs
// of groups that follow a pattern. Some cases from the loops repeat rows of the table, which does
// no harm.
std::vector<BandCase> band_cases() {
    using enum AgeScheme;
    // A group is tried at its first and last age, and the schemes just outside their range. Age 0
    // has no group in the four schemes, even where the label reads "моложе" or "0-4"; the lowest
    // groups begin at 1. The upper ends differ: 10000 in Form1PK, 101 in Form1PO and FormSPO1, 200
    // in Rosstat. The two spaces in "Возраст  больше 101" belong to the label and must be kept.
    std::vector<BandCase> cases{
        {Form1PK, -1, ""},
        {Form1PK, 0, ""},
        {Form1PK, 1, "моложе 25 лет"},
        {Form1PK, 24, "моложе 25 лет"},
        {Form1PK, 25, "25-29"},
        {Form1PK, 29, "25-29"},
        {Form1PK, 30, "30-34"},
        {Form1PK, 34, "30-34"},
        {Form1PK, 35, "35-39"},
        {Form1PK, 39, "35-39"},
        {Form1PK, 40, "40-44"},
        {Form1PK, 44, "40-44"},
        {Form1PK, 45, "45-49"},
        {Form1PK, 49, "45-49"},
        {Form1PK, 50, "50-54"},
        {Form1PK, 54, "50-54"},
        {Form1PK, 55, "55-59"},
        {Form1PK, 59, "55-59"},
        {Form1PK, 60, "60-64"},
        {Form1PK, 64, "60-64"},
        {Form1PK, 65, "65 и более"},
        {Form1PK, 101, "65 и более"},
        {Form1PK, 102, "Возраст  больше 101"},
        {Form1PK, 10000, "Возраст  больше 101"},
        {Form1PK, 10001, ""},

        {Form1PO, 0, ""},
        {Form1PO, 1, "моложе 14 лет"},
        {Form1PO, 13, "моложе 14 лет"},
        {Form1PO, 30, "30-34 лет"},
        {Form1PO, 34, "30-34 лет"},
        {Form1PO, 35, "35-39 лет"},
        {Form1PO, 39, "35-39 лет"},
        {Form1PO, 40, "40-44 лет"},
        {Form1PO, 44, "40-44 лет"},
        {Form1PO, 45, "45-49 лет"},
        {Form1PO, 49, "45-49 лет"},
        {Form1PO, 50, "50-54 лет"},
        {Form1PO, 54, "50-54 лет"},
        {Form1PO, 55, "55-59 лет"},
        {Form1PO, 59, "55-59 лет"},
        {Form1PO, 60, "60-64 лет"},
        {Form1PO, 64, "60-64 лет"},
        {Form1PO, 65, "65 лет и старше"},
        {Form1PO, 101, "65 лет и старше"},
        {Form1PO, 102, ""},

        {FormSPO1, 0, ""},
        {FormSPO1, 1, "моложе 13 лет"},
        {FormSPO1, 12, "моложе 13 лет"},
        {FormSPO1, 30, "30-34 лет"},
        {FormSPO1, 34, "30-34 лет"},
        {FormSPO1, 35, "35-39 лет"},
        {FormSPO1, 39, "35-39 лет"},
        {FormSPO1, 40, "40 лет и старше"},
        {FormSPO1, 101, "40 лет и старше"},
        {FormSPO1, 102, ""},

        {Rosstat, 0, ""},
        {Rosstat, 1, "0-4"},
        {Rosstat, 4, "0-4"},
        {Rosstat, 5, "5-9"},
        {Rosstat, 9, "5-9"},
        {Rosstat, 10, "10-14"},
        {Rosstat, 64, "60-64"},
        {Rosstat, 65, "65-69"},
        {Rosstat, 69, "65-69"},
        {Rosstat, 70, "70 лет и старше"},
        {Rosstat, 200, "70 лет и старше"},
        {Rosstat, 201, ""},
    };
    // One group per single age from 14 (1-ПО) or 13 (СПО-1) to 29.
    const std::vector<std::string> single_ages{
        "13 лет",  "14 лет",  "15 лет",  "16 лет", "17 лет", "18 лет", "19 лет", "20 лет", "21 год",
        "22 года", "23 года", "24 года", "25 лет", "26 лет", "27 лет", "28 лет", "29 лет"};
    // The 17 labels cover 13 to 29, so age 13 is index 0 and age 29 index 16. The schemes part at
    // 13: FormSPO1 already has a group "13 лет", while in Form1PO that age still belongs to
    // "моложе 14 лет".
    for (std::int64_t age = 13; age <= 29; ++age) {
        const std::string& label = single_ages[static_cast<std::size_t>(age - 13)];
        cases.push_back({FormSPO1, age, label});
        cases.push_back({Form1PO, age, age == 13 ? "моложе 14 лет" : label});
    }
    // Every age band of Росстат is five years wide up to 69.
    for (std::int64_t low = 10; low < 70; low += 5) {
        // Low 10 gives "10-14", tried at 10 and at 14; the last pass has low 65 and gives "65-69".
        // From 70 on the group is open and stands in the table above.
        const std::string label = std::to_string(low) + "-" + std::to_string(low + 4);
        cases.push_back({Rosstat, low, label});
        cases.push_back({Rosstat, low + 4, label});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Schemes, AgeBands, ::testing::ValuesIn(band_cases()));

// ---- The whole run -----------------------------------------------------------------------------

// A first sheet "ФИО", "Дата рождения" with one person per birth cell; a missing value leaves the
// cell empty.
std::string birth_book(const std::vector<Value>& births, const std::string& file = "даты.xlsx",
                       std::vector<std::string> headers = {"ФИО", kBirth}) {
    // Row 0 takes the headers, and the births go to column 1 below them. A caller with its own
    // headers must therefore keep the birth column second, as the file name test does.
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet(ResultWorkbook::kDefaultSheet);
    for (std::size_t c = 0; c < headers.size(); ++c)
        sheet.set(0, static_cast<std::uint32_t>(c), Value(headers[c]));
    for (std::size_t r = 0; r < births.size(); ++r) {
        const auto row = static_cast<std::uint32_t>(r + 1);
        // The name is written even when the birth is missing, so that the row exists in the sheet
        // and its empty birth cell is met as a cell of a real row.
        sheet.set(row, 0, Value("Человек " + std::to_string(r + 1)));
        if (!births[r].is_missing()) sheet.set(row, 1, births[r]);
    }
    const std::string path = testing::test_folder() + "/" + file;
    // save hands back an optional error, so no value means success. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns a string.
    EXPECT_FALSE(book.save(path).has_value());
    return path;
}

// What a run leaves for a test to look at: the boxes in the order shown, the folder given to the
// operation and the text of the error log after it ended.
struct DateRun {
    Boxes boxes;
    std::string folder;
    std::string log;
};

// A file that cannot be opened reads as empty text. For the log this means that "no log file" and
// "nothing logged" look the same, and the tests that expect no log accept both.
std::string read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return "";
    return file.readAll().toStdString();
}

DateRun process(const std::string& book, const std::string& reference,
                const std::string& column = kBirth,
                std::optional<std::string> folder = std::nullopt) {
    // The argument of value_or is evaluated in either case, so fresh_folder runs here even when
    // the caller brings its own folder. The callers that do so use folders of other names.
    DateRun run{{}, folder.value_or(testing::fresh_folder("результат дат")), {}};
    const std::string log = testing::test_folder() + "/error.log";
    // The log is started before the run so that errors of the operation go to a file whose path is
    // known here and can be read back below.
    start_error_log(log);
    RecordingReporter reporter;
    // The inputs are matched by position: reference date, birth column, workbook, result folder.
    // The first two are both plain text, so swapping them would compile and end in a failed lookup
    // of the column.
    run_operation(reporter, proccessing_date_operation(), {reference, column, book, run.folder});
    run.boxes = reporter.boxes;
    // This holds for failing runs too, since the failure tests come through here as well. The
    // expectation is therefore asked from the reporter instead of being fixed to one folder.
    EXPECT_EQ(reporter.success_folders, reporter.expected_success_folders(kDone, run.folder));
    // Checks the title of whatever was shown, success or error. A run with no titles passes here
    // and is caught by the comparison of boxes in the tests.
    for (const std::string& title : reporter.titles) EXPECT_EQ(title, kMessageTitle);
    run.log = read_file(log);
    return run;
}

// Gives the full path of the result and fails the test unless the folder holds exactly one file.
// With none it returns empty text, because front() of an empty list is undefined.
std::string only_file(const DateRun& run) {
    const auto files = files_in(run.folder);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : run.folder + "/" + files.front();
}

// The order matters as well as the names: the table comes first and the eight summaries follow,
// which is how the width test can address them as sheets 2 to 9.
const std::vector<std::string> kSheets{
    "Итоговая таблица", "Свод сов_несов", "Свод по возрастам",
    "Свод по месяцам",  "Свод по годам",  "Свод по 1-ПК",
    "Свод по 1-ПО",     "Свод по СПО-1",  "Свод по категориям Росстата"};

// The prefix "text:" is the cell kind that sheet_kind_text_grid puts before each value; whole
// numbers come as "int:". The order is that of the new columns at the right of the table.
const std::vector<std::string> kDerivedHeaders{"text:Текущий возраст",
                                               "text:Совершеннолетие",
                                               "text:Порядковый номер месяца рождения",
                                               "text:Название месяца рождения",
                                               "text:Год рождения",
                                               "text:1-ПК Категория",
                                               "text:1-ПО Категория",
                                               "text:СПО-1 Категория",
                                               "text:Росстат Категория"};

// A person's row of the result: name, birth cell as shown, then the nine derived values.
std::vector<std::string> row_of(int person, const std::string& birth,
                                std::vector<std::string> derived) {
    // The name must match the one birth_book writes, which also counts persons from 1. With nine
    // derived values a row has eleven cells.
    std::vector<std::string> row{"text:Человек " + std::to_string(person), "text:" + birth};
    row.insert(row.end(), derived.begin(), derived.end());
    return row;
}

// A birth cell that holds no date is not left as it was: the result shows the note followed by the
// cell's text, and the nine derived cells hold the wrong-value text. For an empty cell the text is
// "Пустая ячейка".
std::vector<std::string> no_date(int person, const std::string& cell_text) {
    return row_of(person, "Некорректное значение - " + cell_text,
                  std::vector<std::string>(9, "text:" + kWrong));
}

// Seen on 25.12.2024 the nine persons are: 18 that very day, 17 with the birthday one day away, an
// empty cell, an impossible date, a number, born in the future (-1), 102, 0, and 34 with spaces
// around the date. That makes six dates and three wrong cells, the base of the counts in the
// summaries and of the row counts in the charts.
const std::vector<Value> kBirths{
    date(2006, 12, 25),  Value("26.12.2006"),          Value(),
    Value("31.02.2001"), Value(std::int64_t{36526}),   Value("01.01.2025"),
    date(1922, 1, 1),    Value("2024-06-01 00:00:00"), Value(" 5.3.1990 ")};

TEST(ProccessingDate, AddsTheDerivedColumnsAndEightSummaries) {
    const DateRun run = process(birth_book(kBirths), "25.12.2024");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    // Three birth cells hold no date, yet nothing is logged: such cells are reported inside the
    // result and do not count as errors of the run.
    EXPECT_EQ(run.log, "");
    const std::string path = only_file(run);
    // The space of the column name has become an underscore. The digit groups are matched by shape
    // because they differ from run to run, and the leading slash ties the pattern to the start of
    // the file name.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "/Результат обработки колонки Дата_рождения от \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
            .match(QString::fromStdString(path))
            .hasMatch())
        << path;
    EXPECT_EQ(Workbook::open(path)->sheet_names(), kSheets);

    std::vector<std::string> header{"text:ФИО", "text:Дата рождения"};
    header.insert(header.end(), kDerivedHeaders.begin(), kDerivedHeaders.end());
    const std::string w = "text:" + kWrong;
    // A known date does not mean that the categories are known. Persons 6 and 8, aged -1 and 0,
    // keep their age, month and year but fall in no group of the four schemes. Person 7, aged 102,
    // is past the end of 1-ПО and СПО-1, which stop at 101, but has a group in 1-ПК and in
    // Росстат. Dates come out as text in the form 25.12.2006, whichever way they were stored.
    EXPECT_EQ(
        sheet_kind_text_grid(path, "Итоговая таблица"),
        (Grid{header,
              row_of(1, "25.12.2006",
                     {"int:18", "text:совершеннолетний", "int:12", "text:Декабрь", "int:2006",
                      "text:моложе 25 лет", "text:18 лет", "text:18 лет", "text:15-19"}),
              row_of(2, "26.12.2006",
                     {"int:17", "text:несовершеннолетний", "int:12", "text:Декабрь", "int:2006",
                      "text:моложе 25 лет", "text:17 лет", "text:17 лет", "text:15-19"}),
              no_date(3, "Пустая ячейка"), no_date(4, "31.02.2001"), no_date(5, "36526"),
              row_of(6, "01.01.2025",
                     {"int:-1", "text:отрицательный возраст", "int:1", "text:Январь", "int:2025", w,
                      w, w, w}),
              row_of(7, "01.01.1922",
                     {"int:102", "text:совершеннолетний", "int:1", "text:Январь", "int:1922",
                      "text:Возраст  больше 101", w, w, "text:70 лет и старше"}),
              row_of(8, "01.06.2024",
                     {"int:0", "text:несовершеннолетний", "int:6", "text:Июнь", "int:2024", w, w, w,
                      w}),
              row_of(9, "05.03.1990",
                     {"int:34", "text:совершеннолетний", "int:3", "text:Март", "int:1990",
                      "text:30-34", "text:30-34 лет", "text:30-34 лет", "text:30-34"})}));

    // A summary starts with two heading rows, the count's title in the first and the column's name
    // in the second. Its values therefore begin in row 3 of the sheet, where the charts start too.
    const auto summary = [&](const std::string& column,
                             std::vector<std::vector<std::string>> rows) {
        Grid grid{{"text:", "text:Количество"}, {"text:" + column, "text:"}};
        grid.insert(grid.end(), rows.begin(), rows.end());
        return grid;
    };
    // Equal counts keep the order adult, minor, negative age, wrong value.
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод сов_несов"),
              summary("Совершеннолетие", {{"text:совершеннолетний", "int:3"},
                                          {w, "int:3"},
                                          {"text:несовершеннолетний", "int:2"},
                                          {"text:отрицательный возраст", "int:1"}}));
    // Ages are sorted as numbers, with the wrong values after them. Sorted as text, 102 would
    // stand before 17. The counts add up to nine, one for each row of the table, as they do in the
    // other summaries.
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по возрастам"),
              summary("Текущий возраст", {{"int:-1", "int:1"},
                                          {"int:0", "int:1"},
                                          {"int:17", "int:1"},
                                          {"int:18", "int:1"},
                                          {"int:34", "int:1"},
                                          {"int:102", "int:1"},
                                          {w, "int:3"}}));
    // Calendar order, not alphabetical, and months without a birth are left out. January has two,
    // from 2025 and 1922, and December two from 2006.
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по месяцам"),
              summary("Название месяца рождения", {{"text:Январь", "int:2"},
                                                   {"text:Март", "int:1"},
                                                   {"text:Июнь", "int:1"},
                                                   {"text:Декабрь", "int:2"},
                                                   {w, "int:3"}}));
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по годам"),
              summary("Год рождения", {{"int:1922", "int:1"},
                                       {"int:1990", "int:1"},
                                       {"int:2006", "int:2"},
                                       {"int:2024", "int:1"},
                                       {"int:2025", "int:1"},
                                       {w, "int:3"}}));
    // Character codes: digits, then capital letters, then small ones.
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по 1-ПК"),
              summary("1-ПК Категория", {{"text:30-34", "int:1"},
                                         {"text:Возраст  больше 101", "int:1"},
                                         {w, "int:5"},
                                         {"text:моложе 25 лет", "int:2"}}));
    // One expected list serves both schemes because their labels differ just for ages 1 to 13 and
    // 40 to 101, and no person here has such an age. The six wrong values are the three cells
    // without a date and the ages -1, 0 and 102. In 1-ПК and Росстат the age 102 has a group,
    // which leaves five.
    const std::vector<std::vector<std::string>> school{{"text:17 лет", "int:1"},
                                                       {"text:18 лет", "int:1"},
                                                       {"text:30-34 лет", "int:1"},
                                                       {w, "int:6"}};
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по 1-ПО"), summary("1-ПО Категория", school));
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по СПО-1"), summary("СПО-1 Категория", school));
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по категориям Росстата"),
              summary("Росстат Категория", {{"text:15-19", "int:2"},
                                            {"text:30-34", "int:1"},
                                            {"text:70 лет и старше", "int:1"},
                                            {w, "int:5"}}));
}

// A column chart of a summary's counts: its values from A3, their counts from B3.
testing::SavedChart summary_chart(const std::string& sheet, const std::string& column, int rows) {
    // The sheet names contain spaces, so a reference to them needs the single quotes.
    const std::string quoted = "'" + sheet + "'!";
    // Two heading rows come before the values: 4 rows end in row 6, giving $A$3:$A$6 and
    // $B$3:$B$6.
    const std::string last = std::to_string(rows + 2);
    return {
        "col", column, quoted + "$A$3:$A$" + last, {quoted + "$B$3:$B$" + last}, {quoted + "$B$1"}};
}

TEST(ProccessingDate, EverySummaryHasAColumnChartOfItsCountsInItsRowOrder) {
    const DateRun run = process(birth_book(kBirths), "25.12.2024");
    const auto charts = testing::saved_charts(only_file(run));
    using Charts = std::vector<testing::SavedChart>;
    // The last number is the count of rows in that summary, the wrong-value row included, and must
    // agree with the grids of the test before. The table sheet has no entry, so a chart placed
    // there would fail the comparison.
    const std::map<std::string, Charts> expected{
        {"Свод сов_несов", {summary_chart("Свод сов_несов", "Совершеннолетие", 4)}},
        {"Свод по возрастам", {summary_chart("Свод по возрастам", "Текущий возраст", 7)}},
        {"Свод по месяцам", {summary_chart("Свод по месяцам", "Название месяца рождения", 5)}},
        {"Свод по годам", {summary_chart("Свод по годам", "Год рождения", 6)}},
        {"Свод по 1-ПК", {summary_chart("Свод по 1-ПК", "1-ПК Категория", 4)}},
        {"Свод по 1-ПО", {summary_chart("Свод по 1-ПО", "1-ПО Категория", 4)}},
        {"Свод по СПО-1", {summary_chart("Свод по СПО-1", "СПО-1 Категория", 4)}},
        {"Свод по категориям Росстата",
         {summary_chart("Свод по категориям Росстата", "Росстат Категория", 4)}}};
    EXPECT_EQ(charts, expected);
}

// Summaries of an empty table have their two heading rows and nothing below, so there is no range
// a chart could show.
TEST(ProccessingDate, ATableWithoutRowsGivesSummariesWithoutCharts) {
    const DateRun run = process(birth_book({}), "");
    EXPECT_TRUE(testing::saved_charts(only_file(run)).empty());
}

TEST(ProccessingDate, ResultColumnsAreAsWideAsTheirLongestText) {
    const DateRun run = process(birth_book(kBirths), "25.12.2024");
    const std::string path = only_file(run);
    const auto widths = testing::saved_look(path, 1).widths;
    // The expected width is the text's length plus two.
    const auto width = [](const std::string& text) {
        return static_cast<double>(text_length(text) + 2);
    };
    EXPECT_DOUBLE_EQ(widths.at(0), width("Человек 1"));
    // The longest text is the note for the empty cell of person 3, longer than the notes that
    // quote "31.02.2001" or "36526". The header is shorter still, so the replaced cells decide the
    // width, not the input.
    EXPECT_DOUBLE_EQ(widths.at(1), width("Некорректное значение - Пустая ячейка"));
    EXPECT_DOUBLE_EQ(widths.at(2), width(kWrong));  // numbers do not count
    EXPECT_DOUBLE_EQ(widths.at(3), width(kWrong));
    // Here and in the next column the header is longer than the wrong-value text: 32 and 24
    // characters against 21.
    EXPECT_DOUBLE_EQ(widths.at(4), width("Порядковый номер месяца рождения"));
    EXPECT_DOUBLE_EQ(widths.at(5), width("Название месяца рождения"));
    for (std::uint32_t column = 6; column <= 10; ++column)
        EXPECT_DOUBLE_EQ(widths.at(column), width(kWrong));
    // Two input columns and nine derived ones. The count shows that no width is set beyond the
    // table.
    EXPECT_EQ(widths.size(), 11u);
    for (int sheet = 2; sheet <= 9; ++sheet)
        EXPECT_TRUE(testing::saved_look(path, sheet).widths.empty());
}

TEST(ProccessingDate, OverwritesDerivedColumnsInTheirPlace) {
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet(ResultWorkbook::kDefaultSheet);
    // Two of the derived names are already in the table, one before the birth column and one at
    // the end, with a foreign column between them. This shows whether they are found by name and
    // not by place.
    const std::vector<std::string> headers{"Год рождения", kBirth, "Город", "Текущий возраст"};
    for (std::uint32_t c = 0; c < headers.size(); ++c) sheet.set(0, c, Value(headers[c]));
    // This text and the 99 below are old results that must be gone from the output, although
    // neither has the right value for this birth date.
    sheet.set(1, 0, Value("старый год"));
    sheet.set(1, 1, Value("29.02.2000"));
    sheet.set(1, 2, Value("Омск"));
    sheet.set(1, 3, Value(std::int64_t{99}));
    const std::string path = testing::test_folder() + "/старые колонки.xlsx";
    ASSERT_FALSE(book.save(path).has_value());

    const DateRun run = process(path, "28.02.2001");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string w = "text:" + kWrong;
    // The two old columns keep their places and receive new values, and the seven missing ones
    // follow at the right in their usual order, so there are eleven columns and no doubles. Born
    // on 29.02.2000, the person is still 0 on 28.02.2001, which leaves the four categories without
    // a group.
    EXPECT_EQ(
        sheet_kind_text_grid(only_file(run), "Итоговая таблица"),
        (Grid{{"text:Год рождения", "text:Дата рождения", "text:Город", "text:Текущий возраст",
               "text:Совершеннолетие", "text:Порядковый номер месяца рождения",
               "text:Название месяца рождения", "text:1-ПК Категория", "text:1-ПО Категория",
               "text:СПО-1 Категория", "text:Росстат Категория"},
              {"int:2000", "text:29.02.2000", "text:Омск", "int:0", "text:несовершеннолетний",
               "int:2", "text:Февраль", w, w, w, w}}));
}

TEST(ProccessingDate, OtherColumnsKeepTheirValuesAsStored) {
    ResultWorkbook book;
    ResultSheet& sheet = *book.sheet(ResultWorkbook::kDefaultSheet);
    sheet.set(0, 0, Value("Табельный номер"));
    sheet.set(0, 1, Value(kBirth));
    sheet.set(0, 2, Value("Стаж"));
    // Text made of digits is the delicate case: read as a number it would come back as 7 and lose
    // its zeros. Row 2 has "12" as text, while "Стаж" holds 12 as a number, so the two kinds are
    // told apart in the result.
    sheet.set(1, 0, Value("007"));
    sheet.set(1, 1, date(1990, 3, 5));
    sheet.set(1, 2, Value(std::int64_t{12}));
    sheet.set(2, 0, Value("12"));
    sheet.set(2, 1, Value("05.03.1990"));
    const std::string path = testing::test_folder() + "/коды.xlsx";
    ASSERT_FALSE(book.save(path).has_value());

    const DateRun run = process(path, "05.03.2024");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const Grid cells = sheet_kind_text_grid(only_file(run), "Итоговая таблица");
    ASSERT_EQ(cells.size(), 3u);
    // Compares the three input columns and the age; the other derived columns are covered
    // elsewhere. The two rows store the same birth as a date cell and as text, and both come out
    // as "05.03.1990" with age 34, reached on the reference day itself.
    EXPECT_EQ(std::vector<std::string>(cells[1].begin(), cells[1].begin() + 4),
              (std::vector<std::string>{"text:007", "text:05.03.1990", "int:12", "int:34"}));
    // No value was set for "Стаж" in this row, and it stays an empty cell: it becomes neither 0
    // nor the wrong-value text.
    EXPECT_EQ(std::vector<std::string>(cells[2].begin(), cells[2].begin() + 4),
              (std::vector<std::string>{"text:12", "text:05.03.1990", "text:", "int:34"}));
}

// An empty reference is refused as soon as there is a row to process, as the EmptyDate case shows.
// Without rows no age has to be counted, and the run ends well with a headers-only table and all
// nine sheets.
TEST(ProccessingDate, TableWithoutRowsCompletesWithoutAReferenceDate) {
    const DateRun run = process(birth_book({}), "");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string path = only_file(run);
    std::vector<std::string> header{"text:ФИО", "text:Дата рождения"};
    header.insert(header.end(), kDerivedHeaders.begin(), kDerivedHeaders.end());
    EXPECT_EQ(sheet_kind_text_grid(path, "Итоговая таблица"), Grid{header});
    EXPECT_EQ(sheet_kind_text_grid(path, "Свод по годам"),
              (Grid{{"text:", "text:Количество"}, {"text:Год рождения", "text:"}}));
    EXPECT_EQ(Workbook::open(path)->sheet_names(), kSheets);
}

TEST(ProccessingDate, FileNameCarriesTheCleanedColumnName) {
    // Colon, space, slash, tab, quote, asterisk and the rest are replaced one for one, and
    // neighbours are not merged: ": " gives two underscores and the six characters after "ф" give
    // six.
    const std::string column = "Дата: рожд/ения\t\"ф*?|<>\\";
    // The column is passed in its raw spelling because the lookup needs the exact header. Cleaning
    // concerns the file name alone.
    const DateRun run = process(
        birth_book({Value("01.02.2003")}, "имя файла.xlsx", {"ФИО", column}), "01.02.2020", column);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const auto files = files_in(run.folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^Результат обработки колонки Дата__рожд_ения__ф______ от \\d\\d_\\d\\d_\\d\\d\\.xlsx$"))
            .match(QString::fromStdString(files.front()))
            .hasMatch())
        << files.front();
}

// Ctrl+C while the dates of many rows are read stops the run there: the look after reading is
// the first, the next one comes within the rows.
TEST(ProccessingDate, ACancelAmongTheRowsStopsTheRunThere) {
    struct LookingReporter : testing::RecordingReporter {
        // Says no at the first look and yes from the second on. The method is const, so the
        // counter has to be mutable, and being atomic it stays right if looks come from more than
        // one thread.
        bool cancel_requested() const override { return ++looks >= 2; }
        mutable std::atomic<std::size_t> looks{0};
    };
    // Enough rows that a look falls inside the reading of them. With a handful of rows the second
    // look could come at a later stage, and the test would no longer show a stop among the rows.
    const std::string book =
        birth_book(std::vector<Value>(20000, Value(DateTime::from_parts(1990, 5, 17))));
    const std::string folder = testing::fresh_folder("даты отмена");
    LookingReporter reporter;
    // Runs the operation directly, because process brings its own reporter, which does not ask for
    // a cancel.
    run_operation(reporter, proccessing_date_operation(), {"01.01.2024", kBirth, book, folder});
    EXPECT_EQ(reporter.boxes, Boxes{testing::kCancelledWithoutFilesBox});
    // One step of the run was reported and none after it, which shows that the cancel took effect
    // there and not just before saving.
    EXPECT_EQ(reporter.steps, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}}));
    EXPECT_TRUE(testing::files_in(folder).empty());
}

TEST(ProccessingDate, TwoRunsInOneSecondKeepBothFiles) {
    const std::string book = birth_book({Value("01.02.2003")});
    // Made once, outside process, so that both runs write to the same folder and their names can
    // collide. The result must not replace the earlier file, even if both names are built within
    // the same second.
    const std::string folder = testing::fresh_folder("два запуска");
    EXPECT_EQ(process(book, "01.02.2020", kBirth, folder).boxes, Boxes{kDone});
    EXPECT_EQ(process(book, "01.02.2020", kBirth, folder).boxes, Boxes{kDone});
    EXPECT_GE(files_in(folder).size(), 2u);
}

// ---- Failures ----------------------------------------------------------------------------------

enum class Book { Birthdays, Missing };
// Empty passes "" as the folder, and Absent a path below the fresh folder that does not exist.
// Both are text that was given, unlike a selection not made, which the CalculateDate test covers.
enum class Folder { Fresh, Empty, Absent };

struct FailureCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    std::string name;
    Book book;
    std::string reference;
    std::string column;
    Folder folder;
    std::string box;
    // Whether the failure leaves an entry in the error log. Some messages only tell the user what
    // to enter or choose and leave none.
    bool logged;
};

class ProccessingDateFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProccessingDateFailure, ShowsItsMessageAndWritesNothing) {
    const FailureCase& c = GetParam();
    const std::string book = c.book == Book::Birthdays
                                 ? birth_book({Value("25.12.2006")})
                                 : testing::test_folder() + "/нет такого.xlsx";
    // Made for all cases, also those that pass another folder, so that the last check has a place
    // where a stray result or a newly made subfolder's parent can be looked at.
    const std::string fresh = testing::fresh_folder("результат ошибки");
    const std::string folder = c.folder == Folder::Fresh   ? fresh
                               : c.folder == Folder::Empty ? ""
                                                           : fresh + "/нет/такой";
    const DateRun run = process(book, c.reference, c.column, folder);
    EXPECT_EQ(run.boxes, Boxes{"error: " + c.box});
    // Compares found with expected in both directions: a missing entry fails, and so does an entry
    // for a failure that should stay out of the log.
    EXPECT_EQ(run.log.find(" - AN ERROR HAS OCCURRED\n") != std::string::npos, c.logged) << run.log;
    EXPECT_TRUE(files_in(fresh).empty());
}

const std::string kNoColumn = "В таблице нет такой колонки!\nПроверьте написание названия колонки";
// For a reference that is empty or made of spaces. Text that is there but cannot be read as a date
// gets the next message instead, and only that one is logged.
const std::string kNoReference =
    "Введите дату на которую нужно подсчитать текущий возраст.\nПример корректной даты 01.09.2022";
const std::string kBadReference =
    "Введена некорректная дата относительно которой нужно провести обработку\nПример корректной даты 01.09.2022";
// Shown for an empty folder and for one that does not exist. The space after the line break is
// part of the text and must stay for the comparison to hold.
const std::string kMoveFiles =
    "Перенесите файлы, конечную папку с которой вы работаете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";

// Cases with two mistakes fix the order of the checks: a wrong column is reported before an empty
// date, and a bad date before an empty folder. Column names must match exactly, so one trailing
// space or a small first letter counts as no such column. A missing column and an unreadable date
// are logged; the unreadable workbook, the empty date and the folder problems are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProccessingDateFailure,
    ::testing::Values(
        FailureCase{"Unreadable", Book::Missing, "25.12.2024", kBirth, Folder::Fresh,
                    "Не удалось обработать файл. Возможно файл поврежден", false},
        FailureCase{"TrailingSpace", Book::Birthdays, "25.12.2024", kBirth + " ", Folder::Fresh,
                    kNoColumn, true},
        FailureCase{"OtherCase", Book::Birthdays, "25.12.2024", "дата рождения", Folder::Fresh,
                    kNoColumn, true},
        FailureCase{"ColumnBeforeDate", Book::Birthdays, "", "ФИО ", Folder::Fresh, kNoColumn,
                    true},
        FailureCase{"EmptyDate", Book::Birthdays, "", kBirth, Folder::Fresh, kNoReference, false},
        FailureCase{"BlankDate", Book::Birthdays, "   ", kBirth, Folder::Fresh, kNoReference,
                    false},
        FailureCase{"ImpossibleDate", Book::Birthdays, "31.02.2024", kBirth, Folder::Fresh,
                    kBadReference, true},
        FailureCase{"ShortYear", Book::Birthdays, "25.12.24", kBirth, Folder::Fresh, kBadReference,
                    true},
        FailureCase{"Word", Book::Birthdays, "сегодня", kBirth, Folder::Fresh, kBadReference, true},
        FailureCase{"DateBeforeFolder", Book::Birthdays, "сегодня", kBirth, Folder::Empty,
                    kBadReference, true},
        FailureCase{"NoFolder", Book::Birthdays, "25.12.2024", kBirth, Folder::Empty, kMoveFiles,
                    false},
        FailureCase{"AbsentFolder", Book::Birthdays, "25.12.2024", kBirth, Folder::Absent,
                    kMoveFiles, false}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

// The nine derived columns go at the right end of the table, which a sheet holds up to its
// 16384th column.
TEST(ProccessingDate, ATableWithoutRoomForTheDerivedColumnsIsRefused) {
    // Writes the sheet's XML by hand with one header in A1 and one in the given last column, so a
    // table of full width needs two header cells and not thousands. The "1" after last_column
    // completes the cell's address, as in XFD1.
    const auto wide = [](const std::string& last_column) {
        return testing::WorkbookFixture()
            .sheet("Лист1",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Дата рождения</t></is></c><c r=")" +
                       last_column +
                       R"(1" t="inlineStr"><is><t>Итог</t></is></c></row>)"
                       R"(<row r="2"><c r="A2" t="inlineStr"><is><t>25.12.2006</t></is></c></row>)")
            .save("широкая.xlsx");
    };
    // XFD is column 24*676 + 6*26 + 4 = 16384, the last of a sheet, so not even one of the nine
    // new columns fits.
    DateRun run = process(wide("XFD"), "25.12.2024");
    EXPECT_EQ(
        run.boxes,
        Boxes{
            "error: В таблице нет места для колонок с результатами обработки!\nВ таблице 16384 колонок, обработка добавит еще 9, а лист вмещает не более 16384.\n"
            "Удалите лишние колонки из таблицы и повторите обработку."});
    EXPECT_TRUE(files_in(run.folder).empty());
    // 16375 columns and nine more fill the sheet exactly.
    run = process(wide("XEU"), "25.12.2024");
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(sheet_kind_text_grid(only_file(run), "Итоговая таблица").at(0).size(), 16384u);
}

struct ReferenceCase {
    std::string reference;
    // Written with its kind, such as "int:17", as the grid gives it.
    std::string age;
};

class ReferenceSpelling : public ::testing::TestWithParam<ReferenceCase> {};

// The person is born on 26.12.2006, so the age changes from 17 to 18 between the two days used as
// references. A reference read one day off would show at once.
TEST_P(ReferenceSpelling, IsReadDayFirst) {
    const DateRun run = process(birth_book({Value("26.12.2006")}), GetParam().reference);
    ASSERT_EQ(run.boxes, Boxes{kDone});
    // Row 1 is the person below the header, and column 2 the age, right after name and birth date.
    EXPECT_EQ(sheet_kind_text_grid(only_file(run), "Итоговая таблица").at(1).at(2), GetParam().age);
}

// The reference accepts the same spellings as a birth cell: outer spaces, slashes, year first, and
// a time after the date.
INSTANTIATE_TEST_SUITE_P(Spellings, ReferenceSpelling,
                         ::testing::Values(ReferenceCase{"25.12.2024", "int:17"},
                                           ReferenceCase{" 26.12.2024 ", "int:18"},
                                           ReferenceCase{"26/12/2024", "int:18"},
                                           ReferenceCase{"2024-12-26", "int:18"},
                                           ReferenceCase{"2024-12-25 00:00:00", "int:17"}));

TEST(CalculateDate, SelectionsNeverMadeAreNotLogged) {
    const std::string log = testing::test_folder() + "/error.log";
    start_error_log(log);
    const std::string message =
        "error: Выберите файл с данными и папку куда будет генерироваться файл";
    // One pass lacks the workbook and the other the folder, and both give the same message. The
    // missing one is an empty optional, not empty text: an empty folder text leads to the message
    // about moving files instead.
    for (const auto& [file, folder] :
         {std::pair<std::optional<std::string>, std::optional<std::string>>{std::nullopt, "папка"},
          {"файл.xlsx", std::nullopt}}) {
        // A new reporter for each pass keeps the boxes of the first out of the second.
        RecordingReporter reporter;
        run_operation(reporter, proccessing_date_operation(), {"25.12.2024", kBirth, file, folder});
        EXPECT_EQ(reporter.boxes, Boxes{message});
    }
    // Read after both passes, so an entry from either one would be seen.
    EXPECT_EQ(read_file(log), "");
}

// Every workbook of the shared corpus, its first column taken as the birth dates, is processed or
// refused with one of the run's own messages; nothing but the result workbook is left behind.
// Sheets of more than 100,000 rows are passed over to keep the test short.
TEST(Corpus, EveryWorkbookIsProcessedOrRefusedCleanly) {
    const std::vector<std::string> files = testing::workbooks_below(SORNELA_CORPUS_DIR);
    // A machine without the corpus skips the test instead of failing it, and the check on the
    // share of processed files is not reached with zero files.
    if (files.empty()) GTEST_SKIP() << "no corpus at " << SORNELA_CORPUS_DIR;
    constexpr std::size_t kMostRows = 100000;
    constexpr std::size_t kMostColumns = 16384;  // of a sheet; the nine new ones must fit
    const std::string unreadable = "error: Не удалось обработать файл. Возможно файл поврежден";
    const std::string no_room = "error: В таблице нет места для колонок с результатами обработки!";
    std::size_t processed = 0;
    for (const std::string& file : files) {
        ReadOptions head_rows;
        // One row more than the limit is enough to tell that a sheet is too long, without reading
        // the rest of it.
        head_rows.row_limit = kMostRows + 1;
        const auto head = read_sheet(file, head_rows);
        // A workbook that cannot be read has no head and is not passed over: the run itself must
        // refuse it with a proper message.
        if (head && head->row_count() > kMostRows) continue;
        // An empty first sheet has no column to name.
        const bool has_column = head && head->column_count() > 0;
        // Without a column a made-up name is passed, so the run is expected to end with the
        // message that there is no such column.
        const std::string column = has_column ? head->column(0).name().to_text() : "нет колонки";
        QTemporaryDir folder;
        RecordingReporter reporter;
        run_operation(reporter, proccessing_date_operation(),
                      {"01.09.2022", column, file, folder.path().toStdString()});
        // Exactly one box per run, success or refusal. ASSERT is needed because the next line
        // takes the first one.
        ASSERT_EQ(reporter.boxes.size(), 1u) << file;
        const std::string& box = reporter.boxes[0];
        // Hidden files are listed too, so a temporary file left beside the result would be
        // noticed.
        const auto left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (box == kDone) {
            ++processed;
            EXPECT_EQ(left.size(), 1) << file;
            continue;
        }
        EXPECT_TRUE(left.empty()) << file;
        // Compares the beginning only, because the message goes on with the table's own column
        // count.
        if (box.rfind(no_room, 0) == 0) {
            // The refusal is accepted only if the nine new columns really go past the sheet's
            // limit: 16375 columns would still fit, 16376 would not.
            EXPECT_GT(head->column_count() + 9, kMostColumns) << file;
        } else {
            // The remaining refusals that count as proper. "No such column" is accepted only for a
            // sheet without columns; for a name just taken from the sheet it would mean that the
            // lookup failed.
            EXPECT_TRUE(box == unreadable || box == testing::password_protected_box(file) ||
                        (!has_column && box == "error: " + kNoColumn))
                << file << ": " << box;
        }
    }
    std::cout << files.size() << " workbooks: " << processed << " processed\n";
    // More than half must be processed, since a run that refused every workbook politely would
    // pass the checks above. The division drops the remainder: of 5 files at least 3 are needed.
    EXPECT_GT(processed, files.size() / 2);
}

}  // namespace
}  // namespace sornela
