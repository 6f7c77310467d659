/*
 * Pins how Russian surnames, first names and patronymics are put into the oblique cases, how a
 * gender is told from them, and how a rule table in text form is read or refused. The first three
 * tests take the built-in rules from NameDeclension::standard(); two of them walk constant tables,
 * comparing declined forms index by index and detected genders row by row. The last two tests pass
 * small rule texts to from_table, which returns a variant holding either a working facility or an
 * error with a line number. No test changes shared state, so they can run in any order.
 */
#include "personal/name_declension.h"

#include <gtest/gtest.h>

namespace sornela {
namespace {

using Forms = std::array<std::string, kDeclinedCaseCount>;

// One word with its expected forms; the nominative is not listed because it is the word itself.
// The same word may have a row per gender: "Шевчук" gives "Шевчука" for a man and stays "Шевчук"
// for a woman.
struct DeclensionCase {
    std::string word;
    NamePart part;
    Gender gender;
    Forms forms;  //!< genitive, dative, accusative, instrumental, prepositional
};

// A is an answer of its own, not a missing value: "Саша" is declined under it, and detect_gender
// returns it when the parts do not settle the question.
constexpr Gender M = Gender::Male, F = Gender::Female, A = Gender::Androgynous;
constexpr NamePart Last = NamePart::LastName, First = NamePart::FirstName,
                   Middle = NamePart::MiddleName;

// The name part matters as much as the ending: the surname "Бабич" takes "Бабичем", but the first
// name "Тофич" takes "Тофичом". Parts joined by a hyphen are declined apart, so "Салтыков-Щедрин"
// gives "Салтыкову-Щедрину", while "Тер" stays both alone and inside "Тер-Петросян". A new row for
// a man's name ending in a consonant repeats the genitive as its accusative ("Ткача", "Ткача");
// names in -а do not ("Глинки", "Глинку").
const DeclensionCase kDeclensionCases[] = {
    // Possessive surnames and their female forms; "ё" kept.
    {"Иванов", Last, M, {"Иванова", "Иванову", "Иванова", "Ивановым", "Иванове"}},
    {"Королёв", Last, M, {"Королёва", "Королёву", "Королёва", "Королёвым", "Королёве"}},
    {"Ильин", Last, M, {"Ильина", "Ильину", "Ильина", "Ильиным", "Ильине"}},
    {"Иванова", Last, F, {"Ивановой", "Ивановой", "Иванову", "Ивановой", "Ивановой"}},
    {"Королёва", Last, F, {"Королёвой", "Королёвой", "Королёву", "Королёвой", "Королёвой"}},
    {"Пушкина", Last, F, {"Пушкиной", "Пушкиной", "Пушкину", "Пушкиной", "Пушкиной"}},
    // Adjectival surnames.
    {"Достоевский",
     Last,
     M,
     {"Достоевского", "Достоевскому", "Достоевского", "Достоевским", "Достоевском"}},
    {"Вишневская", Last, F, {"Вишневской", "Вишневской", "Вишневскую", "Вишневской", "Вишневской"}},
    {"Трубецкой", Last, M, {"Трубецкого", "Трубецкому", "Трубецкого", "Трубецким", "Трубецком"}},
    {"Толстой", Last, M, {"Толстого", "Толстому", "Толстого", "Толстым", "Толстом"}},
    {"Толстая", Last, F, {"Толстой", "Толстой", "Толстую", "Толстой", "Толстой"}},
    {"Рыжий", Last, M, {"Рыжего", "Рыжему", "Рыжего", "Рыжим", "Рыжем"}},
    {"Рыжая", Last, F, {"Рыжей", "Рыжей", "Рыжую", "Рыжей", "Рыжей"}},
    {"Белый", Last, M, {"Белого", "Белому", "Белого", "Белым", "Белом"}},
    // Indeclinable surnames.
    {"Черных", Last, M, {"Черных", "Черных", "Черных", "Черных", "Черных"}},
    {"Седых", Last, F, {"Седых", "Седых", "Седых", "Седых", "Седых"}},
    {"Шевченко", Last, M, {"Шевченко", "Шевченко", "Шевченко", "Шевченко", "Шевченко"}},
    {"Живаго", Last, M, {"Живаго", "Живаго", "Живаго", "Живаго", "Живаго"}},
    {"Дурново", Last, F, {"Дурново", "Дурново", "Дурново", "Дурново", "Дурново"}},
    {"Руставели", Last, M, {"Руставели", "Руставели", "Руставели", "Руставели", "Руставели"}},
    {"Гулиа", Last, M, {"Гулиа", "Гулиа", "Гулиа", "Гулиа", "Гулиа"}},
    // Nouns: male in a consonant, female ones stay; either gender in -а, -я.
    {"Ткач", Last, M, {"Ткача", "Ткачу", "Ткача", "Ткачом", "Ткаче"}},
    {"Шевчук", Last, M, {"Шевчука", "Шевчуку", "Шевчука", "Шевчуком", "Шевчуке"}},
    {"Шевчук", Last, F, {"Шевчук", "Шевчук", "Шевчук", "Шевчук", "Шевчук"}},
    {"Гоголь", Last, M, {"Гоголя", "Гоголю", "Гоголя", "Гоголем", "Гоголе"}},
    {"Бабич", Last, M, {"Бабича", "Бабичу", "Бабича", "Бабичем", "Бабиче"}},
    {"Кравец", Last, M, {"Кравца", "Кравцу", "Кравца", "Кравцом", "Кравце"}},
    {"Швец", Last, M, {"Швеца", "Швецу", "Швеца", "Швецом", "Швеце"}},
    {"Кочубей", Last, M, {"Кочубея", "Кочубею", "Кочубея", "Кочубеем", "Кочубее"}},
    {"Соловей", Last, M, {"Соловья", "Соловью", "Соловья", "Соловьём", "Соловье"}},
    {"Соловей", Last, F, {"Соловей", "Соловей", "Соловей", "Соловей", "Соловей"}},
    {"Сирота", Last, F, {"Сироты", "Сироте", "Сироту", "Сиротой", "Сироте"}},
    {"Глинка", Last, M, {"Глинки", "Глинке", "Глинку", "Глинкой", "Глинке"}},
    {"Берия", Last, M, {"Берии", "Берии", "Берию", "Берией", "Берии"}},
    {"Тер", Last, M, {"Тер", "Тер", "Тер", "Тер", "Тер"}},
    // The suffix -ок loses its vowel after a vowel and one consonant; -анец is unstressed.
    {"Коробок", Last, M, {"Коробка", "Коробку", "Коробка", "Коробком", "Коробке"}},
    {"Гольдшток", Last, M, {"Гольдштока", "Гольдштоку", "Гольдштока", "Гольдштоком", "Гольдштоке"}},
    {"Блок", Last, M, {"Блока", "Блоку", "Блока", "Блоком", "Блоке"}},
    {"Коробок", Last, F, {"Коробок", "Коробок", "Коробок", "Коробок", "Коробок"}},
    {"Кожанец", Last, M, {"Кожанца", "Кожанцу", "Кожанца", "Кожанцем", "Кожанце"}},
    // -их declines where no Russian adjective ends so.
    {"Рерих", Last, M, {"Рериха", "Рериху", "Рериха", "Рерихом", "Рерихе"}},
    {"Эрлих", Last, M, {"Эрлиха", "Эрлиху", "Эрлиха", "Эрлихом", "Эрлихе"}},
    {"Рерих", Last, F, {"Рерих", "Рерих", "Рерих", "Рерих", "Рерих"}},
    {"Долгих", Last, M, {"Долгих", "Долгих", "Долгих", "Долгих", "Долгих"}},
    {"Синих", Last, M, {"Синих", "Синих", "Синих", "Синих", "Синих"}},
    {"Салтыков-Щедрин",
     Last,
     M,
     {"Салтыкова-Щедрина", "Салтыкову-Щедрину", "Салтыкова-Щедрина", "Салтыковым-Щедриным",
      "Салтыкове-Щедрине"}},
    {"Тер-Петросян",
     Last,
     M,
     {"Тер-Петросяна", "Тер-Петросяну", "Тер-Петросяна", "Тер-Петросяном", "Тер-Петросяне"}},
    // First names: consonant, soft sign, -й, -ий; fleeting vowels; -а, -я, -ия, -ья.
    {"Иван", First, M, {"Ивана", "Ивану", "Ивана", "Иваном", "Иване"}},
    {"Игорь", First, M, {"Игоря", "Игорю", "Игоря", "Игорем", "Игоре"}},
    {"Андрей", First, M, {"Андрея", "Андрею", "Андрея", "Андреем", "Андрее"}},
    {"Николай", First, M, {"Николая", "Николаю", "Николая", "Николаем", "Николае"}},
    {"Юрий", First, M, {"Юрия", "Юрию", "Юрия", "Юрием", "Юрии"}},
    {"Павел", First, M, {"Павла", "Павлу", "Павла", "Павлом", "Павле"}},
    {"Лев", First, M, {"Льва", "Льву", "Льва", "Львом", "Льве"}},
    {"Пётр", First, M, {"Петра", "Петру", "Петра", "Петром", "Петре"}},
    {"Артём", First, M, {"Артёма", "Артёму", "Артёма", "Артёмом", "Артёме"}},
    // Unstressed -ем after ж, ш, щ, ц; stressed -ом after ч.
    {"Тамаш", First, M, {"Тамаша", "Тамашу", "Тамаша", "Тамашем", "Тамаше"}},
    {"Жорж", First, M, {"Жоржа", "Жоржу", "Жоржа", "Жоржем", "Жорже"}},
    {"Мориц", First, M, {"Морица", "Морицу", "Морица", "Морицем", "Морице"}},
    {"Тофич", First, M, {"Тофича", "Тофичу", "Тофича", "Тофичом", "Тофиче"}},
    {"Пантеля", First, M, {"Пантели", "Пантеле", "Пантелю", "Пантелей", "Пантеле"}},
    // Names in -а after a vowel stay, never "Сильвиы".
    {"Сильвиа", First, F, {"Сильвиа", "Сильвиа", "Сильвиа", "Сильвиа", "Сильвиа"}},
    {"Доротеа", First, F, {"Доротеа", "Доротеа", "Доротеа", "Доротеа", "Доротеа"}},
    {"Жозуа", First, M, {"Жозуа", "Жозуа", "Жозуа", "Жозуа", "Жозуа"}},
    {"Никита", First, M, {"Никиты", "Никите", "Никиту", "Никитой", "Никите"}},
    {"Илья", First, M, {"Ильи", "Илье", "Илью", "Ильёй", "Илье"}},
    {"Анна", First, F, {"Анны", "Анне", "Анну", "Анной", "Анне"}},
    {"Ольга", First, F, {"Ольги", "Ольге", "Ольгу", "Ольгой", "Ольге"}},
    {"Маша", First, F, {"Маши", "Маше", "Машу", "Машей", "Маше"}},
    {"Мария", First, F, {"Марии", "Марии", "Марию", "Марией", "Марии"}},
    {"Дарья", First, F, {"Дарьи", "Дарье", "Дарью", "Дарьей", "Дарье"}},
    {"Любовь", First, F, {"Любови", "Любови", "Любовь", "Любовью", "Любови"}},
    {"Агарь", First, F, {"Агари", "Агари", "Агарь", "Агарью", "Агари"}},
    {"Кармен", First, F, {"Кармен", "Кармен", "Кармен", "Кармен", "Кармен"}},
    {"Айгуль", First, F, {"Айгуль", "Айгуль", "Айгуль", "Айгуль", "Айгуль"}},
    {"Нелли", First, F, {"Нелли", "Нелли", "Нелли", "Нелли", "Нелли"}},
    {"Саша", First, A, {"Саши", "Саше", "Сашу", "Сашей", "Саше"}},
    {"Анна-Мария",
     First,
     F,
     {"Анны-Марии", "Анне-Марии", "Анну-Марию", "Анной-Марией", "Анне-Марии"}},
    // Patronymics; particles stay.
    {"Иванович", Middle, M, {"Ивановича", "Ивановичу", "Ивановича", "Ивановичем", "Ивановиче"}},
    {"Ильич", Middle, M, {"Ильича", "Ильичу", "Ильича", "Ильичом", "Ильиче"}},
    {"Сергеевна", Middle, F, {"Сергеевны", "Сергеевне", "Сергеевну", "Сергеевной", "Сергеевне"}},
    {"Ильинична", Middle, F, {"Ильиничны", "Ильиничне", "Ильиничну", "Ильиничной", "Ильиничне"}},
    {"Гусейн-оглы",
     Middle,
     M,
     {"Гусейн-оглы", "Гусейн-оглы", "Гусейн-оглы", "Гусейн-оглы", "Гусейн-оглы"}},
    {"Ивановна-кызы",
     Middle,
     F,
     {"Ивановны-кызы", "Ивановне-кызы", "Ивановну-кызы", "Ивановной-кызы", "Ивановне-кызы"}},
    // Letter case follows the word.
    {"ИВАНОВ", Last, M, {"ИВАНОВА", "ИВАНОВУ", "ИВАНОВА", "ИВАНОВЫМ", "ИВАНОВЕ"}},
    {"ИЛЬЯ", First, M, {"ИЛЬИ", "ИЛЬЕ", "ИЛЬЮ", "ИЛЬЁЙ", "ИЛЬЕ"}},
    {"ЛЕВ", First, M, {"ЛЬВА", "ЛЬВУ", "ЛЬВА", "ЛЬВОМ", "ЛЬВЕ"}},
    {"иванов", Last, M, {"иванова", "иванову", "иванова", "ивановым", "иванове"}},
    // "е" written for "ё" still finds the rule.
    {"Петр", First, M, {"Петра", "Петру", "Петра", "Петром", "Петре"}},
};

TEST(NameDeclension, DeclinesEachPartByGenderAndCase) {
    const NameDeclension& facility = NameDeclension::standard();
    // The forms and kDeclinedCases are walked with one index, so a row written in another order
    // fails although its words are right. EXPECT_EQ lets the loops go on after a mismatch, and the
    // message gives k counted from zero: k = 1 for "Иван" compares the dative "Ивану".
    for (const DeclensionCase& c : kDeclensionCases)
        for (std::size_t k = 0; k < kDeclinedCaseCount; ++k)
            EXPECT_EQ(facility.decline(c.word, c.part, c.gender, kDeclinedCases[k]), c.forms[k])
                << c.word << " case " << k;
}

// Words that fit no patronymic rule must come back exactly as given, with no error: the empty
// text, a bare hyphen, digits, Latin letters and an unknown Cyrillic word.
TEST(NameDeclension, LeavesWhatNoRuleKnows) {
    const NameDeclension& facility = NameDeclension::standard();
    // The list holds string literals; converting them to std::string makes the comparison go by
    // content and not by address.
    for (const std::string word : {"", "-", "123", "Smith", "Блаблабла"})
        EXPECT_EQ(
            facility.decline(word, NamePart::MiddleName, Gender::Male, GrammaticalCase::Dative),
            word);
    // A surname like this declines for a man and stays for a woman, so with the gender undecided
    // the word is left alone rather than guessed. The first name "Саша" in the table above does
    // decline under the same gender, because its forms do not depend on it.
    EXPECT_EQ(facility.decline("Осипчук", NamePart::LastName, Gender::Androgynous,
                               GrammaticalCase::Dative),
              "Осипчук");
}

// The parts of one person, an empty text standing for a part that is not known, and the gender
// expected from them together.
struct GenderCase {
    std::string last, first, middle;
    Gender gender;
};

// The rows show which part decides. "Андрейчук" with "Саша" stays undecided until "Олегович" is
// added and makes it male, and "Иванов" alone is enough to settle "Саша". The particles "оглы" and
// "кызы" tell the gender even after a name that says nothing, whether joined by a space or a
// hyphen.
const GenderCase kGenderCases[] = {
    {"Иванов", "Иван", "Иванович", M},
    {"Иванова", "Анна", "Ивановна", F},
    {"Склифосовская", "", "", F},
    {"Склифосовский", "", "", M},
    {"Осипчук", "", "", A},
    {"Андрейчук", "Саша", "", A},
    {"Иванов", "Саша", "", M},
    {"Андрейчук", "Саша", "Олегович", M},
    {"", "Никита", "", M},
    {"", "Любовь", "", F},
    {"", "Илья", "", M},
    {"Шевчук", "Кармен", "", F},
    // The surname outweighs a first name told by its ending alone.
    {"Петрова", "Игорь", "", F},
    {"", "", "Мухаммад оглы", M},
    {"", "", "Мухаммад-кызы", F},
    {"Алиев", "Гасан", "Гусейн оглы", M},
    {"", "", "Блаблабла", A},
    {"Тер-Петросян", "Ашот", "", M},
};

TEST(NameDeclension, TellsGenderFromTheParts) {
    const NameDeclension& facility = NameDeclension::standard();
    for (const GenderCase& c : kGenderCases)
        EXPECT_EQ(facility.detect_gender(c.last, c.first, c.middle), c.gender)
            << c.last << " " << c.first << " " << c.middle;
    // The patronymic may be left out of the call; the surname then decides for a first name that
    // fits both genders.
    EXPECT_EQ(facility.detect_gender("Иванова", "Саша"), Gender::Female);
    // A single word can be asked about too, but its part has to be named, since the endings are
    // judged by part.
    EXPECT_EQ(facility.detect_gender("Ивановна", NamePart::MiddleName), Gender::Female);
}

TEST(NameDeclension, ReadsATableOfRules) {
    // In the forms, each leading hyphen removes one letter from the end of the word before the
    // rest is added. [C] matches one letter of the set defined in the first line, and the gender
    // letter m limits a rule to men while * serves both. A lone dot takes the place of the five
    // forms where the word does not change.
    const auto loaded = NameDeclension::from_table(
        "define C бвгд\n[declension lastname]\nm  [C]ок ^лоб | --ка --ку --ка --ком --ке\n*  ^кот | .\n"
        "[gender lastname]\nf2 ок\n");
    // std::get throws when the variant holds the other alternative, so the test must stop here if
    // the table was refused.
    ASSERT_TRUE(std::holds_alternative<NameDeclension>(loaded));
    const auto& facility = std::get<NameDeclension>(loaded);
    // The letter before "ок" is "б", which is in the set: "Дубок" loses its last two letters and
    // takes "ку", giving "Дубку".
    EXPECT_EQ(facility.decline("Дубок", NamePart::LastName, Gender::Male, GrammaticalCase::Dative),
              "Дубку");
    // The listed word "лоб" is found under a capital letter, and the same cutting applies: "Лоб"
    // loses "об" and takes "ком". The result is no real word, which shows that the forms are built
    // by the rule alone.
    EXPECT_EQ(
        facility.decline("Лоб", NamePart::LastName, Gender::Male, GrammaticalCase::Instrumental),
        "Лком");
    // "Сорок" has "р" before "ок", a letter outside the set, so the rule does not apply.
    EXPECT_EQ(facility.decline("Сорок", NamePart::LastName, Gender::Male, GrammaticalCase::Dative),
              "Сорок");
    EXPECT_EQ(facility.decline("Кот", NamePart::LastName, Gender::Female, GrammaticalCase::Dative),
              "Кот");
    // Gender rules are separate from declension rules: "ок" has a male declension rule here and
    // still tells a female surname.
    EXPECT_EQ(facility.detect_gender("Дубок", NamePart::LastName), Gender::Female);
    // The same word asked about as a first name meets no gender section for that part, so the
    // answer stays undecided.
    EXPECT_EQ(facility.detect_gender("Дубок", NamePart::FirstName), Gender::Androgynous);
}

TEST(NameDeclension, RefusesAMalformedTableWithItsLine) {
    // A rule text and the line the error has to point at, counted from one with blank lines
    // included.
    struct Bad {
        std::string table;
        std::size_t line;
    };
    for (const Bad& bad : std::vector<Bad>{
             {"m ов | а у а ым е\n", 1},
             {"[declension lastname]\n\nm ов | а у а ым\n", 3},
             {"[declension lastname]\nx ов | а у а ым е\n", 2},
             {"[declension lastname]\nm ов | --- у а ым е\n", 2},
             {"[declension lastname]\nm [X]ов | .\n", 2},
             {"[gender firstname]\nq3 ов\n", 2},
             {"[declension surname]\n", 1},
         }) {
        const auto loaded = NameDeclension::from_table(bad.table);
        ASSERT_TRUE(std::holds_alternative<DeclensionTableError>(loaded)) << bad.table;
        EXPECT_EQ(std::get<DeclensionTableError>(loaded).line, bad.line) << bad.table;
        // Only the presence of a reason is checked, so its wording can change freely.
        EXPECT_FALSE(std::get<DeclensionTableError>(loaded).reason.empty());
    }
}

}  // namespace
}  // namespace sornela
