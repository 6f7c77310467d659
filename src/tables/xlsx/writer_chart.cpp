/*
 * Copies the cells a chart shows while its sheet is being written, then builds the XML that draws
 * them as clustered bars or columns. ChartData files each passing cell by its position in the
 * requested ranges; once the sheet has ended, chart_part() walks request and copies through a
 * chain of append_ functions that add to one string, from the chart down to single points.
 * Formulas name the sheet's cells while the caches beside them repeat what was written there.
 * drawing_part() places a sheet's charts and drawing_relationships() links them to their parts, so
 * both must number them alike.
 */
#include "tables/xlsx/writer_chart.h"

#include <algorithm>
#include <iterator>

#include "package/xml_escape.h"
#include "tables/xlsx/writer_sheet.h"
#include "tables/xlsx/writer_xml.h"

namespace sornela::xlsx {

namespace {

constexpr const char* kChartNamespace = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr const char* kDrawingMLNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kSpreadsheetDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The axes of a chart, which its plot and each axis name; any two numbers that differ do.
constexpr std::uint32_t kCategoryAxis = 50010001;
constexpr std::uint32_t kValueAxis = 50010002;
// Series colours, one after another. A reader takes the colour of a series without one from the
// workbook's theme, which our workbooks do not carry: without these, nothing would be drawn.
constexpr const char* kSeriesColours[] = {"4472C4", "ED7D31", "A5A5A5",
                                          "FFC000", "5B9BD5", "70AD47"};

// Both ends belong to the range: rows 1 to 10 make 10. The last row must not lie before the first,
// or the unsigned result wraps.
std::uint32_t rows_of(const CellRange& range) { return range.last_row - range.first_row + 1; }

bool inside(const CellRange& range, std::uint32_t row, std::uint32_t column) {
    return row >= range.first_row && row <= range.last_row && column >= range.first_column &&
           column <= range.last_column;
}

// Grows bounds to the smallest rectangle around both, which can also take in cells that belong to
// neither.
void widen(CellRange& bounds, const CellRange& range) {
    bounds.first_row = std::min(bounds.first_row, range.first_row);
    bounds.first_column = std::min(bounds.first_column, range.first_column);
    bounds.last_row = std::max(bounds.last_row, range.last_row);
    bounds.last_column = std::max(bounds.last_column, range.last_column);
}

// Text as element content: markup characters as entities, a character XML cannot hold as U+FFFD.
void append_text(std::string& xml, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // Quotes stay as they are in element content. The second branch moves on by the bytes it
        // consumed, so a character of several bytes is taken whole.
        if (const char* entity = package::markup_entity(text[at], package::QuoteEscapes::None)) {
            xml += entity;
            ++at;
        } else {
            at += package::append_xml_character(xml, text, at);
        }
    }
}

std::string category_text(const Value& value) {
    if (value.kind() == ValueKind::Fractional) {
        std::string text;
        append_double(text, value.fractional());
        return text;
    }
    return value.to_text();
}

void append_value_element(std::string& xml, const char* name, std::uint64_t value) {
    xml += "<c:";
    xml += name;
    xml += " val=\"";
    append_number(xml, value);
    xml += "\"/>";
}

// Adds the value unescaped, so it is for fixed words only. Fixed numbers come as strings too,
// since a bare 0 would fit both overloads equally well and not compile.
void append_value_element(std::string& xml, const char* name, const char* value) {
    xml += "<c:";
    xml += name;
    xml += " val=\"";
    xml += value;
    xml += "\"/>";
}

void append_absolute_reference(std::string& xml, std::uint32_t row, std::uint32_t column) {
    std::string reference;
    append_reference(reference, row, column);
    // Splits the plain reference where its digits begin: B12 becomes $B$12.
    const auto digits = reference.find_first_of("0123456789");
    xml += '$';
    xml += reference.substr(0, digits);
    xml += '$';
    xml += reference.substr(digits);
}

// ---- Chart part, one function per element ---------------------------------------------------

// <c:f>: the formula of a series' cells.
void append_formula(std::string& xml, const std::string& sheet_name, const CellRange& range) {
    xml += "<c:f>";
    append_text(xml, range_formula(sheet_name, range));
    xml += "</c:f>";
}

// <c:pt>: one point of a cache.
void append_point(std::string& xml, std::size_t index, const std::string& value) {
    xml += "<c:pt idx=\"";
    append_number(xml, index);
    xml += "\"><c:v>";
    append_text(xml, value);
    xml += "</c:v></c:pt>";
}

// The points of a list of texts, the empty ones left out.
void append_text_points(std::string& xml, const std::vector<std::optional<std::string>>& texts) {
    // The index stays that of the row within its range: with texts in rows 0 and 2 of three, the
    // points are 0 and 2 and the gap stays in place.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i]) append_point(xml, i, *texts[i]);
}

// <c:strRef>: texts of the sheet and their cache.
void append_text_reference(std::string& xml, const std::string& sheet_name, const CellRange& range,
                           const std::vector<std::optional<std::string>>& texts) {
    xml += "<c:strRef>";
    append_formula(xml, sheet_name, range);
    xml += "<c:strCache>";
    // Counts the empty places too, as the point indexes run over the whole range.
    append_value_element(xml, "ptCount", texts.size());
    append_text_points(xml, texts);
    xml += "</c:strCache></c:strRef>";
}

// <c:multiLvlStrRef>: categories of several columns; the cache lists the innermost level (the
// last column) first.
void append_levels_reference(std::string& xml, const std::string& sheet_name,
                             const CellRange& range,
                             const std::vector<std::vector<std::optional<std::string>>>& levels) {
    xml += "<c:multiLvlStrRef>";
    append_formula(xml, sheet_name, range);
    xml += "<c:multiLvlStrCache>";
    append_value_element(xml, "ptCount", rows_of(range));
    // The levels are held from the left column to the right, so they are walked backwards: for a
    // region in the first column and a city in the second, the cities come first.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        xml += "<c:lvl>";
        append_text_points(xml, *level);
        xml += "</c:lvl>";
    }
    xml += "</c:multiLvlStrCache></c:multiLvlStrRef>";
}

