/*
 * Applies the named filters of the template language to a value and measures text in UTF-8
 * characters. apply_filter picks the filter by comparing names in turn and hands the longer ones
 * to the helpers before it. Text is mostly fetched through the Budget, which the filters share and
 * which accounts for the work and size of results; case changes, trimming and cutting then run on
 * QString and return as UTF-8. A name that matches nothing fails. The two functions at the end
 * work on raw bytes and need neither Qt nor a budget.
 */
#include "documents/template_filters.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "tables/text_convert.h"

namespace sornela::docs::rendering {

namespace {

// A fractional number as a whole one, when it fits.
std::optional<Whole> whole_of(double d) {
    // NaN would pass both range comparisons below, and converting it to an integer is undefined,
    // so it has to leave here.
    if (!std::isfinite(d)) return std::nullopt;
    // Truncation goes towards zero: 2.7 becomes 2 and -2.7 becomes -2.
    const double truncated = std::trunc(d);
    // 2^63 is exact as a double; every double below it converts.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<Whole>(truncated);
}

// A float outside the 64-bit range fails, while text that is no number or is too large gives the
// fallback.
TemplateValue to_int(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_int()) return v;
    if (v.is_bool()) return Whole{v.as_bool()};
    if (v.is_float()) {
        if (const auto n = whole_of(v.as_number())) return *n;
        fail("number out of range of whole numbers");
    }
    bool ok = false;
    const QString text = to_qstring(v.to_string()).trimmed();
    // The whole-number reading comes first because a double cannot hold each large integer:
    // 9007199254740993 would come back as 9007199254740992. Text such as "12.7" is refused here
    // and becomes 12 through the double below.
    const qlonglong n = text.toLongLong(&ok);
    if (ok) return static_cast<Whole>(n);
    const double d = text.toDouble(&ok);
    if (!ok) return fallback;
    if (const auto whole = whole_of(d)) return *whole;
    return fallback;
}

TemplateValue to_float(const TemplateValue& v, const TemplateValue& fallback) {
    if (v.is_number()) return v.as_number();
    bool ok = false;
    const double d = to_qstring(v.to_string()).trimmed().toDouble(&ok);
    return ok ? TemplateValue(d) : fallback;
}

// Everything is lowered first, then each letter that begins a word is raised: "иван-пётр 2й"
// becomes "Иван-Пётр 2й".
TemplateValue title_case(const TemplateValue& v) {
    QString text = to_qstring(v.to_string()).toLower();
    bool start = true;
    for (QChar& c : text) {
        if (c.isLetter()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            // A digit does not begin a new word, so the letter after "2" stays small; a space,
            // hyphen or other sign does.
            start = !c.isDigit();
        }
    }
    return to_utf8(text);
}

// "replace": the size of the result is bounded before it is made.
TemplateValue replaced(const TemplateValue& v, const std::vector<TemplateValue>& args,
                       Budget& budget) {
    if (args.size() < 2) fail("replace needs two arguments");
    const std::string text = budget.text_of(v), before = budget.text_of(args[0]),
                      after = budget.text_of(args[1]);
    const QString text16 = to_qstring(text), before16 = to_qstring(before);
    // The search is paid for before it runs, in proportion to text length times pattern length;
    // the 1 makes short texts cost something too.
    budget.charge(1 + std::uint64_t{text.size()} * std::max<std::size_t>(before.size(), 1) /
                          kBytesPerStep);
    // An empty pattern matches before each UTF-16 unit and once at the end, so "abc" has 4 places.
    const qsizetype found = before16.isEmpty() ? text16.size() + 1 : text16.count(before16);
    // Bytes taken out are not subtracted, so this is an upper bound: 10 bytes with 3 matches and a
    // 4-byte replacement are checked as 22.
    const std::uint64_t added = static_cast<std::uint64_t>(found) * after.size();
    budget.check_value(text.size() + added);
    budget.charge_text(text.size() + added);
    QString result = text16;
    return to_utf8(result.replace(before16, to_qstring(after)));
}

// A value that is no list comes back as its text, and the separator is not used.
TemplateValue joined(const TemplateValue& v, const TemplateValue& separator_value, Budget& budget) {
    if (!v.is_list()) return budget.text_of(v);
    const std::string separator = budget.text_of(separator_value);
    std::string out;
    for (std::size_t i = 0; i < v.as_list().size(); ++i) {
        if (i > 0) out += separator;
        out += budget.text_of(v.as_list()[i]);
        // Checking inside the loop looks at the length after each element instead of once the
        // whole text is built.
        budget.check_length(out.size());
    }
    return out;
}

// Scales, rounds to a whole number and scales back, so a negative precision rounds to tens or
// hundreds: 1234 with -2 becomes 12.34, 12, then 1200. The result is a float even for precision 0,
// and text that is no number counts as 0.
TemplateValue rounded(const TemplateValue& v, const TemplateValue& precision,
                      const TemplateValue& method_value) {
    const TemplateValue number = to_float(v, 0.0);
    const Whole digits = to_int(precision, 0).as_int();
    const double scale = std::pow(10.0, static_cast<double>(std::clamp<Whole>(digits, -400, 400)));
    const std::string method = method_value.to_string();
    double x = number.as_number() * scale;
    // "common" rounds half to even, as the template language does.
    x = method == "floor" ? std::floor(x) : method == "ceil" ? std::ceil(x) : std::nearbyint(x);
    return x / scale;
}

TemplateValue first_or_last(const std::string& name, const TemplateValue& v, Budget& budget) {
    if (v.is_list()) {
        if (v.as_list().empty()) return {};
        return name == "first" ? v.as_list().front() : v.as_list().back();
    }
    const QString text = to_qstring(budget.text_of(v));
    if (text.isEmpty()) return {};
    // Two UTF-16 units are enough for one character, even one stored as a surrogate pair. Half of
    // a neighbouring pair may be cut off with them, but it lies at the other end and is dropped.
    const std::u32string chars = (name == "first" ? text.left(2) : text.right(2)).toStdU32String();
    return to_utf8(QString::fromStdU32String(
        std::u32string(1, name == "first" ? chars.front() : chars.back())));
}

}  // namespace

