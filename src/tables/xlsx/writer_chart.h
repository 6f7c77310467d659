#pragma once

// The charts of a written sheet: the values their series show, gathered from the cells as they
// are written, the chart parts, the sheet's drawing that places them, and their relationships.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_workbook.h"

namespace sornela::xlsx {

//! A chart of the sheet being written, with a copy of the cells it shows: readers that do not
//! recalculate draw the chart from these.
class ChartData {
  public:
    explicit ChartData(ChartRequest request);

    const ChartRequest& request() const { return request_; }
    //! Keeps a cell's value when the chart shows it.
    void take(std::uint32_t row, std::uint32_t column, const Value& value);
    void take_text(std::uint32_t row, std::uint32_t column, std::string_view text);

    //! The category texts, one list per category column, a missing one where a cell was empty.
    const std::vector<std::vector<std::optional<std::string>>>& categories() const {
        return categories_;
    }
    const std::vector<std::optional<std::string>>& series_names() const { return names_; }
    const std::vector<std::vector<std::optional<double>>>& series_values() const { return values_; }

  private:
    bool shows(std::uint32_t row, std::uint32_t column) const;
    void take_category(std::uint32_t row, std::uint32_t column, const std::string& text);

    ChartRequest request_;
    CellRange bounds_;  // every cell the chart reads lies inside
    std::vector<std::vector<std::optional<std::string>>> categories_;
    std::vector<std::optional<std::string>> names_;
    std::vector<std::vector<std::optional<double>>> values_;
};

//! The chart part of a chart on the named sheet.
std::string chart_part(const ChartData& chart, const std::string& sheet_name);
//! The drawing of a sheet: one anchored frame per chart, the n-th naming relationship "rId{n}".
std::string drawing_part(const std::vector<ChartData>& charts);
//! The drawing's relationships to its charts, numbered from `first_chart` in their order.
std::string drawing_relationships(std::size_t first_chart, std::size_t charts);
//! A sheet's relationship "rId1" to its drawing.
std::string sheet_relationships(std::size_t drawing);

std::string drawing_part_name(std::size_t number);
std::string chart_part_name(std::size_t number);
//! The relationships part that belongs to a part.
std::string relationships_part_name(const std::string& part_name);

//! An absolute reference to a range of a sheet as a formula writes it: 'Лист 1'!$A$2:$A$9, the
//! sheet name always quoted and its apostrophes doubled.
std::string range_formula(const std::string& sheet_name, const CellRange& range);

}  // namespace sornela::xlsx
