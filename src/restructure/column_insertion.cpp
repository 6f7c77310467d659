/*
 * Moves column references one to the right by editing their text. The three public functions share
 * the same pieces: scan_reference_part splits the text at a position, is_cell and is_whole_column
 * judge the split part, and shifted_part writes it back with its column raised. Formulas take a
 * longer path, a single walk from left to right in which quoted texts, sheet prefixes and brackets
 * are told apart from references. Scanners return the position where they stopped, and the caller
 * goes on from there; no state is kept between calls.
 */
#include "restructure/column_insertion.h"

#include "tables/xlsx/sheet_cells.h"

namespace sornela::merging {

namespace {

// Column indexes count from zero, so the last one is one below the number of columns.
constexpr std::uint32_t kLastColumn = xlsx::kMaxColumns - 1;

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters of names, function names and unquoted sheet names (UTF-8 bytes of other scripts too).
bool is_name_char(char c) {
    return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
           c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}

// A reference part "[$]LETTERS[$]DIGITS", either half optional, found at a position.
struct ReferencePart {
    std::size_t end = 0;
    bool column_fixed = false;
    // Letters and digits are views into the scanned text, so a part must not outlive it.
    std::string_view letters;
    bool row_fixed = false;
    std::string_view digits;
};

// Takes a run of capitals, then a run of digits, without checking that they name a real column or
// row. "$B$3" gives "B" and "3" with both flags set and end 4; "b3" gives an empty part that ends
// where it began.
ReferencePart scan_reference_part(std::string_view text, std::size_t at) {
    ReferencePart part;
    std::size_t i = at;
    if (i < text.size() && text[i] == '$') part.column_fixed = true, ++i;
    const std::size_t letters_start = i;
    while (i < text.size() && is_upper(text[i])) ++i;
    part.letters = text.substr(letters_start, i - letters_start);
    // Without letters, a "$" may belong to the row, so the scan steps back: in "$5" the sign is
    // read again below as the row's.
    if (part.letters.empty()) part.column_fixed = false, i = at;
    const std::size_t before_row = i;
    if (i < text.size() && text[i] == '$') part.row_fixed = true, ++i;
    const std::size_t digits_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    part.digits = text.substr(digits_start, i - digits_start);
    // A "$" without digits is given back, so "B$" ends after the "B" and the caller meets the sign
    // as the next character.
    if (part.digits.empty()) part.row_fixed = false, i = before_row;
    part.end = i;
    return part;
}

std::string written_reference(const ReferencePart& part, std::uint32_t column) {
    std::string text;
    if (part.column_fixed) text += '$';
    text += xlsx::column_letters(column);
    if (part.row_fixed) text += '$';
    text += part.digits;
    return text;
}

// The column of a reference part moved right; `range_end` keeps a range's end in the last
// column where it is (a range over whole rows stays one).
std::optional<std::string> shifted_part(const ReferencePart& part, bool range_end) {
    std::uint32_t column = 0;
    if (!xlsx::parse_column_letters(part.letters, column)) return std::nullopt;
    // Beyond the last column there is nothing to write: a single cell or a range's start there
    // gives nothing, while a range's end stays put, so a range reaching the edge survives one
    // column narrower.
    if (column == kLastColumn && !range_end) return std::nullopt;
    const std::uint32_t moved = column == kLastColumn ? column : column + 1;
    return written_reference(part, moved);
}

bool is_cell(const ReferencePart& part) {
    std::uint32_t row = 0, column = 0;
    // The dollar signs live in the flags, so "$B$3" reaches the parser as "B3".
    return !part.letters.empty() && !part.digits.empty() &&
           xlsx::parse_cell_reference(std::string(part.letters) + std::string(part.digits), row,
                                      column);
}

bool is_whole_column(const ReferencePart& part) {
    std::uint32_t column = 0;
    return !part.letters.empty() && part.digits.empty() &&
           xlsx::parse_column_letters(part.letters, column);
}

// The end of a quoted text starting at `at` (doubled quotes stand for one), past the closing quote.
std::size_t quoted_end(std::string_view text, std::size_t at) {
    // The character found here decides what closes the text, so one scan serves both double-quoted
    // texts and sheet names in apostrophes.
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote runs to the end of the text, so the caller copies the rest and its loop
    // ends.
    return text.size();
}

// The end of a bracketed part starting at `at`, nested brackets included.
std::size_t bracket_end(std::string_view text, std::size_t at) {
    // In "[[a],[b]]" the depth runs 1, 2, 1, 2, 1, 0, and only the last bracket ends the part.
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '[') ++depth;
        if (text[i] == ']' && --depth == 0) return i + 1;
    }
    return text.size();
}

// A sheet prefix "Лист1!", "'Мой лист'!", "Лист1:Лист3!" or "[1]Лист1!" at a position.
struct SheetPrefix {
    std::size_t end = 0;  // 0: none
    bool external = false;
};

SheetPrefix scan_sheet_prefix(std::string_view text, std::size_t at) {
    std::size_t i = at;
    bool external = false;
    if (i < text.size() && text[i] == '[') {
        i = bracket_end(text, i);
        external = true;
    }
    if (i < text.size() && text[i] == '\'') {
        const std::size_t end = quoted_end(text, i);
        // The workbook's bracket can also stand inside the apostrophes, as in "'[1]Мой лист'!A1".
        external = external || text.substr(i, end - i).find('[') != std::string_view::npos;
        i = end;
    } else {
        const std::size_t start = i;
        while (i < text.size() && (is_name_char(text[i]) || text[i] == ':')) ++i;
        if (i == start) return {};
    }
    // Only the "!" makes a prefix: "A1:B2" passes the loop above as a possible pair of sheet names
    // and is turned down here.
    if (i >= text.size() || text[i] != '!') return {};
    return {i + 1, external};
}

