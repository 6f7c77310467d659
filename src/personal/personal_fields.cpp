#include "personal/personal_fields.h"

#include <QDate>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "tables/text_pool.h"
#include "tables/unicode_text.h"

namespace sornela {

namespace {

using Keywords = std::vector<std::string>;

std::string cell_text(const Value& value) {
    return value.is_text() ? value.text() : value.to_text();
}

// Headers are tested in lower case by plain substrings.
bool header_contains_any(const std::string& lowered, const Keywords& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& k) { return lowered.find(k) != std::string::npos; });
}

bool header_contains_all(const std::string& lowered, const Keywords& words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return lowered.find(w) != std::string::npos; });
}

std::string lowered_header(const Column& column) { return lower_case(column.name().to_text()); }

std::vector<std::size_t> columns_where(const Table& table,
                                       const std::function<bool(const Column&)>& matches) {
    std::vector<std::size_t> found;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        if (matches(table.column(c))) found.push_back(c);
    return found;
}

std::vector<std::size_t> columns_with_any(const Table& table, const Keywords& keywords) {
    return columns_where(
        table, [&](const Column& c) { return header_contains_any(lowered_header(c), keywords); });
}

std::vector<std::size_t> columns_with_all(const Table& table, const Keywords& words) {
    return columns_where(
        table, [&](const Column& c) { return header_contains_all(lowered_header(c), words); });
}

// A long text that many cells show is rewritten once, and stays one text for all of them.
void rewrite_columns(Table& table, const std::vector<std::size_t>& columns,
                     const std::function<Value(const Value&)>& rewrite) {
    SharedTextMemo<Value> rewritten;
    for (std::size_t c : columns)
        for (Value& v : table.column(c).mutable_values())
            v = rewrite_held_text_once(rewritten, v, rewrite);
}

std::string two_digits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

std::string date_text(CivilDate date) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", date.year);
    std::string text = two_digits(date.day);
    text += '.';
    text += two_digits(date.month);
    text += '.';
    text += year;
    return text;
}

// The value of a run of decimal digits of any script; nothing if a character is not one.
std::optional<int> digits_value(std::u32string_view digits) {
    int value = 0;
    for (char32_t c : digits) {
        if (!is_decimal_digit(c)) return std::nullopt;
        value = value * 10 + QChar::digitValue(c);
    }
    return value;
}

// Fields of a text made of digit runs of fixed or bounded lengths and fixed separators; the
// pattern holds 'd' for a digit that must be there, 'o' for one that may be, any other
// character for itself.
std::optional<std::vector<int>> read_fields(std::u32string_view text, std::u32string_view pattern) {
    std::vector<int> fields;
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        if (pattern[p] != U'd' && pattern[p] != U'o') {
            if (at >= text.size() || text[at] != pattern[p]) return std::nullopt;
            ++at, ++p;
            continue;
        }
        std::size_t start = at;
        for (; p < pattern.size() && (pattern[p] == U'd' || pattern[p] == U'o'); ++p) {
            const bool digit_here = at < text.size() && is_decimal_digit(text[at]);
            if (digit_here)
                ++at;
            else if (pattern[p] == U'd')
                return std::nullopt;
        }
        fields.push_back(*digits_value(text.substr(start, at - start)));
    }
    if (at != text.size()) return std::nullopt;
    return fields;
}

std::optional<CivilDate> real_date(int year, int month, int day) {
    if (!is_valid_date(year, month, day)) return std::nullopt;
    return CivilDate{year, month, day};
}

// The text form of a date cell: year-month-day hours:minutes:seconds.
std::optional<CivilDate> date_time_reading(std::u32string_view text) {
    const auto f = read_fields(text, U"dddd-do-do do:do:do");
    if (!f) return std::nullopt;
    if ((*f)[3] > 23 || (*f)[4] > 59 || (*f)[5] > 59) return std::nullopt;
    return real_date((*f)[0], (*f)[1], (*f)[2]);
}

bool is_after(CivilDate date, CivilDate today) {
    return days_from_civil(date.year, date.month, date.day) >
           days_from_civil(today.year, today.month, today.day);
}

std::string bad_date(const std::string& text) {
    std::string message = "Ошибка: ";
    message += text;
    message += ", проверьте  правильность даты";
    return message;
}

std::string future_date(CivilDate date) {
    std::string message = "Ошибка: ";
    message += date_text(date);
    message += ", превышает текущую дату. Проверьте значение или системное время на компьютере";
    return message;
}

// Steps after the date-time form: dd.mm.yyyy, yyyy-mm-dd, then any eight digits.
std::optional<CivilDate> written_date(const std::u32string& chars) {
    if (const auto f = read_fields(chars, U"dd.dd.dddd"))
        return real_date((*f)[2], (*f)[1], (*f)[0]);
    if (const auto f = read_fields(chars, U"dddd-dd-dd"))
        return real_date((*f)[0], (*f)[1], (*f)[2]);
    std::u32string digits;
    std::copy_if(chars.begin(), chars.end(), std::back_inserter(digits), is_decimal_digit);
    if (digits.size() != 8) return std::nullopt;
    const std::u32string_view d = digits;
    return real_date(*digits_value(d.substr(4, 4)), *digits_value(d.substr(2, 2)),
                     *digits_value(d.substr(0, 2)));
}

