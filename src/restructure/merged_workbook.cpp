#include "restructure/merged_workbook.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <pugixml.hpp>

#include "package/archive.h"
#include "package/read_failure.h"
#include "package/relationships.h"
#include "package/xml_reader.h"
#include "package/zip_writer.h"
#include "restructure/column_insertion.h"
#include "tables/atomic_file.h"
#include "tables/text_convert.h"
#include "tables/workbook.h"
#include "tables/xlsx/package.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela::merging {

using package::ReadFailure;

namespace {

const char* const kSourceHeader = "Файл откуда взяты данные";
//! Stands in the serialised sheet where the appended rows go.
const char* const kAppendedRowsMarker = "<!--appended rows-->";
const char* const kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// ---- XML of the package parts ------------------------------------------------------------

std::string_view local_name(const char* qualified) { return package::local_part(qualified); }

bool named(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && local_name(node.name()) == local;
}

// The strict reader refuses what is hostile (a DOCTYPE, entities, nesting beyond its limit)
// before the part is loaded for editing.
pugi::xml_document load_part(const std::string& xml, const std::string& part) {
    package::XmlReader check(xml);
    while (check.next() != package::XmlReader::Event::End) {
    }
    pugi::xml_document document;
    const unsigned options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
    if (!document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8) ||
        !document.document_element())
        throw ReadFailure("malformed part: " + part);
    return document;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

std::string serialised(const pugi::xml_document& document) {
    StringWriter writer;
    writer.text = kXmlDeclaration;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.text);
}

// Every element below `root` (itself included), in document order, without recursion.
template <class Visit>
void for_each_element(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node node = root;
    while (node) {
        if (node.type() == pugi::node_element) visit(node);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && node != root && !node.next_sibling()) node = node.parent();
        if (!node || node == root) break;
        node = node.next_sibling();
    }
}

void shift_attribute_ranges(pugi::xml_node node, const char* attribute) {
    if (pugi::xml_attribute a = node.attribute(attribute))
        a.set_value(shifted_ranges(a.value()).c_str());
}

void shift_attribute_cell(pugi::xml_node node, const char* attribute) {
    if (pugi::xml_attribute a = node.attribute(attribute))
        if (const auto moved = shifted_cell(a.value())) a.set_value(moved->c_str());
}

void shift_text_formula(pugi::xml_node node) {
    if (pugi::xml_node text = node.first_child(); text && text.type() == pugi::node_pcdata)
        text.set_value(shifted_formula(text.value()).c_str());
}

std::uint32_t as_count(const pugi::xml_attribute& a) {
    std::uint32_t value = 0;
    const std::string_view text = a.value();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// ---- Cell positions ------------------------------------------------------------------------

struct Area {
    std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
};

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

std::string cell_name(std::uint32_t row, std::uint32_t column) {
    return xlsx::column_letters(column) + std::to_string(std::uint64_t{row} + 1);
}

// Column width as the file stores it for a width shown in characters: the cell padding of
// 5 pixels at 7 pixels a character (the default font) is added, as spreadsheet programs do.
std::string stored_width(double characters) {
    const double pixels =
        characters < 1 ? std::floor(characters * 12 + 0.5) : std::floor(characters * 7 + 0.5) + 5;
    const double stored = std::floor(pixels / 7 * 256) / 256;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, stored).ptr;
    return std::string(buffer, end);
}

std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

//! A part's new content: its XML and the appended rows that take the place of the marker.
struct PartText {
    std::string xml;
    std::size_t marker = std::string::npos;
    const std::string* inserted = nullptr;

    //! The pieces in order, as they follow one another in the part.
    std::vector<std::string_view> pieces() const {
        const std::string_view whole = xml;
        if (marker == std::string::npos || inserted == nullptr) return {whole};
        const std::size_t rest = marker + std::string_view(kAppendedRowsMarker).size();
        return {whole.substr(0, marker), *inserted, whole.substr(rest)};
    }
};

