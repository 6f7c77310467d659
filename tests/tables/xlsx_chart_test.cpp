// Charts beside the tables of result sheets: the parts the writer adds for them, read back, and
// the cells, which stay exactly as they are without the charts.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include "package/archive.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/result_workbook.h"
#include "tables/streaming_workbook.h"

namespace sornela {
namespace {

using Texts = std::vector<std::string>;

std::string folder() { return testing::fresh_folder("диаграммы"); }

// One XML part of a saved package, parsed for XPath queries. pugixml compares names as written,
// prefix included, so queries such as //c:ser depend on the prefixes the writer uses. A part that
// does not parse fails the test but does not stop it.
struct Part {
    explicit Part(const std::string& xml) { EXPECT_TRUE(document.load_string(xml.c_str())); }
    //! The texts of the nodes an XPath query selects, in document order.
    Texts texts(const char* query) const {
        // A query may end in an attribute or an element: an attribute gives its value, an element
        // its own text, which is empty when it has none.
        Texts found;
        for (const pugi::xpath_node& node : document.select_nodes(query))
            found.push_back(node.attribute() ? node.attribute().value() : node.node().text().get());
        return found;
    }
    // For queries that must select exactly one node. With none or several the check fails and
    // names the query; the test then goes on with an empty text or the first one found.
    std::string text(const char* query) const {
        const Texts found = texts(query);
        EXPECT_EQ(found.size(), 1u) << query;
        return found.empty() ? std::string() : found.front();
    }
    pugi::xml_document document;
};

// Opens the archive afresh on each call, so it reads what is on disk and may only be used once the
// workbook has been saved.
Part part_of(const std::string& path, const std::string& name) {
    return Part(package::Archive::open_file(path).read(name));
}

// A birth-date summary: A1 empty, "Количество" in B1, the counted column in A2, then the counts.
void fill_month_summary(ResultSheet& sheet) {
    // Rows and columns count from zero, row first, so (0, 1) is B1 and (1, 0) is A2.
    sheet.set(0, 1, Value("Количество"));
    sheet.set(1, 0, Value("Название месяца рождения"));
    const std::vector<std::pair<const char*, std::int64_t>> rows{
        {"Январь", 12}, {"Февраль", 7}, {"Ошибочное значение!!!", 1}};
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
        // The counts start at row index 2, below the two heading rows, which is row 3 in cell
        // addresses.
        sheet.set(r + 2, 0, Value(rows[r].first));
        sheet.set(r + 2, 1, Value(rows[r].second));
    }
}

// A pivot: two group columns, two targets.
void fill_pivot(ResultSheet& sheet) {
    // The values cover cases the chart's caches must handle: a number among the city names, a sum
    // with a floating-point tail, and a negative number.
    const std::vector<std::vector<Value>> rows{
        {Value("Регион"), Value("Город"), Value("Алгебра"), Value("Сумма_б")},
        {Value("Север"), Value("Мурманск"), Value(2.5), Value(std::int64_t{10})},
        {Value("Север"), Value(std::int64_t{2024}), Value(4.0), Value(std::int64_t{20})},
        {Value("Юг"), Value("Сочи"), Value(0.1 + 0.2), Value(std::int64_t{-3})},
    };
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < rows[r].size(); ++c) sheet.set(r, c, rows[r][c]);
}

ChartRequest pivot_chart() {
    // Ranges are first row, first column, last row, last column, counted from zero and inclusive:
    // {1, 0, 3, 1} is A2:B4. Each series gives the row and column of its heading and then its
    // values, so {0, 2, {1, 2, 3, 2}} is named by C1 and draws C2:C4.
    ChartRequest chart{
        ChartKind::Column, "Сумма", {1, 0, 3, 1}, {{0, 2, {1, 2, 3, 2}}, {0, 3, {1, 3, 3, 3}}}, {}};
    // The place is worked out from the request itself, so it is set after the rest. Column 3 is
    // the pivot's last, D.
    chart.place = chart_place_beside(3, chart);
    return chart;
}

