/*
 * Checks three small helpers for reports on forms by direct calls, with no workbook written or
 * read: the number of column letters at the start of an address, the table built from collected
 * errors, and the choice of layout and column title by the number of workbooks.
 */
#include "stats/report_forms.h"

#include <gtest/gtest.h>

namespace sornela {
namespace {

struct LettersCase {
    std::string address;
    std::optional<std::size_t> letters;
};

class ColumnLetters : public ::testing::TestWithParam<LettersCase> {};

TEST_P(ColumnLetters, AreOneToThreeCapitalsBeforeADigit) {
    EXPECT_EQ(column_letters(GetParam().address), GetParam().letters) << GetParam().address;
}

// What follows the first digit does not matter: "A5:C15" and "B2x" give 1 just as "A5" does. Four
// letters, a small letter, a Cyrillic one, a missing digit, a leading digit or an empty text give
// no number at all.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ColumnLetters,
    ::testing::Values(LettersCase{"A5", 1}, LettersCase{"AB14", 2}, LettersCase{"XFD7", 3},
                      LettersCase{"A5:C15", 1}, LettersCase{"B2x", 1},
                      LettersCase{"ABCD1", std::nullopt}, LettersCase{"a5", std::nullopt},
                      LettersCase{"A", std::nullopt}, LettersCase{"A:B", std::nullopt},
                      LettersCase{"5A", std::nullopt}, LettersCase{"", std::nullopt},
                      LettersCase{"Я5", std::nullopt}));

TEST(ErrorsTable, HasTheSheetColumnOnlyWhereAskedAndLeavesNoSheetEmpty) {
    const std::vector<ErrorRow> errors{{"a.xlsx", "", "повреждён"}, {"b.xlsx", "Лист1", "нет"}};
    const Table with_sheet = errors_table(errors, ErrorColumns::FileSheetAndDescription);
    ASSERT_EQ(with_sheet.column_count(), 3u);
    EXPECT_EQ(with_sheet.column(0).name().to_text(), "Название файла");
    EXPECT_EQ(with_sheet.column(1).name().to_text(), "Название листа");
    EXPECT_EQ(with_sheet.column(2).name().to_text(), "Описание ошибки");
    // The first error has an empty sheet name, which the table holds as a missing value and not as
    // an empty text.
    EXPECT_TRUE(with_sheet.column(1)[0].is_missing());
    EXPECT_EQ(with_sheet.column(1)[1].to_text(), "Лист1");
    EXPECT_EQ(with_sheet.column(2)[0].to_text(), "повреждён");

    const Table without_sheet = errors_table(errors, ErrorColumns::FileAndDescription);
    ASSERT_EQ(without_sheet.column_count(), 2u);
    EXPECT_EQ(without_sheet.column(1).name().to_text(), "Описание ошибки");
    EXPECT_EQ(without_sheet.column(0)[1].to_text(), "b.xlsx");
    EXPECT_EQ(without_sheet.row_count(), 2u);
}

TEST(FormLayout, OneWorkbookHoldsItsFormsOnItsSheets) {
    EXPECT_EQ(form_layout(1), FormLayout::OneWorkbook);
    EXPECT_EQ(form_layout(2), FormLayout::ManyWorkbooks);
    EXPECT_STREQ(form_column(FormLayout::OneWorkbook), "Название листа");
    EXPECT_STREQ(form_column(FormLayout::ManyWorkbooks), "Название файла");
}

}  // namespace
}  // namespace sornela
