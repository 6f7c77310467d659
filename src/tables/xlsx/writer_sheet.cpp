/*
 * Turns layouts, values and texts into worksheet XML by appending to a string the caller owns. A
 * sheet is written in a fixed order: append_sheet_start leaves the cell data open, the rows and
 * cells follow, and append_sheet_end closes what the start opened. Within a cell, append_cell_end
 * completes an opening tag that the caller began and turns dates and times into day counts and
 * fractions. Texts take another path: they are collected in SharedStrings, whose part is complete
 * only once the last text and the last use have been recorded.
 */
#include "tables/xlsx/writer_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "package/xml_escape.h"
#include "tables/xlsx/writer_xml.h"

namespace sornela::xlsx {

namespace {

// A column of exactly this width is written without the customWidth mark.
constexpr double kDefaultColumnWidth = 8.43;
constexpr double kMaxColumnWidth = 255;
constexpr std::int64_t kDayMicros = 86'400'000'000LL;

// Column letters count in base 26 without a zero, hence the n - 1 in each step. The last letter
// comes out first, so the letters are buffered and appended backwards: column 27 starts with n =
// 28, gives 'B', then n = 1 gives 'A', and the result is "AB". Four letters reach up to column
// 475,253.
void append_column_letters(std::string& out, std::uint32_t column) {
    char letters[4];
    int count = 0;
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters[count++] = static_cast<char>('A' + (n - 1) % 26);
    while (count > 0) out += letters[--count];
}

// A number is stored with at most 16 significant digits, so a computed 33.300000000000004 is
// stored as 33.3 and 8.1 + 9.2 as 17.3: the double nearest the value rounded to 16 digits. The
// largest doubles would round up past the largest finite one; they keep their 17 digits.
double rounded_to_sixteen_digits(double value) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16).ptr;
    // Starting from the value covers a parse that reports out of range and leaves its argument
    // unchanged; the finite test below covers one that yields infinity.
    double rounded = value;
    std::from_chars(buffer, end, rounded);
    return std::isfinite(rounded) ? rounded : value;
}

// Up to 16 digits a whole number is written exactly. A longer one goes through append_double and
// is rounded: 12345678901234567 is stored as 12345678901234570.
void append_whole(std::string& out, std::int64_t value) {
    // Beyond 16 digits a whole number is stored as the double a spreadsheet holds of it.
    if (value >= 10'000'000'000'000'000LL || value <= -10'000'000'000'000'000LL)
        return append_double(out, static_cast<double>(value));
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The spreadsheet serial of a date and time: days counted as spreadsheet programs count them
// (1900 taken as a leap year), the time of day as a fraction.
double serial_of(const DateTime& value) {
    const std::int64_t micros = value.micros;
    // Rounds down for moments before day 0 too. One microsecond before it gives day -1 with nearly
    // 24 hours, where plain division would give day 0 and a negative time of day.
    const std::int64_t days =
        micros >= 0 ? micros / kDayMicros : (micros - kDayMicros + 1) / kDayMicros;
    const CivilDate date = civil_from_days(days);
    const double seconds_of_day = static_cast<double>(micros - days * kDayMicros) / 1e6;
    const int hour = static_cast<int>(seconds_of_day / 3600);
    const int minute = static_cast<int>(std::fmod(seconds_of_day, 3600) / 60);
    const double second = std::fmod(seconds_of_day, 60);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // The day before 1 January 1900 has serial 0, so just its time of day is left.
    if (date.year == 1899 && date.month == 12 && date.day == 31) return fraction;
    // The leading 0 lets months counted from 1 index the table, and the loop below adds up the
    // months before the current one.
    static constexpr int kMonthDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int range = date.year - 1900;
    const int leap = date.year % 4 == 0 && (date.year % 100 > 0 || date.year % 400 == 0) ? 1 : 0;
    int serial = 0;
    for (int m = 0; m < date.month; ++m) serial += kMonthDays[m];
    if (date.month > 2) serial += leap;
    // The quarter, century and 400-year terms count leap days up to and including the current
    // year. Subtracting leap takes this year's day out again, as the line above adds it only after
    // February. For 1 March 2024: 60 + 1 + 45260 + 31 - 1 + 1 - 1 = 45351, and the step below
    // makes it 45352.
    serial += date.day + range * 365 + range / 4 - range / 100 + (range + 300) / 400 - leap;
    if (serial > 59) ++serial;  // the day 29 February 1900 that spreadsheet programs count
    return serial + fraction;
}

// Stored widths carry 5 pixels of padding at 7 pixels a character, in 1/256ths.
double stored_width(double width) {
    const double shown = std::clamp(width, 0.0, kMaxColumnWidth);
    if (shown <= 0) return 0;
    // Below one character the width scales towards 12 pixels, which is what the other formula
    // gives at 1 (7 + 5), so the two meet there. A width of 8.43 takes the other one: 59 + 5 = 64
    // pixels, stored as 9.140625.
    if (shown < 1) return std::floor(std::floor(shown * 12 + 0.5) / 7.0 * 256.0) / 256.0;
    return std::floor((std::floor(shown * 7 + 0.5) + 5) / 7.0 * 256.0) / 256.0;
}

// The map yields the columns in ascending order, as the element needs them. Without widths the
// element is left out, since it may not be empty.
void append_columns(std::string& xml, const std::map<std::uint32_t, double>& widths) {
    if (widths.empty()) return;
    xml += "<cols>";
    for (const auto& [column, width] : widths) {
        xml += "<col min=\"";
        append_number(xml, std::uint64_t{column} + 1);
        xml += "\" max=\"";
        append_number(xml, std::uint64_t{column} + 1);
        xml += "\" width=\"";
        append_double(xml, stored_width(width));
        xml += width != kDefaultColumnWidth ? "\" customWidth=\"1\"/>" : "\"/>";
    }
    xml += "</cols>";
}

// XML readers may drop white space at the ends of a text unless told to keep it. Just the first
// and last characters are tested, and the empty check has to come before them.
bool needs_space_preserved(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (space(text.front()) || space(text.back()));
}

}  // namespace