TEST(XlsxChart, ColumnChartOfCountsReferencesTheSheetsCellsAndCachesThem) {
    ResultWorkbook book;
    // With the default sheet gone, the new sheet is the only one and is saved as sheet1.xml, the
    // part read below.
    book.remove_sheet(ResultWorkbook::kDefaultSheet);
    ResultSheet& sheet = book.create_sheet("Свод по месяцам");
    fill_month_summary(sheet);
    // The 2 is the zero-based row of the first count and the 3 the number of rows, which gives
    // rows 3 to 5 in the references below.
    sheet.add_chart(count_chart(ChartKind::Column, "Название месяца рождения", 2, 3));
    const std::string path = folder() + "/месяцы.xlsx";
    // Saving returns something that tests true on failure, hence the negated check.
    ASSERT_FALSE(book.save(path));

    const Part types = part_of(path, "[Content_Types].xml");
    // A package must declare the type of each part, so the drawing and the chart both need an
    // entry here.
    EXPECT_EQ(types.text("//Override[@PartName='/xl/drawings/drawing1.xml']/@ContentType"),
              "application/vnd.openxmlformats-officedocument.drawing+xml");
    EXPECT_EQ(types.text("//Override[@PartName='/xl/charts/chart1.xml']/@ContentType"),
              "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");

    const Part sheet_part = part_of(path, "xl/worksheets/sheet1.xml");
    // The chart is reached in steps: the sheet names a relationship id, the sheet's relationships
    // lead to the drawing, the drawing names an id of its own, and its relationships lead to the
    // chart. A break at one step loses the chart.
    EXPECT_EQ(sheet_part.text("/worksheet/drawing/@r:id"), "rId1");
    // The worksheet format fixes the order of child elements, and drawing belongs after
    // pageMargins. A strict reader may reject the sheet when they are swapped.
    EXPECT_EQ(std::string(sheet_part.document.document_element().last_child().name()), "drawing");
    EXPECT_EQ(
        std::string(sheet_part.document.document_element().last_child().previous_sibling().name()),
        "pageMargins");
    const Part sheet_relationships = part_of(path, "xl/worksheets/_rels/sheet1.xml.rels");
    EXPECT_EQ(sheet_relationships.text("//Relationship[@Id='rId1']/@Target"),
              "../drawings/drawing1.xml");
    EXPECT_EQ(sheet_relationships.text("//Relationship[@Id='rId1']/@Type"),
              "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing");

    const Part drawing = part_of(path, "xl/drawings/drawing1.xml");
    // Anchor columns count from zero, so 3 is column D. The summary fills A and B, which leaves C
    // as a gap.
    EXPECT_EQ(drawing.text("//xdr:twoCellAnchor/xdr:from/xdr:col"), "3");
    EXPECT_EQ(drawing.text("//xdr:twoCellAnchor/xdr:from/xdr:row"), "0");
    EXPECT_EQ(drawing.text("//xdr:graphicFrame//c:chart/@r:id"), "rId1");
    const Part drawing_relationships = part_of(path, "xl/drawings/_rels/drawing1.xml.rels");
    EXPECT_EQ(drawing_relationships.text("//Relationship[@Id='rId1']/@Target"),
              "../charts/chart1.xml");

    const Part chart = part_of(path, "xl/charts/chart1.xml");
    EXPECT_EQ(chart.text("//c:barChart/c:barDir/@val"), "col");
    EXPECT_EQ(chart.text("//c:barChart/c:grouping/@val"), "clustered");
    EXPECT_EQ(chart.text("//c:title//a:t"), "Название месяца рождения");
    EXPECT_EQ(chart.text("//c:ser/c:tx/c:strRef/c:f"), "'Свод по месяцам'!$B$1");
    EXPECT_EQ(chart.text("//c:ser/c:tx//c:pt/c:v"), "Количество");
    // The zero-based rows 2 to 4 turn into the absolute rows 3 to 5. The sheet name is quoted
    // because it contains spaces.
    EXPECT_EQ(chart.text("//c:ser/c:cat/c:strRef/c:f"), "'Свод по месяцам'!$A$3:$A$5");
    EXPECT_EQ(chart.text("//c:ser/c:cat//c:ptCount/@val"), "3");
    EXPECT_EQ(chart.texts("//c:ser/c:cat//c:pt/c:v"),
              (Texts{"Январь", "Февраль", "Ошибочное значение!!!"}));
    EXPECT_EQ(chart.text("//c:ser/c:val/c:numRef/c:f"), "'Свод по месяцам'!$B$3:$B$5");
    // These are the values cached in the chart part, which must agree with the cells its
    // references point to.
    EXPECT_EQ(chart.texts("//c:ser/c:val//c:pt/c:v"), (Texts{"12", "7", "1"}));
    EXPECT_EQ(chart.text("//c:ser/c:spPr/a:solidFill/a:srgbClr/@val"), "4472C4");
    EXPECT_EQ(chart.texts("//c:plotArea/c:catAx/c:axPos/@val"), (Texts{"b"}));
    EXPECT_TRUE(chart.texts("//c:legend").empty());  // one series needs no legend
}

