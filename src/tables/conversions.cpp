/*
 * Cell values and typed texts become whole numbers, fractional numbers, dates or column positions
 * here, and input that spells none becomes a fallback such as 0 or the empty text instead of an
 * error. The small readers at the top check the full shape of a text before `std::from_chars` or
 * `std::stoi` runs, because those calls would accept a valid beginning and ignore the rest. The
 * readers report failure with `std::nullopt`, and the public conversions turn that into their
 * fallback. No state is kept between calls.
 */
#include "tables/conversions.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace sornela {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns a view into the caller's characters, so the result must not outlive them.
std::string_view strip(std::string_view text) {
    constexpr std::string_view kSpaces = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(kSpaces);
    // A text of spaces alone ends here, so the search for the last character below finds one.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

bool all_digits(std::string_view text) {
    // Without this an empty text would pass as a number.
    if (text.empty()) return false;
    for (char c : text)
        if (!is_digit(c)) return false;
    return true;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Digits with at most one point and at least one digit, then an optional exponent.
bool is_decimal_literal(std::string_view text) {
    std::size_t i = 0, digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    // Digits on either side of the point are enough: "5." and ".5" pass, while "." alone stops at
    // the zero count below.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs a digit and must run to the end, so "1e" and "1e5x" are refused.
        if (!all_digits(text.substr(i))) return false;
        return true;
    }
    return i == text.size();
}

std::optional<double> spelled_float(std::string_view text) {
    text = strip(text);
    bool negative = false;
    // The sign is taken off by hand because `std::from_chars` accepts no leading plus. A second
    // sign then fails the literal check, so "--5" is refused.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::string lower = lower_ascii(text);
    double value = 0;
    if (lower == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (lower == "inf" || lower == "infinity") {
        value = std::numeric_limits<double>::infinity();
    } else if (is_decimal_literal(text)) {
        // The literal check has already covered the whole text, so the end position returned here
        // needs no test.
        std::from_chars(text.data(), text.data() + text.size(), value);
    } else {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Both characters must be known digits; nothing is checked here.
int two_digits(std::string_view digits, std::size_t at) {
    return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

// The empty text stands for an impossible date, so callers can tell the outcomes apart with
// `is_text()`. Negative time fields are not tested, as the fields passed in come from digits
// alone.
Value date_or_empty(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    if (!is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return Value("");
    return DateTime::from_parts(year, month, day, hour, minute, second);
}

// "%Y-%m-%d %H:%M:%S": four-digit year, the other fields one or two digits.
std::optional<Value> read_iso_date_time(std::string_view text) {
    int fields[6];
    const char separators[] = {'-', '-', ' ', ':', ':'};
    std::size_t pos = 0;
    for (int f = 0; f < 6; ++f) {
        // Each round reads one field and then its separator. "2024-1-5 7:03:09" gives 2024, 1, 5,
        // 7, 3, 9; a fifth year digit stops at the separator test.
        const std::size_t start = pos;
        while (pos < text.size() && is_digit(text[pos]) && pos - start < (f == 0 ? 4u : 2u)) ++pos;
        const std::size_t length = pos - start;
        if (f == 0 ? length != 4 : (length < 1 || length > 2)) return std::nullopt;
        std::from_chars(text.data() + start, text.data() + pos, fields[f]);
        if (f < 5) {
            if (pos >= text.size() || text[pos] != separators[f]) return std::nullopt;
            ++pos;
        }
    }
    // The sixth field has no separator after it, so trailing characters are caught here.
    if (pos != text.size()) return std::nullopt;
    const Value date =
        date_or_empty(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    if (date.is_text()) return std::nullopt;
    return date;
}

bool is_day_month_year(std::string_view text) {
    // The size test comes first and keeps the fixed positions after it within the text.
    return text.size() == 10 && text[2] == '.' && text[5] == '.' && all_digits(text.substr(0, 2)) &&
           all_digits(text.substr(3, 2)) && all_digits(text.substr(6, 4));
}

}  // namespace

std::optional<std::int64_t> read_whole_number(std::string_view text) {
    text = strip(text);
    // `std::from_chars` reads a minus but not a plus, so the plus has to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (!all_digits(digits)) return std::nullopt;
    std::int64_t result = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Digits beyond the 64-bit range give no number, not a clamped one.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return result;
}

std::int64_t convert_to_int(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Whole:
            return value.whole();
        case ValueKind::Fractional: {
            const double v = std::trunc(value.fractional());
            // Casting a double outside the 64-bit range is undefined, so NaN, infinities and sizes
            // from 9.2e18, just under 2^63, become 0. Other values lose their fraction towards
            // zero: -2.7 gives -2.
            if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
            return static_cast<std::int64_t>(v);
        }
        case ValueKind::Boolean:
            return value.boolean() ? 1 : 0;
        case ValueKind::Text:
            // Only whole spellings count here: "12" gives 12, but "2.7" gives 0, unlike the
            // fractional value 2.7, which gives 2.
            return read_whole_number(value.text()).value_or(0);
        default:
            return 0;
    }
}

Value number_or_zero(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Whole:
        case ValueKind::Fractional:
            return value.number();
        case ValueKind::Boolean:
            return value.boolean() ? 1.0 : 0.0;
        case ValueKind::Text:
            // A text that spells a number gives a double even when it is whole, so "12" becomes
            // 12.0, whereas the fallback is an integer zero.
            if (const auto number = spelled_float(value.text())) return *number;
            return std::int64_t{0};
        default:
            return std::int64_t{0};
    }
}

Value date_from_text(const Value& value) {
    if (!value.is_text()) return Value("");
    const std::string_view text = value.text();
    if (const auto date_time = read_iso_date_time(text)) return *date_time;
    if (is_day_month_year(text)) {
        return date_or_empty(std::stoi(std::string(text.substr(6, 4))), two_digits(text, 3),
                             two_digits(text, 0));
    }
    // Last resort: drop everything but digits and read them as day, month, year, so "31-12-2023"
    // becomes 31122023 and then 31 December 2023.
    std::string digits;
    for (char c : text)
        if (is_digit(c)) digits += c;
    // A text in the ISO shape has at least nine digits, so one refused above for an impossible
    // date cannot be reread here.
    if (digits.size() != 8) return Value("");
    return date_or_empty(std::stoi(digits.substr(4, 4)), two_digits(digits, 2),
                         two_digits(digits, 0));
}

std::string day_month_year_text(const Value& value) {
    if (value.kind() != ValueKind::DateTime) return "";
    const std::string text = format_date_time(value.date_time());  // "YYYY-MM-DD HH:MM:SS"
    // Picks the parts by fixed position: day at 8, month at 5, year at 0.
    return text.substr(8, 2) + "." + text.substr(5, 2) + "." + text.substr(0, 4);
}

// Order and duplicates are kept: "3.1, 3" becomes "3,1,3" and gives 2, 0, 2. Dropped characters do
// not separate, so "1 2" is column 12.
std::vector<long long> column_positions_of_entry(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (c == '.')
            kept += ',';
        else if ((c >= '0' && c <= '9') || c == ',')
            kept += c;
    }
    std::vector<long long> positions;
    std::size_t start = 0;
    // With no comma left, `comma` is the size and the next start lies past it, which ends the loop
    // after the last piece.
    while (start <= kept.size()) {
        const std::size_t comma = std::min(kept.find(',', start), kept.size());
        const std::string piece = kept.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty()) continue;
        if (piece == "0") {
            positions.push_back(0);
            continue;
        }
        long long number = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        // A number too large to hold becomes the highest position instead of being dropped, so the
        // entry still yields a position for that piece.
        positions.push_back(ec == std::errc() ? number - 1 : LLONG_MAX);
    }
    return positions;
}

}  // namespace sornela