// Rounding comes first, then the shortest form of the rounded double is written:
// 0.30000000000000004 becomes 0.3. An infinite or NaN value would come out as a word, not a
// number.
void append_double(std::string& out, double value) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, rounded_to_sixteen_digits(value)).ptr;
    out.append(buffer, end);
}

void append_reference(std::string& out, std::uint32_t row, std::uint32_t column) {
    append_column_letters(out, column);
    append_number(out, std::uint64_t{row} + 1);
}

// The elements follow the order the worksheet format prescribes, so a new one has to go in its
// proper place. The relationships namespace is declared here for the drawing reference that
// append_sheet_end may write.
void append_sheet_start(std::string& xml, const SheetLayout& layout) {
    xml += kXmlDeclaration;
    xml += "<worksheet xmlns=\"";
    xml += kMainNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml += "\">";
    if (layout.extent) {
        xml += "<dimension ref=\"A1";
        // A sheet that uses just its first cell has the dimension "A1"; an extent of row 8 and
        // column 2 gives "A1:C9".
        if (layout.extent->first > 0 || layout.extent->second > 0) {
            xml += ':';
            append_reference(xml, layout.extent->first, layout.extent->second);
        }
        xml += "\"/>";
    }
    xml += layout.selected
               ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
               : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
    xml += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    append_columns(xml, layout.widths);
    xml += "<sheetData>";
}

// With a drawing, the sheet also needs a relationships part that defines "rId1", as
// sheet_relationships in writer_chart.h builds it.
void append_sheet_end(std::string& xml, const std::vector<MergedRange>& merged, bool with_drawing) {
    xml += "</sheetData>";
    if (!merged.empty()) {
        xml += "<mergeCells count=\"";
        append_number(xml, merged.size());
        xml += "\">";
        for (const MergedRange& m : merged) {
            xml += "<mergeCell ref=\"";
            append_reference(xml, m.first_row, m.first_column);
            xml += ':';
            append_reference(xml, m.last_row, m.last_column);
            xml += "\"/>";
        }
        xml += "</mergeCells>";
    }
    xml +=
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/>";
    // The drawing comes after the page set-up, as the worksheet's element order has it.
    if (with_drawing) xml += "<drawing r:id=\"rId1\"/>";
    xml += "</worksheet>";
}

// The number is read only after the kind is known to be fractional. A text passes as true, so
// callers have to deal with texts beforehand.
bool stores_a_value(const Value& value) {
    if (value.kind() == ValueKind::Missing) return false;
    return value.kind() != ValueKind::Fractional || std::isfinite(value.fractional());
}

// Expects the cell's tag still open, without its closing bracket, because a boolean has to add its
// type attribute there. At most one of the kind tests below matches.
void append_cell_end(std::string& xml, const Value& value) {
    if (!stores_a_value(value)) {
        xml += "/>";
        return;
    }
    if (value.kind() == ValueKind::Boolean) {
        xml += value.boolean() ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
        return;
    }
    xml += "><v>";
    if (value.kind() == ValueKind::Whole) append_whole(xml, value.whole());
    if (value.kind() == ValueKind::Fractional) append_double(xml, value.fractional());
    if (value.kind() == ValueKind::DateTime) append_double(xml, serial_of(value.date_time()));
    // A time is stored as a fraction of a day: 06:00 is 21,600,000,000 of 86,400,000,000
    // microseconds, or 0.25.
    if (value.kind() == ValueKind::Time)
        append_double(xml,
                      static_cast<double>(value.time().micros) / static_cast<double>(kDayMicros));
    xml += "</v></c>";
}

// Number 0 of the pool is the empty text, so the list starts at 1 and the unique count is one less
// than the pool's size. A text's place in the list is thereby the index that add returned. Three
// cells showing two texts give a count of 3 and a unique count of 2.
std::string SharedStrings::part() const {
    std::string xml = kXmlDeclaration;
    xml += "<sst xmlns=\"";
    xml += kMainNamespace;
    xml += "\" count=\"";
    append_number(xml, uses_);
    xml += "\" uniqueCount=\"";
    append_number(xml, texts_.size() - 1);
    xml += "\">";
    for (std::uint32_t number = 1; number < texts_.size(); ++number) {
        const std::string_view text = texts_.text(number);
        xml += needs_space_preserved(text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        package::append_office_text(xml, text);
        xml += "</t></si>";
    }
    xml += "</sst>";
    return xml;
}

}  // namespace sornela::xlsx