TEST(XlsxChart, BarChartListsItsValuesFromTheTopAndQuotesTheSheetName) {
    const std::string path = folder() + "/полосы.xlsx";
    StreamingWorkbook book(path);
    ASSERT_TRUE(book.add_sheet("Д'Артаньян & <Ко>"));
    // The chart is requested before the first row is written, so its caches have to be gathered
    // from the rows as they pass. It covers four rows from index 1, which are rows 2 to 5.
    book.add_chart(count_chart(ChartKind::Bar, "Д'Артаньян & <Ко> (первые 20 из 25)", 1, 4));
    book.write_cell(1, Value("Количество"));
    book.end_row();
    // A shared text goes into the cell by number, but the chart's cache needs the text itself, as
    // the check for "Москва" shows.
    const std::uint32_t shared = book.share_text("Москва");
    book.write_shared_text(0, shared);
    book.write_cell(1, Value(std::int64_t{9}));
    book.end_row();
    book.write_cell(0, Value(12.5));
    book.write_cell(1, Value(std::int64_t{4}));
    book.end_row();
    book.write_cell(0, Value(DateTime::from_parts(2024, 5, 10)));
    book.write_cell(1, Value(std::int64_t{3}));
    book.end_row();
    book.write_cell(1, Value(std::int64_t{1}));  // an empty category cell
    book.end_row();
    // The sixth row lies past the four the chart covers, so neither its category nor its value may
    // reach the caches.
    book.write_cell(0, Value("за пределами диаграммы"));
    book.write_cell(1, Value(std::int64_t{1}));
    book.end_row();
    ASSERT_FALSE(book.close());

    const Part chart = part_of(path, "xl/charts/chart1.xml");
    EXPECT_EQ(chart.text("//c:barChart/c:barDir/@val"), "bar");
    EXPECT_EQ(chart.text("//c:title//a:t"), "Д'Артаньян & <Ко> (первые 20 из 25)");
    // Inside a quoted sheet name an apostrophe is doubled. The & and < must be escaped in the XML,
    // and they read back here as plain characters.
    EXPECT_EQ(chart.text("//c:ser/c:cat/c:strRef/c:f"), "'Д''Артаньян & <Ко>'!$A$2:$A$5");
    EXPECT_EQ(chart.text("//c:ser/c:val/c:numRef/c:f"), "'Д''Артаньян & <Ко>'!$B$2:$B$5");
    EXPECT_EQ(chart.text("//c:ser/c:cat//c:ptCount/@val"), "4");
    // The count stays 4 while only three points are present: the empty category in row 5 leaves
    // index 3 out rather than shifting the others. Its value is still cached below.
    EXPECT_EQ(chart.texts("//c:ser/c:cat//c:pt/@idx"), (Texts{"0", "1", "2"}));
    EXPECT_EQ(chart.texts("//c:ser/c:cat//c:pt/c:v"),
              (Texts{"Москва", "12.5", "2024-05-10 00:00:00"}));
    EXPECT_EQ(chart.texts("//c:ser/c:val//c:pt/c:v"), (Texts{"9", "4", "3", "1"}));
    // The first row at the top, the value axis at the bottom.
    EXPECT_EQ(chart.text("//c:catAx/c:scaling/c:orientation/@val"), "maxMin");
    EXPECT_EQ(chart.text("//c:catAx/c:axPos/@val"), "l");
    EXPECT_EQ(chart.text("//c:valAx/c:axPos/@val"), "b");
    // Reversing the category axis moves its starting end to the top, and the value axis would go
    // with it. Crossing at the maximum brings it back to the bottom.
    EXPECT_EQ(chart.text("//c:valAx/c:crosses/@val"), "max");
    EXPECT_EQ(part_of(path, "xl/worksheets/sheet1.xml").text("/worksheet/drawing/@r:id"), "rId1");
}

