/*
 * Checks how references move when a column goes in at the far left, so that each one lands one
 * column further right. Pairs of before and after texts drive the formula and range list tests
 * through one comparison each. Single cells are tested directly, because they can also yield
 * nullopt.
 */
#include "restructure/column_insertion.h"

#include <gtest/gtest.h>

namespace sornela::merging {
namespace {

struct ShiftCase {
    std::string before;
    std::string after;
};

class FormulaShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(FormulaShift, MovesEveryReferenceIntoTheWorkbook) {
    EXPECT_EQ(shifted_formula(GetParam().before), GetParam().after);
}

// XFD is the last column, so XFD1 alone has nowhere to go and becomes #REF!, while A1:XFD1 keeps
// its end and becomes B1:XFD1. Whole rows such as 1:3, quoted text, names like LOG10 and
// references into other workbooks such as [1]Лист1!A1 stay unchanged.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaShift,
    ::testing::Values(ShiftCase{"A1+B2", "B1+C2"}, ShiftCase{"SUM($A$1:$C$10)", "SUM($B$1:$D$10)"},
                      ShiftCase{"SUM(A:A)*$C:$D", "SUM(B:B)*$D:$E"},
                      ShiftCase{"SUM(1:3)+$2:$2", "SUM(1:3)+$2:$2"},
                      ShiftCase{"Лист2!A1+'Мой лист'!$B$2", "Лист2!B1+'Мой лист'!$C$2"},
                      ShiftCase{"[1]Лист1!A1+'[2]Лист 2'!B1", "[1]Лист1!A1+'[2]Лист 2'!B1"},
                      ShiftCase{"IF(A1=\"A1\",LOG10(A2),TRUE)", "IF(B1=\"A1\",LOG10(B2),TRUE)"},
                      ShiftCase{"Таблица1[Сумма]+Таблица1[[#This Row],[A1]]",
                                "Таблица1[Сумма]+Таблица1[[#This Row],[A1]]"},
                      ShiftCase{"Итого2024*1E5+XFD1", "Итого2024*1E5+#REF!"},
                      ShiftCase{"SUM(A1:XFD1)", "SUM(B1:XFD1)"},
                      ShiftCase{"Лист1:Лист3!C3", "Лист1:Лист3!D3"},
                      ShiftCase{"'It''s'!A1&\"x\"\"A1\"", "'It''s'!B1&\"x\"\"A1\""},
                      ShiftCase{"_xlfn.XLOOKUP(A1,B:B,C:C)", "_xlfn.XLOOKUP(B1,C:C,D:D)"},
                      ShiftCase{"#REF!A1", "#REF!B1"}));

class RangeShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(RangeShift, MovesRangeLists) {
    EXPECT_EQ(shifted_ranges(GetParam().before), GetParam().after);
}

// Unlike in a formula, a cell pushed past XFD drops out of the list: "XFD1 A2" leaves "B2".
INSTANTIATE_TEST_SUITE_P(Ranges, RangeShift,
                         ::testing::Values(ShiftCase{"A1", "B1"}, ShiftCase{"A1:C3 E5", "B1:D3 F5"},
                                           ShiftCase{"A1:XFD1", "B1:XFD1"},
                                           ShiftCase{"XFD1 A2", "B2"}, ShiftCase{"A:B", "B:C"},
                                           ShiftCase{"", ""}));

// Z carries over to AA. Row 0 and letters after the row number do not form a cell.
TEST(CellShift, MovesOneCellAndRefusesWhatIsNone) {
    EXPECT_EQ(shifted_cell("Z9"), "AA9");
    EXPECT_EQ(shifted_cell("$B$3"), "$C$3");
    EXPECT_EQ(shifted_cell("XFD1"), std::nullopt);
    EXPECT_EQ(shifted_cell("A0"), std::nullopt);
    EXPECT_EQ(shifted_cell("A1B"), std::nullopt);
}

}  // namespace
}  // namespace sornela::merging
