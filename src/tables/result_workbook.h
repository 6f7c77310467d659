#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/save_error.h"
#include "tables/value.h"

namespace sornela {

class PendingFile;

//! How a cell looks. Colours are "RRGGBB" numbers.
struct CellStyle {
    enum class Align : std::uint8_t { General, Left, Center, Right };
    bool bold = false;
    std::optional<std::uint32_t> font_color;
    std::optional<std::uint32_t> fill_color;  //!< solid fill
    bool border = false;                      //!< thin border on all sides
    Align horizontal = Align::General;
    bool vertical_center = false;
    bool wrap = false;

    bool operator==(const CellStyle&) const = default;
};

//! A cell of a result sheet: its value and the index of its style in the workbook (-1: none).
struct ResultCell {
    Value value;
    int style = -1;
};

//! A rectangle of cells, 0-based, both ends included.
struct CellRange {
    std::uint32_t first_row, first_column, last_row, last_column;
};
using MergedRange = CellRange;

//! How a chart draws its series: upright columns, or bars lying along the category axis.
enum class ChartKind : std::uint8_t { Column, Bar };

//! One series of a chart: its values in one column of the sheet, its name in a cell above them.
struct ChartSeries {
    std::uint32_t name_row, name_column;
    CellRange values;
};

//! A chart drawn from a sheet's own cells beside its table. The categories are one column, or
//! several side by side, whose values are then shown together as one category.
struct ChartRequest {
    ChartKind kind = ChartKind::Column;
    std::string title;
    CellRange categories;
    std::vector<ChartSeries> series;
    CellRange place;  //!< the cells the chart covers
};

//! Where a chart goes beside a table whose last column is given: from the second column right
//! of it, at the top, wider for many categories and taller for many bars.
CellRange chart_place_beside(std::uint32_t last_table_column, const ChartRequest& chart);

//! The chart of a table of counts: values in column A and their counts in column B, `rows` (at
//! least one) from `first_row` on, the series named by B1; placed beside the table.
ChartRequest count_chart(ChartKind kind, std::string title, std::uint32_t first_row,
                         std::uint32_t rows);

//! One sheet of a result workbook, 0-based rows and columns.
class ResultSheet {
  public:
    explicit ResultSheet(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    void set(std::uint32_t row, std::uint32_t column, Value value);
    void set_style(std::uint32_t row, std::uint32_t column, int style);
    //! The cell, or nothing where none was written.
    const ResultCell* cell(std::uint32_t row, std::uint32_t column) const;
    const std::vector<std::vector<ResultCell>>& rows() const { return rows_; }
    std::uint32_t row_count() const { return static_cast<std::uint32_t>(rows_.size()); }
    //! Removes rows and moves the rows below them up.
    void delete_rows(std::uint32_t first, std::uint32_t count);

    void set_column_width(std::uint32_t column, double width) { widths_[column] = width; }
    const std::map<std::uint32_t, double>& column_widths() const { return widths_; }
    void merge(MergedRange range) { merged_.push_back(range); }
    const std::vector<MergedRange>& merged() const { return merged_; }
    //! Adds a chart drawn from the sheet's cells; the cells stay as they are.
    void add_chart(ChartRequest chart) { charts_.push_back(std::move(chart)); }
    const std::vector<ChartRequest>& charts() const { return charts_; }

  private:
    std::string name_;
    std::vector<std::vector<ResultCell>> rows_;
    std::map<std::uint32_t, double> widths_;
    std::vector<MergedRange> merged_;
    std::vector<ChartRequest> charts_;
};

//! A workbook built in memory and saved once. It starts with one empty sheet "Sheet".
class ResultWorkbook {
  public:
    static constexpr const char* kDefaultSheet = "Sheet";

    ResultWorkbook();

    //! A new sheet at a position (the end when none is given). Names are unique without regard
    //! to letter case; a taken name is the caller's error.
    ResultSheet& create_sheet(const std::string& name, std::optional<std::size_t> position = {});
    ResultSheet* sheet(const std::string& name);
    const std::vector<ResultSheet>& sheets() const { return sheets_; }
    std::vector<ResultSheet>& sheets() { return sheets_; }
    bool has_sheet(const std::string& name) const;
    void remove_sheet(const std::string& name);

    //! Index of a style for ResultSheet::set_style; equal styles share one index.
    int add_style(const CellStyle& style);
    const std::vector<CellStyle>& styles() const { return styles_; }

    //! Saves to a path (UTF-8). The file appears complete or not at all: it is written beside
    //! the target under a temporary name and renamed over it, so a failure keeps an earlier file.
    std::optional<SaveError> save(const std::string& path) const;
    //! Writes the file as `save` does, but leaves it under its temporary name until the
    //! returned pending file is committed.
    std::variant<std::unique_ptr<PendingFile>, SaveError> save_pending(
        const std::string& path) const;

  private:
    //! Writes the workbook to a path; the failure, if any, as text.
    std::optional<std::string> write_to(const std::string& path) const;

    std::vector<ResultSheet> sheets_;
    std::vector<CellStyle> styles_;
};

//! Characters counted as users see them (code points of UTF-8 text).
std::size_t text_length(const std::string& text);

}  // namespace sornela
