#pragma once

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table.h"

namespace sornela::merging {

//! A part's new content: its XML and the appended rows that take the place of the marker.
struct PartText {
    std::string xml;
    std::size_t marker = std::string::npos;
    const std::string* inserted = nullptr;

    //! The pieces in order, as they follow one another in the part.
    std::vector<std::string_view> pieces() const;
};

// The column where a drawing, control or object is anchored ("from" or "to").
void move_anchor_column(pugi::xml_node node);

//! A value in the last column, which the new first column would push off the grid.
struct LastColumnTaken {};

//! One worksheet being prepared: its part loaded for editing and the rows appended to it.
class SheetEditor {
  public:
    SheetEditor(pugi::xml_document document, std::string prefix)
        : document_(std::move(document)), prefix_(std::move(prefix)) {}

    //! Trailing rows without values go, every cell moves one column right, A1 gets the header.
    void prepare();

    std::uint32_t used_columns() const { return used_columns_; }
    //! Rows that can still be appended before the last row of the grid.
    std::uint32_t rows_free() const;

    void count_text(std::uint32_t column, std::string_view text);

    void append(const std::string& label, const Table& table, std::size_t row, std::int64_t number,
                const std::string& sheet);

    void set_automatic_widths();

    //! The sheet part with the appended rows in their place (kept apart, not copied).
    PartText serialise() const;

  private:
    pugi::xml_node element(const char* local) const;

    std::string qualified(const char* local) const { return prefix_ + local; }

    // Every row and cell gets its explicit number; the last row holding a value is noted.
    void number_rows_and_cells();

    void drop_rows_after_content();

    void move_cells();

    // Merged ranges in the removed rows would swallow appended values: they are cut at the last
    // row kept, and dropped when one cell or nothing remains.
    void cut_merged_ranges();

    // References outside the cells: views, filters, hyperlinks, conditional formats, data
    // validations, protected ranges, ignored errors, watches and their extensions.
    void move_references();

    // Frozen columns count the new one too.
    static void move_frozen_columns(pugi::xml_node pane);

    void move_column_widths();

    void write_source_header();

    // The look of a column (style, hidden, outline) kept when its width is set anew.
    static void copy_column_look(const std::vector<pugi::xml_node>& old, std::uint32_t column,
                                 pugi::xml_node col);

    void add_text_cell(std::uint32_t column, const std::string& row, std::string_view text);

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

//! The namespace prefix of the part's root element ("x:"), or nothing.
std::string namespace_prefix(const pugi::xml_document& document);

}  // namespace sornela::merging