std::string with_digit_count(const char* before, const std::string& value, std::size_t count) {
    std::string message = before;
    message += value;
    message += " -";
    message += std::to_string(count);
    message += " цифр";
    return message;
}

std::string quoted_error(const char* before, const std::string& value) {
    std::string message = before;
    message += value;
    return message;
}

// A passport field: missing gives `empty`, exactly `length` digits the digits formatted,
// anything else the error text.
std::string check_digits_field(const Value& value, const char* empty, std::size_t length,
                               const char* error,
                               const std::function<std::u32string(const std::u32string&)>& format) {
    if (value.is_missing()) return empty;
    const std::string text = cell_text(value);
    const std::u32string digits = decimal_digits(text);
    if (digits.size() != length) return quoted_error(error, text);
    return to_utf8(format(digits));
}

std::u32string as_is(const std::u32string& digits) { return digits; }

bool is_cyrillic(char32_t c) {
    return (c >= U'а' && c <= U'я') || (c >= U'А' && c <= U'Я') || c == U'ё' || c == U'Ё';
}

bool is_latin(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::u32string joined_letters(const std::u32string& letters, char32_t separator) {
    std::u32string joined;
    for (char32_t c : letters) {
        if (!joined.empty()) joined += separator;
        joined += c;
    }
    return joined;
}

// Whether a UTF-8 text holds both a Latin letter and a Cyrillic one (а to я, А to Я, ё, Ё); a text
// without both cannot hold a mixed word, and most cells are let through on this quick look.
bool may_mix_alphabets(const std::string& text) {
    bool latin = false, cyrillic = false;
    for (std::size_t i = 0; i < text.size() && !(latin && cyrillic); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) latin = true;
        if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            cyrillic = cyrillic ||
                       (c == 0xD0 && (next == 0x81 || (next >= 0x90 && next <= 0xBF))) ||
                       (c == 0xD1 && (next == 0x91 || (next >= 0x80 && next <= 0x8F)));
        }
    }
    return latin && cyrillic;
}

std::vector<std::u32string> words_of(const std::u32string& text) {
    std::vector<std::u32string> words(1);
    for (char32_t c : text) {
        if (is_word_character(c))
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

}  // namespace

bool contains_error(const Value& value) {
    return value.is_text() && value.text().find(kErrorWord) != std::string::npos;
}

std::string capitalize_fio(const std::string& text) {
    if (text == kNotFilled) return text;
    const std::u32string chars = to_code_points(text);
    std::u32string result;
    std::size_t word_begin = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        if (i < chars.size() && chars[i] != U' ') continue;
        if (i > word_begin) {
            result += upper_case(chars[word_begin]);
            result += to_code_points(
                lower_case(to_utf8(chars.substr(word_begin + 1, i - word_begin - 1))));
        }
        if (i < chars.size()) result += U' ';
        word_begin = i + 1;
    }
    return to_utf8(result);
}

DateReading convert_to_date_prep_list(const std::string& text, CivilDate today) {
    if (text.find(kErrorWord) != std::string::npos) return text;
    const std::u32string chars = to_code_points(text);
    std::optional<CivilDate> date = date_time_reading(chars);
    if (!date) date = written_date(chars);
    if (!date) return bad_date(text);
    if (is_after(*date, today)) return future_date(*date);
    return *date;
}

namespace preparation_list {
std::string date_reading_text(const DateReading& reading) {
    if (const auto* date = std::get_if<CivilDate>(&reading)) return date_text(*date);
    std::string text = "Ошибка - ";
    text += std::get<std::string>(reading);
    return text;
}
}  // namespace preparation_list

std::string check_snils(const Value& value) {
    if (value.is_missing()) return kNotFilled;
    const std::string text = cell_text(value);
    const std::u32string d = decimal_digits(text);
    if (d.size() != 11)
        return with_digit_count("Ошибка: В СНИЛС должно быть 11 цифр - ", text, d.size());
    return to_utf8(d.substr(0, 3) + U"-" + d.substr(3, 3) + U"-" + d.substr(6, 3) + U" " +
                   d.substr(9, 2));
}

std::string check_inn(const Value& value) {
    if (value.is_missing()) return kNotFilledError;
    const std::string text = cell_text(value);
    const std::u32string d = decimal_digits(text);
    if (d.size() != 12)
        return with_digit_count("Ошибка: (ИНН физлица состоит из 12 цифр)- ", text, d.size());
    return to_utf8(d);
}

std::string check_series_passport(const Value& value) {
    return check_digits_field(value, kNotFilledError, 4,
                              "Ошибка: в серии паспорта должно быть 4 цифры - ", as_is);
}

