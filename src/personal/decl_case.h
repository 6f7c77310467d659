#pragma once

#include <array>
#include <optional>
#include <string>

#include "personal/name_declension.h"
#include "run/operation.h"

// The declension tab's operation: a column of full names declined into five cases, with the
// initials forms of the name in every case.
namespace sornela {

//! Which comes first in an initials form: the last name ("ФИ": Иванов И.О.) or the initials
//! ("ИФ": И.О. Иванов).
enum class InitialsOrder { LastNameFirst, InitialsFirst };
//! Whether an initial's point is followed by a space ("пробел": И. О.) or not ("без пробела":
//! И.О.).
enum class InitialsSpacing { NoSpace, Space };

//! The 29 columns the operation puts after the name column, in order.
const std::array<std::string, 29>& declension_column_names();

//! What the declension tab asks for, in the command line's order.
struct DeclensionRequest {
    //! The column of full names, as typed.
    std::string name_column;
    Slot data_file;
    Slot output_folder;
};

//! Declines the full names of a column of the first sheet into five cases, adds their initials
//! forms and writes the whole table with the 29 new columns into the folder.
const Operation<DeclensionRequest>& declension_fio_by_case_operation();

//! A full name of three words (last, first, middle name) or two (last and first name) declined;
//! any other number of words gives the word-count message.
std::string decl_on_case(const std::string& full_name, GrammaticalCase grammatical_case);

//! A last name declined; each piece of a double one on its own. Three or more pieces cannot be
//! declined.
std::string case_lastname(const NameDeclension& facility, const std::string& last_name,
                          Gender gender, GrammaticalCase grammatical_case);

//! A declined first name with both pieces of a double one capitalised.
std::string capitalize_double_name(const std::string& declined_first_name);

//! The gender of a full name of three parts.
Gender detect_gender(const NameDeclension& facility, const std::string& last_name,
                     const std::string& first_name, const std::string& middle_name);
//! The gender of a last and a first name.
Gender detect_gender_two_part(const NameDeclension& facility, const std::string& last_name,
                              const std::string& first_name);

//! The initials form of a full name (Иванов И.О., И. О. Иванов…); a text of other than two or
//! three words is returned as it is.
std::string create_initials(const std::string& text, InitialsOrder order, InitialsSpacing spacing);

}  // namespace sornela
