#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// Declension of Russian personal names by case, and the gender a name tells, driven by a table
// of endings and exceptions (resources/name_declension.txt).
namespace sornela {

enum class Gender { Male, Female, Androgynous };

enum class NamePart { LastName, FirstName, MiddleName };

//! The cases a name is declined into; the nominative is the name as written.
enum class GrammaticalCase { Genitive, Dative, Accusative, Instrumental, Prepositional };

inline constexpr std::size_t kDeclinedCaseCount = 5;
inline constexpr std::array<GrammaticalCase, kDeclinedCaseCount> kDeclinedCases{
    GrammaticalCase::Genitive, GrammaticalCase::Dative, GrammaticalCase::Accusative,
    GrammaticalCase::Instrumental, GrammaticalCase::Prepositional};

//! Why a table of rules was refused: the line (1-based) and what is wrong with it.
struct DeclensionTableError {
    std::size_t line = 0;
    std::string reason;
};

class DeclensionRules;

//! Declines the parts of a full name and tells their gender. Words are UTF-8; their letter case
//! is kept, and the letters a form adds follow it (upper case after an upper-case word).
//! Words joined by "-" or a space decline each on its own (Салтыков-Щедрин, Анна-Мария).
class NameDeclension {
  public:
    //! The program's own table ("name_declension.txt", found as `find_resource` finds it: beside
    //! the program, then in the installation's data folder) when it is there and well formed,
    //! else the copy built into the program. Loaded once.
    static const NameDeclension& standard();
    //! A facility for the rules of a table in the file format.
    static std::variant<NameDeclension, DeclensionTableError> from_table(std::string_view table);

    //! The gender a last, first and middle name tell together; empty parts tell nothing.
    Gender detect_gender(std::string_view last_name, std::string_view first_name,
                         std::string_view middle_name) const;
    //! The gender a last and a first name tell together.
    Gender detect_gender(std::string_view last_name, std::string_view first_name) const;
    //! The gender one part tells on its own.
    Gender detect_gender(std::string_view word, NamePart part) const;

    //! The word declined as the part of a name of that gender; a word no rule knows stays as it is.
    std::string decline(std::string_view word, NamePart part, Gender gender,
                        GrammaticalCase grammatical_case) const;

  private:
    explicit NameDeclension(std::shared_ptr<const DeclensionRules> rules);
    //! Male scores above zero, female below; nothing when no rule knows the word.
    int gender_score(std::string_view word, NamePart part) const;

    std::shared_ptr<const DeclensionRules> rules_;
};

}  // namespace sornela
