#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/result_workbook.h"
#include "tables/table.h"

namespace sornela::merging {

//! Appending would take a sheet past the last row or column of the grid.
struct SheetFull {
    std::string sheet;
};

//! A sheet of the reference holds a value in its last column: no column can go before column A.
struct NoRoomForColumn {
    std::string sheet;
};

//! The reference workbook made into the merged workbook by editing its own package: every
//! worksheet loses its trailing rows without values, gets a new first column (all references
//! into the workbook move one column right) with "Файл откуда взяты данные" in A1, and takes the
//! appended rows below its content. Styles, formats, widths, heights, merged ranges, other
//! parts: all stay; parts that need no change are copied as they are stored.
class MergedWorkbook {
  public:
    //! Opens and prepares the reference (UTF-8 path); throws package::ReadFailure when it is
    //! damaged, hostile, no workbook or a workbook without sheets, NoRoomForColumn when a sheet
    //! is filled to its last column.
    static MergedWorkbook open(const std::string& path);

    MergedWorkbook(MergedWorkbook&&) noexcept;
    MergedWorkbook& operator=(MergedWorkbook&&) noexcept;
    ~MergedWorkbook();

    //! Sheet names in workbook order.
    std::vector<std::string> sheet_names() const;
    //! Index of a sheet by exact name.
    std::optional<std::size_t> find_sheet(const std::string& name) const;
    //! The sheet's column count as the reference stores it (before the new column).
    std::size_t column_count(std::size_t sheet) const;

    //! Rows that can still be appended to a sheet.
    std::uint32_t rows_free(std::size_t sheet) const;
    //! Appends one row to a sheet: the label, the row's values as text (missing ones empty),
    //! then the running number. Throws SheetFull.
    void append_row(std::size_t sheet, const std::string& label, const Table& table,
                    std::size_t row, std::int64_t number);
    //! Column widths of a sheet by the automatic rule: the longest text + 2, every column from A
    //! to the last one holding anything.
    void set_automatic_widths(std::size_t sheet);

    //! The package keeps macros: it must be saved under ".xlsm" to open.
    bool macro_enabled() const;
    //! Writes the package; the file appears complete or not at all.
    std::optional<SaveError> save(const std::string& path) const;

  private:
    struct State;
    explicit MergedWorkbook(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

//! A text as the cells of a sheet part hold it: XML special characters escaped, characters XML
//! cannot carry written as "_xHHHH_" (and a literal "_xHHHH_" protected as "_x005F_xHHHH_").
void append_cell_text(std::string& xml, std::string_view text);

}  // namespace sornela::merging
