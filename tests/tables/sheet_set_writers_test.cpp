/*
 * Checks the four functions that turn a list of named tables into a ResultWorkbook, differing in
 * sheet order, highlighting, width caps and the treatment of label names. Each book is saved by
 * save() and reopened: cells() gives the texts of a range, saved_look the fills and widths.
 * workbook_of_tables returns a book directly, while the other three return a result that may be
 * empty and is dereferenced once it holds one. The bool argument asks for the row labels to be
 * written.
 */
#include "tables/sheet_set_writers.h"

#include <gtest/gtest.h>

#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::Grid;

// The rows are labelled 0 and 1. Unless label_name is given the label level has no name, which is
// the case where the row meant for that name would be blank.
Table people(std::optional<Value> label_name = std::nullopt) {
    LabelLevel labels{label_name, {Value(0), Value(1)}};
    return Table({Column(Value("ФИО"), {Value("Иванов"), Value("Петров")}),
                  Column(Value("Сумма"), {Value(10), Value(2.5)})},
                 {labels});
}

struct Saved {
    std::string path;
    std::vector<std::string> sheet_names;
};

Saved save(const ResultWorkbook& book, const std::string& name = "итог.xlsx") {
    const std::string path = testing::test_folder() + "/" + name;
    EXPECT_FALSE(book.save(path));
    auto read = Workbook::open(path);
    // If the file cannot be opened the names stay empty, so a comparison with the expected names
    // fails instead of the helper.
    return {path, read ? read->sheet_names() : std::vector<std::string>{}};
}

// Text forms of a sheet's cells ("" for an empty cell) over a rectangle.
Grid cells(const std::string& path, const std::string& sheet, const std::string& range) {
    auto read = Workbook::open(path);
    const auto rows = read->range(sheet, range);
    Grid grid;
    for (const auto& row : *rows) {
        auto& out = grid.emplace_back();
        // A missing value and an empty text both become "", so a grid cannot tell them apart.
        for (const Value& v : row) out.push_back(v.is_missing() ? "" : v.to_text());
    }
    return grid;
}

TEST(TableToRows, UnnamedLabelLevelIsRemovedByTheWritersThatRemoveIt) {
    // Иванов follows the header at once, as the row for label names is gone. The default Sheet
    // stays, behind the tables.
    const auto book = workbook_with_totals_highlighted({{"Люди", people()}}, true);
    ASSERT_TRUE(book);
    const Saved saved = save(*book);
    EXPECT_EQ(saved.sheet_names, (std::vector<std::string>{"Люди", "Sheet"}));
    EXPECT_EQ(cells(saved.path, "Люди", "A1:C3"),
              (Grid{{"", "ФИО", "Сумма"}, {"0", "Иванов", "10"}, {"1", "Петров", "2.5"}}));
}

TEST(TableToRows, WriteDfToExcelKeepsTheLabelNameRow) {
    // Here the default sheet is dropped and row 2 is kept for label names: blank without a name,
    // and holding № in A2 with one.
    Saved saved = save(workbook_of_tables({{"Люди", people()}}, true));
    EXPECT_EQ(saved.sheet_names, (std::vector<std::string>{"Люди"}));
    EXPECT_EQ(cells(saved.path, "Люди", "A1:C3"),
              (Grid{{"", "ФИО", "Сумма"}, {"", "", ""}, {"0", "Иванов", "10"}}));
    saved = save(workbook_of_tables({{"Люди", people(Value("№"))}}, true), "с именем.xlsx");
    EXPECT_EQ(cells(saved.path, "Люди", "A2:A2"), (Grid{{"№"}}));
}

TEST(TableToRows, OneColumnWithoutLabelsKeepsEveryRow) {
    // The first value is an empty text, so sheet row 2 looks just like the blank row of an unnamed
    // label level. It is data here and must not be removed.
    const Table t({Column(Value("Код"), {Value(""), Value(0), Value("x")})});
    const auto book = workbook_of_list_findings({{"Коды", t}}, false);
    const Saved saved = save(*book);
    EXPECT_EQ(cells(saved.path, "Коды", "A1:A4"), (Grid{{"Код"}, {""}, {"0"}, {"x"}}));
}

