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

NumberFormat number_format_of(const Value& value) {
    if (value.kind() == ValueKind::Time) return NumberFormat::Time;
    if (value.kind() != ValueKind::DateTime) return NumberFormat::None;
    return value.date_time().micros % kDayMicros == 0 ? NumberFormat::Date : NumberFormat::DateTime;
}

void StylesPart::append_rgb(std::string& out, std::uint32_t rgb) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "FF%06X", rgb & 0xFFFFFF);
    out += digits;
}

void StylesPart::append_font(std::string& out, const Font& font) {
    out += "<font>";
    if (font.bold) out += "<b/>";
    out += "<sz val=\"11\"/>";
    if (font.color) {
        out += "<color rgb=\"";
        append_rgb(out, *font.color);
        out += "\"/>";
    } else {
        out += "<color theme=\"1\"/>";
    }
    out += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
}

void StylesPart::append_fill(std::string& out, std::optional<std::uint32_t> color) {
    if (!color) return;
    out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
    append_rgb(out, *color);
    out += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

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

std::string StylesPart::part() const {
    std::vector<Font> fonts{{false, std::nullopt}};
    std::vector<std::optional<std::uint32_t>> fills{std::nullopt, std::nullopt};
    std::vector<bool> borders{false};
    std::string xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    std::vector<NumberFormat> custom_formats;
    for (const auto& [style_index, number] : used_) {
        const CellStyle style =
            style_index >= 0 ? styles_.at(static_cast<std::size_t>(style_index)) : CellStyle{};
        std::uint32_t format_id = 0;
        if (number != NumberFormat::None) format_id = 164 + position(custom_formats, number);
        const std::uint32_t font = position(fonts, Font{style.bold, style.font_color});
        const std::uint32_t fill = style.fill_color ? position(fills, style.fill_color) : 0;
        const std::uint32_t border = style.border ? position(borders, true) : 0;
        const bool aligned =
            style.horizontal != CellStyle::Align::General || style.vertical_center || style.wrap;
        xfs += "<xf numFmtId=\"";
        append_number(xfs, format_id);
        xfs += "\" fontId=\"";
        append_number(xfs, font);
        xfs += "\" fillId=\"";
        append_number(xfs, fill);
        xfs += "\" borderId=\"";
        append_number(xfs, border);
        xfs += "\" xfId=\"0\"";
        if (format_id != 0) xfs += " applyNumberFormat=\"1\"";
        if (font != 0) xfs += " applyFont=\"1\"";
        if (fill != 0) xfs += " applyFill=\"1\"";
        if (border != 0) xfs += " applyBorder=\"1\"";
        if (!aligned) {
            xfs += "/>";
            continue;
        }
        xfs += " applyAlignment=\"1\">";
        append_alignment(xfs, style);
        xfs += "</xf>";
    }

    std::string xml = kXmlDeclaration;
    xml += "<styleSheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\">";
    if (!custom_formats.empty()) {
        xml += "<numFmts count=\"";
        append_number(xml, custom_formats.size());
        xml += "\">";
        for (std::size_t i = 0; i < custom_formats.size(); ++i) {
            xml += "<numFmt numFmtId=\"";
            append_number(xml, 164 + i);
            xml += "\" formatCode=\"";
            xml += custom_formats[i] == NumberFormat::Date       ? kDateFormat
                   : custom_formats[i] == NumberFormat::DateTime ? kDateTimeFormat
                                                                 : kTimeFormat;
            xml += "\"/>";
        }
        xml += "</numFmts>";
    }
    xml += "<fonts count=\"";
    append_number(xml, fonts.size());
    xml += "\">";
    for (const Font& font : fonts) append_font(xml, font);
    xml += "</fonts><fills count=\"";
    append_number(xml, fills.size());
    xml +=
        "\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>";
    for (std::size_t i = 2; i < fills.size(); ++i) append_fill(xml, fills[i]);
    xml += "</fills><borders count=\"";
    append_number(xml, borders.size());
    xml += "\"><border><left/><right/><top/><bottom/><diagonal/></border>";
    if (borders.size() > 1) {
        xml += "<border>";
        for (const char* side : {"left", "right", "top", "bottom"}) {
            xml += '<';
            xml += side;
            xml += " style=\"thin\"><color auto=\"1\"/></";
            xml += side;
            xml += '>';
        }
        xml += "<diagonal/></border>";
    }
    xml +=
        "</borders><cellStyleXfs count=\"1\">"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"";
    append_number(xml, used_.size() + 1);
    xml += "\">";
    xml += xfs;
    xml +=
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
        "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
        "</styleSheet>";
    return xml;
}

}  // namespace sornela::xlsx