// <c:numRef>: numbers of the sheet and their cache.
void append_number_reference(std::string& xml, const std::string& sheet_name,
                             const CellRange& range,
                             const std::vector<std::optional<double>>& numbers) {
    xml += "<c:numRef>";
    append_formula(xml, sheet_name, range);
    xml += "<c:numCache><c:formatCode>General</c:formatCode>";
    append_value_element(xml, "ptCount", numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!numbers[i]) continue;
        std::string number;
        append_double(number, *numbers[i]);
        append_point(xml, i, number);
    }
    xml += "</c:numCache></c:numRef>";
}

// <c:cat>
void append_categories(std::string& xml, const ChartData& chart, const std::string& sheet_name) {
    const CellRange& range = chart.request().categories;
    xml += "<c:cat>";
    // One category column gives a flat list of texts; more give nested levels.
    if (chart.categories().size() == 1)
        append_text_reference(xml, sheet_name, range, chart.categories().front());
    else
        append_levels_reference(xml, sheet_name, range, chart.categories());
    xml += "</c:cat>";
}

// <c:spPr>: the solid colour of a series' bars.
void append_series_fill(std::string& xml, std::size_t index) {
    xml += "<c:spPr><a:solidFill><a:srgbClr val=\"";
    // Starts over after the last colour: with six of them, series 6 takes the colour of series 0.
    xml += kSeriesColours[index % std::size(kSeriesColours)];
    xml += "\"/></a:solidFill></c:spPr>";
}

// <c:ser>
void append_series(std::string& xml, const ChartData& chart, const std::string& sheet_name,
                   std::size_t index) {
    const ChartSeries& series = chart.request().series[index];
    // The schema fixes the order of the elements in a series: name, fill, inversion, categories,
    // values.
    xml += "<c:ser>";
    append_value_element(xml, "idx", index);
    append_value_element(xml, "order", index);
    xml += "<c:tx>";
    // A series name is one cell, written as a range that starts and ends there; its cache has one
    // place, left without a point when no text was taken.
    const CellRange name_cell{series.name_row, series.name_column, series.name_row,
                              series.name_column};
    append_text_reference(xml, sheet_name, name_cell, {chart.series_names()[index]});
    xml += "</c:tx>";
    append_series_fill(xml, index);
    append_value_element(xml, "invertIfNegative", "0");
    append_categories(xml, chart, sheet_name);
    xml += "<c:val>";
    append_number_reference(xml, sheet_name, series.values, chart.series_values()[index]);
    xml += "</c:val></c:ser>";
}

