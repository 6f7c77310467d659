#include "personal/name_declension.h"

#include <QChar>
#include <QFile>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "package/utf8.h"
#include "run/installation.h"

namespace sornela {

namespace {

constexpr std::size_t kPartCount = 3;
constexpr const char* kTableFileName = "name_declension.txt";
constexpr const char* kBuiltInTable = ":/sornela/name_declension.txt";

// ---- Letters --------------------------------------------------------------------------------

// Names are almost always Cyrillic; their letters are decoded and cased by hand, other scripts
// through Qt.
std::u32string decode_utf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        if (length == 0 || i + length > text.size()) {
            result += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result += c;
        i += length;
    }
    return result;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t c : text) package::append_utf8(out, c);
    return out;
}

constexpr char32_t kCapitalYo = U'Ё', kSmallYo = U'ё', kSmallYe = U'е';

char32_t lower_letter(char32_t c) {
    if (c >= U'А' && c <= U'Я') return c + 0x20;
    if (c == kCapitalYo) return kSmallYo;
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    return QChar::toLower(c);
}

char32_t upper_letter(char32_t c) {
    if (c >= U'а' && c <= U'я') return c - 0x20;
    if (c == kSmallYo) return kCapitalYo;
    return QChar::toUpper(c);
}

// The form rules are matched against: lower case, "ё" read as "е" (many write "Семен", "Алеша").
char32_t matching_letter(char32_t c) {
    const char32_t lower = lower_letter(c);
    return lower == kSmallYo ? kSmallYe : lower;
}

// A word written in capitals (ИВАНОВ) gets its endings in capitals.
bool written_in_capitals(std::u32string_view word) {
    std::size_t capitals = 0;
    for (char32_t c : word) {
        if (QChar::isLower(c)) return false;
        if (QChar::isUpper(c)) ++capitals;
    }
    return capitals >= 2;
}

bool is_word_separator(char32_t c) { return c == U'-' || QChar::isSpace(c); }

// ---- Rules ----------------------------------------------------------------------------------

// The end of a word: one set of letters per position, in matching form.
struct Pattern {
    std::vector<std::u32string> positions;
    bool anchored = false;  //!< the whole word

    bool matches(std::u32string_view word) const {
        if (word.size() < positions.size() || (anchored && word.size() != positions.size()))
            return false;
        const std::size_t start = word.size() - positions.size();
        for (std::size_t k = 0; k < positions.size(); ++k)
            if (positions[k].find(matching_letter(word[start + k])) == std::u32string::npos)
                return false;
        return true;
    }
    //! Longer patterns first; a whole word before any ending of its length.
    std::size_t specificity() const { return positions.size() * 2 + (anchored ? 1 : 0); }
};

struct Form {
    std::size_t drop = 0;  //!< letters taken from the end
    std::u32string add;    //!< letters put in their place, in lower case
};

constexpr unsigned kMaleBit = 1, kFemaleBit = 2, kUndeterminedBit = 4;

unsigned gender_bit(Gender gender) {
    switch (gender) {
        case Gender::Male:
            return kMaleBit;
        case Gender::Female:
            return kFemaleBit;
        case Gender::Androgynous:
            return kUndeterminedBit;
    }
    return kUndeterminedBit;
}

struct DeclensionRule {
    Pattern pattern;
    unsigned genders = 0;
    std::array<Form, kDeclinedCaseCount> forms;

    bool applies(std::u32string_view word, unsigned gender) const {
        return (genders & gender) != 0 && pattern.matches(word);
    }
};

struct GenderRule {
    Pattern pattern;
    int score = 0;

    bool applies(std::u32string_view word) const { return pattern.matches(word); }
};

// Rules of one section, found by the last letter of a word and tried most specific first.
template <class Rule>
class RuleIndex {
  public:
    void add(Rule rule) { rules_.push_back(std::move(rule)); }

