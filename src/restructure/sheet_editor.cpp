/*
 * Edits one worksheet's XML tree so that its content sits one column further right behind a new
 * first column, and collects extra rows as text to be spliced in on output. prepare must run
 * first, because it finds the cell positions and the last content row that the other steps rely
 * on. Appended rows never enter the tree: they build up in appended_, while a comment node marks
 * their place. next_row_, used_columns_ and longest_ carry the sheet's extent and text lengths
 * over to the widths and the dimension. serialise pairs the written tree with the appended text,
 * and PartText::pieces puts them in output order.
 */
#include "restructure/sheet_editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "package/read_failure.h"
#include "package/xml_escape.h"
#include "restructure/column_insertion.h"
#include "restructure/merged_workbook.h"
#include "restructure/part_xml.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela::merging {

using package::ReadFailure;

namespace {

const char* const kSourceHeader = "Файл откуда взяты данные";
//! Stands in the serialised sheet where the appended rows go.
const char* const kAppendedRowsMarker = "<!--appended rows-->";

// ---- Cell positions ------------------------------------------------------------------------

struct Area {
    // Zero-based and inclusive on all four sides, so a single cell has top equal to bottom and
    // left equal to right.
    std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
};

// A text without a colon is a single cell. Corners are put in order, so "C5:A2" gives top 1, left
// 0, bottom 4, right 2.
std::optional<Area> parse_area(std::string_view text) {
    const std::size_t colon = text.find(':');
    Area area;
    if (!xlsx::parse_cell_reference(text.substr(0, colon), area.top, area.left))
        return std::nullopt;
    area.bottom = area.top;
    area.right = area.left;
    if (colon != std::string_view::npos &&
        !xlsx::parse_cell_reference(text.substr(colon + 1), area.bottom, area.right))
        return std::nullopt;
    if (area.bottom < area.top) std::swap(area.top, area.bottom);
    if (area.right < area.left) std::swap(area.left, area.right);
    return area;
}

// Takes zero-based positions: row 4, column 2 gives "C5". The row is widened first so that adding
// 1 cannot wrap.
std::string cell_name(std::uint32_t row, std::uint32_t column) {
    return xlsx::column_letters(column) + std::to_string(std::uint64_t{row} + 1);
}

// Column width as the file stores it for a width shown in characters: the cell padding of
// 5 pixels at 7 pixels a character (the default font) is added, as spreadsheet programs do.
std::string stored_width(double characters) {
    const double pixels =
        characters < 1 ? std::floor(characters * 12 + 0.5) : std::floor(characters * 7 + 0.5) + 5;
    // Cut down to 1/256 of a character: 10 characters take 70 + 5 = 75 pixels, 75 / 7 * 256 is
    // about 2742.86, and 2742 / 256 gives 10.7109375.
    const double stored = std::floor(pixels / 7 * 256) / 256;
    char buffer[32];
    // to_chars ignores the locale, so the decimal separator is a point whatever the system
    // settings.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, stored).ptr;
    return std::string(buffer, end);
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "Файл" counts as 4
// although it takes 8 bytes.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A formula counts even without a stored result, and an inline string counts when a t at any depth
// has text, as in rich text runs. A cell with only a style does not count, which is what lets
// formatted but blank rows at the end go.
bool holds_content(const pugi::xml_node& cell) {
    for (pugi::xml_node child : cell.children()) {
        if (named(child, "f")) return true;
        if (named(child, "v") && !std::string_view(child.text().get()).empty()) return true;
        if (named(child, "is")) {
            bool text = false;
            for_each_element(child, [&](pugi::xml_node n) {
                text = text || (named(n, "t") && *n.text().get());
            });
            if (text) return true;
        }
    }
    return false;
}

// A row without a number follows the one before it: after row 5 comes 6. An unreadable number
// arrives from as_count as 0 and is refused by the same range check.
std::uint32_t row_number(const pugi::xml_node& row, std::uint32_t previous) {
    const pugi::xml_attribute r = row.attribute("r");
    if (!r) return previous + 1;
    const std::uint32_t number = as_count(r);
    if (number < 1 || number > xlsx::kMaxRows)
        throw ReadFailure(std::string("bad row number: ") + r.value());
    return number;
}

}  // namespace

// The views point into xml and *inserted, so both must outlive the result and stay unchanged while
// it is used. The marker itself is left out of the output.
std::vector<std::string_view> PartText::pieces() const {
    const std::string_view whole = xml;
    if (marker == std::string::npos || inserted == nullptr) return {whole};
    const std::size_t rest = marker + std::string_view(kAppendedRowsMarker).size();
    return {whole.substr(0, marker), *inserted, whole.substr(rest)};
}

// The column where a drawing, control or object is anchored ("from" or "to").
void move_anchor_column(pugi::xml_node node) {
    // Anchor columns are zero-based. One already at the last column stays there, since moving it
    // would take it off the grid.
    if (!named(node, "col") || !(named(node.parent(), "from") || named(node.parent(), "to")))
        return;
    const unsigned column = node.text().as_uint();
    if (column + 1 < xlsx::kMaxColumns) node.text().set(column + 1);
}

// The order matters: numbering comes first because the trimming steps compare against
// last_content_row_, and the header comes after it so that A1 does not count as content. The
// header also needs the row numbers written while rows are dropped.
void SheetEditor::prepare() {
    sheet_data_ = element("sheetData");
    if (!sheet_data_) throw ReadFailure("a worksheet without cells");
    number_rows_and_cells();
    drop_rows_after_content();
    move_cells();
    cut_merged_ranges();
    move_references();
    move_column_widths();
    write_source_header();
    // The header occupies row 1 even in a sheet without content, so appending starts at row 2 at
    // the earliest.
    next_row_ = std::max<std::uint32_t>(last_content_row_, 1);
}

void SheetEditor::count_text(std::uint32_t column, std::string_view text) {
    if (longest_.size() <= column) longest_.resize(column + 1, 0);
    longest_[column] = std::max(longest_[column], code_points(text));
}

// next_row_ holds the one-based number of the last row in use, not of the next free one; append
// raises it before writing.
std::uint32_t SheetEditor::rows_free() const { return xlsx::kMaxRows - next_row_; }

void SheetEditor::append(const std::string& label, const Table& table, std::size_t row,
                         std::int64_t number, const std::string& sheet) {
    const std::size_t width = table.column_count() + 2;
    // Both limits are checked before anything changes, so a refused row leaves the sheet as it
    // was.
    if (next_row_ >= xlsx::kMaxRows || width > xlsx::kMaxColumns) throw SheetFull{sheet};
    const std::string r = std::to_string(++next_row_);
    appended_ += "<row r=\"" + r + "\">";
    add_text_cell(0, r, label);
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const Value& value = table.column(c)[row];
        // A missing value gets no cell at all; the cells after it keep their columns because each
        // one carries its own reference.
        if (value.is_missing()) continue;
        add_text_cell(static_cast<std::uint32_t>(c + 1), r,
                      value.is_text() ? value.text() : value.to_text());
    }
    // The number goes right after the table's columns: with 3 columns the width is 5, the label is
    // in A, the values in B to D and the number in E.
    appended_ += "<c r=\"" + xlsx::column_letters(static_cast<std::uint32_t>(width - 1)) + r +
                 "\"><v>" + std::to_string(number) + "</v></c></row>";
    used_columns_ = std::max(used_columns_, static_cast<std::uint32_t>(width));
}