// ---- The worksheet -------------------------------------------------------------------------

// The column where a drawing, control or object is anchored ("from" or "to").
void move_anchor_column(pugi::xml_node node) {
    if (!named(node, "col") || !(named(node.parent(), "from") || named(node.parent(), "to")))
        return;
    const unsigned column = node.text().as_uint();
    if (column + 1 < xlsx::kMaxColumns) node.text().set(column + 1);
}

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

std::uint32_t row_number(const pugi::xml_node& row, std::uint32_t previous) {
    const pugi::xml_attribute r = row.attribute("r");
    if (!r) return previous + 1;
    const std::uint32_t number = as_count(r);
    if (number < 1 || number > xlsx::kMaxRows)
        throw ReadFailure(std::string("bad row number: ") + r.value());
    return number;
}

//! A value in the last column, which the new first column would push off the grid.
struct LastColumnTaken {};

//! One worksheet being prepared: its part loaded for editing and the rows appended to it.
class SheetEditor {
  public:
    SheetEditor(pugi::xml_document document, std::string prefix)
        : document_(std::move(document)), prefix_(std::move(prefix)) {}

    //! Trailing rows without values go, every cell moves one column right, A1 gets the header.
    void prepare() {
        sheet_data_ = element("sheetData");
        if (!sheet_data_) throw ReadFailure("a worksheet without cells");
        number_rows_and_cells();
        drop_rows_after_content();
        move_cells();
        cut_merged_ranges();
        move_references();
        move_column_widths();
        write_source_header();
        next_row_ = std::max<std::uint32_t>(last_content_row_, 1);
    }

    std::uint32_t used_columns() const { return used_columns_; }

    void count_text(std::uint32_t column, std::string_view text) {
        if (longest_.size() <= column) longest_.resize(column + 1, 0);
        longest_[column] = std::max(longest_[column], code_points(text));
    }

    void append(const std::string& label, const Table& table, std::size_t row, std::int64_t number,
                const std::string& sheet) {
        const std::size_t width = table.column_count() + 2;
        if (next_row_ >= xlsx::kMaxRows || width > xlsx::kMaxColumns) throw SheetFull{sheet};
        const std::string r = std::to_string(++next_row_);
        appended_ += "<row r=\"" + r + "\">";
        add_text_cell(0, r, label);
        for (std::size_t c = 0; c < table.column_count(); ++c) {
            const Value& value = table.column(c)[row];
            if (value.is_missing()) continue;
            add_text_cell(static_cast<std::uint32_t>(c + 1), r,
                          value.is_text() ? value.text() : value.to_text());
        }
        appended_ += "<c r=\"" + xlsx::column_letters(static_cast<std::uint32_t>(width - 1)) + r +
                     "\"><v>" + std::to_string(number) + "</v></c></row>";
        used_columns_ = std::max(used_columns_, static_cast<std::uint32_t>(width));
    }

    void set_automatic_widths() {
        pugi::xml_node cols = element("cols");
        if (!cols)
            cols = document_.document_element().insert_child_before((prefix_ + "cols").c_str(),
                                                                    sheet_data_);
        std::vector<pugi::xml_node> old;
        for (pugi::xml_node col : cols.children())
            if (named(col, "col")) old.push_back(col);
        for (std::uint32_t c = 1; c <= used_columns_; ++c) {
            // New columns go before the old ones, which keep only what lies beyond them.
            pugi::xml_node col =
                old.empty() ? cols.append_child(qualified("col").c_str())
                            : cols.insert_child_before(qualified("col").c_str(), old.front());
            copy_column_look(old, c, col);
            const std::size_t longest = c - 1 < longest_.size() ? longest_[c - 1] : 0;
            col.append_attribute("min").set_value(c);
            col.append_attribute("max").set_value(c);
            col.append_attribute("width").set_value(
                stored_width(static_cast<double>(longest + 2)).c_str());
            col.append_attribute("customWidth").set_value("1");
        }
        for (pugi::xml_node col : old) {
            if (as_count(col.attribute("max")) <= used_columns_) {
                cols.remove_child(col);
            } else if (as_count(col.attribute("min")) <= used_columns_) {
                col.attribute("min").set_value(used_columns_ + 1);
            }
        }
    }

