/*
 * Converts between A1-style addresses and 0-based row and column numbers, and moves the references
 * inside a formula's text. The formula shifter scans the text once from left to right, uses the
 * address parser to decide whether a candidate is a real cell, and writes the moved column back as
 * letters. The parsers report failure by returning false and leave their output arguments
 * untouched in that case.
 */
#include "tables/xlsx/cell_references.h"

#include <charconv>

namespace sornela::xlsx {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
    return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool parse_column_letters(std::string_view letters, std::uint32_t& column) {
    // Three letters reach at most 18278 (ZZZ), so the sum below cannot overflow before it is
    // compared with the grid limit.
    if (letters.empty() || letters.size() > 3) return false;
    std::uint32_t number = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!is_upper(c)) return false;
        // Letters are digits 1 to 26 in base 26, with no zero: "AB" gives 1 * 26 + 2 = 28, which
        // becomes column 27 once made 0-based.
        number = number * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (number > kMaxColumns) return false;
    column = number - 1;
    return true;
}

bool parse_cell_reference(std::string_view reference, std::uint32_t& row, std::uint32_t& column) {
    std::size_t split = 0;
    while (split < reference.size() && !is_digit(reference[split])) ++split;
    std::uint32_t number = 0;
    const std::string_view digits = reference.substr(split);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The digits must run to the end of the text, so "B3x" fails, as do "B" without a row, "B0",
    // and a number too large for 32 bits.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || number < 1 ||
        number > kMaxRows)
        return false;
    // The row is stored only after the column has parsed, so a bad column leaves both outputs as
    // they were.
    if (!parse_column_letters(reference.substr(0, split), column)) return false;
    row = number - 1;
    return true;
}

std::string column_letters(std::uint32_t column) {
    std::string letters;
    // Taking 1 off before each division makes up for the missing zero digit. Column 27 starts at n
    // = 28: 27 % 26 = 1 gives 'B', then n = 1 gives 'A' in front, so "AB". Column 25 gives 'Z' and
    // stops.
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// Copies everything that is not a cell reference unchanged. Moved by 1 row and 2 columns,
// "A1+$B$2" becomes "C2+$B$2": a part marked with $ stays in place.
std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t columns) {
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {  // string literal or quoted sheet name, copied as is
            const std::size_t end = formula.find(c, i + 1);
            // A quote without a partner takes the rest of the formula with it. A doubled quote
            // inside a literal reads as two literals side by side, which copies the same text.
            const std::size_t stop = end == std::string_view::npos ? formula.size() : end + 1;
            out.append(formula.substr(i, stop - i));
            i = stop;
            continue;
        }
        // A reference cannot begin in the middle of a name, so the rest of a name is copied
        // character by character once its first character has been rejected.
        if (i > 0 && is_name_char(formula[i - 1])) {
            out += c;
            ++i;
            continue;
        }
        // Try a reference [$]COL[$]ROW at this position.
        std::size_t j = i;
        const bool column_fixed = j < formula.size() && formula[j] == '$';
        if (column_fixed) ++j;
        const std::size_t letters_start = j;
        while (j < formula.size() && is_upper(formula[j])) ++j;
        const std::string_view letters = formula.substr(letters_start, j - letters_start);
        const bool row_fixed = j < formula.size() && formula[j] == '$';
        if (row_fixed) ++j;
        const std::size_t digits_start = j;
        while (j < formula.size() && is_digit(formula[j])) ++j;
        const std::string_view digits = formula.substr(digits_start, j - digits_start);
        std::uint32_t column = 0;
        std::uint32_t row = 0;
        // Keeps function names that look like cells: in "LOG10(A1)" the bracket after LOG10 rules
        // it out, and only A1 moves.
        const bool followed_by_name =
            j < formula.size() && (is_name_char(formula[j]) || formula[j] == '(');
        if (letters.empty() || digits.empty() || followed_by_name ||
            !parse_cell_reference(std::string(letters) + std::string(digits), row, column)) {
            // Only one character is copied, not the whole candidate, so scanning resumes right
            // behind it.
            out += c;
            ++i;
            continue;
        }
        const std::int64_t new_column = column_fixed ? column : column + columns;
        const std::int64_t new_row = row_fixed ? row : row + rows;
        // The sums are signed 64-bit, so a move above row 1 or left of column A shows as a
        // negative number: A1 moved up by one row becomes #REF!.
        if (new_column < 0 || new_column >= kMaxColumns || new_row < 0 || new_row >= kMaxRows) {
            out += "#REF!";
        } else {
            if (column_fixed) out += '$';
            out += column_letters(static_cast<std::uint32_t>(new_column));
            if (row_fixed) out += '$';
            out += std::to_string(new_row + 1);
        }
        i = j;
    }
    return out;
}

}  // namespace sornela::xlsx
