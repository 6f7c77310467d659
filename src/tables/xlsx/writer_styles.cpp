/*
 * Builds the styles part, in which a cell format refers to its number format, font, fill and
 * border by their positions in separate lists. part first runs cell_formats, which turns each used
 * pair of cell style and number format into such positions and fills the lists on the way, and
 * then writes the lists and the cell formats that point into them. Position 0 stands for the
 * default throughout, so the writers have to emit the entries in list order and the reserved first
 * ones unchanged. number_format_of is the link to the values: it picks the number format from a
 * value's kind.
 */
#include "tables/xlsx/writer_styles.h"

#include <cstdio>

#include "tables/xlsx/writer_xml.h"

namespace sornela::xlsx {

namespace {

constexpr const char* kDateFormat = "dd.mm.yyyy";
constexpr const char* kDateTimeFormat = "dd.mm.yyyy hh:mm:ss";
constexpr const char* kTimeFormat = "hh:mm:ss";
constexpr std::int64_t kDayMicros = 86'400'000'000LL;

}  // namespace

// A date and time that falls exactly on midnight is shown as a plain date, and one microsecond
// later it gets the format with a time. The remainder is zero at midnight for negative counts too.
NumberFormat number_format_of(const Value& value) {
    if (value.kind() == ValueKind::Time) return NumberFormat::Time;
    if (value.kind() != ValueKind::DateTime) return NumberFormat::None;
    return value.date_time().micros % kDayMicros == 0 ? NumberFormat::Date : NumberFormat::DateTime;
}

// Writes eight hex digits, an opaque alpha of FF and then the colour: 0x00FF80 becomes "FF00FF80".
// The mask keeps the colour to six digits, so the text and its terminator fit the nine characters.
void StylesPart::append_rgb(std::string& out, std::uint32_t rgb) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "FF%06X", rgb & 0xFFFFFF);
    out += digits;
}

void StylesPart::append_font(std::string& out, const Font& font) {
    out += "<font>";
    if (font.bold) out += "<b/>";
    out += "<sz val=\"11\"/>";
    // Without a colour of its own the font follows the workbook's theme, so it changes when the
    // theme does.
    if (font.color) {
        out += "<color rgb=\"";
        append_rgb(out, *font.color);
        out += "\"/>";
    } else {
        out += "<color theme=\"1\"/>";
    }
    out += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
}