    void finish() {
        // Equally specific rules keep the order of the table.
        std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
            return a.pattern.specificity() > b.pattern.specificity();
        });
        for (std::size_t r = 0; r < rules_.size(); ++r)
            for (char32_t last : rules_[r].pattern.positions.back())
                by_last_letter_[last].push_back(r);
    }

    template <class Applies>
    const Rule* find(std::u32string_view word, Applies applies) const {
        if (word.empty()) return nullptr;
        const auto bucket = by_last_letter_.find(matching_letter(word.back()));
        if (bucket == by_last_letter_.end()) return nullptr;
        for (std::size_t r : bucket->second)
            if (applies(rules_[r])) return &rules_[r];
        return nullptr;
    }

  private:
    std::vector<Rule> rules_;
    std::unordered_map<char32_t, std::vector<std::size_t>> by_last_letter_;
};

std::size_t part_index(NamePart part) { return static_cast<std::size_t>(part); }

}  // namespace

class DeclensionRules {
  public:
    std::array<RuleIndex<DeclensionRule>, kPartCount> declension;
    std::array<RuleIndex<GenderRule>, kPartCount> gender;
};

namespace {

// ---- Reading the table ----------------------------------------------------------------------

struct TableFault {
    std::string reason;
};

std::vector<std::string_view> split_tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        tokens.push_back(line.substr(at, end - at));
        at = end;
    }
    return tokens;
}

class TableReader {
  public:
    std::shared_ptr<DeclensionRules> read(std::string_view table) {
        auto rules = std::make_shared<DeclensionRules>();
        rules_ = rules.get();
        std::size_t line_number = 0;
        for (std::size_t start = 0; start <= table.size();) {
            const std::size_t end = std::min(table.find('\n', start), table.size());
            ++line_number;
            try {
                read_line(table.substr(start, end - start));
            } catch (const TableFault& fault) {
                throw DeclensionTableError{line_number, fault.reason};
            }
            start = end + 1;
        }
        for (auto& index : rules->declension) index.finish();
        for (auto& index : rules->gender) index.finish();
        return rules;
    }

  private:
    enum class SectionKind { None, Declension, Gender };

