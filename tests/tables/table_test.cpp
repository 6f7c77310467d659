/*
 * Checks how a table finds columns, filters rows, fills gaps and shares its values. Nearly every
 * test starts from the same four-row sample, whose gaps are placed so that dropping blank rows and
 * dropping incomplete rows give different results. The changing methods work on the table in
 * place, while the helpers from the support header return a new result. Row labels show which
 * source rows survived a filter.
 */
#include "tables/table.h"

#include <gtest/gtest.h>

#include "support/table_lookups.h"

namespace sornela {
namespace {

using testing::column_by_number;
using testing::distinct_values;
using testing::find_column;
using testing::rows_equal_to;
using testing::with_column;

// Row 1 is missing in both columns and row 2 only in the second, so a blank row and an incomplete
// row can be told apart. The second column's name is the integer 2024, not a text, which the name
// lookups rely on.
Table sample() {
    return Table({Column(Value("Город"), {Value("Омск"), Value(), Value("Тула"), Value("Омск")}),
                  Column(Value(2024), {Value(1), Value(), Value(), Value(4)})});
}

std::vector<std::string> texts(const std::vector<Value>& values) {
    std::vector<std::string> out;
    for (const Value& v : values) out.push_back(v.to_text());
    return out;
}

TEST(Table, ColumnByNumberIsOneBased) {
    const Table t = sample();
    ASSERT_NE(column_by_number(t, 1), nullptr);
    EXPECT_EQ(column_by_number(t, 1)->name(), Value("Город"));
    EXPECT_EQ(column_by_number(t, 2)->name(), Value(2024));
    EXPECT_EQ(column_by_number(t, 0), nullptr);
    EXPECT_EQ(column_by_number(t, 3), nullptr);
    // A negative number must give null rather than wrap round to a huge index.
    EXPECT_EQ(column_by_number(t, -1), nullptr);
}

TEST(Table, ColumnByNameMatchesExactlyOrByText) {
    const Table t = sample();
    EXPECT_EQ(find_column(t, Value("Город")), 0u);
    EXPECT_EQ(find_column(t, Value("город")), std::nullopt);
    // The name is an integer, so a text of the same digits does not match; only the lookup by text
    // finds it.
    EXPECT_EQ(find_column(t, Value("2024")), std::nullopt);
    EXPECT_EQ(t.find_column_by_text("2024"), 1u);
}

TEST(Table, NamesToText) {
    Table t = sample();
    // Four missing values match the sample's four rows.
    t = with_column(t, Column(Value(DateTime::from_parts(2024, 1, 1)), std::vector<Value>(4)));
    t.names_to_text();
    EXPECT_EQ(t.column(1).name(), Value("2024"));
    EXPECT_EQ(t.column(2).name(), Value("2024-01-01 00:00:00"));
}

TEST(Table, DistinctValuesInOrderOfFirstAppearance) {
    const Table t = sample();
    EXPECT_EQ(texts(distinct_values(t, 0)), (std::vector<std::string>{"Омск", "nan", "Тула"}));
    // Equality goes by kind as well as value: integer 1, floating 1.0 and text "1" stay apart, and
    // only the repeated integer 1 is dropped, which leaves three.
    const Table mixed({Column(Value("x"), {Value(1), Value(1.0), Value("1"), Value(1)})});
    EXPECT_EQ(distinct_values(mixed, 0).size(), 3u);
}

TEST(Table, RowsEqualToAValueKeepTheirLabels) {
    const Table t = rows_equal_to(sample(), 0, Value("Омск"));
    ASSERT_EQ(t.row_count(), 2u);
    EXPECT_EQ(t.label(0), Value(0));
    EXPECT_EQ(t.label(1), Value(3));
    // Position 1 of the result is source row 3, so the value is 4 and not the missing one at the
    // old position.
    EXPECT_EQ(t.column(1)[1], Value(4));
}

TEST(Table, DropBlankAndIncompleteRows) {
    Table blank = sample();
    blank.drop_blank_rows();
    EXPECT_EQ(texts(blank.labels().front().values), (std::vector<std::string>{"0", "2", "3"}));
    Table incomplete = sample();
    incomplete.drop_incomplete_rows();
    EXPECT_EQ(texts(incomplete.labels().front().values), (std::vector<std::string>{"0", "3"}));
}

TEST(Table, FillMissingEverywhereOrInChosenColumns) {
    Table all = sample();
    all.fill_missing(Value("Не заполнено"));
    EXPECT_EQ(all.column(0)[1], Value("Не заполнено"));
    EXPECT_EQ(all.column(1)[2], Value("Не заполнено"));
    Table chosen = sample();
    // Columns are chosen by zero-based index, so the gap in column 0 must stay.
    chosen.fill_missing({1}, Value(" "));
    EXPECT_TRUE(chosen.column(0)[1].is_missing());
    EXPECT_EQ(chosen.column(1)[1], Value(" "));
}

TEST(Table, ColumnToTextTurnsMissingIntoNan) {
    Table t = sample();
    t.column_to_text(1);
    EXPECT_EQ(texts(t.column(1).values()), (std::vector<std::string>{"1", "nan", "nan", "4"}));
    // A missing value also prints as "nan", so the comparison of texts above could not tell
    // whether the cell had really become a text.
    EXPECT_EQ(t.column(1)[1], Value("nan"));
}

TEST(Table, CopiesShareValuesUntilChanged) {
    const Table original = sample();
    Table copy = original;
    copy.fill_missing(Value("-"));
    EXPECT_TRUE(original.column(0)[1].is_missing());
    EXPECT_EQ(copy.column(0)[1], Value("-"));
    // Compares addresses, not contents: an unchanged copy must refer to the very same vector.
    EXPECT_EQ(&original.column(0).values(), &Table(original).column(0).values());
}

TEST(Table, MultiLevelLabelsWithNames) {
    LabelLevel region{Value("Регион"), {Value("Север"), Value("Юг")}};
    LabelLevel year{Value("Год"), {Value(2023), Value(2024)}};
    const Table t({Column(Value("Сумма"), {Value(1.5), Value(2.5)})}, {region, year});
    ASSERT_EQ(t.labels().size(), 2u);
    EXPECT_EQ(t.labels()[1].name, Value("Год"));
    // Selecting a row must carry its label along in the levels, so the single row left is labelled
    // by the second region.
    EXPECT_EQ(t.select_rows({1}).labels()[0].values[0], Value("Юг"));
}

}  // namespace
}  // namespace sornela