struct Rewritten {
    std::size_t end = 0;  // 0: nothing recognised at the position
    std::string text;
};

bool ends_token(std::string_view text, std::size_t at) {
    // The "(" keeps functions such as "LOG10(" from being taken for the cell LOG10, and a name
    // character does the same for "A1_total".
    return at >= text.size() || !(is_name_char(text[at]) || text[at] == '(' || text[at] == '$');
}

// A cell, a cell range's end or a whole-column range at a position, moved right.
Rewritten rewrite_reference(std::string_view text, std::size_t at, bool external) {
    const ReferencePart first = scan_reference_part(text, at);
    // Whole columns are handled as a pair, because a lone "B" may just as well be a name. "B:D"
    // becomes "C:E".
    if (is_whole_column(first) && first.end < text.size() && text[first.end] == ':') {
        const ReferencePart second = scan_reference_part(text, first.end + 1);
        if (!is_whole_column(second) || !ends_token(text, second.end)) return {};
        const std::string original(text.substr(at, second.end - at));
        if (external) return {second.end, original};
        const auto left = shifted_part(first, false);
        const auto right = shifted_part(second, true);
        if (!left || !right) return {second.end, "#REF!"};
        return {second.end, *left + ":" + *right};
    }
    if (!is_cell(first) || !ends_token(text, first.end)) return {};
    if (external) return {first.end, std::string(text.substr(at, first.end - at))};
    // The two cells of a range come here in separate calls, with the colon copied between them, so
    // the character before tells that this one is the end.
    const bool range_end = at > 0 && text[at - 1] == ':';
    const auto moved = shifted_part(first, range_end);
    return {first.end, moved ? *moved : "#REF!"};
}

}  // namespace

std::optional<std::string> shifted_cell(std::string_view reference) {
    const ReferencePart part = scan_reference_part(reference, 0);
    // The cell must fill the whole text, so "B3:C4" and "B3 " give nothing.
    if (part.end != reference.size() || !is_cell(part)) return std::nullopt;
    return shifted_part(part, false);
}

std::string shifted_ranges(std::string_view ranges) {
    std::string out;
    std::size_t i = 0;
    while (i < ranges.size()) {
        const std::size_t space = ranges.find(' ', i);
        const std::size_t end = space == std::string_view::npos ? ranges.size() : space;
        const std::string_view range = ranges.substr(i, end - i);
        // Steps over the space; after the last range this lands past the size and ends the loop.
        i = end + 1;
        if (range.empty()) continue;
        const std::size_t colon = range.find(':');
        std::string moved;
        if (colon == std::string_view::npos) {
            const auto cell = shifted_cell(range);
            // shifted_cell gives nothing both for a cell in the last column and for text that is
            // no cell, so the part is scanned again to drop the first and keep the second.
            if (!cell && scan_reference_part(range, 0).end == range.size() &&
                is_cell(scan_reference_part(range, 0)))
                continue;  // a single cell in the last column has nowhere to go
            moved = cell ? *cell : std::string(range);
        } else {
            const ReferencePart left = scan_reference_part(range, 0);
            const ReferencePart right = scan_reference_part(range, colon + 1);
            // Both sides must be filled by parts of the same kind; rows such as "1:5" or a mix
            // such as "A1:B" are kept as written.
            const bool cells = left.end == colon && right.end == range.size() &&
                               ((is_cell(left) && is_cell(right)) ||
                                (is_whole_column(left) && is_whole_column(right)));
            if (cells) {
                const auto from = shifted_part(left, false);
                const auto to = shifted_part(right, true);
                if (!from || !to) continue;
                moved = *from + ":" + *to;
            } else {
                moved = std::string(range);
            }
        }
        // The space is added only before a range that is kept, so dropped ranges and doubled
        // spaces leave no gap.
        if (!out.empty()) out += ' ';
        out += moved;
    }
    return out;
}

std::string shifted_formula(std::string_view formula) {
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        // A reference may not start inside a name: in "my_B3" the "B" follows a name character and
        // is copied as it is.
        const bool token_start = i == 0 || !is_name_char(formula[i - 1]);
        if (c == '"') {
            const std::size_t end = quoted_end(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (token_start) {
            // The prefix is tried first, so that a sheet named like a cell, as in "A1!B2", keeps
            // its name and only "B2" moves.
            const SheetPrefix prefix = scan_sheet_prefix(formula, i);
            const std::size_t reference_at = prefix.end ? prefix.end : i;
            const Rewritten reference = rewrite_reference(formula, reference_at, prefix.external);
            if (reference.end) {
                out.append(formula.substr(i, reference_at - i));
                out += reference.text;
                i = reference.end;
                continue;
            }
        }
        // Copied in one piece, since a table column titled "B3" in "Таблица1[B3]" would otherwise
        // be moved as a cell.
        if (c == '\'' || c == '[') {  // a quoted name or bracketed part not before a reference
            const std::size_t end = c == '\'' ? quoted_end(formula, i) : bracket_end(formula, i);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace sornela::merging