    void read_line(std::string_view line) {
        line = line.substr(0, line.find('#'));
        if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);  // byte order mark
        const auto tokens = split_tokens(line);
        if (tokens.empty()) return;
        if (tokens.front().starts_with('[')) return read_section(line);
        if (tokens.front() == "define") return read_definition(tokens);
        if (section_ == SectionKind::Declension) return read_declension(tokens);
        if (section_ == SectionKind::Gender) return read_gender(tokens);
        throw TableFault{"a rule before any section"};
    }

    void read_section(std::string_view line) {
        const auto tokens = split_tokens(line.substr(0, line.find(']')));
        if (tokens.size() != 2 || line.find(']') == std::string_view::npos)
            throw TableFault{"a malformed section"};
        const std::string_view kind = tokens[0].substr(1);
        if (kind == "declension")
            section_ = SectionKind::Declension;
        else if (kind == "gender")
            section_ = SectionKind::Gender;
        else
            throw TableFault{"an unknown section"};
        if (tokens[1] == "lastname")
            part_ = NamePart::LastName;
        else if (tokens[1] == "firstname")
            part_ = NamePart::FirstName;
        else if (tokens[1] == "middlename")
            part_ = NamePart::MiddleName;
        else
            throw TableFault{"an unknown name part"};
    }

    void read_definition(const std::vector<std::string_view>& tokens) {
        if (tokens.size() != 3 || tokens[1].size() != 1 || tokens[1][0] < 'A' || tokens[1][0] > 'Z')
            throw TableFault{"a definition is \"define LETTER letters\""};
        classes_[tokens[1][0]] = matching_letters(decode_utf8(tokens[2]));
    }

    static std::u32string matching_letters(std::u32string_view letters) {
        std::u32string result;
        for (char32_t c : letters) result += matching_letter(c);
        return result;
    }

    Pattern read_pattern(std::string_view token) const {
        Pattern pattern;
        std::u32string text = decode_utf8(token);
        std::u32string_view rest = text;
        if (rest.starts_with(U'^')) {
            pattern.anchored = true;
            rest.remove_prefix(1);
        }
        while (!rest.empty()) {
            if (rest.front() != U'[') {
                pattern.positions.push_back(std::u32string(1, matching_letter(rest.front())));
                rest.remove_prefix(1);
                continue;
            }
            const std::size_t close = rest.find(U']');
            if (close == std::u32string_view::npos || close == 1)
                throw TableFault{"a malformed letter set"};
            pattern.positions.push_back(letter_set(rest.substr(1, close - 1)));
            rest.remove_prefix(close + 1);
        }
        if (pattern.positions.empty()) throw TableFault{"an empty pattern"};
        return pattern;
    }

    std::u32string letter_set(std::u32string_view inside) const {
        if (inside.size() == 1 && inside[0] >= U'A' && inside[0] <= U'Z') {
            const auto named = classes_.find(static_cast<char>(inside[0]));
            if (named == classes_.end()) throw TableFault{"an undefined letter class"};
            return named->second;
        }
        return matching_letters(inside);
    }

    static Form read_form(std::string_view token) {
        if (token == ".") return {};
        Form form;
        while (form.drop < token.size() && token[form.drop] == '-') ++form.drop;
        for (char32_t c : decode_utf8(token.substr(form.drop))) form.add += lower_letter(c);
        if (form.drop == 0 && form.add.empty()) throw TableFault{"an empty form"};
        return form;
    }

    static unsigned read_genders(std::string_view token) {
        if (token == "*") return kMaleBit | kFemaleBit | kUndeterminedBit;
        unsigned genders = 0;
        for (char letter : token) {
            if (letter == 'm')
                genders |= kMaleBit;
            else if (letter == 'f')
                genders |= kFemaleBit;
            else if (letter == 'a')
                genders |= kUndeterminedBit;
            else
                throw TableFault{"genders are \"m\", \"f\", \"a\", several of them or \"*\""};
        }
        return genders;
    }

    void read_declension(const std::vector<std::string_view>& tokens) {
        const auto bar = std::find(tokens.begin(), tokens.end(), "|");
        if (bar == tokens.end() || bar - tokens.begin() < 2)
            throw TableFault{"a rule is \"GENDERS PATTERN... | FORMS\""};
        const std::size_t form_count = static_cast<std::size_t>(tokens.end() - bar - 1);
        if (form_count != 1 && form_count != kDeclinedCaseCount)
            throw TableFault{"five forms or a single \".\""};
        if (form_count == 1 && *(bar + 1) != ".") throw TableFault{"five forms or a single \".\""};
        std::array<Form, kDeclinedCaseCount> forms;
        if (form_count == kDeclinedCaseCount)
            for (std::size_t c = 0; c < kDeclinedCaseCount; ++c)
                forms[c] = read_form(*(bar + 1 + c));
        const unsigned genders = read_genders(tokens.front());
        for (auto it = tokens.begin() + 1; it != bar; ++it) {
            Pattern pattern = read_pattern(*it);
            for (const Form& form : forms)
                if (form.drop > pattern.positions.size())
                    throw TableFault{"a form takes more letters than its pattern"};
            rules_->declension[part_index(part_)].add({std::move(pattern), genders, forms});
        }
    }

    void read_gender(const std::vector<std::string_view>& tokens) {
        if (tokens.size() < 2) throw TableFault{"a rule is \"WEIGHT PATTERN...\""};
        const int score = read_score(tokens.front());
        for (auto it = tokens.begin() + 1; it != tokens.end(); ++it)
            rules_->gender[part_index(part_)].add({read_pattern(*it), score});
    }

    static int read_score(std::string_view token) {
        if (token == "a") return 0;
        if (token.size() == 2 && (token[0] == 'm' || token[0] == 'f') && token[1] >= '1' &&
            token[1] <= '9') {
            const int weight = token[1] - '0';
            return token[0] == 'm' ? weight : -weight;
        }
        throw TableFault{"weights are \"m1\"…\"m9\", \"f1\"…\"f9\" or \"a\""};
    }

    DeclensionRules* rules_ = nullptr;
    SectionKind section_ = SectionKind::None;
    NamePart part_ = NamePart::LastName;
    std::unordered_map<char, std::u32string> classes_;
};

// ---- Loading --------------------------------------------------------------------------------

std::optional<std::string> file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

std::optional<std::string> installed_table() {
    const QString path = find_resource(QString::fromUtf8(kTableFileName));
    if (path.isEmpty()) return std::nullopt;
    return file_bytes(path);
}

