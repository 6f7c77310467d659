#include <gtest/gtest.h>

#include "package/read_failure.h"
#include "package/relationships.h"
#include "tables/xlsx/sheet_cells.h"
#include "tables/xlsx/styles.h"

namespace sornela {
namespace {

using xlsx::NumberKind;

TEST(FormatRules, NumberFormatCodesAreClassified) {
    const struct {
        const char* code;
        NumberKind kind;
    } cases[] = {
        {"General", NumberKind::Plain},
        {"@", NumberKind::Plain},
        {"0.00", NumberKind::Plain},
        {"#,##0 \"руб.\"", NumberKind::Plain},  // letters inside quotes are text
        {"0.0%", NumberKind::Plain},
        {"dd.mm.yyyy", NumberKind::DateTime},
        {"[$-419]d mmmm yyyy", NumberKind::DateTime},  // a locale tag is no date letter
        {"mmm yy", NumberKind::DateTime},
        {"mm", NumberKind::DateTime},  // "m" alone is a month
        {"dd.mm.yyyy hh:mm", NumberKind::DateTime},
        {"hh:mm", NumberKind::TimeOfDay},  // "m" beside hours is minutes
        {"[h]:mm:ss", NumberKind::TimeOfDay},
        {"mm:ss", NumberKind::TimeOfDay},
        {"[Red]0.00", NumberKind::Plain},  // a colour is no date letter
    };
    for (const auto& c : cases) EXPECT_EQ(xlsx::classify_format_code(c.code), c.kind) << c.code;
}

TEST(FormatRules, BuiltInFormatsAreClassified) {
    const struct {
        int id;
        NumberKind kind;
    } cases[] = {{0, NumberKind::Plain},      {10, NumberKind::Plain},
                 {14, NumberKind::DateTime},  {17, NumberKind::DateTime},
                 {18, NumberKind::TimeOfDay}, {21, NumberKind::TimeOfDay},
                 {22, NumberKind::DateTime},  {45, NumberKind::TimeOfDay},
                 {47, NumberKind::TimeOfDay}, {49, NumberKind::Plain}};
    for (const auto& c : cases) EXPECT_EQ(xlsx::classify_builtin_format(c.id), c.kind) << c.id;
}

TEST(FormatRules, SharedFormulasMoveTheirRelativeReferences) {
    const struct {
        const char* formula;
        std::int64_t rows, columns;
        const char* moved;
    } cases[] = {
        {"A1+B2", 1, 0, "A2+B3"},
        {"A1+B2", 0, 2, "C1+D2"},
        {"$A1+A$1+$A$1", 3, 3, "$A4+D$1+$A$1"},
        {"SUM(A1:A10)", 1, 1, "SUM(B2:B11)"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},        // a text literal stays as written
        {"'Лист A1'!B2", 1, 0, "'Лист A1'!B3"},  // so does a quoted sheet name
        {"LOG10(A1)", 1, 0, "LOG10(A2)"},        // a function name is no reference
        {"Sheet1!A1", 1, 0, "Sheet1!A2"},
        {"A1+1", -1, 0, "#REF!+1"},  // moved off the sheet
    };
    for (const auto& c : cases)
        EXPECT_EQ(xlsx::shift_formula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}

TEST(FormatRules, RelationshipTargetsResolveInsideThePackage) {
    const struct {
        const char* source;
        const char* target;
        const char* part;
    } cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"word/document.xml", "./media/./image1.png", "word/media/image1.png"},
        {"", "word/document.xml", "word/document.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(package::resolve_target(c.source, c.target), c.part) << c.target;
    for (const char* outside : {"../../etc/passwd", "../../../x.xml", ""})
        EXPECT_THROW(package::resolve_target("xl/workbook.xml", outside), package::ReadFailure)
            << outside;
    EXPECT_EQ(package::rels_part_of("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(package::rels_part_of(""), "_rels/.rels");
}

}  // namespace
}  // namespace sornela