    //! The sheet part with the appended rows in their place (kept apart, not copied).
    PartText serialise() const {
        if (pugi::xml_node dimension = element("dimension")) {
            const std::uint32_t right = std::max<std::uint32_t>(used_columns_, 1) - 1;
            if (!dimension.attribute("ref")) dimension.append_attribute("ref");
            dimension.attribute("ref").set_value(("A1:" + cell_name(next_row_ - 1, right)).c_str());
        }
        PartText text{serialised(document_)};
        text.marker = text.xml.find(kAppendedRowsMarker);
        text.inserted = &appended_;
        return text;
    }

  private:
    pugi::xml_node element(const char* local) const {
        for (pugi::xml_node child : document_.document_element().children())
            if (named(child, local)) return child;
        return {};
    }

    std::string qualified(const char* local) const { return prefix_ + local; }

    // Every row and cell gets its explicit number; the last row holding a value is noted.
    void number_rows_and_cells() {
        std::uint32_t previous_row = 0;
        for (pugi::xml_node row : sheet_data_.children()) {
            if (!named(row, "row")) continue;
            const std::uint32_t number = row_number(row, previous_row);
            previous_row = number;
            std::int64_t previous_column = -1;
            for (pugi::xml_node cell : row.children()) {
                if (!named(cell, "c")) continue;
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
                    used_columns_ = std::max(used_columns_, column + 2);
                }
                cells_.push_back({cell, number - 1, column});
            }
            rows_.push_back({row, number});
        }
        for (pugi::xml_node cell : fallen_) cell.parent().remove_child(cell);
        fallen_.clear();
    }

    void drop_rows_after_content() {
        std::vector<Cell> kept;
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

    void move_cells() {
        for (const Cell& cell : cells_) {
            pugi::xml_node node = cell.node;
            if (!node.attribute("r")) node.append_attribute("r");
            node.attribute("r").set_value(cell_name(cell.row, cell.column + 1).c_str());
            const pugi::xml_node formula = node.child(qualified("f").c_str());
            if (!formula) continue;
            shift_text_formula(formula);
            shift_attribute_ranges(formula, "ref");
            shift_attribute_cell(formula, "r1");
            shift_attribute_cell(formula, "r2");
        }
    }

    // Merged ranges in the removed rows would swallow appended values: they are cut at the last
    // row kept, and dropped when one cell or nothing remains.
    void cut_merged_ranges() {
        pugi::xml_node merged = element("mergeCells");
        if (!merged) return;
        std::vector<pugi::xml_node> ranges(merged.children().begin(), merged.children().end());
        std::size_t count = 0;
        for (pugi::xml_node range : ranges) {
            if (!named(range, "mergeCell")) continue;
            std::optional<Area> area = parse_area(range.attribute("ref").value());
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
        if (count == 0) {
            document_.document_element().remove_child(merged);
        } else {
            if (!merged.attribute("count")) merged.append_attribute("count");
            merged.attribute("count").set_value(count);
        }
    }

    // References outside the cells: views, filters, hyperlinks, conditional formats, data
    // validations, protected ranges, ignored errors, watches and their extensions.
    void move_references() {
        for (pugi::xml_node part : document_.document_element().children()) {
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
                    if (pugi::xml_attribute a = node.attribute("location"))
                        a.set_value(shifted_formula(a.value()).c_str());
                }
                if (local == "formula" || local == "formula1" || local == "formula2" ||
                    local == "f")
                    shift_text_formula(node);
                if (local == "sqref") {
                    if (pugi::xml_node text = node.first_child();
                        text && text.type() == pugi::node_pcdata)
                        text.set_value(shifted_ranges(text.value()).c_str());
                }
                if (local == "pane") move_frozen_columns(node);
                move_anchor_column(node);
                if (local == "brk" && named(node.parent(), "colBreaks")) {
                    if (pugi::xml_attribute id = node.attribute("id"))
                        id.set_value(as_count(id) + 1);
                }
            });
        }
    }

    // Frozen columns count the new one too.
    static void move_frozen_columns(pugi::xml_node pane) {
        const std::string_view state = pane.attribute("state").value();
        pugi::xml_attribute split = pane.attribute("xSplit");
        if ((state == "frozen" || state == "frozenSplit") && split && split.as_double() > 0)
            split.set_value(as_count(split) + 1);
    }

    void move_column_widths() {
        pugi::xml_node cols = element("cols");
        if (!cols) return;
        std::vector<pugi::xml_node> all(cols.children().begin(), cols.children().end());
        for (pugi::xml_node col : all) {
            if (!named(col, "col")) continue;
            const std::uint32_t min = as_count(col.attribute("min")),
                                max = as_count(col.attribute("max"));
            if (min < 1 || min >= xlsx::kMaxColumns || max < min) {
                cols.remove_child(col);
                continue;
            }
            col.attribute("min").set_value(min + 1);
            col.attribute("max").set_value(std::min(max + 1, xlsx::kMaxColumns));
        }
        if (!cols.first_child()) document_.document_element().remove_child(cols);
    }

    void write_source_header() {
        pugi::xml_node first_row;
        for (pugi::xml_node row : sheet_data_.children())
            if (named(row, "row") && as_count(row.attribute("r")) == 1) first_row = row;
        if (!first_row) {
            first_row = sheet_data_.prepend_child(qualified("row").c_str());
            first_row.append_attribute("r").set_value(1);
        }
        pugi::xml_node cell = first_row.prepend_child(qualified("c").c_str());
        cell.append_attribute("r").set_value("A1");
        cell.append_attribute("t").set_value("inlineStr");
        cell.append_child(qualified("is").c_str())
            .append_child(qualified("t").c_str())
            .text()
            .set(kSourceHeader);
        count_text(0, kSourceHeader);
        used_columns_ = std::max<std::uint32_t>(used_columns_, 1);
        sheet_data_.append_child(pugi::node_comment).set_value("appended rows");
    }

    // The look of a column (style, hidden, outline) kept when its width is set anew.
    static void copy_column_look(const std::vector<pugi::xml_node>& old, std::uint32_t column,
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

    void add_text_cell(std::uint32_t column, const std::string& row, std::string_view text) {
        appended_ += "<c r=\"";
        appended_ += xlsx::column_letters(column);
        appended_ += row;
        appended_ += "\" t=\"inlineStr\"><is><t";
        if (!text.empty() && (is_xml_space(text.front()) || is_xml_space(text.back())))
            appended_ += " xml:space=\"preserve\"";
        appended_ += '>';
        append_cell_text(appended_, text);
        appended_ += "</t></is></c>";
        count_text(column, text);
    }

    static bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    struct Cell {
        pugi::xml_node node;
        std::uint32_t row, column;  // 0-based, before the move
    };

    pugi::xml_document document_;
    std::string prefix_;
    pugi::xml_node sheet_data_;
    std::vector<Cell> cells_;
    std::vector<pugi::xml_node> fallen_;
    std::vector<std::pair<pugi::xml_node, std::uint32_t>> rows_;
    std::uint32_t last_content_row_ = 0;  // 1-based; 0 for a sheet without values
    std::uint32_t next_row_ = 1;          // the last row written, 1-based
    std::uint32_t used_columns_ = 0;      // after the move, the new column included
    std::vector<std::size_t> longest_;
    std::string appended_;
};

