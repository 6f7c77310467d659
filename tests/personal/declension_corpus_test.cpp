// Accuracy of the declension facility on the evaluation sets of the shared corpus. The sets are
// only measured against, never used to make rules; each test prints its figures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <iostream>
#include <map>
#include <sstream>

#include "personal/decl_case.h"
#include "personal/name_declension.h"

namespace sornela {
namespace {

// The directory is joined by plain concatenation, so each prefix must end in a slash. kCorpus has
// to stay above the two paths built from it, because globals in one source file are initialised in
// the order they are defined.
const std::string kCorpus = std::string(SORNELA_CORPUS_DIR) + "/declension/";
const std::string kSets = kCorpus + "petrovich-eval/";
const std::string kFullNameSet = kCorpus + "fullnames/expected.tsv";

using Row = std::vector<std::string>;

// The first line is dropped as a header whatever it holds, so a table without one would lose a
// row. Empty fields are kept to hold the columns in place: "a\t\tb" gives "a", "", "b".
std::vector<Row> rows_of(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream lines(text);
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        if (header) {
            header = false;
            continue;
        }
        // The carriage return goes before the blank test, so that an empty line of a CRLF file is
        // skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        Row row;
        std::size_t start = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos;
             tab = line.find('\t', start)) {
            row.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // What follows the last tab is always a field, even when empty, so a row has at least one
        // field and row[0] can be read without a size check.
        row.push_back(line.substr(start));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Nothing comes back only when the file cannot be opened. A file that opens but holds no rows
// gives an empty vector, which the tests measure instead of skipping.
std::optional<std::vector<Row>> read_file(const std::string& path) {
    if (path.ends_with(".gz")) {
        gzFile file = gzopen(path.c_str(), "rb");
        if (!file) return std::nullopt;
        std::string text;
        char buffer[1 << 16];
        // The count must stay signed: gzread returns 0 at the end and -1 on an error, and either
        // one ends the loop.
        for (int got; (got = gzread(file, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        gzclose(file);
        return rows_of(text);
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return rows_of(file.readAll().toStdString());
}

std::optional<std::vector<Row>> read_set(const std::string& name) {
    return read_file(kSets + name);
}

// This is a macro because GTEST_SKIP returns from the function it stands in, which inside a helper
// would leave the test running. It declares rows as an optional in the caller's scope, so it needs
// a block of its own, and the caller supplies the last semicolon.
#define READ_SET_OR_SKIP(rows, name)  \
    const auto rows = read_set(name); \
    if (!rows) GTEST_SKIP() << "the evaluation set is absent: " << name

std::optional<Gender> gender_of(const std::string& grammemes) {
    // The longer prefix is tested first, since "мр-жр" also starts with "мр" and would otherwise
    // be taken as male.
    if (grammemes.starts_with("мр-жр")) return Gender::Androgynous;
    if (grammemes.starts_with("мр")) return Gender::Male;
    if (grammemes.starts_with("жр")) return Gender::Female;
    return std::nullopt;
}

// The case named in grammemes such as "мр,ед,рд"; nothing for the nominative.
std::optional<GrammaticalCase> case_of(const std::string& grammemes) {
    static const std::map<std::string, GrammaticalCase> kCases{
        {"рд", GrammaticalCase::Genitive},
        {"дт", GrammaticalCase::Dative},
        {"вн", GrammaticalCase::Accusative},
        {"тв", GrammaticalCase::Instrumental},
        {"пр", GrammaticalCase::Prepositional}};
    // The tag after the last comma decides: "мр,ед,рд" looks up "рд" and gives the genitive.
    // Without a comma rfind gives npos, npos + 1 wraps to 0, and the whole string is looked up. A
    // tag outside the map gives nothing, just as the nominative does.
    const auto found = kCases.find(grammemes.substr(grammemes.rfind(',') + 1));
    if (found == kCases.end()) return std::nullopt;
    return found->second;
}

// A byte order mark is invisible when printed, yet it would make a lemma differ from the same word
// without it.
std::string strip_bom(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// SORNELA_SHOW_MISSES=1 lists what the rules get wrong.
bool show_misses() { return qEnvironmentVariableIsSet("SORNELA_SHOW_MISSES"); }

struct Score {
    std::size_t right = 0, total = 0;
    double percent() const {
        // An empty score gives 0 instead of dividing by zero, so a set from which no row was
        // counted misses any target above zero.
        return total ? 100.0 * static_cast<double>(right) / static_cast<double>(total) : 0;
    }
    void count(bool ok) {
        right += ok;
        ++total;
    }
};

void report(const std::string& set, const std::string& what, const Score& score) {
    std::cout << "[ ACCURACY ] " << set << " " << what << ": " << score.right << " of "
              << score.total << " = " << score.percent() << "%\n";
}

// Sets of "lemma, word, grammemes": every form, and every word right in all its cases.
void measure_forms(const std::string& set, NamePart part, double forms_target,
                   double words_target) {
    // The skip returns from this function only, so a test that calls it should have nothing after
    // the call that relies on the set.
    const auto rows = read_set(set);
    if (!rows) GTEST_SKIP() << "the evaluation set is absent: " << set;
    const NameDeclension& facility = NameDeclension::standard();
    Score forms;
    std::map<std::string, bool> words;  // lemma and gender -> all forms right
    for (const Row& row : *rows) {
        if (row.size() < 3) continue;
        const std::string lemma = strip_bom(row[0]);
        const auto gender = gender_of(row[2]);
        // Rows whose gender is not recognised are left out of both scores and do not count as
        // misses.
        if (!gender) continue;
        const auto grammatical_case = case_of(row[2]);
        // When case_of gives nothing the facility is not asked, and the lemma itself is compared
        // with the expected word.
        const std::string got =
            grammatical_case ? facility.decline(lemma, part, *gender, *grammatical_case) : lemma;
        const bool ok = got == row[1];
        if (!ok && show_misses())
            std::cout << "  " << lemma << " " << row[2] << ": " << got << " for " << row[1] << "\n";
        forms.count(ok);
        // The key joins the lemma with the first grammeme, so a lemma listed under both "мр" and
        // "жр" makes two words. emplace leaves an existing entry alone, and the next line then
        // folds the new result in, so one miss marks the word wrong for good.
        auto [it, added] = words.emplace(lemma + "\t" + row[2].substr(0, row[2].find(',')), ok);
        if (!added) it->second = it->second && ok;
    }
    Score whole;
    // Each word weighs the same here, however many forms it has. Six forms with one miss give 5 of
    // 6 for the forms but 0 of 1 for the words.
    for (const auto& [word, ok] : words) whole.count(ok);
    report(set, "forms", forms);
    report(set, "words right in every case", whole);
    EXPECT_GE(forms.percent(), forms_target);
    EXPECT_GE(whole.percent(), words_target);
}

TEST(Corpus, FirstNameForms) {
    measure_forms("firstnames.tsv.gz", NamePart::FirstName, 98.5, 98.5);
}

// Everyday first names: the popular ones, right in every case with the gender they tell.
TEST(Corpus, PopularFirstNamesInEveryCase) {
    READ_SET_OR_SKIP(popular, "firstnames.popular.gender.tsv");
    READ_SET_OR_SKIP(forms, "firstnames.tsv.gz");
    const NameDeclension& facility = NameDeclension::standard();
    // The pointers refer to rows inside forms, which is const and outlives this map.
    std::map<std::string, std::vector<const Row*>> forms_of;  // upper-case lemma -> its rows
    for (const Row& row : *forms)
        if (row.size() >= 3) forms_of[row[0]].push_back(&row);
    Score score;
    for (const Row& row : *popular) {
        // The keys are upper-case UTF-8, so the name goes through QString, which changes case by
        // character and not by byte.
        const std::string lemma = QString::fromStdString(row[0]).toUpper().toStdString();
        const auto found = forms_of.find(lemma);
        // A popular name with no rows among the forms is not scored.
        if (found == forms_of.end()) continue;
        // The gender comes from the facility and not from either set, so a wrong guess can cost
        // the name its forms. All rows of the lemma are checked with this one gender, and
        // nominative rows are passed over.
        const Gender gender = facility.detect_gender(lemma, NamePart::FirstName);
        bool ok = true;
        for (const Row* form : found->second)
            if (const auto grammatical_case = case_of((*form)[2]))
                ok = ok && facility.decline(lemma, NamePart::FirstName, gender,
                                            *grammatical_case) == (*form)[1];
        if (!ok && show_misses()) std::cout << "  " << lemma << "\n";
        score.count(ok);
    }
    report("firstnames.popular.gender.tsv", "names right in every case", score);
    EXPECT_GE(score.percent(), 98.5);
}

TEST(Corpus, FirstNameMixedCases) {
    // At a target of 100 a single miss fails the test.
    measure_forms("firstnames.misc.tsv", NamePart::FirstName, 100, 100);
}

TEST(Corpus, MiddleNameMixedCases) {
    measure_forms("midnames.misc.tsv", NamePart::MiddleName, 100, 100);
}

TEST(Corpus, LastNameMixedCases) { measure_forms("surnames.misc.tsv", NamePart::LastName, 90, 90); }

// Sets of "lemma, gender" for one part.
void measure_gender(const std::string& set, NamePart part, double target) {
    const auto rows = read_set(set);
    if (!rows) GTEST_SKIP() << "the evaluation set is absent: " << set;
    const NameDeclension& facility = NameDeclension::standard();
    Score score;
    for (const Row& row : *rows)
        if (row.size() >= 2)
            if (const auto expected = gender_of(row[1])) {
                // The match must be exact: telling Male for a name marked "мр-жр" is a miss.
                const bool ok = facility.detect_gender(row[0], part) == *expected;
                if (!ok && show_misses()) std::cout << "  " << row[0] << " " << row[1] << "\n";
                score.count(ok);
            }
    report(set, "gender", score);
    EXPECT_GE(score.percent(), target);
}

TEST(Corpus, LastNameGender) { measure_gender("surnames.gender.tsv", NamePart::LastName, 99.8); }

TEST(Corpus, FirstNameGender) { measure_gender("firstnames.gender.tsv", NamePart::FirstName, 93); }

TEST(Corpus, PopularFirstNameGender) {
    measure_gender("firstnames.popular.gender.tsv", NamePart::FirstName, 99);
}

TEST(Corpus, MiddleNameGender) {
    measure_gender("midnames.gender.tsv", NamePart::MiddleName, 99.9);
}

TEST(Corpus, FullNameGender) {
    // The columns are last, first and middle name, then the gender.
    READ_SET_OR_SKIP(rows, "people.gender.tsv");
    const NameDeclension& facility = NameDeclension::standard();
    Score score;
    for (const Row& row : *rows)
        if (row.size() >= 4)
            if (const auto expected = gender_of(row[3]))
                score.count(facility.detect_gender(row[0], row[1], row[2]) == *expected);
    report("people.gender.tsv", "gender", score);
    EXPECT_GE(score.percent(), 95);
}

// Full names: the gender told by the parts, every part declined; a row counts when all are right.
TEST(Corpus, FullNames) {
    READ_SET_OR_SKIP(rows, "people.tsv");
    const NameDeclension& facility = NameDeclension::standard();
    Score score;
    for (const Row& row : *rows) {
        // Fields 0 to 2 hold the last, first and middle name, 3 to 5 the same parts declined, and
        // 6 the grammemes.
        if (row.size() < 7) continue;
        const auto grammatical_case = case_of(row[6]);
        if (!grammatical_case) continue;
        const std::string last = strip_bom(row[0]);
        // One gender is told from the three parts together and used for each of them; the gender
        // in the grammemes is not consulted.
        const Gender gender = facility.detect_gender(last, row[1], row[2]);
        const bool ok =
            facility.decline(last, NamePart::LastName, gender, *grammatical_case) == row[3] &&
            facility.decline(row[1], NamePart::FirstName, gender, *grammatical_case) == row[4] &&
            facility.decline(row[2], NamePart::MiddleName, gender, *grammatical_case) == row[5];
        if (!ok && show_misses())
            std::cout << "  " << last << " " << row[1] << " " << row[2] << "\n";
        score.count(ok);
    }
    report("people.tsv", "full names", score);
    EXPECT_GE(score.percent(), 90);
}

// The development set of full names: the nominative, then the five cases as the operation writes
// them. Each full name goes through the operation's own declension (gender told by its parts);
// a form counts when the whole declined name is right.
TEST(Corpus, FullNamesOfTheDevelopmentSet) {
    const auto rows = read_file(kFullNameSet);
    if (!rows) GTEST_SKIP() << "the development set is absent: " << kFullNameSet;
    // The declined forms start at field 4, so five cases need rows of at least 4 + 5 = 9 fields.
    // The form columns, kCaseNames and kDeclinedCases are all indexed by the same c and must keep
    // one order.
    constexpr std::size_t kFullName = 3, kFirstForm = 4;
    constexpr const char* kCaseNames[] = {"genitive", "dative", "accusative", "instrumental",
                                          "prepositional"};
    constexpr double kTarget = 99.5;  // percent of forms right, in all and in each case
    Score all;
    std::array<Score, kDeclinedCaseCount> by_case;
    for (const Row& row : *rows) {
        if (row.size() < kFirstForm + kDeclinedCaseCount) continue;
        for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) {
            // Only the full name and the case are passed, so telling the parts and the gender is
            // measured along with the endings.
            const std::string got = decl_on_case(row[kFullName], kDeclinedCases[c]);
            const bool ok = got == row[kFirstForm + c];
            if (!ok && show_misses())
                std::cout << "  " << row[1] << " " << row[2] << " " << kCaseNames[c] << ": " << got
                          << " for " << row[kFirstForm + c] << "\n";
            all.count(ok);
            by_case[c].count(ok);
        }
    }
    // Each complete row adds one form per case, so 5000 forms are 1000 names in five cases. The
    // assertion ends the test here, before a high percentage over a few rows could pass.
    ASSERT_GE(all.total, 5u * 1000u) << "the development set reads short";
    report("fullnames", "full-name forms", all);
    for (std::size_t c = 0; c < kDeclinedCaseCount; ++c) {
        report("fullnames", kCaseNames[c], by_case[c]);
        // The target holds for each case because the total can hide a weak one: four cases at 100%
        // and one at 98% still average 99.6%. EXPECT lets the remaining cases be reported after a
        // failure.
        EXPECT_GE(by_case[c].percent(), kTarget) << kCaseNames[c];
    }
    EXPECT_GE(all.percent(), kTarget);
}

}  // namespace
}  // namespace sornela