TEST(XlsxChart, SeveralGroupColumnsMakeCategoriesOfSeveralLevelsAndATargetASeries) {
    ResultWorkbook book;
    // The default sheet is kept and renamed here, so this name must appear in the references
    // below.
    ResultSheet& sheet = *book.sheet(ResultWorkbook::kDefaultSheet);
    sheet.set_name("Сумма");
    fill_pivot(sheet);
    sheet.add_chart(pivot_chart());
    const std::string path = folder() + "/свод.xlsx";
    ASSERT_FALSE(book.save(path));

    const Part chart = part_of(path, "xl/charts/chart1.xml");
    EXPECT_EQ(chart.texts("//c:ser/c:tx/c:strRef/c:f"), (Texts{"'Сумма'!$C$1", "'Сумма'!$D$1"}));
    EXPECT_EQ(chart.texts("//c:ser/c:tx//c:v"), (Texts{"Алгебра", "Сумма_б"}));
    EXPECT_EQ(chart.texts("//c:ser/c:val/c:numRef/c:f"),
              (Texts{"'Сумма'!$C$2:$C$4", "'Сумма'!$D$2:$D$4"}));
    // The cached numbers are shorter than the text form of a value: 4.0 is stored as "4" and 0.1 +
    // 0.2 as "0.3", not "0.30000000000000004".
    EXPECT_EQ(chart.texts("//c:ser[1]/c:val//c:pt/c:v"), (Texts{"2.5", "4", "0.3"}));
    EXPECT_EQ(chart.texts("//c:ser[2]/c:val//c:pt/c:v"), (Texts{"10", "20", "-3"}));
    // Two category columns make one reference over both, A2:B4, of the multi-level kind instead of
    // the plain string kind used for a single column.
    EXPECT_EQ(chart.texts("//c:ser[1]/c:cat/c:multiLvlStrRef/c:f"), (Texts{"'Сумма'!$A$2:$B$4"}));
    // The innermost level, the last group column, comes first.
    EXPECT_EQ(chart.texts("//c:ser[1]/c:cat//c:lvl[1]/c:pt/c:v"),
              (Texts{"Мурманск", "2024", "Сочи"}));
    // The repeated region is written for each row and not merged into one point.
    EXPECT_EQ(chart.texts("//c:ser[1]/c:cat//c:lvl[2]/c:pt/c:v"), (Texts{"Север", "Север", "Юг"}));
    EXPECT_EQ(chart.text("//c:legend/c:legendPos/@val"), "b");
    // Each series its own colour.
    EXPECT_EQ(chart.texts("//c:ser/c:spPr//a:srgbClr/@val"), (Texts{"4472C4", "ED7D31"}));
    const Part drawing = part_of(path, "xl/drawings/drawing1.xml");
    // The pivot ends at column index 3, so the chart starts at 5 and leaves column E free.
    EXPECT_EQ(drawing.text("//xdr:from/xdr:col"), "5");
}

// Three sheets: charts on the first and the last, none on the one between.
ResultWorkbook workbook_with(bool charts) {
    // Builds the same workbook with or without charts, so that a difference between two saved
    // files can only come from them. The sheets are created first and looked up by name
    // afterwards, so no reference to a sheet is held across a create_sheet call.
    ResultWorkbook book;
    book.sheet(ResultWorkbook::kDefaultSheet)->set_name("Свод по месяцам");
    book.create_sheet("Без диаграммы");
    book.create_sheet("Сумма");
    ResultSheet& months = *book.sheet("Свод по месяцам");
    fill_month_summary(months);
    // The width here and the merge on the second sheet give the comparison of saved looks
    // something to find.
    months.set_column_width(0, 27);
    ResultSheet& plain = *book.sheet("Без диаграммы");
    plain.set(0, 0, Value("Текст"));
    plain.set(3, 2, Value(std::int64_t{5}));
    plain.merge({0, 0, 0, 1});
    ResultSheet& pivot = *book.sheet("Сумма");
    fill_pivot(pivot);
    if (charts) {
        months.add_chart(count_chart(ChartKind::Column, "Название месяца рождения", 2, 3));
        // Two charts on one sheet must share a drawing, which the numbering checks rely on.
        pivot.add_chart(pivot_chart());
        pivot.add_chart(count_chart(ChartKind::Bar, "Ещё одна", 1, 3));
    }
    return book;
}