std::string namespace_prefix(const pugi::xml_document& document) {
    const std::string_view root = document.document_element().name();
    const std::size_t colon = root.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(root.substr(0, colon + 1));
}

// ---- Parts beside the sheets ---------------------------------------------------------------

void move_vml_columns(std::string& vml, const std::string& tag) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (std::size_t at = vml.find(open); at != std::string::npos; at = vml.find(open, at + 1)) {
        const std::size_t start = at + open.size(), end = vml.find(close, start);
        if (end == std::string::npos) return;
        std::uint32_t column = 0;
        const auto [stop, ec] = std::from_chars(vml.data() + start, vml.data() + end, column);
        if (ec != std::errc() || stop != vml.data() + end || column + 1 >= xlsx::kMaxColumns)
            continue;
        vml.replace(start, end - start, std::to_string(column + 1));
    }
}

}  // namespace

void append_cell_text(std::string& xml, std::string_view text) {
    auto hex_escape = [&xml](unsigned code) {
        static const char digits[] = "0123456789ABCDEF";
        xml += "_x";
        for (int shift = 12; shift >= 0; shift -= 4) xml += digits[(code >> shift) & 0xF];
        xml += '_';
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '_': {
                const std::string_view rest = text.substr(i);
                const bool looks_escaped =
                    rest.size() >= 7 && rest[1] == 'x' && rest[6] == '_' &&
                    std::all_of(rest.begin() + 2, rest.begin() + 6, [](char h) {
                        return std::isxdigit(static_cast<unsigned char>(h));
                    });
                if (looks_escaped)
                    hex_escape('_');
                else
                    xml += c;
                break;
            }
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    hex_escape(static_cast<unsigned char>(c));
                else
                    xml += c;
        }
    }
}

