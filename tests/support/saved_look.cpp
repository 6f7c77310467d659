/*
 * Reads a saved workbook back in two ways, so that tests can compare its look and its values.
 * saved_look parses the style and sheet parts directly: it first flattens the style tables into
 * lists, then resolves each cell's style index through them. The grid functions go through
 * read_sheet instead and turn each value into text that shows its kind.
 */
#include "support/saved_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <vector>

#include "package/archive.h"

namespace sornela::testing {

namespace {

std::string upper_rgb(std::string rgb) {
    // Eight digits carry a leading alpha pair, which is dropped: "ff1a2b3c" becomes "1A2B3C". An
    // empty string stays empty.
    if (rgb.size() == 8) rgb = rgb.substr(2);
    for (char& c : rgb)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return rgb;
}

// Stored widths carry 5 pixels of padding at 7 pixels a character (Calibri 11).
double shown_width(double stored) {
    // Rounds to whole pixels first, then takes off the padding and keeps two decimals: 9.140625
    // gives 64 pixels, and 59 / 7 becomes 8.43.
    const double pixels = std::floor(stored * 7 + 0.5);
    return std::round((pixels - 5) / 7 * 100) / 100;
}

bool thin_all_round(pugi::xml_node border) {
    // A side that is absent reads as an empty style and so counts as not thin.
    for (const char* side : {"left", "right", "top", "bottom"})
        if (std::string(border.child(side).attribute("style").value()) != "thin") return false;
    return true;
}

// The marks come in a fixed order with single spaces between them, such as "bold bordered", so
// results can be compared as plain strings.
std::string emphasis_of(bool bold, bool centred, bool bordered) {
    std::string marks;
    const auto add = [&](bool on, const char* mark) {
        if (!on) return;
        if (!marks.empty()) marks += ' ';
        marks += mark;
    };
    add(bold, "bold");
    add(centred, "centred");
    add(bordered, "bordered");
    return marks;
}

}  // namespace

SavedLook saved_look(const std::string& path, int sheet_number) {
    const package::Archive archive = package::Archive::open_file(path);
    pugi::xml_document styles, sheet;
    const std::string styles_xml = archive.read("xl/styles.xml");
    // The number is the one in the part's name, not a position looked up in the workbook.
    const std::string sheet_xml =
        archive.read("xl/worksheets/sheet" + std::to_string(sheet_number) + ".xml");
    styles.load_string(styles_xml.c_str());
    sheet.load_string(sheet_xml.c_str());

    std::vector<std::string> fill_colors;
    // Each fill adds an entry, an empty one when it has no rgb colour, because fillId is a
    // position in this list. Skipping a fill would shift the colours of those after it; fonts and
    // borders below follow the same rule.
    for (pugi::xml_node fill : styles.child("styleSheet").child("fills").children("fill"))
        fill_colors.push_back(
            upper_rgb(fill.child("patternFill").child("fgColor").attribute("rgb").value()));
    std::map<int, std::string> custom_formats;
    for (pugi::xml_node f : styles.child("styleSheet").child("numFmts").children("numFmt"))
        custom_formats[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
    std::vector<bool> bold_fonts, thin_borders;
    for (pugi::xml_node font : styles.child("styleSheet").child("fonts").children("font"))
        bold_fonts.push_back(static_cast<bool>(font.child("b")));
    for (pugi::xml_node border : styles.child("styleSheet").child("borders").children("border"))
        thin_borders.push_back(thin_all_round(border));
    std::vector<std::pair<std::string, std::string>> xfs;  // fill colour, number format
    std::vector<std::string> xf_emphasis;
    // xfs and xf_emphasis grow together, one entry per xf, so a cell's style index fits both.
    for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
        const auto fill = xf.attribute("fillId").as_uint();
        const int format = xf.attribute("numFmtId").as_int();
        // A format id not listed in numFmts is kept as its number in text, so id 4 without a
        // custom code gives "4".
        xfs.emplace_back(
            fill < fill_colors.size() ? fill_colors[fill] : "",
            custom_formats.count(format) ? custom_formats[format] : std::to_string(format));
        const auto font = xf.attribute("fontId").as_uint();
        const auto border = xf.attribute("borderId").as_uint();
        xf_emphasis.push_back(emphasis_of(
            font < bold_fonts.size() && bold_fonts[font],
            std::string(xf.child("alignment").attribute("horizontal").value()) == "center",
            border < thin_borders.size() && thin_borders[border]));
    }

    SavedLook look;
    for (pugi::xml_node col : sheet.child("worksheet").child("cols").children("col"))
        for (unsigned c = col.attribute("min").as_uint(); c <= col.attribute("max").as_uint(); ++c)
            look.widths[c - 1] = shown_width(col.attribute("width").as_double());
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
        for (pugi::xml_node c : row.children("c")) {
            const auto s = c.attribute("s").as_uint();
            // Index 0 is also what a cell without an s attribute reads as, so cells in the first
            // style are left out of all three maps. The upper check guards the lookups below.
            if (s == 0 || s >= xfs.size()) continue;
            if (!xfs[s].first.empty()) look.fills[c.attribute("r").value()] = xfs[s].first;
            // Recorded for each cell that gets this far, whereas fills and emphasis hold only
            // cells with something to show.
            look.number_formats[c.attribute("r").value()] = xfs[s].second;
            if (!xf_emphasis[s].empty()) look.emphasis[c.attribute("r").value()] = xf_emphasis[s];
        }
    }
    for (pugi::xml_node m : sheet.child("worksheet").child("mergeCells").children("mergeCell"))
        look.merged.push_back(m.attribute("ref").value());
    return look;
}

ReadResult<Table> read_back(const std::string& path, const std::string& sheet, ReadMode mode) {
    ReadOptions options;
    options.sheet = sheet;
    options.header = false;
    options.mode = mode;
    return read_sheet(path, options);
}

// The kind prefix keeps apart values of different kinds that have the same text, such as a number
// and the text spelling it.
std::string kind_text(const Value& value) {
    return std::string(value_kind_name(value.kind())) + ":" + value.to_text();
}

std::vector<std::vector<std::string>> kind_text_grid(const Table& table, EmptyText empty) {
    std::vector<std::vector<std::string>> grid;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        // The table is held by column and the grid is built by row. The reference stays valid
        // because the grid does not grow again until this row is filled.
        auto& row = grid.emplace_back();
        for (const Column& c : table.columns()) {
            // Only a text value of length zero is turned into a bare empty string; other values
            // keep their kind prefix even if their text is empty.
            const bool blank = empty == EmptyText::Blank && c[r].is_text() && c[r].text().empty();
            row.push_back(blank ? std::string() : kind_text(c[r]));
        }
    }
    return grid;
}

std::vector<std::vector<std::string>> sheet_kind_text_grid(const std::string& path,
                                                           const std::string& sheet,
                                                           EmptyText empty) {
    const auto table = read_back(path, sheet, ReadMode::TypedKeepBlanks);
    if (!table) {
        // The failure does not stop the test; the caller gets an empty grid and carries on.
        ADD_FAILURE() << "cannot read the sheet " << sheet << " of " << path;
        return {};
    }
    return kind_text_grid(*table, empty);
}

}  // namespace sornela::testing