// <c:barChart>: clustered columns or bars.
void append_bar_chart(std::string& xml, const ChartData& chart, const std::string& sheet_name) {
    xml += "<c:barChart>";
    // Both kinds are the same element; only the direction sets lying bars apart from standing
    // columns.
    append_value_element(xml, "barDir", chart.request().kind == ChartKind::Bar ? "bar" : "col");
    append_value_element(xml, "grouping", "clustered");
    append_value_element(xml, "varyColors", "0");
    for (std::size_t s = 0; s < chart.request().series.size(); ++s)
        append_series(xml, chart, sheet_name, s);
    append_value_element(xml, "gapWidth", "150");
    // These have to match the ids the two axes give themselves below.
    append_value_element(xml, "axId", kCategoryAxis);
    append_value_element(xml, "axId", kValueAxis);
    xml += "</c:barChart>";
}

// <c:catAx>: bars list their categories from the top down, in the order of the sheet's rows.
void append_category_axis(std::string& xml, ChartKind kind) {
    xml += "<c:catAx>";
    append_value_element(xml, "axId", kCategoryAxis);
    xml += "<c:scaling>";
    append_value_element(xml, "orientation", kind == ChartKind::Bar ? "maxMin" : "minMax");
    xml += "</c:scaling>";
    append_value_element(xml, "delete", "0");
    // The axes trade places with the kind: lying bars have their categories at the left and their
    // values at the bottom.
    append_value_element(xml, "axPos", kind == ChartKind::Bar ? "l" : "b");
    xml += "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>";
    append_value_element(xml, "majorTickMark", "out");
    append_value_element(xml, "minorTickMark", "none");
    append_value_element(xml, "tickLblPos", "nextTo");
    append_value_element(xml, "crossAx", kValueAxis);
    append_value_element(xml, "crosses", "autoZero");
    append_value_element(xml, "auto", "1");
    append_value_element(xml, "lblAlgn", "ctr");
    append_value_element(xml, "lblOffset", "100");
    append_value_element(xml, "noMultiLvlLbl", "0");
    xml += "</c:catAx>";
}

// <c:valAx>: beside bars listed from the top down, it crosses at the last category, the bottom.
void append_value_axis(std::string& xml, ChartKind kind) {
    xml += "<c:valAx>";
    append_value_element(xml, "axId", kValueAxis);
    xml += "<c:scaling>";
    append_value_element(xml, "orientation", "minMax");
    xml += "</c:scaling>";
    append_value_element(xml, "delete", "0");
    append_value_element(xml, "axPos", kind == ChartKind::Bar ? "b" : "l");
    xml += "<c:majorGridlines/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>";
    append_value_element(xml, "majorTickMark", "out");
    append_value_element(xml, "minorTickMark", "none");
    append_value_element(xml, "tickLblPos", "nextTo");
    append_value_element(xml, "crossAx", kCategoryAxis);
    append_value_element(xml, "crosses", kind == ChartKind::Bar ? "max" : "autoZero");
    append_value_element(xml, "crossBetween", "between");
    xml += "</c:valAx>";
}

// <c:plotArea>
void append_plot_area(std::string& xml, const ChartData& chart, const std::string& sheet_name) {
    xml += "<c:plotArea><c:layout/>";
    append_bar_chart(xml, chart, sheet_name);
    append_category_axis(xml, chart.request().kind);
    append_value_axis(xml, chart.request().kind);
    xml += "</c:plotArea>";
}

// <c:title>
void append_title(std::string& xml, const std::string& title) {
    xml +=
        "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1200\" "
        "b=\"1\"/></a:pPr><a:r><a:rPr lang=\"ru-RU\" sz=\"1200\" b=\"1\"/><a:t>";
    append_text(xml, title);
    xml += "</a:t></a:r></a:p></c:rich></c:tx>";
    append_value_element(xml, "overlay", "0");
    xml += "</c:title>";
}

// <c:legend>: only where several series need telling apart.
void append_legend(std::string& xml, const ChartData& chart) {
    if (chart.request().series.size() < 2) return;
    xml += "<c:legend>";
    append_value_element(xml, "legendPos", "b");
    append_value_element(xml, "overlay", "0");
    xml += "</c:legend>";
}