struct MergedWorkbook::State {
    package::Archive archive;
    struct Sheet {
        std::string name;
        std::string part;
        std::size_t column_count = 0;
        std::unique_ptr<SheetEditor> editor;  // none for chart sheets: kept as they are
    };
    std::vector<Sheet> sheets;
    std::map<std::string, std::string> edited;  // other parts rewritten, by part name
    bool macro_enabled = false;

    void edit_part(const std::string& part,
                   const std::function<void(pugi::xml_document&)>& change) {
        if (edited.count(part) || !archive.contains(part)) return;
        pugi::xml_document document = load_part(archive.read(part), part);
        change(document);
        edited[part] = serialised(document);
    }

    void prepare_sheet(Sheet& sheet) {
        pugi::xml_document document = load_part(archive.read(sheet.part), sheet.part);
        if (named(document.document_element(), "worksheet")) {
            const std::string prefix = namespace_prefix(document);
            sheet.editor = std::make_unique<SheetEditor>(std::move(document), prefix);
            try {
                sheet.editor->prepare();
            } catch (const LastColumnTaken&) {
                throw NoRoomForColumn{sheet.name};
            }
        }
        move_related_parts(sheet.part);
    }

    // Tables, comments, drawings and the charts in them point into the sheets too.
    void move_related_parts(const std::string& sheet_part) {
        for (const package::Relationship& rel : package::read_relationships(archive, sheet_part)) {
            if (rel.external) continue;
            if (rel.is("table") || rel.is("comments") || rel.is("threadedComment")) {
                edit_part(rel.target, [](pugi::xml_document& d) {
                    for_each_element(d.document_element(),
                                     [](pugi::xml_node n) { shift_attribute_ranges(n, "ref"); });
                });
            } else if (rel.is("drawing")) {
                edit_part(rel.target, [](pugi::xml_document& d) {
                    for_each_element(d.document_element(), move_anchor_column);
                });
                move_chart_formulas(rel.target);
            } else if (rel.is("vmlDrawing") && !edited.count(rel.target) &&
                       archive.contains(rel.target)) {
                std::string vml = archive.read(rel.target);
                move_vml_columns(vml, "x:Column");
                edited[rel.target] = std::move(vml);
            }
        }
    }

