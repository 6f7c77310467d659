/*
 * Checks the cleaning of personal data columns: dates, full names, document numbers, phones,
 * e-mail addresses and words that mix Russian and Latin letters. Single values go through
 * parameterized suites that compare one input with one exact text, error messages included. The
 * column tests build a small Table, move it through a prepare function that picks columns by their
 * headers, and look at both the changed and the untouched columns. The final test covers the white
 * space, digit and letter case helpers from tables/unicode_text.h.
 */
#include "personal/personal_fields.h"

#include <gtest/gtest.h>

#include "tables/unicode_text.h"

namespace sornela {
namespace {

// Passed in place of the system clock, so results do not depend on the day of the run. A cell
// holding this very day is accepted and the day after is refused.
const CivilDate kToday{2026, 12, 15};

// An input and the exact text expected for it, used by both the date suite and the capitalising
// suite.
struct TextCase {
    std::string input;
    std::string expected;
};

// Joins the two steps behind a cell: the text is first converted to a reading, and the reading is
// then turned into the text that the cell shows.
std::string date_cell(const std::string& text) {
    return preparation_list::date_reading_text(convert_to_date_prep_list(text, kToday));
}

// An empty fixture whose job is to carry the parameter type and give the suite its name.
class DateCell : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateCell, BecomesDayMonthYearOrAnError) {
    EXPECT_EQ(date_cell(GetParam().input), GetParam().expected);
}

// Eight digits are enough whatever stands between or around them, but a day or month of one digit
// is refused. A time is accepted at midnight and refused otherwise. The messages are compared
// letter for letter, including their double space. A date that is too late is quoted in the
// day-first form even when the cell had the year first, and a text that already starts with
// "Ошибка" keeps its own words behind the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateCell,
    ::testing::Values(
        TextCase{"2001-03-05 00:00:00", "05.03.2001"}, TextCase{"05.03.2001", "05.03.2001"},
        TextCase{"2001-03-05", "05.03.2001"}, TextCase{"05 03 2001", "05.03.2001"},
        TextCase{"05032001", "05.03.2001"}, TextCase{"рожд. 05/03/2001 г.", "05.03.2001"},
        TextCase{"5.3.2001", "Ошибка - Ошибка: 5.3.2001, проверьте  правильность даты"},
        TextCase{"5/03/2001г", "Ошибка - Ошибка: 5/03/2001г, проверьте  правильность даты"},
        TextCase{"31.02.2001", "Ошибка - Ошибка: 31.02.2001, проверьте  правильность даты"},
        TextCase{"2001-02-31", "Ошибка - Ошибка: 2001-02-31, проверьте  правильность даты"},
        TextCase{"00.00.0000", "Ошибка - Ошибка: 00.00.0000, проверьте  правильность даты"},
        TextCase{"", "Ошибка - Ошибка: , проверьте  правильность даты"},
        TextCase{"2001-03-05 10:30:00.500000",
                 "Ошибка - Ошибка: 2001-03-05 10:30:00.500000, проверьте  правильность даты"},
        TextCase{"15.12.2026", "15.12.2026"},
        TextCase{
            "16.12.2026",
            "Ошибка - Ошибка: 16.12.2026, превышает текущую дату. Проверьте значение или системное время на компьютере"},
        TextCase{
            "2027-01-02 00:00:00",
            "Ошибка - Ошибка: 02.01.2027, превышает текущую дату. Проверьте значение или системное время на компьютере"},
        TextCase{"Ошибка: не помню", "Ошибка - Ошибка: не помню"},
        // Digits of other scripts count as digits.
        TextCase{"٠٥.٠٣.٢٠٠١", "05.03.2001"}));