TEST(TableToRows, SeveralLevelsOfNamesAndLabels) {
    LabelLevel region{Value("Регион"), {Value("Север"), Value("Север"), Value("Юг")}};
    LabelLevel year{Value("Год"), {Value(2023), Value(2024), Value(2024)}};
    const Table t(
        {Column(std::vector<Value>{Value("Сумма"), Value("min")}, {Value(1), Value(2), Value(3)}),
         Column(std::vector<Value>{Value("Сумма"), Value("max")}, {Value(4), Value(5), Value(6)}),
         Column(std::vector<Value>{Value("Число"), Value("max")}, {Value(7), Value(8), Value(9)})},
        {region, year});
    // Two header rows, one row of label names and three data rows make A1:E6. A repeated outer
    // name or label reads back blank after its first place, as Сумма does in D1 and Север in A5.
    // The innermost level is written out each time: max stands in D2 and E2, 2024 in B5 and B6.
    const Saved saved = save(workbook_of_tables({{"Свод", t}}, true));
    EXPECT_EQ(cells(saved.path, "Свод", "A1:E6"), (Grid{{"", "", "Сумма", "", "Число"},
                                                        {"", "", "min", "max", "max"},
                                                        {"Регион", "Год", "", "", ""},
                                                        {"Север", "2023", "1", "4", "7"},
                                                        {"", "2024", "2", "5", "8"},
                                                        {"Юг", "2024", "3", "6", "9"}}));
}

TEST(SheetNames, ShortenedAndMadeUnique) {
    const Table t({Column(Value("a"), {Value(1)})});
    // Spaces and characters a sheet name cannot hold become underscores, and the third name is cut
    // to 20 characters. A clash, judged without case and against the default Sheet too, adds the
    // table's zero-based position: the second table gets _1, Sheet gets _3, and итоги_2024_1 gets
    // _4 since that name is already taken.
    const auto book = workbook_with_totals_highlighted({{"Итоги/2024", t},
                                                        {"итоги_2024", t},
                                                        {"Очень длинное название листа", t},
                                                        {"Sheet", t},
                                                        {"итоги_2024_1", t},
                                                        {"a[b]c:d?e*f", t}},
                                                       false);
    const Saved saved = save(*book);
    EXPECT_EQ(saved.sheet_names,
              (std::vector<std::string>{"Итоги_2024", "итоги_2024_1", "Очень_длинное_назван",
                                        "Sheet_3", "итоги_2024_1_4", "a_b_c_d_e_f", "Sheet"}));
}

TEST(Highlights, TotalRowsByTheFirstCellAndErrorRowsPastTheFirstColumn) {
    // Only the first cell decides here, so Итого in the second column of row 3 marks nothing. The
    // fill in row 2 reaches C2, one cell past the two columns.
    const Table totals({Column(Value("Группа"), {Value("Итого по группе"), Value("x")}),
                        Column(Value("Сумма"), {Value(1), Value("Итого")})});
    Saved saved = save(*workbook_with_totals_highlighted({{"Итоги", totals}}, false));
    testing::SavedLook look = testing::saved_look(saved.path, 1);
    EXPECT_EQ(look.fills, (std::map<std::string, std::string>{
                              {"A2", "FFA500"}, {"B2", "FFA500"}, {"C2", "FFA500"}}));

    // The error in the first column leaves row 2 plain, while the one in the second column marks
    // row 3 across A and B only.
    const Table errors({Column(Value("ФИО"), {Value("Ошибка: неверный формат"), Value("Иванов")}),
                        Column(Value("СНИЛС"), {Value("1"), Value("Ошибка: неверный формат")})});
    saved = save(*workbook_with_errors_highlighted({{"Ошибки", errors}}, false), "ошибки.xlsx");
    look = testing::saved_look(saved.path, 1);
    EXPECT_EQ(look.fills, (std::map<std::string, std::string>{{"A3", "FFA500"}, {"B3", "FFA500"}}));
}