void SheetEditor::set_automatic_widths() {
    pugi::xml_node cols = element("cols");
    // The format wants cols ahead of sheetData, so a new one is inserted directly before it.
    if (!cols)
        cols = document_.document_element().insert_child_before((prefix_ + "cols").c_str(),
                                                                sheet_data_);
    std::vector<pugi::xml_node> old;
    for (pugi::xml_node col : cols.children())
        if (named(col, "col")) old.push_back(col);
    for (std::uint32_t c = 1; c <= used_columns_; ++c) {
        // New columns go before the old ones, which keep only what lies beyond them.
        pugi::xml_node col = old.empty()
                                 ? cols.append_child(qualified("col").c_str())
                                 : cols.insert_child_before(qualified("col").c_str(), old.front());
        copy_column_look(old, c, col);
        // c is one-based while longest_ is zero-based and may be shorter than the used columns; a
        // column with no counted text gets width 2 before padding.
        const std::size_t longest = c - 1 < longest_.size() ? longest_[c - 1] : 0;
        col.append_attribute("min").set_value(c);
        col.append_attribute("max").set_value(c);
        col.append_attribute("width").set_value(
            stored_width(static_cast<double>(longest + 2)).c_str());
        col.append_attribute("customWidth").set_value("1");
    }
    // Old entries must not overlap the new ones. With 3 used columns, an old 1-2 is removed, 2-5
    // becomes 4-5, and 6-8 stays.
    for (pugi::xml_node col : old) {
        if (as_count(col.attribute("max")) <= used_columns_) {
            cols.remove_child(col);
        } else if (as_count(col.attribute("min")) <= used_columns_) {
            col.attribute("min").set_value(used_columns_ + 1);
        }
    }
}