TEST(XlsxChart, ChartsLeaveEveryCellWidthAndSheetAsItWas) {
    const std::string dir = folder();
    ASSERT_FALSE(workbook_with(false).save(dir + "/без.xlsx"));
    ASSERT_FALSE(workbook_with(true).save(dir + "/с.xlsx"));
    const auto without = package::Archive::open_file(dir + "/без.xlsx");
    const auto with = package::Archive::open_file(dir + "/с.xlsx");
    EXPECT_EQ(Part(with.read("xl/workbook.xml")).texts("//sheet/@name"),
              Part(without.read("xl/workbook.xml")).texts("//sheet/@name"));
    for (const char* sheet : {"Свод по месяцам", "Без диаграммы", "Сумма"}) {
        SCOPED_TRACE(sheet);
        // Compares the cells by kind and text, so a number turned into a text of the same digits
        // would show up too.
        EXPECT_EQ(testing::sheet_kind_text_grid(dir + "/с.xlsx", sheet),
                  testing::sheet_kind_text_grid(dir + "/без.xlsx", sheet));
    }
    // Sheets count from 1 here, as in the names of the sheet parts.
    for (int s = 1; s <= 3; ++s) {
        const testing::SavedLook a = testing::saved_look(dir + "/с.xlsx", s);
        const testing::SavedLook b = testing::saved_look(dir + "/без.xlsx", s);
        EXPECT_EQ(a.widths, b.widths);
        EXPECT_EQ(a.merged, b.merged);
    }
    // A drawing per sheet with charts, the charts numbered across the workbook.
    EXPECT_FALSE(with.contains("xl/worksheets/_rels/sheet2.xml.rels"));
    // Sheet 3 gets drawing 2, because drawings are numbered over the sheets that have charts and
    // the second sheet has none.
    EXPECT_EQ(Part(with.read("xl/worksheets/_rels/sheet3.xml.rels")).text("//@Target"),
              "../drawings/drawing2.xml");
    // The first sheet took chart1, so the last sheet's charts go on with 2 and 3. Relationship ids
    // start again at rId1 in each drawing.
    EXPECT_EQ(Part(with.read("xl/drawings/_rels/drawing2.xml.rels")).texts("//@Target"),
              (Texts{"../charts/chart2.xml", "../charts/chart3.xml"}));
    EXPECT_EQ(Part(with.read("xl/drawings/drawing2.xml")).texts("//c:chart/@r:id"),
              (Texts{"rId1", "rId2"}));
    EXPECT_EQ(Part(with.read("xl/charts/chart3.xml")).text("//c:title//a:t"), "Ещё одна");
    EXPECT_TRUE(Part(with.read("xl/worksheets/sheet2.xml")).texts("//drawing").empty());
    // Without charts neither the parts nor their type entries may be left behind in the package.
    EXPECT_FALSE(without.contains("xl/drawings/drawing1.xml"));
    EXPECT_TRUE(Part(without.read("[Content_Types].xml"))
                    .texts("//Override[contains(@PartName, 'chart')]")
                    .empty());
}

TEST(XlsxChart, LibreOfficeOpensTheChartsAndPrintsThemToPdf) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string dir = folder();
    ASSERT_FALSE(workbook_with(true).save(dir + "/диаграммы.xlsx"));
    // A profile of its own keeps the run apart from a LibreOffice already open, which could
    // otherwise take over the request. It is declared before the process and so is removed only
    // after the process object is gone.
    QTemporaryDir profile;
    QProcess process;
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("pdf"), QStringLiteral("--outdir"), QString::fromStdString(dir),
                   QString::fromStdString(dir + "/диаграммы.xlsx")});
    // Starting an office suite with an empty profile can be slow, hence three minutes. The wait
    // also fails when the program could not be started.
    ASSERT_TRUE(process.waitForFinished(180'000));
    // The converter names its output after the input file, with the extension changed, inside the
    // folder given by --outdir.
    QFile pdf(QString::fromStdString(dir + "/диаграммы.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    // The chart titles are drawn as text: the charts were read and drawn, not dropped.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // By this point the PDF itself has been checked; only the look at its text is skipped.
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    // The dash sends the extracted text to standard output instead of a file.
    text.start(pdftotext, {pdf.fileName(), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60'000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(printed.count(QStringLiteral("Название месяца рождения")), 2)
        << "once in the cell, once as the chart's title";
    // No cell holds this text, so finding it shows that the second chart of the last sheet was
    // drawn.
    EXPECT_TRUE(printed.contains(QStringLiteral("Ещё одна")));
}

}  // namespace
}  // namespace sornela
