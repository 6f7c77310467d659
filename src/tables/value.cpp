/*
 * Converts dates and times to and from microsecond counts and turns cell values into text. Dates
 * go through a day number counted from 1970-01-01, which is negative for earlier dates, so
 * splitting a count needs division that rounds down. Value::to_text picks the formatter by kind,
 * and the date and time formatters share one clock writer.
 */
#include "tables/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sornela {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of operands with different signs
    // is lowered by one: -1 / 400 gives 0, but the floor is -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void append_clock(std::string& out, std::int64_t micros_of_day) {
    // Expects a count that is not negative. 3,661,500,000 gives 3661 seconds and 500,000
    // microseconds, written "01:01:01.500000"; a zero fraction is left out entirely.
    const std::int64_t seconds = micros_of_day / kMicrosPerSecond;
    const std::int64_t micros = micros_of_day % kMicrosPerSecond;
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    out.append(buffer, static_cast<std::size_t>(n));
    if (micros != 0) {
        n = std::snprintf(buffer, sizeof buffer, ".%06d", static_cast<int>(micros));
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool is_valid_date(int year, int month, int day) {
    // The month must be checked before it indexes the table of month lengths below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day) {
    // Years are counted from March, so the leap day falls at the end and month lengths follow one
    // formula. For 1970-01-01, y is 1969, era 4, yoe 369, mp 10 and doy 306; doe is then 135080,
    // and 4 * 146097 + 135080 - 719468 gives 0. The parts are not validated here; is_valid_date
    // does that.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t doe = days - era * 146097;
    // The terms take out leap days before dividing by 365. On the last day of a 400-year era, doe
    // is 146096 and the sum 145999, giving year 399; plain division would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March-based year are January and February, which belong to the next
    // calendar year; the year below gets its extra 1 for them.
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

DateTime DateTime::from_parts(int year, int month, int day, int hour, int minute, int second,
                              int microsecond) {
    // The time is added forward from midnight even before 1970: 1969-12-31 23:00 is minus one day
    // plus 23 hours, or -3,600,000,000.
    return DateTime{days_from_civil(year, month, day) * kMicrosPerDay +
                    TimeOfDay::from_parts(hour, minute, second, microsecond).micros};
}

TimeOfDay TimeOfDay::from_parts(int hour, int minute, int second, int microsecond) {
    return TimeOfDay{((std::int64_t{hour} * 60 + minute) * 60 + second) * kMicrosPerSecond +
                     microsecond};
}

double Value::number() const {
    // Any kind other than Whole or Fractional makes std::get throw std::bad_variant_access. Whole
    // numbers beyond 2^53 may be rounded.
    return kind() == ValueKind::Whole ? static_cast<double>(whole()) : fractional();
}

// Shortest round-trip digits; plain notation for 1e-4 <= |v| < 1e16, else exponent notation.
std::string format_fractional(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Scientific form separates the digits from the exponent, so both notations can be built from
    // the same shortest digits. 12.5 arrives as "1.25e+01" and becomes digits "125" with exponent
    // 1.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    // The sign is read from the text because a comparison with zero would lose it for negative
    // zero, which comes out as "-0.0".
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    // std::from_chars accepts a minus sign but not a plus sign.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    std::string out = negative ? "-" : "";
    if (value == 0.0 || (exponent >= -4 && exponent < 16)) {
        // The point position selects the layout: 0.001 has point -2 and gets two zeros after "0.";
        // digits "12" with point 2 give "12.0"; digits "125" with point 2 give "12.5".
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(point) - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    char exp_buffer[16];
    const int n = std::snprintf(exp_buffer, sizeof exp_buffer, "e%c%02d", exponent < 0 ? '-' : '+',
                                std::abs(exponent));
    out.append(exp_buffer, static_cast<std::size_t>(n));
    return out;
}

std::string format_date_time(DateTime dt) {
    // Rounding down keeps the time of day from going negative: -1 microsecond is day -1 with
    // 86,399,999,999 left, thus 1969-12-31 23:59:59.999999.
    const std::int64_t days = floor_div(dt.micros, kMicrosPerDay);
    const CivilDate date = civil_from_days(days);
    char buffer[32];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d ", date.year, date.month, date.day);
    std::string out(buffer, static_cast<std::size_t>(n));
    append_clock(out, dt.micros - days * kMicrosPerDay);
    return out;
}

std::string format_time(TimeOfDay t) {
    std::string out;
    append_clock(out, t.micros);
    return out;
}

std::string Value::to_text() const {
    switch (kind()) {
        case ValueKind::Missing:
            return "nan";
        case ValueKind::Text:
            return text();
        case ValueKind::Whole:
            return std::to_string(whole());
        case ValueKind::Fractional:
            return format_fractional(fractional());
        case ValueKind::DateTime:
            return format_date_time(date_time());
        case ValueKind::Time:
            return format_time(time());
        case ValueKind::Boolean:
            return boolean() ? "True" : "False";
    }
    return {};
}

const char* value_kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Missing:
            return "missing";
        case ValueKind::Text:
            return "text";
        case ValueKind::Whole:
            return "int";
        case ValueKind::Fractional:
            return "float";
        case ValueKind::DateTime:
            return "datetime";
        case ValueKind::Time:
            return "time";
        case ValueKind::Boolean:
            return "bool";
    }
    return "";
}

}  // namespace sornela