// The result points at appended_ rather than copying it, so it must be used while this editor
// exists and before more rows are appended.
PartText SheetEditor::serialise() const {
    if (pugi::xml_node dimension = element("dimension")) {
        const std::uint32_t right = std::max<std::uint32_t>(used_columns_, 1) - 1;
        if (!dimension.attribute("ref")) dimension.append_attribute("ref");
        // Covers the appended rows too: next_row_ 10 and used_columns_ 4 give "A1:D10".
        dimension.attribute("ref").set_value(("A1:" + cell_name(next_row_ - 1, right)).c_str());
    }
    PartText text{serialised(document_)};
    text.marker = text.xml.find(kAppendedRowsMarker);
    text.inserted = &appended_;
    return text;
}

pugi::xml_node SheetEditor::element(const char* local) const {
    for (pugi::xml_node child : document_.document_element().children())
        if (named(child, local)) return child;
    return {};
}

void SheetEditor::number_rows_and_cells() {
    std::uint32_t previous_row = 0;
    for (pugi::xml_node row : sheet_data_.children()) {
        if (!named(row, "row")) continue;
        const std::uint32_t number = row_number(row, previous_row);
        previous_row = number;
        std::int64_t previous_column = -1;
        for (pugi::xml_node cell : row.children()) {
            if (!named(cell, "c")) continue;
            // A cell without a reference takes the column after the previous cell, or column A at
            // the start of a row.
            std::uint32_t cell_row = number - 1,
                          column = static_cast<std::uint32_t>(previous_column + 1);
            const pugi::xml_attribute r = cell.attribute("r");
            if (r && !xlsx::parse_cell_reference(r.value(), cell_row, column))
                throw ReadFailure(std::string("bad cell reference: ") + r.value());
            previous_column = column;
            // An empty cell of the last column falls off the grid; a value there cannot move.
            if (column == xlsx::kMaxColumns - 1) {
                if (holds_content(cell)) throw LastColumnTaken{};
                fallen_.push_back(cell);
                continue;
            }
            if (holds_content(cell)) {
                last_content_row_ = std::max(last_content_row_, number);
                // column is zero-based and the cell will move one to the right, so the count
                // needed is column + 2: content in B ends up in C, which makes 3 columns.
                used_columns_ = std::max(used_columns_, column + 2);
            }
            cells_.push_back({cell, number - 1, column});
        }
        rows_.push_back({row, number});
    }
    // Removed only after the loops, because removing a cell while iterating over its row would
    // break the iteration.
    for (pugi::xml_node cell : fallen_) cell.parent().remove_child(cell);
    fallen_.clear();
}

// With no content anywhere last_content_row_ is 0 and every row goes.
void SheetEditor::drop_rows_after_content() {
    std::vector<Cell> kept;
    // Handles to cells in doomed rows must leave cells_ before those rows are removed, or
    // move_cells would touch freed nodes. cell.row is zero-based and the limit one-based, so a
    // limit of 5 keeps rows 0 to 4.
    for (const Cell& cell : cells_)
        if (cell.row < last_content_row_) kept.push_back(cell);
    cells_ = std::move(kept);
    for (auto [row, number] : rows_) {
        if (number > last_content_row_) {
            sheet_data_.remove_child(row);
            continue;
        }
        row.remove_attribute("spans");  // a hint of the cells' extent that no longer holds
        if (!row.attribute("r")) row.append_attribute("r");
        row.attribute("r").set_value(number);
    }
}