std::string check_number_passport(const Value& value) {
    return check_digits_field(value, kNotFilledError, 6,
                              "Ошибка: в номере паспорта должно быть 6 цифр - ", as_is);
}

std::string check_code_passport(const Value& value) {
    return check_digits_field(
        value, kNotFilled, 6,
        "Ошибка: в коде подразделения должно быть 6 цифр в формате XXX-XXX - ",
        [](const std::u32string& d) { return d.substr(0, 3) + U"-" + d.substr(3, 3); });
}

std::string check_phone_number(const Value& value) {
    if (value.is_missing()) return kNotFilledError;
    return to_utf8(decimal_digits(cell_text(value)));
}

std::optional<std::string> check_mixing(const std::string& word) {
    std::u32string cyrillic, latin;
    for (char32_t c : to_code_points(word)) {
        if (is_cyrillic(c))
            cyrillic += c;
        else if (is_latin(c))
            latin += c;
    }
    if (cyrillic.empty() || latin.empty()) return std::nullopt;
    std::string finding = "Ошибка: в слове " + word;
    if (cyrillic.size() > latin.size()) {
        finding += " найдены английские буквы: ";
        finding += to_utf8(joined_letters(latin, U','));
    } else if (latin.size() > cyrillic.size()) {
        finding += " найдены русские буквы: ";
        finding += to_utf8(joined_letters(cyrillic, U','));
    } else {
        finding += " найдены русские буквы: ";
        finding += to_utf8(joined_letters(cyrillic, U','));
        finding += " и английские буквы: ";
        finding += to_utf8(joined_letters(latin, U';'));
    }
    return finding;
}

Value find_mixing_alphabets(const Value& value) {
    if (value.is_missing()) return value;
    const std::string text = cell_text(value);
    if (!may_mix_alphabets(text)) return value;
    std::string findings;
    for (const std::u32string& word : words_of(to_code_points(text))) {
        const auto finding = check_mixing(to_utf8(word));
        if (!finding) continue;
        if (!findings.empty()) findings += "; ";
        findings += *finding;
    }
    if (findings.empty()) return value;
    std::string marked = "Ошибка: в тексте ";
    marked += text;
    marked += " ";
    marked += kMixingMarker;
    marked += " ";
    marked += findings;
    return Value(std::move(marked));
}

CivilDate local_today() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

Table prepare_fio_text_columns(Table table, const Keywords& keywords) {
    rewrite_columns(table, columns_with_any(table, keywords), [](const Value& v) {
        return Value(capitalize_fio(v.is_missing() ? std::string(kNotFilledError)
                                                   : collapse_white_space(cell_text(v))));
    });
    return table;
}

Table prepare_date_column(Table table, const Keywords& keywords, CivilDate today) {
    rewrite_columns(table, columns_with_any(table, keywords), [today](const Value& v) {
        const std::string text = v.is_missing() ? std::string(kNotFilledError) : cell_text(v);
        return Value(preparation_list::date_reading_text(convert_to_date_prep_list(text, today)));
    });
    return table;
}

Table prepare_snils(Table table, const std::string& keyword) {
    rewrite_columns(table, columns_with_any(table, {keyword}),
                    [](const Value& v) { return Value(check_snils(v)); });
    return table;
}

Table prepare_inn_column(Table table, const Keywords& keywords) {
    rewrite_columns(table, columns_with_any(table, keywords),
                    [](const Value& v) { return Value(check_inn(v)); });
    return table;
}

Table prepare_passport_column(Table table) {
    const auto series = columns_with_all(table, {"серия", "паспорт"});
    const auto number = columns_with_all(table, {"номер", "паспорт"});
    const auto code = columns_with_all(table, {"код", "подразд"});
    rewrite_columns(table, series, [](const Value& v) { return Value(check_series_passport(v)); });
    rewrite_columns(table, number, [](const Value& v) { return Value(check_number_passport(v)); });
    rewrite_columns(table, code, [](const Value& v) { return Value(check_code_passport(v)); });
    return table;
}

Table prepare_phone_columns(Table table, const std::string& keyword) {
    rewrite_columns(table, columns_with_any(table, {keyword}),
                    [](const Value& v) { return Value(check_phone_number(v)); });
    return table;
}

Table prepare_email_columns(Table table, const std::string& keyword) {
    const auto columns = columns_where(table, [&](const Column& c) {
        return header_contains_all(lowered_header(c), {"электрон", "почта"}) ||
               c.name().to_text().find(keyword) != std::string::npos;
    });
    rewrite_columns(table, columns, [](const Value& v) {
        return v.is_missing() ? Value(kNotFilledError) : Value(remove_white_space(cell_text(v)));
    });
    return table;
}

Table mark_mixing_alphabets(Table table) {
    std::vector<std::size_t> every_column(table.column_count());
    for (std::size_t c = 0; c < every_column.size(); ++c) every_column[c] = c;
    rewrite_columns(table, every_column, find_mixing_alphabets);
    return table;
}

}  // namespace sornela