TEST(DateColumn, EmptyCellsAndTheHeaderWord) {
    Table table({Column(Value("Дата рождения"), {Value(), Value("05.03.2001")}),
                 Column(Value("Номер мандата"), {Value("05032001"), Value("1")}),
                 Column(Value("Место"), {Value("05032001"), Value()})});
    // The function takes the table by value and returns it, so the moved-from variable is usable
    // again only after this assignment.
    table = prepare_date_column(std::move(table), {"дата"}, kToday);
    // In a matched column a missing cell becomes an error text; in the last column, whose header
    // lacks the keyword, a missing cell stays missing.
    EXPECT_EQ(table.column(0)[0], Value("Ошибка - Ошибка: Не заполнено"));
    EXPECT_EQ(table.column(0)[1], Value("05.03.2001"));
    // "мандата" holds "дата".
    EXPECT_EQ(table.column(1)[0], Value("05.03.2001"));
    // The value looks like a date, yet it is kept as it was: the header decides, not the content.
    EXPECT_EQ(table.column(2)[0], Value("05032001"));
    EXPECT_TRUE(table.column(2)[1].is_missing());
}

class Capitalize : public ::testing::TestWithParam<TextCase> {};

TEST_P(Capitalize, FirstLetterOfEachWord) {
    EXPECT_EQ(capitalize_fio(GetParam().input), GetParam().expected);
}

// A word starts after a space but not after a hyphen, hence "Петрова-водкина", and runs of spaces
// are kept. "Не заполнено" passes unchanged only as the whole text; behind "Ошибка: " it is
// capitalised like other words.
INSTANTIATE_TEST_SUITE_P(Cases, Capitalize,
                         ::testing::Values(TextCase{"иВАНОВА мария", "Иванова Мария"},
                                           TextCase{"петрова-водкина", "Петрова-водкина"},
                                           TextCase{"ivanov", "Ivanov"},
                                           TextCase{"Не заполнено", "Не заполнено"},
                                           TextCase{"Ошибка: Не заполнено", "Ошибка: Не Заполнено"},
                                           TextCase{"ёЛКИН", "Ёлкин"}, TextCase{"", ""},
                                           TextCase{"а  б", "А  Б"}));

// The header contains three of the keywords, and the cell must still look as if it was treated a
// single time. The capital in "Не Заполнено" is what capitalize_fio makes of the filling text.
TEST(FioColumns, CleanedCapitalisedAndFilledOnce) {
    Table table(
        {Column(Value("Фамилия Имя Отчество"), {Value("  иВАНОВА\u00a0\u00a0мария "), Value()}),
         Column(Value("Год"), {Value("иванов"), Value()})});
    table = prepare_fio_text_columns(std::move(table), {"фамилия", "имя", "отчество", "фио"});
    EXPECT_EQ(table.column(0)[0], Value("Иванова Мария"));
    EXPECT_EQ(table.column(0)[1], Value("Ошибка: Не Заполнено"));
    EXPECT_EQ(table.column(1)[0], Value("иванов"));
    EXPECT_TRUE(table.column(1)[1].is_missing());
}

// The check is a plain function pointer, so one suite can serve all the field checks that share
// this signature.
struct CheckCase {
    std::string (*check)(const Value&);
    Value input;
    std::string expected;
};

class FieldCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FieldCheck, GivesTheFixedFormOrTheError) {
    EXPECT_EQ(GetParam().check(GetParam().input), GetParam().expected);
}

