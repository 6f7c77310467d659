/*
 * Classifies Unicode characters and cleans UTF-8 text: white space, case and decimal digits. The
 * text functions convert to code points or to Qt's strings, work there and convert back to UTF-8.
 * White-space collapsing, trimming and digit extraction first test for pure ASCII and then work on
 * the bytes directly, which must give the same result as the general path. No state is kept
 * between calls.
 */
#include "tables/unicode_text.h"

#include <QChar>
#include <QString>
#include <algorithm>

namespace sornela {

namespace {

bool is_ascii(const std::string& text) {
    // The cast matters where char is signed: a UTF-8 lead byte would be negative there and pass as
    // less than 0x80.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lists are mostly plain ASCII texts; those are cleaned byte by byte.
std::string collapse_ascii_white_space(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    bool pending_space = false;
    for (char c : text) {
        if (is_ascii_white_space(c)) {
            // A space is only noted here and written before the next visible character, so " a  b
            // " gives "a b": nothing is pending while the result is empty, and a trailing run is
            // dropped.
            pending_space = !result.empty();
            continue;
        }
        if (pending_space) result += ' ';
        pending_space = false;
        result += c;
    }
    return result;
}

}  // namespace

bool is_white_space(char32_t c) { return QChar::isSpace(c); }

bool is_white_space_or_separator(char32_t c) {
    return is_white_space(c) || (c >= 0x1C && c <= 0x1F);
}

bool is_decimal_digit(char32_t c) { return QChar::isDigit(c); }

bool is_word_character(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

std::u32string to_code_points(const std::string& text) {
    // Going through UTF-32 makes a character beyond U+FFFF one element, where QString would hold
    // two surrogates. Qt puts U+FFFD in place of malformed UTF-8.
    return QString::fromUtf8(text).toStdU32String();
}

std::string to_utf8(const std::u32string& text) {
    return QString::fromStdU32String(text).toStdString();
}

std::string lower_case(const std::string& text) {
    return QString::fromUtf8(text).toLower().toStdString();
}

std::u32string upper_case(char32_t c) {
    return QString::fromUcs4(&c, 1).toUpper().toStdU32String();
}

std::string collapse_white_space(const std::string& text) {
    if (is_ascii(text)) return collapse_ascii_white_space(text);
    std::u32string result;
    bool pending_space = false;
    for (char32_t c : to_code_points(text)) {
        if (is_white_space(c)) {
            pending_space = !result.empty();
            continue;
        }
        if (pending_space) result += U' ';
        pending_space = false;
        result += c;
    }
    return to_utf8(result);
}

std::string trim_white_space(const std::string& text) {
    if (is_ascii(text)) {
        const auto first = std::find_if_not(text.begin(), text.end(), is_ascii_white_space);
        const auto last = std::find_if_not(text.rbegin(), text.rend(), is_ascii_white_space).base();
        // For empty or all-blank text the forward search stops at the end and the backward one at
        // the beginning, so first is not before last and no range may be built from them.
        return first < last ? std::string(first, last) : std::string();
    }
    const std::u32string chars = to_code_points(text);
    const auto first = std::find_if_not(chars.begin(), chars.end(), is_white_space);
    const auto last = std::find_if_not(chars.rbegin(), chars.rend(), is_white_space).base();
    return first < last ? to_utf8(std::u32string(first, last)) : std::string();
}

std::string remove_white_space(const std::string& text) {
    std::u32string result = to_code_points(text);
    std::erase_if(result, is_white_space);
    return to_utf8(result);
}

std::u32string decimal_digits(const std::string& text) {
    std::u32string digits;
    if (is_ascii(text)) {
        for (char c : text)
            if (c >= '0' && c <= '9') digits += static_cast<char32_t>(c);
        return digits;
    }
    for (char32_t c : to_code_points(text))
        if (is_decimal_digit(c)) digits += c;
    return digits;
}

}  // namespace sornela
