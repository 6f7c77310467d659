#include "tables/result_workbook.h"

#include <xlsxwriter.h>

#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

#include "tables/atomic_file.h"
#include "tables/xlsx_output.h"

namespace sornela {

namespace {

using xlsx::write_cell;
using xlsx::XlsxFormats;

// Sheet names are compared without regard to letter case, Cyrillic included.
std::string name_key(const std::string& name) {
    return QString::fromUtf8(name).toLower().toStdString();
}

std::optional<std::string> write_sheet(lxw_workbook* workbook, const ResultSheet& sheet,
                                       XlsxFormats& formats) {
    lxw_worksheet* out = workbook_add_worksheet(workbook, sheet.name().c_str());
    if (out == nullptr) return "cannot add sheet " + sheet.name();
    for (const auto& [column, width] : sheet.column_widths())
        worksheet_set_column(out, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                             width, nullptr);
    for (const MergedRange& m : sheet.merged()) {
        worksheet_merge_range(out, m.first_row, static_cast<lxw_col_t>(m.first_column), m.last_row,
                              static_cast<lxw_col_t>(m.last_column), "", nullptr);
    }
    const auto& rows = sheet.rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const lxw_error error =
                write_cell(out, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                           rows[r][c].value, rows[r][c].style, formats);
            if (error != LXW_NO_ERROR) return lxw_strerror(error);
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t text_length(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void ResultSheet::set(std::uint32_t row, std::uint32_t column, Value value) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column].value = std::move(value);
}

void ResultSheet::set_style(std::uint32_t row, std::uint32_t column, int style) {
    if (rows_.size() <= row) rows_.resize(row + 1);
    auto& cells = rows_[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column].style = style;
}

const ResultCell* ResultSheet::cell(std::uint32_t row, std::uint32_t column) const {
    if (row >= rows_.size() || column >= rows_[row].size()) return nullptr;
    return &rows_[row][column];
}

void ResultSheet::delete_rows(std::uint32_t first, std::uint32_t count) {
    if (first >= rows_.size()) return;
    const auto end = std::min<std::size_t>(rows_.size(), std::size_t{first} + count);
    rows_.erase(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(end));
}

ResultWorkbook::ResultWorkbook() { sheets_.emplace_back(kDefaultSheet); }

ResultSheet& ResultWorkbook::create_sheet(const std::string& name,
                                          std::optional<std::size_t> position) {
    if (has_sheet(name)) throw std::invalid_argument("sheet name taken: " + name);
    const std::size_t at = std::min(position.value_or(sheets_.size()), sheets_.size());
    return *sheets_.emplace(sheets_.begin() + static_cast<std::ptrdiff_t>(at), name);
}

ResultSheet* ResultWorkbook::sheet(const std::string& name) {
    for (ResultSheet& s : sheets_)
        if (s.name() == name) return &s;
    return nullptr;
}

bool ResultWorkbook::has_sheet(const std::string& name) const {
    const std::string key = name_key(name);
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [&](const ResultSheet& s) { return name_key(s.name()) == key; });
}

void ResultWorkbook::remove_sheet(const std::string& name) {
    sheets_.erase(std::remove_if(sheets_.begin(), sheets_.end(),
                                 [&](const ResultSheet& s) { return s.name() == name; }),
                  sheets_.end());
}

int ResultWorkbook::add_style(const CellStyle& style) {
    const auto found = std::find(styles_.begin(), styles_.end(), style);
    if (found != styles_.end()) return static_cast<int>(found - styles_.begin());
    styles_.push_back(style);
    return static_cast<int>(styles_.size() - 1);
}

bool ResultWorkbook::has_merged_ranges() const {
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [](const ResultSheet& s) { return !s.merged().empty(); });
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
    QTemporaryDir scratch;  // libxlsxwriter's own temporary files
    const std::string scratch_path = scratch.path().toStdString();
    lxw_workbook_options options{};
    // Rows go out in order, so they can be written in one pass with inline strings, which is
    // much faster and leaner; merged ranges need the whole sheet in memory.
    options.constant_memory = has_merged_ranges() ? LXW_FALSE : LXW_TRUE;
    options.tmpdir = scratch.isValid() ? const_cast<char*>(scratch_path.c_str()) : nullptr;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr) return "cannot create " + path;
    XlsxFormats formats(workbook, styles_);
    std::optional<std::string> failure;
    for (const ResultSheet& sheet : sheets_) {
        failure = write_sheet(workbook, sheet, formats);
        if (failure) break;
    }
    const lxw_error closed = workbook_close(workbook);
    if (failure) return failure;
    if (closed != LXW_NO_ERROR) return std::string(lxw_strerror(closed));
    return std::nullopt;
}

}  // namespace sornela