// Valid numbers are reduced to their digits and regrouped: 11 digits of a СНИЛС become groups of
// 3, 3, 3 and 2. Errors quote the cell as typed. Missing cells differ by field: СНИЛС and the
// department code give plain "Не заполнено", the others put "Ошибка: " before it. The phone check
// has no required length and gives an empty text when there are no digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldCheck,
    ::testing::Values(
        CheckCase{check_snils, Value("12345678901"), "123-456-789 01"},
        CheckCase{check_snils, Value("123 456 789-01"), "123-456-789 01"},
        CheckCase{check_snils, Value("2345678901"),
                  "Ошибка: В СНИЛС должно быть 11 цифр - 2345678901 -10 цифр"},
        CheckCase{check_snils, Value("нет"), "Ошибка: В СНИЛС должно быть 11 цифр - нет -0 цифр"},
        CheckCase{check_snils, Value(), "Не заполнено"},
        CheckCase{check_inn, Value("1234 5678 9012"), "123456789012"},
        CheckCase{check_inn, Value("1234 567890"),
                  "Ошибка: (ИНН физлица состоит из 12 цифр)- 1234 567890 -10 цифр"},
        CheckCase{check_inn, Value(), "Ошибка: Не заполнено"},
        CheckCase{check_series_passport, Value("45 07"), "4507"},
        CheckCase{check_series_passport, Value("450"),
                  "Ошибка: в серии паспорта должно быть 4 цифры - 450"},
        CheckCase{check_series_passport, Value(), "Ошибка: Не заполнено"},
        CheckCase{check_number_passport, Value("№123456"), "123456"},
        CheckCase{check_number_passport, Value("12345"),
                  "Ошибка: в номере паспорта должно быть 6 цифр - 12345"},
        CheckCase{check_number_passport, Value(), "Ошибка: Не заполнено"},
        CheckCase{check_code_passport, Value("123456"), "123-456"},
        CheckCase{check_code_passport, Value("123-45"),
                  "Ошибка: в коде подразделения должно быть 6 цифр в формате XXX-XXX - 123-45"},
        CheckCase{check_code_passport, Value(), "Не заполнено"},
        CheckCase{check_phone_number, Value("+7 (900) 123-45-67"), "79001234567"},
        CheckCase{check_phone_number, Value("нет"), ""},
        CheckCase{check_phone_number, Value(), "Ошибка: Не заполнено"}));

// The first header names both the series and the number, so its cell passes through both checks.
// The series check finds ten digits instead of four and returns an error text; the number check
// then reads that text, finds eleven digits with the "4" of the message, and wraps it in its own
// error. "Номер мандата" lacks the passport word and is left alone.
TEST(PassportColumns, SeriesAndNumberInOneColumnAreCheckedByBothRules) {
    Table table({Column(Value("Серия и номер паспорта"), {Value("4507 123456")}),
                 Column(Value("Паспорт: номер"), {Value("123456")}),
                 Column(Value("Код подразделения"), {Value("770-001")}),
                 Column(Value("Номер мандата"), {Value("12")})});
    table = prepare_passport_column(std::move(table));
    EXPECT_EQ(
        table.column(0)[0],
        Value(
            "Ошибка: в номере паспорта должно быть 6 цифр - Ошибка: в серии паспорта должно быть 4 цифры - 4507 123456"));
    EXPECT_EQ(table.column(1)[0], Value("123456"));
    EXPECT_EQ(table.column(2)[0], Value("770-001"));
    EXPECT_EQ(table.column(3)[0], Value("12"));
}

TEST(HeaderTests, KeywordsAreFoundInLowerCaseHeaders) {
    Table table({Column(Value("СНИЛС сотрудника"), {Value("12345678901")}),
                 Column(Value("Длинное описание"), {Value("текст")}),
                 Column(Value("ТЕЛЕФОН"), {Value("8-900")})});
    table = prepare_snils(std::move(table), "снилс");
    // "Длинное" happens to contain "инн", so the description column is taken for an ИНН column and
    // its text becomes an error.
    table = prepare_inn_column(std::move(table), {"инн"});
    table = prepare_phone_columns(std::move(table), "телефон");
    EXPECT_EQ(table.column(0)[0], Value("123-456-789 01"));
    EXPECT_EQ(table.column(1)[0], Value("Ошибка: (ИНН физлица состоит из 12 цифр)- текст -0 цифр"));
    EXPECT_EQ(table.column(2)[0], Value("8900"));
}

// The given word is compared with the header as written, so "E-mail" does not match "e-mail" and
// its cell keeps the space. The words for electronic mail match in either order, and their cells
// lose tabs and non-breaking spaces too.
TEST(EmailColumns, ElectronicMailOrTheWordAsWritten) {
    Table table({Column(Value("E-mail"), {Value("a @b.ru")}),
                 Column(Value("Электронная почта"), {Value(" a @\tb.ru")}),
                 Column(Value("Адрес e-mail"), {Value()}),
                 Column(Value("почта электронная"), {Value("x\u00a0@y")})});
    table = prepare_email_columns(std::move(table), "e-mail");
    EXPECT_EQ(table.column(0)[0], Value("a @b.ru"));
    EXPECT_EQ(table.column(1)[0], Value("a@b.ru"));
    EXPECT_EQ(table.column(2)[0], Value("Ошибка: Не заполнено"));
    EXPECT_EQ(table.column(3)[0], Value("x@y"));
}