// <c:chart>
void append_chart(std::string& xml, const ChartData& chart, const std::string& sheet_name) {
    xml += "<c:chart>";
    append_title(xml, chart.request().title);
    append_value_element(xml, "autoTitleDeleted", "0");
    append_plot_area(xml, chart, sheet_name);
    append_legend(xml, chart);
    append_value_element(xml, "plotVisOnly", "1");
    // A cell without a number shows as nothing rather than as a bar of zero.
    append_value_element(xml, "dispBlanksAs", "gap");
    xml += "</c:chart>";
}

// ---- Drawing part ----------------------------------------------------------------------------

// <xdr:from> or <xdr:to>: a corner at the top left of a cell.
void append_corner(std::string& xml, const char* name, std::uint32_t row, std::uint32_t column) {
    xml += "<xdr:";
    xml += name;
    xml += "><xdr:col>";
    // Anchors count rows and columns from 0, so unlike cell references these need no shift.
    append_number(xml, column);
    xml += "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>";
    append_number(xml, row);
    xml += "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:";
    xml += name;
    xml += '>';
}

// <xdr:graphicFrame>: the frame that shows the chart of a relationship.
void append_graphic_frame(std::string& xml, std::size_t number) {
    xml += "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"";
    // Chart 1 of a drawing gets shape id 2, name number 1 and rId1, each distinct within the
    // drawing.
    append_number(xml, number + 1);
    xml += "\" name=\"Диаграмма ";
    append_number(xml, number);
    // Place and size stay zero here because the anchor's two corners decide them.
    xml +=
        "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
        "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"";
    xml += kChartNamespace;
    xml += "\"><c:chart xmlns:c=\"";
    xml += kChartNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml += "\" r:id=\"rId";
    append_number(xml, number);
    xml += "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
}

// <xdr:twoCellAnchor>: the chart moves and sizes with the cells it covers.
void append_anchor(std::string& xml, const CellRange& place, std::size_t number) {
    xml += "<xdr:twoCellAnchor>";
    append_corner(xml, "from", place.first_row, place.first_column);
    // The corner is the top left of the last cell, so that cell's row and column are not covered:
    // a place down to row 20 ends where row 20 begins.
    append_corner(xml, "to", place.last_row, place.last_column);
    append_graphic_frame(xml, number);
    xml += "<xdr:clientData/></xdr:twoCellAnchor>";
}

void append_relationship(std::string& xml, std::size_t id, const char* type,
                         const std::string& target) {
    xml += "<Relationship Id=\"rId";
    append_number(xml, id);
    xml += "\" Type=\"";
    xml += kRelationshipTypes;
    xml += type;
    xml += "\" Target=\"";
    xml += target;
    xml += "\"/>";
}

constexpr const char* kRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

}  // namespace

// The other members are built from request_, so the class has to declare it first. Categories are
// held by column, then row: a range of 2 columns and 10 rows makes 2 lists of 10 empty places,
// each waiting for its cell.
ChartData::ChartData(ChartRequest request)
    : request_(std::move(request)),
      bounds_(request_.categories),
      categories_(request_.categories.last_column - request_.categories.first_column + 1,
                  std::vector<std::optional<std::string>>(rows_of(request_.categories))),
      names_(request_.series.size()) {
    for (const ChartSeries& series : request_.series) {
        // With categories in A2:A11, values in B2:B11 and the name in B1, the bounds grow to
        // A1:B11.
        widen(bounds_, series.values);
        widen(bounds_, {series.name_row, series.name_column, series.name_row, series.name_column});
        values_.emplace_back(rows_of(series.values));
    }
}

// A quick first test; a cell within the bounds may still belong to no range, so the takers check
// each range themselves.
bool ChartData::shows(std::uint32_t row, std::uint32_t column) const {
    return inside(bounds_, row, column);
}

void ChartData::take_category(std::uint32_t row, std::uint32_t column, const std::string& text) {
    // Positions are counted from the range's corner: with categories from row 1, the cell in row 3
    // goes to place 2.
    if (inside(request_.categories, row, column))
        categories_[column - request_.categories.first_column]
                   [row - request_.categories.first_row] = text;
}

void ChartData::take(std::uint32_t row, std::uint32_t column, const Value& value) {
    if (!shows(row, column) || value.is_missing()) return;
    // A text inside a values range thus never becomes a number; its place stays empty.
    if (value.is_text()) return take_text(row, column, value.text());
    take_category(row, column, category_text(value));
    for (std::size_t s = 0; s < request_.series.size(); ++s) {
        // One cell can serve as a category and in several series, so no match ends the search.
        // Only the row picks the place, which suits a values range one column wide.
        const CellRange& cells = request_.series[s].values;
        if (inside(cells, row, column) && value.is_number())
            values_[s][row - cells.first_row] = value.number();
    }
}

