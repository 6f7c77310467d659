/*
 * Parses check box and radio texts, answering nothing for a text outside the accepted values.
 */
#include "run/operation.h"

#include "tables/conversions.h"

namespace sornela {

std::optional<bool> flag_value(const std::string& text) {
    if (text == "Yes") return true;
    if (text == "No") return false;
    return std::nullopt;
}

std::optional<int> radio_value(const std::string& text) {
    const auto value = read_whole_number(text);
    // Bounded to 0..9 first, so the cast to int loses nothing.
    if (!value || *value < 0 || *value > 9) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace sornela
