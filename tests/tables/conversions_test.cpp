#include "tables/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sornela {
namespace {

struct IntCase {
    Value input;
    std::int64_t expected;
};

class ConvertToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ConvertToInt, GivesTheWholeNumberOrZero) {
    EXPECT_EQ(convert_to_int(GetParam().input), GetParam().expected) << GetParam().input.to_text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToInt,
    ::testing::Values(IntCase{Value(12), 12}, IntCase{Value(12.7), 12}, IntCase{Value(-12.7), -12},
                      IntCase{Value(3.0), 3}, IntCase{Value(true), 1}, IntCase{Value(false), 0},
                      IntCase{Value("12"), 12}, IntCase{Value(" 12 "), 12},
                      IntCase{Value("+12"), 12}, IntCase{Value("-12"), -12},
                      IntCase{Value("3.0"), 0}, IntCase{Value("12.5"), 0},
                      IntCase{Value("12 шт"), 0}, IntCase{Value("--1"), 0}, IntCase{Value("+"), 0},
                      IntCase{Value(""), 0}, IntCase{Value(), 0},
                      IntCase{Value(std::numeric_limits<double>::infinity()), 0},
                      IntCase{Value(std::numeric_limits<double>::quiet_NaN()), 0},
                      IntCase{Value(DateTime::from_parts(2024, 5, 10)), 0},
                      IntCase{Value("99999999999999999999"), 0}));

struct NumberCase {
    Value input;
    Value expected;
};

class NumberOrZero : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberOrZero, GivesTheNumberOrWholeZero) {
    EXPECT_EQ(number_or_zero(GetParam().input), GetParam().expected) << GetParam().input.to_text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberOrZero,
    ::testing::Values(NumberCase{Value(12), Value(12.0)}, NumberCase{Value(12.5), Value(12.5)},
                      NumberCase{Value(true), Value(1.0)}, NumberCase{Value("12.5"), Value(12.5)},
                      NumberCase{Value(" 12.5 "), Value(12.5)},
                      NumberCase{Value(" 3 "), Value(3.0)}, NumberCase{Value("1e3"), Value(1000.0)},
                      NumberCase{Value("-.5"), Value(-0.5)},
                      NumberCase{Value("Infinity"), Value(std::numeric_limits<double>::infinity())},
                      NumberCase{Value("-INF"), Value(-std::numeric_limits<double>::infinity())},
                      NumberCase{Value("12,5"), Value(0)}, NumberCase{Value("1 000"), Value(0)},
                      NumberCase{Value("12 руб"), Value(0)}, NumberCase{Value(""), Value(0)},
                      NumberCase{Value(), Value(0)}, NumberCase{Value("."), Value(0)},
                      NumberCase{Value(DateTime::from_parts(2024, 5, 10)), Value(0)}));

TEST(NumberOrZero, NanTextGivesNotANumber) {
    const Value v = number_or_zero(Value("NaN"));
    ASSERT_EQ(v.kind(), ValueKind::Fractional);
    EXPECT_TRUE(std::isnan(v.fractional()));
}

struct DateCase {
    Value input;
    std::string expected;  // text form of the result; "" for the fallback
};

class ConvertToDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ConvertToDate, GivesTheDateTimeOrEmptyText) {
    const Value result = date_from_text(GetParam().input);
    if (GetParam().expected.empty()) {
        EXPECT_EQ(result, Value("")) << GetParam().input.to_text();
    } else {
        EXPECT_EQ(result.kind(), ValueKind::DateTime);
        EXPECT_EQ(result.to_text(), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToDate,
    ::testing::Values(DateCase{Value("2024-05-10 00:00:00"), "2024-05-10 00:00:00"},
                      DateCase{Value("2024-5-1 7:03:09"), "2024-05-01 07:03:09"},
                      DateCase{Value("2024-05-10 12:30:00.500000"), ""},
                      DateCase{Value("31.12.2024"), "2024-12-31 00:00:00"},
                      DateCase{Value("1.12.2024"), ""}, DateCase{Value("31.02.2024"), ""},
                      DateCase{Value("25/12/2024"), "2024-12-25 00:00:00"},
                      DateCase{Value("25-12-2024"), "2024-12-25 00:00:00"},
                      DateCase{Value("25122024"), "2024-12-25 00:00:00"},
                      DateCase{Value("25.12.2024 г."), "2024-12-25 00:00:00"},
                      DateCase{Value("2024-12-25"), ""}, DateCase{Value("5.12.2024"), ""},
                      DateCase{Value(" "), ""}, DateCase{Value(""), ""}, DateCase{Value(), ""},
                      DateCase{Value(45422), ""},
                      DateCase{Value(DateTime::from_parts(2024, 5, 10)), ""}));

TEST(CreateDocConvertDate, WritesDayMonthYear) {
    EXPECT_EQ(day_month_year_text(date_from_text(Value("2024-05-10 00:00:00"))), "10.05.2024");
    EXPECT_EQ(day_month_year_text(Value(DateTime::from_parts(2024, 12, 31, 23, 59))), "31.12.2024");
    EXPECT_EQ(day_month_year_text(Value("10.05.2024")), "");
    EXPECT_EQ(day_month_year_text(Value("")), "");
    EXPECT_EQ(day_month_year_text(Value(12)), "");
}

TEST(ColumnPositionsOfEntry, TypedNumbersBecomePositions) {
    EXPECT_EQ(column_positions_of_entry("3,12,8"), (std::vector<long long>{2, 11, 7}));
    EXPECT_EQ(column_positions_of_entry("4 . 15"), (std::vector<long long>{3, 14}));
    EXPECT_EQ(column_positions_of_entry("0,,007"), (std::vector<long long>{0, 6}));
    EXPECT_EQ(column_positions_of_entry("00"), (std::vector<long long>{-1}));
    EXPECT_TRUE(column_positions_of_entry("а, б").empty());
    EXPECT_TRUE(column_positions_of_entry("abc").empty());
}

}  // namespace
}  // namespace sornela
