/*
 * Turns a cell into a calendar date and derives from it an age, an adult or minor status, month
 * and year, and a statistical age group. Reading begins in read_day_first_date, which converts a
 * date-time directly and tries a text first as day-month-year, then as year-month-day. Both text
 * readers walk a DateScanner over the trimmed text, demand that nothing unexplained is left over,
 * and pass the numbers through the same validity check. The age functions work on plain numbers
 * afterwards, and the group lookups share constant tables chosen by scheme. No state is kept
 * between calls.
 */
#include "personal/birth_dates.h"

#include <cstdio>
#include <span>
#include <utility>

namespace sornela {

namespace {

constexpr int kAdultAge = 18;

// ---- Age groups ------------------------------------------------------------------------------

//! Ages from `youngest` to `oldest`, both included.
struct AgeBand {
    std::int64_t youngest, oldest;
    const char* label;
};

// The bands of a table run upwards without gaps or overlaps, so an age fits one band at most and
// the array order is also the order of the labels.
constexpr AgeBand kBands1PK[] = {{1, 24, "моложе 25 лет"},
                                 {25, 29, "25-29"},
                                 {30, 34, "30-34"},
                                 {35, 39, "35-39"},
                                 {40, 44, "40-44"},
                                 {45, 49, "45-49"},
                                 {50, 54, "50-54"},
                                 {55, 59, "55-59"},
                                 {60, 64, "60-64"},
                                 {65, 101, "65 и более"},
                                 {102, 10000, "Возраст  больше 101"}};

// Ages above 101 have no band here, while the table before it still has one for 102.
constexpr AgeBand kBands1PO[] = {
    {1, 13, "моложе 14 лет"},    {14, 14, "14 лет"},    {15, 15, "15 лет"},
    {16, 16, "16 лет"},          {17, 17, "17 лет"},    {18, 18, "18 лет"},
    {19, 19, "19 лет"},          {20, 20, "20 лет"},    {21, 21, "21 год"},
    {22, 22, "22 года"},         {23, 23, "23 года"},   {24, 24, "24 года"},
    {25, 25, "25 лет"},          {26, 26, "26 лет"},    {27, 27, "27 лет"},
    {28, 28, "28 лет"},          {29, 29, "29 лет"},    {30, 34, "30-34 лет"},
    {35, 39, "35-39 лет"},       {40, 44, "40-44 лет"}, {45, 49, "45-49 лет"},
    {50, 54, "50-54 лет"},       {55, 59, "55-59 лет"}, {60, 64, "60-64 лет"},
    {65, 101, "65 лет и старше"}};

constexpr AgeBand kBandsSPO1[] = {
    {1, 12, "моложе 13 лет"},    {13, 13, "13 лет"}, {14, 14, "14 лет"},    {15, 15, "15 лет"},
    {16, 16, "16 лет"},          {17, 17, "17 лет"}, {18, 18, "18 лет"},    {19, 19, "19 лет"},
    {20, 20, "20 лет"},          {21, 21, "21 год"}, {22, 22, "22 года"},   {23, 23, "23 года"},
    {24, 24, "24 года"},         {25, 25, "25 лет"}, {26, 26, "26 лет"},    {27, 27, "27 лет"},
    {28, 28, "28 лет"},          {29, 29, "29 лет"}, {30, 34, "30-34 лет"}, {35, 39, "35-39 лет"},
    {40, 101, "40 лет и старше"}};

constexpr AgeBand kBandsRosstat[] = {
    {1, 4, "0-4"},     {5, 9, "5-9"},     {10, 14, "10-14"},           {15, 19, "15-19"},
    {20, 24, "20-24"}, {25, 29, "25-29"}, {30, 34, "30-34"},           {35, 39, "35-39"},
    {40, 44, "40-44"}, {45, 49, "45-49"}, {50, 54, "50-54"},           {55, 59, "55-59"},
    {60, 64, "60-64"}, {65, 69, "65-69"}, {70, 200, "70 лет и старше"}};

// The spans point at constant arrays, so they stay valid after the return. A value outside the
// enumeration gives an empty span, hence no group and no labels.
std::span<const AgeBand> bands_of(AgeScheme scheme) {
    switch (scheme) {
        case AgeScheme::Form1PK:
            return kBands1PK;
        case AgeScheme::Form1PO:
            return kBands1PO;
        case AgeScheme::FormSPO1:
            return kBandsSPO1;
        case AgeScheme::Rosstat:
            return kBandsRosstat;
    }
    return {};
}

// ---- Reading dates ---------------------------------------------------------------------------

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::optional<CivilDate> date_if_valid(int year, int month, int day) {
    if (!is_valid_date(year, month, day)) return std::nullopt;
    return CivilDate{year, month, day};
}

std::optional<CivilDate> date_of(DateTime moment) {
    // Division truncates toward zero: one microsecond before 1970 gives day 0 with remainder -1,
    // and the next step makes it day -1, 31 December 1969. An exact midnight has no remainder and
    // keeps its day.
    std::int64_t days = moment.micros / kMicrosPerDay;
    if (moment.micros % kMicrosPerDay < 0) --days;  // a moment before 1970 lies in the day before
    const CivilDate date = civil_from_days(days);
    return date_if_valid(date.year, date.month, date.day);
}

// `at` must be inside the text, since the index is not checked.
bool is_space_at(std::string_view text, std::size_t at) {
    static constexpr std::string_view kSpaces = " \t\r\n\v\f";
    return kSpaces.find(text[at]) != std::string_view::npos;
}

//! Reads a date text from left to right.
class DateScanner {
  public:
    // Only a view is held, so the text must outlive the scanner.
    explicit DateScanner(std::string_view text) : text_(text) {}