    void move_chart_formulas(const std::string& drawing_part) {
        for (const package::Relationship& rel :
             package::read_relationships(archive, drawing_part)) {
            if (rel.external || !rel.is("chart")) continue;
            edit_part(rel.target, [](pugi::xml_document& d) {
                for_each_element(d.document_element(), [](pugi::xml_node n) {
                    if (named(n, "f")) shift_text_formula(n);
                });
            });
        }
    }

    // Defined names (print areas and titles among them) and the calculation chain.
    void move_workbook_references(const std::string& workbook_part) {
        edit_part(workbook_part, [](pugi::xml_document& d) {
            for_each_element(d.document_element(), [](pugi::xml_node n) {
                if (named(n, "definedName")) shift_text_formula(n);
            });
        });
        for (const package::Relationship& rel :
             package::read_relationships(archive, workbook_part)) {
            if (rel.external || !rel.is("calcChain")) continue;
            edit_part(rel.target, [](pugi::xml_document& d) {
                for_each_element(d.document_element(), [](pugi::xml_node n) {
                    if (named(n, "c")) shift_attribute_cell(n, "r");
                });
            });
        }
    }

    // Column counts and the texts of the reference as stored, read the way every workbook is read.
    void measure(std::string bytes) {
        auto workbook = Workbook::open_bytes(std::move(bytes));
        if (!workbook) throw ReadFailure(workbook.error().detail);
        for (auto& sheet : sheets) {
            auto cells = workbook->take_sheet(sheet.name);
            if (!cells) throw ReadFailure(cells.error().detail);
            for (const xlsx::CellEntry& cell : *cells) {
                sheet.column_count = std::max<std::size_t>(sheet.column_count, cell.column + 1);
                if (sheet.editor && !cell.error && cell.value.is_text())
                    sheet.editor->count_text(cell.column + 1, cell.value.text());
            }
        }
    }

    // Saved under ".xlsx", a template would not open; ".xlsx" or ".xlsm" then by the macros.
    void read_content_types() {
        const std::string name = "[Content_Types].xml";
        std::string types = archive.read(name);
        macro_enabled = types.find("macroEnabled.main+xml") != std::string::npos;
        bool changed = false;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"spreadsheetml.template.main+xml",
                                                  "spreadsheetml.sheet.main+xml"},
              {"ms-excel.template.macroEnabled.main+xml",
               "ms-excel.sheet.macroEnabled.main+xml"}}) {
            for (std::size_t at = types.find(from); at != std::string::npos;
                 at = types.find(from, at + to.size())) {
                types.replace(at, from.size(), to);
                changed = true;
            }
        }
        if (changed) edited[name] = std::move(types);
    }
};

MergedWorkbook::MergedWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
MergedWorkbook::MergedWorkbook(MergedWorkbook&&) noexcept = default;
MergedWorkbook& MergedWorkbook::operator=(MergedWorkbook&&) noexcept = default;
MergedWorkbook::~MergedWorkbook() = default;