// In a solid pattern the foreground colour is the one that fills the cell. An entry without a
// colour writes nothing; the two reserved fills are of that kind, and append_fills writes them
// itself.
void StylesPart::append_fill(std::string& out, std::optional<std::uint32_t> color) {
    if (!color) return;
    out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
    append_rgb(out, *color);
    out += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

// The names are indexed by the numeric value of the enum, so their order has to match it. The
// first is empty because General writes no attribute.
void StylesPart::append_alignment(std::string& out, const CellStyle& style) {
    static constexpr const char* kHorizontal[] = {"", "left", "center", "right"};
    out += "<alignment";
    if (style.horizontal != CellStyle::Align::General) {
        out += " horizontal=\"";
        out += kHorizontal[static_cast<int>(style.horizontal)];
        out += '"';
    }
    if (style.vertical_center) out += " vertical=\"center\"";
    if (style.wrap) out += " wrapText=\"1\"";
    out += "/>";
}

// The lists the cell formats point into. An entry's index is its id in the file, except for number
// formats, whose ids start at kFirstCustomFormatId. The initial entries have to stay in front, as
// the default cell format refers to id 0 of fonts, fills and borders.
struct StylesPart::Lists {
    std::vector<NumberFormat> formats;  //!< the workbook's own, from kFirstCustomFormatId
    // Not bold and without a colour: a style that sets neither equals this entry and so shares
    // font 0.
    std::vector<Font> fonts{{false, std::nullopt}};
    //! The two fills every workbook starts with (none, gray125), then the solid ones.
    std::vector<std::optional<std::uint32_t>> fills{std::nullopt, std::nullopt};
    // False is no border and true the thin one on four sides.
    std::vector<bool> borders{false};
};

// The ids of one cell format, 0 being the default of each list. The style is kept along with them
// because alignment has no list and is written inside the format itself.
struct StylesPart::CellFormat {
    std::uint32_t format = 0, font = 0, fill = 0, border = 0;
    CellStyle style;
};

// The result keeps the order of used_. As append_cell_formats writes a default format in front,
// the first pair becomes cell format 1, the second 2, and so on.
std::vector<StylesPart::CellFormat> StylesPart::cell_formats(Lists& lists) const {
    std::vector<CellFormat> formats;
    for (const auto& [style_index, number] : used_) {
        CellFormat format;
        // A negative index means that the cell has no style, just a number format, and the default
        // style stands in.
        format.style =
            style_index >= 0 ? styles_.at(static_cast<std::size_t>(style_index)) : CellStyle{};
        if (number != NumberFormat::None)
            format.format = kFirstCustomFormatId + position(lists.formats, number);
        format.font = position(lists.fonts, Font{format.style.bold, format.style.font_color});
        // The first colour gets id 2, after the two reserved fills. The check for a colour is
        // needed because an absent one equals the reserved entries.
        format.fill = format.style.fill_color ? position(lists.fills, format.style.fill_color) : 0;
        format.border = format.style.border ? position(lists.borders, true) : 0;
        formats.push_back(format);
    }
    return formats;
}

// Unlike the other lists this one may be empty, and then the whole element is left out.
void StylesPart::append_number_formats(std::string& out, const std::vector<NumberFormat>& formats) {
    if (formats.empty()) return;
    out += "<numFmts count=\"";
    append_number(out, formats.size());
    out += "\">";
    for (std::size_t i = 0; i < formats.size(); ++i) {
        out += "<numFmt numFmtId=\"";
        // The same sum as in cell_formats, so the id a cell format holds leads to the entry
        // written here.
        append_number(out, kFirstCustomFormatId + i);
        out += "\" formatCode=\"";
        // None never gets into the list, so the last branch stands for Time.
        out += formats[i] == NumberFormat::Date       ? kDateFormat
               : formats[i] == NumberFormat::DateTime ? kDateTimeFormat
                                                      : kTimeFormat;
        out += "\"/>";
    }
    out += "</numFmts>";
}

void StylesPart::append_fonts(std::string& out, const std::vector<Font>& fonts) {
    out += "<fonts count=\"";
    append_number(out, fonts.size());
    out += "\">";
    for (const Font& font : fonts) append_font(out, font);
    out += "</fonts>";
}

// The count includes the two reserved fills, which are written literally; the loop therefore
// starts at 2.
void StylesPart::append_fills(std::string& out,
                              const std::vector<std::optional<std::uint32_t>>& fills) {
    out += "<fills count=\"";
    append_number(out, fills.size());
    out +=
        "\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>";
    for (std::size_t i = 2; i < fills.size(); ++i) append_fill(out, fills[i]);
    out += "</fills>";
}

void StylesPart::append_borders(std::string& out, const std::vector<bool>& borders) {
    out += "<borders count=\"";
    append_number(out, borders.size());
    out += "\"><border><left/><right/><top/><bottom/><diagonal/></border>";
    // The list holds at most the entries false and true, so one bordered entry is enough. Its
    // sides come in the order the format prescribes, the diagonal last.
    if (borders.size() > 1) {
        out += "<border>";
        for (const char* side : {"left", "right", "top", "bottom"}) {
            out += '<';
            out += side;
            out += " style=\"thin\"><color auto=\"1\"/></";
            out += side;
            out += '>';
        }
        out += "<diagonal/></border>";
    }
    out += "</borders>";
}

// The count is one higher than the number of formats because of the default one written first,
// which cells without a style or number format can use.
void StylesPart::append_cell_formats(std::string& out, const std::vector<CellFormat>& formats) {
    out += "<cellXfs count=\"";
    append_number(out, formats.size() + 1);
    out += "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (const CellFormat& format : formats) {
        const CellStyle& style = format.style;
        const bool aligned =
            style.horizontal != CellStyle::Align::General || style.vertical_center || style.wrap;
        out += "<xf numFmtId=\"";
        append_number(out, format.format);
        out += "\" fontId=\"";
        append_number(out, format.font);
        out += "\" fillId=\"";
        append_number(out, format.fill);
        out += "\" borderId=\"";
        append_number(out, format.border);
        out += "\" xfId=\"0\"";
        // The apply marks tell readers to use this format's own setting instead of that of the
        // base style it names with xfId 0. An id of 0 is the default and needs none.
        if (format.format != 0) out += " applyNumberFormat=\"1\"";
        if (format.font != 0) out += " applyFont=\"1\"";
        if (format.fill != 0) out += " applyFill=\"1\"";
        if (format.border != 0) out += " applyBorder=\"1\"";
        // Without an alignment the element closes itself; otherwise it stays open to take the
        // alignment as its child.
        if (!aligned) {
            out += "/>";
            continue;
        }
        out += " applyAlignment=\"1\">";
        append_alignment(out, style);
        out += "</xf>";
    }
    out += "</cellXfs>";
}

// The cell formats have to be worked out before anything is written: they fill the lists, and the
// lists stand ahead of the cell formats in the file.
std::string StylesPart::part() const {
    Lists lists;
    const std::vector<CellFormat> formats = cell_formats(lists);
    std::string xml = kXmlDeclaration;
    xml += "<styleSheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\">";
    append_number_formats(xml, lists.formats);
    append_fonts(xml, lists.fonts);
    append_fills(xml, lists.fills);
    append_borders(xml, lists.borders);
    // The single base style, which the xfId 0 of the cell formats and of "Normal" refers to.
    xml +=
        "<cellStyleXfs count=\"1\">"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    append_cell_formats(xml, formats);
    xml +=
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
        "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
        "</styleSheet>";
    return xml;
}

}  // namespace sornela::xlsx