    //! The number of `fewest` to `most` ASCII digits at the current place, or nothing.
    std::optional<int> number(std::size_t fewest, std::size_t most) {
        // Takes digits greedily up to `most` and leaves further ones for the next step to reject:
        // in "123.1.2001" the day reads 12, then the 3 is no separator. Callers ask for six digits
        // at most, so the value fits an int.
        std::size_t count = 0;
        int value = 0;
        while (count < most && count < text_.size() && text_[count] >= '0' && text_[count] <= '9')
            value = value * 10 + (text_[count++] - '0');
        // Too few digits leave the place unchanged.
        if (count < fewest) return std::nullopt;
        text_.remove_prefix(count);
        return value;
    }
    //! The next character when it is one of `choices`.
    std::optional<char> one_of(std::string_view choices) {
        if (text_.empty() || choices.find(text_.front()) == std::string_view::npos)
            return std::nullopt;
        const char c = text_.front();
        text_.remove_prefix(1);
        return c;
    }
    bool skip(char c) { return one_of(std::string_view(&c, 1)).has_value(); }
    std::string_view rest() const { return text_; }

  private:
    std::string_view text_;
};

// "10:30", "10:30:15" or "10:30:15.500000".
bool is_time_of_day(std::string_view text) {
    DateScanner scan(text);
    const auto hour = scan.number(1, 2);
    if (!hour || *hour > 23 || !scan.skip(':')) return false;
    const auto minute = scan.number(2, 2);
    if (!minute || *minute > 59) return false;
    if (scan.skip(':')) {
        const auto second = scan.number(2, 2);
        if (!second || *second > 59) return false;
        // A point needs one to six digits after it; a seventh stays in the rest and fails the
        // final check.
        if (scan.skip('.') && !scan.number(1, 6)) return false;
    }
    return scan.rest().empty();
}

// What may follow a day-first date: nothing, the year mark «г.» or, after a space, a time.
bool is_day_first_tail(std::string_view rest) {
    if (rest.empty()) return true;
    const std::string_view after_spaces = trimmed_spaces(rest);
    if (after_spaces == "г" || after_spaces == "г.") return true;
    // The caller has already trimmed the whole text, so a shorter result means there was space in
    // front. This refuses "25.12.202410:30", where the time touches the year.
    return after_spaces.size() < rest.size() && is_time_of_day(after_spaces);
}

// «25.12.2024», «5/3/2001», «25-12-2024»: one separator twice, a four-digit year.
std::optional<CivilDate> read_day_month_year(std::string_view text) {
    DateScanner scan(text);
    const auto day = scan.number(1, 2);
    if (!day) return std::nullopt;
    const auto separator = scan.one_of("./-");
    if (!separator) return std::nullopt;
    const auto month = scan.number(1, 2);
    // The second separator must repeat the first, so "25.12-2024" is refused.
    if (!month || !scan.skip(*separator)) return std::nullopt;
    const auto year = scan.number(4, 4);
    if (!year || !is_day_first_tail(scan.rest())) return std::nullopt;
    return date_if_valid(*year, *month, *day);
}

// «2001-03-05», «2001-03-05 00:00:00» (the text form of a date cell), «2001-03-05T10:30».
std::optional<CivilDate> read_year_month_day(std::string_view text) {
    DateScanner scan(text);
    const auto year = scan.number(4, 4);
    if (!year || !scan.skip('-')) return std::nullopt;
    const auto month = scan.number(1, 2);
    if (!month || !scan.skip('-')) return std::nullopt;
    const auto day = scan.number(1, 2);
    if (!day) return std::nullopt;
    // The order matters: one_of consumes the single space or T before rest() is read for the time.
    if (!scan.rest().empty() && !(scan.one_of(" T") && is_time_of_day(scan.rest())))
        return std::nullopt;
    return date_if_valid(*year, *month, *day);
}

}  // namespace

// The no-break space is two bytes in UTF-8 and is matched as a pair. Removing a lone 0xA0 byte
// would damage a final «Р», encoded as D0 A0. The result is a view into the given text, empty when
// that is all spaces.
std::string_view trimmed_spaces(std::string_view text) {
    static constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    for (;;) {
        if (!text.empty() && is_space_at(text, 0))
            text.remove_prefix(1);
        else if (text.starts_with(kNoBreakSpace))
            text.remove_prefix(kNoBreakSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && is_space_at(text, text.size() - 1))
            text.remove_suffix(1);
        else if (text.ends_with(kNoBreakSpace))
            text.remove_suffix(kNoBreakSpace.size());
        else
            break;
    }
    return text;
}

std::string civil_date_text(CivilDate date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", date.day, date.month, date.year);
    return buffer;
}

std::optional<CivilDate> read_day_first_date(const Value& value) {
    if (value.kind() == ValueKind::DateTime) return date_of(value.date_time());
    if (!value.is_text()) return std::nullopt;
    const std::string_view text = trimmed_spaces(value.text());
    // The two forms cannot be confused: in "2001-03-05" the day-first reader takes 20 and then
    // meets 0 instead of a separator.
    if (auto date = read_day_month_year(text)) return date;
    return read_year_month_day(text);
}

std::int64_t calculate_age(CivilDate born, CivilDate reference) {
    // Pairs compare the month first, then the day. Born 25.12.2000, on 24.12.2018 the birthday is
    // still ahead, so 18 - 1 gives 17; a day later it is 18.
    const bool before_birthday =
        std::pair(reference.month, reference.day) < std::pair(born.month, born.day);
    return std::int64_t{reference.year} - born.year - (before_birthday ? 1 : 0);
}

std::string calculation_maturity(std::int64_t age) {
    // Tested first, as a negative age would otherwise count as a minor.
    if (age < 0) return kNegativeAgeLabel;
    return age >= kAdultAge ? kAdultLabel : kMinorLabel;
}

int extract_number_month(CivilDate date) { return date.month; }

std::string extract_name_month(CivilDate date) {
    // The month must be 1 to 12, because the array access is unchecked.
    return kMonthNames[static_cast<std::size_t>(date.month - 1)];
}

int extract_year(CivilDate date) { return date.year; }

// Both ends of a band count: 27 gives "25-29" in Form1PK but "27 лет" in Form1PO.
std::optional<std::string> age_band(AgeScheme scheme, std::int64_t age) {
    for (const AgeBand& band : bands_of(scheme))
        if (age >= band.youngest && age <= band.oldest) return band.label;
    return std::nullopt;
}

// The pointers refer to string literals, so they stay valid for the whole run and need no freeing.
std::vector<const char*> age_band_labels(AgeScheme scheme) {
    std::vector<const char*> labels;
    for (const AgeBand& band : bands_of(scheme)) labels.push_back(band.label);
    return labels;
}

}  // namespace sornela
