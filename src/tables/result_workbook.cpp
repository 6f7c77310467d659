/*
 * Holds result sheets in memory and writes them out as one workbook file. A ResultSheet grows as
 * cells are set, and a ResultWorkbook owns the sheets and the list of styles that cells refer to
 * by index. Both ways of saving run write_to on a temporary path, where the sheets go to the
 * package writer one after another, in their order in the workbook.
 */
#include "tables/result_workbook.h"

#include <algorithm>
#include <stdexcept>

#include "files/atomic_file.h"
#include "files/result_names.h"
#include "tables/xlsx/writer.h"

namespace sornela {

namespace {

// The last row and column a sheet uses (0-based), for the sheet's dimension.
std::pair<std::uint32_t, std::uint32_t> extent_of(const ResultSheet& sheet) {
    std::size_t columns = 0;
    // Rows grow separately and differ in length, so the widest one decides. A sheet without cells
    // gives 0 and 0, the same as one holding a single cell.
    for (const auto& cells : sheet.rows()) columns = std::max(columns, cells.size());
    return {sheet.row_count() > 0 ? sheet.row_count() - 1 : 0,
            columns > 0 ? static_cast<std::uint32_t>(columns - 1) : 0};
}

void write_sheet(xlsx::PackageWriter& out, const ResultSheet& sheet) {
    // A sheet that cannot be begun gets no charts, cells or end_sheet call; write_to reports only
    // what close returns.
    if (!out.begin_sheet(sheet.name(), sheet.column_widths(), extent_of(sheet))) return;
    for (const ChartRequest& chart : sheet.charts()) out.add_chart(chart);
    const auto& rows = sheet.rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            out.write_cell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                           rows[r][c].value, rows[r][c].style);
    out.end_sheet(sheet.merged());
}

}  // namespace

// Leaves one free column beside the table: last column 1 puts the chart at column 3. A column
// chart of 21 categories is 16 columns wide instead of 8, and a bar chart of 13 is 28 rows tall
// instead of 20.
CellRange chart_place_beside(std::uint32_t last_table_column, const ChartRequest& chart) {
    constexpr std::uint32_t kColumns = 8, kWideColumns = 16, kRows = 20, kTallRows = 28;
    const std::uint32_t categories = chart.categories.last_row - chart.categories.first_row + 1;
    const bool crowded = categories > 20;
    const bool many_bars = chart.kind == ChartKind::Bar && categories > 12;
    const std::uint32_t first_column = last_table_column + 2;
    return {0, first_column, many_bars ? kTallRows : kRows,
            first_column + (crowded && chart.kind == ChartKind::Column ? kWideColumns : kColumns)};
}

// Expects the categories in column 0 and their counts in column 1. `rows` must be at least 1, as
// the last row is inclusive: first_row 1 with 5 rows ends at row 5.
ChartRequest count_chart(ChartKind kind, std::string title, std::uint32_t first_row,
                         std::uint32_t rows) {
    const std::uint32_t last_row = first_row + rows - 1;
    ChartRequest chart{kind,
                       std::move(title),
                       {first_row, 0, last_row, 0},
                       {{0, 1, {first_row, 1, last_row, 1}}},
                       {}};
    // The place depends on the chart's kind and category count, so it is set once those are filled
    // in.
    chart.place = chart_place_beside(1, chart);
    return chart;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "Школа" has
// 10 bytes and gives 5.
std::size_t text_length(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void ResultSheet::set(std::uint32_t row, std::uint32_t column, Value value) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    // Only the value changes, so set and set_style may be called in either order for a cell.
    cells[column].value = std::move(value);
}

void ResultSheet::set_style(std::uint32_t row, std::uint32_t column, int style) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column].style = style;
}

// Null for a place beyond the row's own length, even if other rows are longer. Later changes to
// the rows can move the cell, so the pointer should not be kept across them.
const ResultCell* ResultSheet::cell(std::uint32_t row, std::uint32_t column) const {
    if (row >= rows_.size() || column >= rows_[row].size()) return nullptr;
    return &rows_[row][column];
}

void ResultSheet::delete_rows(std::uint32_t first, std::uint32_t count) {
    if (first >= rows_.size()) return;
    // The end is cut to the rows present: deleting 10 rows from row 3 of a five-row sheet removes
    // rows 3 and 4.
    const auto end = std::min<std::size_t>(rows_.size(), std::size_t{first} + count);
    rows_.erase(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(end));
}

ResultWorkbook::ResultWorkbook() { sheets_.emplace_back(kDefaultSheet); }

ResultSheet& ResultWorkbook::create_sheet(const std::string& name,
                                          std::optional<std::size_t> position) {
    if (has_sheet(name)) throw std::invalid_argument("sheet name taken: " + name);
    // Without a position, or with one past the end, the sheet goes last.
    const std::size_t at = std::min(position.value_or(sheets_.size()), sheets_.size());
    return *sheets_.emplace(sheets_.begin() + static_cast<std::ptrdiff_t>(at), name);
}

// Matches the exact name, unlike has_sheet: with a sheet "Summary", has_sheet("summary") is true
// but this gives null.
ResultSheet* ResultWorkbook::sheet(const std::string& name) {
    for (ResultSheet& s : sheets_)
        if (s.name() == name) return &s;
    return nullptr;
}

// Sheet names are compared without regard to letter case, Cyrillic included.
bool ResultWorkbook::has_sheet(const std::string& name) const {
    const std::string key = name_key(name);
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [&](const ResultSheet& s) { return name_key(s.name()) == key; });
}

// Also an exact match; an unknown name changes nothing.
void ResultWorkbook::remove_sheet(const std::string& name) {
    sheets_.erase(std::remove_if(sheets_.begin(), sheets_.end(),
                                 [&](const ResultSheet& s) { return s.name() == name; }),
                  sheets_.end());
}

// An equal style gets the index it already has, and new ones go at the end, so indexes held by
// cells stay valid.
int ResultWorkbook::add_style(const CellStyle& style) {
    const auto found = std::find(styles_.begin(), styles_.end(), style);
    if (found != styles_.end()) return static_cast<int>(found - styles_.begin());
    styles_.push_back(style);
    return static_cast<int>(styles_.size() - 1);
}

std::optional<SaveError> ResultWorkbook::save(const std::string& path) const {
    return save_atomically(path,
                           [this](const std::string& temporary) { return write_to(temporary); });
}

WrittenFile ResultWorkbook::save_pending(const std::string& path) const {
    return write_pending(path,
                         [this](const std::string& temporary) { return write_to(temporary); });
}

std::optional<std::string> ResultWorkbook::write_to(const std::string& path) const {
    xlsx::PackageWriter writer(path, styles_);
    for (const ResultSheet& sheet : sheets_) write_sheet(writer, sheet);
    return writer.close();
}

}  // namespace sornela