// The finding is std::nullopt when the word keeps to one alphabet or has no letters.
struct MixingCase {
    std::string word;
    std::optional<std::string> finding;
};

class Mixing : public ::testing::TestWithParam<MixingCase> {};

TEST_P(Mixing, FindsLettersOfTheOtherAlphabet) {
    EXPECT_EQ(check_mixing(GetParam().word), GetParam().finding);
}

// The alphabet with fewer letters is reported: "Ivanоvа" has five Latin letters and two Russian
// ones, so "о,а" are listed. On a tie, as in "аБcD", both sets are named, the Latin one joined by
// semicolons.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mixing,
    ::testing::Values(
        MixingCase{"Иванoв", "Ошибка: в слове Иванoв найдены английские буквы: o"},
        MixingCase{"Ivanоvа", "Ошибка: в слове Ivanоvа найдены русские буквы: о,а"},
        MixingCase{"аБcD",
                   "Ошибка: в слове аБcD найдены русские буквы: а,Б и английские буквы: c;D"},
        MixingCase{"Ёжx", "Ошибка: в слове Ёжx найдены английские буквы: x"},
        MixingCase{"Иванов", std::nullopt}, MixingCase{"ivanov", std::nullopt},
        MixingCase{"123", std::nullopt}));

// A cell is split into words at spaces and commas, and the findings are joined by "; " after the
// full cell text. Two pure words in different alphabets are no mixing.
TEST(MixingCells, TheCellQuotesEveryMixedWord) {
    EXPECT_EQ(
        find_mixing_alphabets(Value("Иванoв Пётр")),
        Value(
            "Ошибка: в тексте Иванoв Пётр найдено смешение русского и английского: Ошибка: в слове Иванoв найдены английские буквы: o"));
    EXPECT_EQ(
        find_mixing_alphabets(Value("Сidоров,Пeтр")),
        Value(
            "Ошибка: в тексте Сidоров,Пeтр найдено смешение русского и английского: Ошибка: в слове Сidоров найдены английские буквы: i,d; Ошибка: в слове Пeтр найдены английские буквы: e"));
    EXPECT_EQ(find_mixing_alphabets(Value("Ivanov, Иванов")), Value("Ivanov, Иванов"));
    EXPECT_TRUE(find_mixing_alphabets(Value()).is_missing());
    // A mixed word inside an earlier error text is reported with that text.
    EXPECT_EQ(
        find_mixing_alphabets(Value("Ошибка: в серии паспорта должно быть 4 цифры - 4о5o")),
        Value(
            "Ошибка: в тексте Ошибка: в серии паспорта должно быть 4 цифры - 4о5o найдено смешение русского и английского: Ошибка: в слове 4о5o найдены русские буквы: о и английские буквы: o"));
}

TEST(UnicodeText, WhiteSpaceAndDigits) {
    EXPECT_EQ(collapse_white_space("\u00a0 а \t\n б\u2003"), "а б");
    EXPECT_EQ(collapse_white_space(" \t "), "");
    EXPECT_EQ(collapse_white_space("  a   b "), "a b");
    // Trimming touches the ends alone; the two inner spaces stay, unlike with
    // collapse_white_space.
    EXPECT_EQ(trim_white_space("\u00a0а  б "), "а  б");
    EXPECT_EQ(remove_white_space("a\u00a0b c"), "abc");
    // Digits of other scripts are kept in their own form, not turned into ASCII.
    EXPECT_EQ(to_utf8(decimal_digits("№ ٣ и 4")), "٣4");
    EXPECT_EQ(lower_case("ФИО Сотрудника"), "фио сотрудника");
}

}  // namespace
}  // namespace sornela