// Writes each reference from the recorded position, so cells that had none get one as well.
void SheetEditor::move_cells() {
    for (const Cell& cell : cells_) {
        pugi::xml_node node = cell.node;
        if (!node.attribute("r")) node.append_attribute("r");
        node.attribute("r").set_value(cell_name(cell.row, cell.column + 1).c_str());
        const pugi::xml_node formula = node.child(qualified("f").c_str());
        if (!formula) continue;
        shift_text_formula(formula);
        // ref is the range of a shared or array formula, and r1 and r2 are the input cells of a
        // data table; they must move along with the formula text.
        shift_attribute_ranges(formula, "ref");
        shift_attribute_cell(formula, "r1");
        shift_attribute_cell(formula, "r2");
    }
}

void SheetEditor::cut_merged_ranges() {
    pugi::xml_node merged = element("mergeCells");
    if (!merged) return;
    // A copy of the list, since entries are removed from the tree during the loop.
    std::vector<pugi::xml_node> ranges(merged.children().begin(), merged.children().end());
    std::size_t count = 0;
    for (pugi::xml_node range : ranges) {
        if (!named(range, "mergeCell")) continue;
        std::optional<Area> area = parse_area(range.attribute("ref").value());
        // With content down to row 5, A3:B8 is cut to A3:B5, while A5:A9 shrinks to one cell and
        // is removed, as a merge needs at least two. The guard also keeps last_content_row_ - 1
        // from wrapping at 0.
        if (area && area->top < last_content_row_)
            area->bottom = std::min(area->bottom, last_content_row_ - 1);
        if (!area || area->top >= last_content_row_ ||
            (area->top == area->bottom && area->left == area->right)) {
            merged.remove_child(range);
            continue;
        }
        range.attribute("ref").set_value(
            (cell_name(area->top, area->left) + ":" + cell_name(area->bottom, area->right))
                .c_str());
        shift_attribute_ranges(range, "ref");
        ++count;
    }
    // The format does not allow an empty mergeCells element, so it goes along with its last range.
    if (count == 0) {
        document_.document_element().remove_child(merged);
    } else {
        if (!merged.attribute("count")) merged.append_attribute("count");
        merged.attribute("count").set_value(count);
    }
}

void SheetEditor::move_references() {
    for (pugi::xml_node part : document_.document_element().children()) {
        // These four have steps of their own: cells, merges and widths are moved elsewhere, and
        // the dimension is rewritten by serialise. Handling the first two here as well would shift
        // them twice.
        if (named(part, "sheetData") || named(part, "mergeCells") || named(part, "cols") ||
            named(part, "dimension"))
            continue;
        for_each_element(part, [](pugi::xml_node node) {
            shift_attribute_ranges(node, "ref");
            shift_attribute_ranges(node, "sqref");
            shift_attribute_cell(node, "topLeftCell");
            shift_attribute_cell(node, "activeCell");
            const std::string_view local = local_name(node.name());
            if (local == "cellWatch" || local == "inputCells") shift_attribute_cell(node, "r");
            if (local == "hyperlink") {
                // A location inside the workbook is written like a formula reference, possibly
                // with a sheet name, so it is shifted as one.
                if (pugi::xml_attribute a = node.attribute("location"))
                    a.set_value(shifted_formula(a.value()).c_str());
            }
            if (local == "formula" || local == "formula1" || local == "formula2" || local == "f")
                shift_text_formula(node);
            // In extension blocks the ranges are an element's text instead of an attribute.
            if (local == "sqref") {
                if (pugi::xml_node text = node.first_child();
                    text && text.type() == pugi::node_pcdata)
                    text.set_value(shifted_ranges(text.value()).c_str());
            }
            if (local == "pane") move_frozen_columns(node);
            move_anchor_column(node);
            if (local == "brk" && named(node.parent(), "colBreaks")) {
                // Column breaks are numbered by column, so each moves by one to stay at the same
                // content; row breaks are left alone.
                if (pugi::xml_attribute id = node.attribute("id")) id.set_value(as_count(id) + 1);
            }
        });
    }
}

// In a frozen pane xSplit counts columns, so 1 becomes 2 and the new column is frozen along with
// the old first one. In an unfrozen split it is a distance on screen and must not change.
void SheetEditor::move_frozen_columns(pugi::xml_node pane) {
    const std::string_view state = pane.attribute("state").value();
    pugi::xml_attribute split = pane.attribute("xSplit");
    if ((state == "frozen" || state == "frozenSplit") && split && split.as_double() > 0)
        split.set_value(as_count(split) + 1);
}