TEST(ColumnWidths, LongestTextPlusTwoWithEachWritersCap) {
    // Only texts count towards a width: 70 + 2 = 72 for the header, 5 + 2 = 7 for Сумма despite
    // its nine-digit number, and 0 + 2 = 2 for the numeric name 5. The error writer caps at 40 and
    // the list writer at 60; the other two let 72 through.
    const std::string header(70, 'x');
    const Table t({Column(Value(header), {Value(1)}), Column(Value("Сумма"), {Value(123456789)}),
                   Column(Value(5), {Value(1.5)})});
    const SheetSet set{{"Ширина", t}};
    struct Case {
        ResultWorkbook book;
        double first, second, third;
    };
    Case cases[] = {{workbook_of_tables(set, false), 72, 7, 2},
                    {*workbook_with_totals_highlighted(set, false), 72, 7, 2},
                    {*workbook_with_errors_highlighted(set, false), 40, 7, 2},
                    {*workbook_of_list_findings(set, false), 60, 7, 2}};
    int n = 0;
    for (const Case& c : cases) {
        const Saved saved = save(c.book, "ширина" + std::to_string(n++) + ".xlsx");
        const testing::SavedLook look = testing::saved_look(saved.path, 1);
        EXPECT_DOUBLE_EQ(look.widths.at(0), c.first);
        EXPECT_DOUBLE_EQ(look.widths.at(1), c.second);
        EXPECT_DOUBLE_EQ(look.widths.at(2), c.third);
    }
}

TEST(WriteDfToExcel, EmptyTablesGoAfterTheOthersInReverseOrder) {
    const Table empty({Column(Value("a"), {})});
    const Table t({Column(Value("a"), {Value(1)})});
    // B and C keep their order, then the empty tables follow last to first, D before A. A table
    // without rows leaves a blank sheet, without even its heading. With no tables the default
    // sheet stays, as a workbook needs at least one.
    Saved saved = save(workbook_of_tables({{"A", empty}, {"B", t}, {"D", empty}, {"C", t}}, false));
    EXPECT_EQ(saved.sheet_names, (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(cells(saved.path, "A", "A1:A1"), (Grid{{""}}));
    saved = save(workbook_of_tables({}, false), "пусто.xlsx");
    EXPECT_EQ(saved.sheet_names, (std::vector<std::string>{"Sheet"}));
}

TEST(SheetLimit, At252SheetsWrittenAndAt253Refused) {
    const Table t({Column(Value("a"), {Value(1)})});
    SheetSet set;
    // 252 tables and the default Sheet make 253 sheets. One table more is refused by the three
    // writers that keep the default sheet, while workbook_of_tables drops it and writes all 253.
    for (int i = 0; i < 252; ++i) set.emplace_back("Лист " + std::to_string(i), t);
    const auto written = workbook_with_errors_highlighted(set, false);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sheets().size(), 253u);
    set.emplace_back("Лишний", t);
    EXPECT_FALSE(workbook_with_errors_highlighted(set, false));
    EXPECT_FALSE(workbook_with_totals_highlighted(set, false));
    EXPECT_FALSE(workbook_of_list_findings(set, false));
    EXPECT_EQ(workbook_of_tables(set, false).sheets().size(), 253u);
}

TEST(DelSheet, RemovesExactNamesOnly) {
    ResultWorkbook book =
        *workbook_of_list_findings({{"Для подсчета", people()}, {"Данные", people()}}, false);
    // Sheet and Для подсчета go; Sheet1 matches nothing and is passed over; данные differs in
    // case, so Данные stays. The match works because this writer keeps the space in a sheet name.
    remove_sheets(book, {"Sheet", "Sheet1", "Для подсчета", "данные"});
    ASSERT_EQ(book.sheets().size(), 1u);
    EXPECT_EQ(book.sheets()[0].name(), "Данные");
}

}  // namespace
}  // namespace sornela