// Copies the text, which the caller need keep only for the call. A name cell may serve several
// series, each getting its own copy.
void ChartData::take_text(std::uint32_t row, std::uint32_t column, std::string_view text) {
    if (!shows(row, column)) return;
    take_category(row, column, std::string(text));
    for (std::size_t s = 0; s < request_.series.size(); ++s)
        if (request_.series[s].name_row == row && request_.series[s].name_column == column)
            names_[s] = std::string(text);
}

// The sheet name is quoted in every case and an apostrophe within it doubled. Sheet It's with rows
// 1 to 10 of column 1, counted from 0, gives 'It''s'!$B$2:$B$11.
std::string range_formula(const std::string& sheet_name, const CellRange& range) {
    std::string formula = "'";
    for (char c : sheet_name) {
        if (c == '\'') formula += '\'';
        formula += c;
    }
    formula += "'!";
    append_absolute_reference(formula, range.first_row, range.first_column);
    if (range.last_row != range.first_row || range.last_column != range.first_column) {
        formula += ':';
        append_absolute_reference(formula, range.last_row, range.last_column);
    }
    return formula;
}

// Call it once the sheet's cells are all written, as the caches hold only what has passed by then.
std::string chart_part(const ChartData& chart, const std::string& sheet_name) {
    std::string xml = kXmlDeclaration;
    xml += "<c:chartSpace xmlns:c=\"";
    xml += kChartNamespace;
    xml += "\" xmlns:a=\"";
    xml += kDrawingMLNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml += "\"><c:lang val=\"ru-RU\"/>";
    append_chart(xml, chart, sheet_name);
    xml += "</c:chartSpace>";
    return xml;
}

std::string drawing_part(const std::vector<ChartData>& charts) {
    std::string xml = kXmlDeclaration;
    xml += "<xdr:wsDr xmlns:xdr=\"";
    xml += kSpreadsheetDrawingNamespace;
    xml += "\" xmlns:a=\"";
    xml += kDrawingMLNamespace;
    xml += "\">";
    // Numbers the charts from 1 within the drawing; drawing_relationships() gives the same
    // position the same id.
    for (std::size_t i = 0; i < charts.size(); ++i)
        append_anchor(xml, charts[i].request().place, i + 1);
    xml += "</xdr:wsDr>";
    return xml;
}

// Ids start from 1 in each drawing while chart parts are numbered through the workbook: with
// first_chart 3 and 2 charts, rId1 leads to chart3.xml and rId2 to chart4.xml. The targets are
// relative to the drawing's folder.
std::string drawing_relationships(std::size_t first_chart, std::size_t charts) {
    std::string xml = kXmlDeclaration;
    xml += kRelationshipsStart;
    for (std::size_t i = 0; i < charts; ++i)
        append_relationship(xml, i + 1, "chart",
                            "../charts/chart" + std::to_string(first_chart + i) + ".xml");
    xml += "</Relationships>";
    return xml;
}

// A sheet has a single drawing, so its id is always rId1, which the sheet's own XML has to name.
std::string sheet_relationships(std::size_t drawing) {
    std::string xml = kXmlDeclaration;
    xml += kRelationshipsStart;
    append_relationship(xml, 1, "drawing",
                        "../drawings/drawing" + std::to_string(drawing) + ".xml");
    xml += "</Relationships>";
    return xml;
}

// Must agree with the target sheet_relationships() writes.
std::string drawing_part_name(std::size_t number) {
    return "xl/drawings/drawing" + std::to_string(number) + ".xml";
}

// Must agree with the targets drawing_relationships() writes.
std::string chart_part_name(std::size_t number) {
    return "xl/charts/chart" + std::to_string(number) + ".xml";
}

std::string relationships_part_name(const std::string& part_name) {
    // xl/drawings/drawing1.xml becomes xl/drawings/_rels/drawing1.xml.rels. Without a slash, npos
    // + 1 is 0, so the folder part is empty and the whole name follows _rels.
    const auto slash = part_name.rfind('/');
    return part_name.substr(0, slash + 1) + "_rels/" + part_name.substr(slash + 1) + ".rels";
}

}  // namespace sornela::xlsx