TemplateValue apply_filter(const std::string& name, const TemplateValue& v,
                           const std::vector<TemplateValue>& args, Budget& budget) {
    // A missing argument takes the filter's default; surplus arguments are ignored.
    auto arg = [&](std::size_t i, TemplateValue fallback) {
        return i < args.size() ? args[i] : fallback;
    };
    if (name == "upper") return to_utf8(to_qstring(budget.text_of(v)).toUpper());
    if (name == "lower") return to_utf8(to_qstring(budget.text_of(v)).toLower());
    if (name == "title") return title_case(budget.text_of(v));
    if (name == "capitalize") {
        QString text = to_qstring(budget.text_of(v)).toLower();
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        return to_utf8(text);
    }
    if (name == "trim") return to_utf8(to_qstring(budget.text_of(v)).trimmed());
    if (name == "default" || name == "d") {
        // Without a true second argument only an undefined value is replaced, so an empty string
        // that is present stays empty.
        const bool boolean = arg(1, false).truthy();
        if (v.is_undefined() || (boolean && !v.truthy())) return arg(0, std::string());
        return v;
    }
    if (name == "replace") return replaced(v, args, budget);
    if (name == "length" || name == "count") {
        if (v.is_list()) return static_cast<Whole>(v.as_list().size());
        if (v.is_map()) return static_cast<Whole>(v.as_map().size());
        // Counted in code points, so a character that takes two QString units counts once.
        return static_cast<Whole>(to_qstring(budget.text_of(v)).toStdU32String().size());
    }
    if (name == "join") return joined(v, arg(0, std::string()), budget);
    if (name == "first" || name == "last") return first_or_last(name, v, budget);
    if (name == "int") return to_int(v, arg(0, Whole{0}));
    if (name == "float") return to_float(v, arg(0, 0.0));
    if (name == "round") return rounded(v, arg(0, 0), arg(1, "common"));
    if (name == "string") return budget.text_of(v);
    fail("no filter named '" + name + "'");
}

// Needs `at` inside the text. The high bits of the first byte give the length: "Д" begins with
// 0xD0, whose top three bits are 110, so it takes 2 bytes.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 1;
    // A character cut short by the end of the text counts as one byte, which keeps the walk from
    // stepping past the end.
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

// Each step moves at least one byte, so the walk ends on malformed text too.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += character_length(text, at)) ++count;
    return count;
}

}  // namespace sornela::docs::rendering
