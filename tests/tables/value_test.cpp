/*
 * Fixes the exact text each kind of value turns into, the rules of equality between kinds, and the
 * calendar arithmetic behind dates. The text forms are a table of cases run through one
 * parameterised test. A text held by shared pointer must behave like a plain one, while its copies
 * still point at the same characters.
 */
#include "tables/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace sornela {
namespace {

struct TextFormCase {
    Value value;
    std::string text;
};

class TextForm : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(TextForm, IsExact) { EXPECT_EQ(GetParam().value.to_text(), GetParam().text); }

// The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass
// through floating point. Whole doubles keep ".0", and negative zero keeps its sign. The exponent
// form starts at 1e16 above and is used for 1.5e-05 below, while 0.0001 is still written out.
// Fractions of a second appear only when they are not zero, padded to six digits: 120 microseconds
// give ".000120".
INSTANTIATE_TEST_SUITE_P(
    Values, TextForm,
    ::testing::Values(
        TextFormCase{Value("Иванов"), "Иванов"}, TextFormCase{Value(""), ""},
        TextFormCase{Value(12), "12"}, TextFormCase{Value(-3), "-3"},
        TextFormCase{Value(std::int64_t{9007199254740993}), "9007199254740993"},
        TextFormCase{Value(12.5), "12.5"}, TextFormCase{Value(12.0), "12.0"},
        TextFormCase{Value(-0.0), "-0.0"}, TextFormCase{Value(0.0), "0.0"},
        TextFormCase{Value(0.0001), "0.0001"}, TextFormCase{Value(0.00015), "0.00015"},
        TextFormCase{Value(1.5e-05), "1.5e-05"}, TextFormCase{Value(1e16), "1e+16"},
        TextFormCase{Value(9999999999999998.0), "9999999999999998.0"},
        TextFormCase{Value(1.2345678901234568e+17), "1.2345678901234568e+17"},
        TextFormCase{Value(0.1 + 0.2), "0.30000000000000004"},
        TextFormCase{Value(1e-300), "1e-300"}, TextFormCase{Value(123456.789), "123456.789"},
        TextFormCase{Value(std::numeric_limits<double>::quiet_NaN()), "nan"},
        TextFormCase{Value(std::numeric_limits<double>::infinity()), "inf"},
        TextFormCase{Value(DateTime::from_parts(2024, 5, 10)), "2024-05-10 00:00:00"},
        TextFormCase{Value(DateTime::from_parts(1899, 12, 31, 23, 5, 9, 120)),
                     "1899-12-31 23:05:09.000120"},
        TextFormCase{Value(TimeOfDay::from_parts(12, 30, 0)), "12:30:00"},
        TextFormCase{Value(TimeOfDay::from_parts(7, 5, 3, 500000)), "07:05:03.500000"},
        TextFormCase{Value(true), "True"}, TextFormCase{Value(false), "False"},
        TextFormCase{Value(), "nan"}));

TEST(Value, KindsCompareByKindAndValue) {
    EXPECT_EQ(Value(12), Value(std::int64_t{12}));
    // An integer and a double of the same amount are different values, unlike in C++ itself.
    EXPECT_NE(Value(12), Value(12.0));
    EXPECT_NE(Value("12"), Value(12));
    EXPECT_EQ(Value(), Value());
}

TEST(Value, ATextHeldOnceIsATextLikeAnyOther) {
    const auto held = std::make_shared<const std::string>("Отчёт за май");
    const Value shown(held);
    const Value copy = shown;
    EXPECT_EQ(shown.kind(), ValueKind::Text);
    EXPECT_EQ(shown.to_text(), "Отчёт за май");
    EXPECT_EQ(shown, Value("Отчёт за май"));
    EXPECT_EQ(Value("Отчёт за май"), shown);
    EXPECT_FALSE(shown == Value("Отчёт за июнь"));
    EXPECT_FALSE(shown == Value());
    // The same data pointer shows that copying the value did not copy the characters.
    EXPECT_EQ(copy.text().data(), held->data());
}

TEST(Value, CalendarRoundTripsAcrossCenturies) {
    // 0001-01-01 to 9999-12-31
    for (std::int64_t days = -719162; days <= 2932896; days += 997) {
        const CivilDate date = civil_from_days(days);
        ASSERT_TRUE(is_valid_date(date.year, date.month, date.day));
        // Converting back must give the day count it started from. The step of 997 days is no
        // multiple of a week or a year, so the samples drift through months and days.
        ASSERT_EQ(days_from_civil(date.year, date.month, date.day), days);
    }
    EXPECT_FALSE(is_valid_date(2023, 2, 29));
    EXPECT_TRUE(is_valid_date(2024, 2, 29));
    // A year divisible by 100 is a leap year only when 400 divides it too, so 1900 has no 29
    // February.
    EXPECT_FALSE(is_valid_date(1900, 2, 29));
}

}  // namespace
}  // namespace sornela