void SheetEditor::move_column_widths() {
    pugi::xml_node cols = element("cols");
    if (!cols) return;
    std::vector<pugi::xml_node> all(cols.children().begin(), cols.children().end());
    for (pugi::xml_node col : all) {
        if (!named(col, "col")) continue;
        const std::uint32_t min = as_count(col.attribute("min")),
                            max = as_count(col.attribute("max"));
        // An entry for the last column alone has nowhere to go, and one without a usable min or
        // max reads as 0; both are removed. An entry that merely reaches the last column is
        // clipped to it below.
        if (min < 1 || min >= xlsx::kMaxColumns || max < min) {
            cols.remove_child(col);
            continue;
        }
        col.attribute("min").set_value(min + 1);
        col.attribute("max").set_value(std::min(max + 1, xlsx::kMaxColumns));
    }
    // An empty cols element is not valid in the format.
    if (!cols.first_child()) document_.document_element().remove_child(cols);
}

void SheetEditor::write_source_header() {
    pugi::xml_node first_row;
    for (pugi::xml_node row : sheet_data_.children())
        if (named(row, "row") && as_count(row.attribute("r")) == 1) first_row = row;
    // Row 1 may be absent from the source or dropped as blank; rows must stay in ascending order,
    // so it goes to the front.
    if (!first_row) {
        first_row = sheet_data_.prepend_child(qualified("row").c_str());
        first_row.append_attribute("r").set_value(1);
    }
    // Column A is free because move_cells has already run, and the cell goes first because cells
    // must be in column order.
    pugi::xml_node cell = first_row.prepend_child(qualified("c").c_str());
    cell.append_attribute("r").set_value("A1");
    cell.append_attribute("t").set_value("inlineStr");
    cell.append_child(qualified("is").c_str())
        .append_child(qualified("t").c_str())
        .text()
        .set(kSourceHeader);
    count_text(0, kSourceHeader);
    used_columns_ = std::max<std::uint32_t>(used_columns_, 1);
    // Placed after the last row, this node is written exactly as kAppendedRowsMarker, which
    // serialise searches for; the two texts must stay the same.
    sheet_data_.append_child(pugi::node_comment).set_value("appended rows");
}

// Copies attributes such as style or hidden from the first old entry covering the column. Range
// and width attributes are skipped because the caller sets them itself, and a duplicate attribute
// would make the XML malformed.
void SheetEditor::copy_column_look(const std::vector<pugi::xml_node>& old, std::uint32_t column,
                                   pugi::xml_node col) {
    for (pugi::xml_node o : old) {
        if (as_count(o.attribute("min")) > column || as_count(o.attribute("max")) < column)
            continue;
        for (pugi::xml_attribute a : o.attributes()) {
            const std::string_view name = a.name();
            if (name != "min" && name != "max" && name != "width" && name != "customWidth" &&
                name != "bestFit")
                col.append_attribute(a.name()).set_value(a.value());
        }
        return;
    }
}

void SheetEditor::add_text_cell(std::uint32_t column, const std::string& row,
                                std::string_view text) {
    appended_ += "<c r=\"";
    appended_ += xlsx::column_letters(column);
    appended_ += row;
    appended_ += "\" t=\"inlineStr\"><is><t";
    // Without this attribute spreadsheet programs may strip blanks at the start or end of the
    // text.
    if (!text.empty() && (is_xml_space(text.front()) || is_xml_space(text.back())))
        appended_ += " xml:space=\"preserve\"";
    appended_ += '>';
    append_cell_text(appended_, text);
    appended_ += "</t></is></c>";
    // Counts the text before escaping, so an ampersand adds 1 to the width, not the 5 characters
    // of its escaped form.
    count_text(column, text);
}

// The colon is kept, so the result can be put straight before a local name: "x:worksheet" gives
// "x:", and a root without a prefix gives an empty string.
std::string namespace_prefix(const pugi::xml_document& document) {
    const std::string_view root = document.document_element().name();
    const std::size_t colon = root.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(root.substr(0, colon + 1));
}

// Cells appended to a sheet follow the rule of result workbooks, so that both read back alike.
void append_cell_text(std::string& xml, std::string_view text) {
    package::append_office_text(xml, text);
}

}  // namespace sornela::merging