// The pieces of a word that decline on their own: the runs between hyphens and spaces, as
// (start, length).
std::vector<std::pair<std::size_t, std::size_t>> pieces_of(std::u32string_view word) {
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && !is_word_separator(word[i])) continue;
        if (i > start) pieces.emplace_back(start, i - start);
        start = i + 1;
    }
    return pieces;
}

}  // namespace

NameDeclension::NameDeclension(std::shared_ptr<const DeclensionRules> rules)
    : rules_(std::move(rules)) {}

std::variant<NameDeclension, DeclensionTableError> NameDeclension::from_table(
    std::string_view table) {
    try {
        return NameDeclension(TableReader().read(table));
    } catch (const DeclensionTableError& error) {
        return error;
    }
}

const NameDeclension& NameDeclension::standard() {
    static const NameDeclension facility = [] {
        if (const auto installed = installed_table()) {
            auto loaded = from_table(*installed);
            if (auto* installed_facility = std::get_if<NameDeclension>(&loaded))
                return std::move(*installed_facility);
        }
        const auto built_in = file_bytes(QString::fromUtf8(kBuiltInTable));
        if (!built_in) throw std::runtime_error("the built-in declension table is missing");
        auto loaded = from_table(*built_in);
        if (auto* error = std::get_if<DeclensionTableError>(&loaded))
            throw std::runtime_error("the built-in declension table is malformed at line " +
                                     std::to_string(error->line) + ": " + error->reason);
        return std::get<NameDeclension>(std::move(loaded));
    }();
    return facility;
}

std::string NameDeclension::decline(std::string_view word, NamePart part, Gender gender,
                                    GrammaticalCase grammatical_case) const {
    const std::u32string letters = decode_utf8(word);
    auto pieces = pieces_of(letters);
    // A man's double first name declines in its last piece only: Абдул-Азим, Абдул-Азимом.
    if (part == NamePart::FirstName && gender == Gender::Male && pieces.size() > 1)
        pieces.erase(pieces.begin(), pieces.end() - 1);
    const auto& index = rules_->declension[part_index(part)];
    const unsigned bit = gender_bit(gender);
    std::u32string result;
    result.reserve(letters.size() + 4);
    std::size_t written = 0;
    for (const auto& [start, length] : pieces) {
        const std::u32string_view piece = std::u32string_view(letters).substr(start, length);
        const DeclensionRule* rule =
            index.find(piece, [&](const DeclensionRule& r) { return r.applies(piece, bit); });
        if (!rule) continue;
        const Form& form = rule->forms[static_cast<std::size_t>(grammatical_case)];
        result.append(letters, written, start + length - form.drop - written);
        const bool capitals = written_in_capitals(piece);
        for (char32_t c : form.add) result += capitals ? upper_letter(c) : c;
        written = start + length;
    }
    if (written == 0) return std::string(word);
    result.append(letters, written);
    return encode_utf8(result);
}

int NameDeclension::gender_score(std::string_view word, NamePart part) const {
    const std::u32string letters = decode_utf8(word);
    const auto& index = rules_->gender[part_index(part)];
    // The last piece tells most (Тер-Петросян, Анна-Мария, Мухаммад-оглы), then the ones before it.
    const auto pieces = pieces_of(letters);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const std::u32string_view piece =
            std::u32string_view(letters).substr(it->first, it->second);
        if (const GenderRule* rule =
                index.find(piece, [&](const GenderRule& r) { return r.applies(piece); }))
            return rule->score;
    }
    return 0;
}

namespace {

Gender gender_of_score(int score) {
    return score > 0 ? Gender::Male : score < 0 ? Gender::Female : Gender::Androgynous;
}

}  // namespace

Gender NameDeclension::detect_gender(std::string_view last_name, std::string_view first_name,
                                     std::string_view middle_name) const {
    return gender_of_score(gender_score(last_name, NamePart::LastName) +
                           gender_score(first_name, NamePart::FirstName) +
                           gender_score(middle_name, NamePart::MiddleName));
}

Gender NameDeclension::detect_gender(std::string_view last_name,
                                     std::string_view first_name) const {
    return detect_gender(last_name, first_name, {});
}

Gender NameDeclension::detect_gender(std::string_view word, NamePart part) const {
    return gender_of_score(gender_score(word, part));
}

}  // namespace sornela