namespace {

std::string read_file_bytes(const std::string& path) {
    QFile file(to_qstring(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) throw ReadFailure("cannot open " + path);
    if (static_cast<std::size_t>(file.size()) > package::kMaxPackageFileBytes)
        throw ReadFailure("file too large");
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// A part written anew, deflated a slice at a time: the appended rows are not copied once more.
void add_part_in_pieces(package::ZipWriter& zip, const std::string& name,
                        const std::vector<std::string_view>& pieces) {
    constexpr std::size_t kSliceBytes = std::size_t{4} << 20;
    package::PartDeflater deflater;
    std::string deflated;
    zip.begin(name);
    for (const std::string_view piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += kSliceBytes) {
            deflater.add(piece.substr(at, kSliceBytes), deflated);
            zip.append(deflated);
            deflated.clear();
        }
    }
    deflater.finish(deflated);
    zip.append(deflated);
    zip.end(deflater.crc(), deflater.size());
}

// A part that needs no change keeps its deflated bytes; one stored otherwise is deflated anew.
void copy_part(package::ZipWriter& zip, const package::Archive& origin, const std::string& name) {
    std::optional<package::StoredEntry> stored = origin.read_stored(name);
    if (stored && stored->deflated) {
        zip.add(name, package::DeflatedPart{std::move(stored->bytes), stored->crc, stored->size});
        return;
    }
    zip.add(name, package::deflate_part(stored ? stored->bytes : origin.read(name)));
}

}  // namespace

MergedWorkbook MergedWorkbook::open(const std::string& path) {
    std::string bytes = read_file_bytes(path);
    auto state = std::make_unique<State>(State{package::Archive::open_bytes(bytes), {}, {}, false});
    const auto workbook_part = package::office_document_part(state->archive);
    if (!workbook_part) throw ReadFailure("the package holds no workbook");
    for (const xlsx::SheetEntry& entry : xlsx::read_package_info(state->archive).sheets)
        state->sheets.push_back({entry.name, entry.part, 0, nullptr});
    // A Word document lists no sheets either; a workbook without any would not open when saved.
    if (state->sheets.empty()) throw ReadFailure("the package holds no sheets");
    for (auto& sheet : state->sheets) state->prepare_sheet(sheet);
    state->move_workbook_references(*workbook_part);
    state->read_content_types();
    state->measure(std::move(bytes));
    return MergedWorkbook(std::move(state));
}

std::vector<std::string> MergedWorkbook::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& sheet : state_->sheets) names.push_back(sheet.name);
    return names;
}

std::optional<std::size_t> MergedWorkbook::find_sheet(const std::string& name) const {
    for (std::size_t i = 0; i < state_->sheets.size(); ++i)
        if (state_->sheets[i].name == name) return i;
    return std::nullopt;
}

std::size_t MergedWorkbook::column_count(std::size_t sheet) const {
    return state_->sheets[sheet].column_count;
}

void MergedWorkbook::append_row(std::size_t sheet, const std::string& label, const Table& table,
                                std::size_t row, std::int64_t number) {
    // A chart sheet has no cells to take rows; the sheets paired with it have no columns either.
    State::Sheet& target = state_->sheets[sheet];
    if (target.editor) target.editor->append(label, table, row, number, target.name);
}

void MergedWorkbook::set_automatic_widths(std::size_t sheet) {
    if (auto& editor = state_->sheets[sheet].editor) editor->set_automatic_widths();
}

bool MergedWorkbook::macro_enabled() const { return state_->macro_enabled; }

std::optional<SaveError> MergedWorkbook::save(const std::string& path) const {
    const package::Archive& origin = state_->archive;
    // New contents by entry index: part names match without regard to case.
    std::map<std::int64_t, PartText> changed;
    for (const auto& [part, content] : state_->edited)
        if (const auto index = origin.index_of(part)) changed[*index] = PartText{content};
    for (const auto& sheet : state_->sheets)
        if (const auto index = origin.index_of(sheet.part); index && sheet.editor)
            changed[*index] = sheet.editor->serialise();
    return save_atomically(path, [&](const std::string& temporary) -> std::optional<std::string> {
        try {
            package::ZipWriter zip(temporary);
            const std::vector<std::string> names = origin.names();
            for (std::size_t i = 0; i < names.size() && !zip.failure(); ++i) {
                const std::string& name = names[i];
                // Folder entries are left out, and a name stored twice is written once.
                const std::int64_t index = static_cast<std::int64_t>(i);
                if (name.empty() || name.back() == '/' || origin.index_of(name) != index) continue;
                const auto content = changed.find(index);
                if (content != changed.end())
                    add_part_in_pieces(zip, name, content->second.pieces());
                else
                    copy_part(zip, origin, name);
            }
            return zip.close();
        } catch (const std::exception& failure) {
            return failure.what();
        }
    });
}

}  // namespace sornela::merging
