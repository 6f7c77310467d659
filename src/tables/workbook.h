#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tables/read_result.h"
#include "tables/value.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace package {
class Archive;
}

//! What a formula cell reads as when a workbook is opened cell by cell.
enum class FormulaReading { SavedResults, FormulaText };

//! A sheet's stored cells (0-based row and column), sorted, each once.
class SheetCells {
  public:
    explicit SheetCells(xlsx::ParsedSheet cells);

    //! How far the stored cells reach: one past the last row and one past the last column that
    //! hold a cell (0 and 0 for a sheet without cells).
    std::pair<std::uint32_t, std::uint32_t> extent() const;
    //! The stored value at a position; missing for an empty cell. Errors read as their text.
    Value at(std::uint32_t row, std::uint32_t column) const;
    //! The rows from `first_row` (0-based) on that hold a value other than an error: the rows a
    //! table read from the sheet keeps once its blank rows are dropped.
    std::uint32_t rows_with_values(std::uint32_t first_row) const;
    //! Hands the cells over, leaving this empty.
    xlsx::ParsedSheet release();
    //! A copy of the cells of the rows up to `last_row` and of the first value after them.
    xlsx::ParsedSheet first_rows(std::uint32_t last_row) const;

  private:
    xlsx::ParsedSheet cells_;
};

//! How a workbook file is taken in: read whole, or mapped into memory so that a reading of a
//! sheet's first rows loads only the pages it needs.
enum class FileAccess { ReadWhole, Mapped };

//! An opened workbook for reading sheets and cells; each sheet is parsed once, when first used.
class Workbook {
  public:
    //! Opens the workbook at a path (UTF-8). Fails as a read failure only.
    static ReadResult<Workbook> open(const std::string& path,
                                     FormulaReading formulas = FormulaReading::SavedResults,
                                     FileAccess access = FileAccess::ReadWhole);
    static ReadResult<Workbook> open_bytes(std::string bytes,
                                           FormulaReading formulas = FormulaReading::SavedResults);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    //! Sheet names in workbook order, hidden sheets included.
    const std::vector<std::string>& sheet_names() const;
    //! The cells of a sheet by exact name.
    ReadResult<const SheetCells*> sheet(const std::string& name);
    //! The cells of a sheet by exact name, handed over and no longer kept by the workbook.
    ReadResult<std::vector<xlsx::CellEntry>> take_sheet(const std::string& name);
    //! As take_sheet, the cells as stored: values are made only as they are asked for.
    ReadResult<xlsx::ParsedSheet> take_stored_cells(const std::string& name);
    //! The cells of a sheet's rows up to `last_row` (0-based) and the first value after them (see
    //! xlsx::parse_sheet_rows), read only as far as they go: the
    //! sheet and its shared strings are inflated and parsed as streams that stop there. Merged
    //! ranges, which a sheet stores after its rows, are not seen.
    ReadResult<xlsx::ParsedSheet> first_rows(const std::string& name, std::uint32_t last_row);
    //! One cell by address such as "B3".
    ReadResult<Value> cell(const std::string& sheet_name, const std::string& address);
    //! A rectangle by address such as "A1:C5", row by row; a single address gives one cell.
    ReadResult<std::vector<std::vector<Value>>> range(const std::string& sheet_name,
                                                      const std::string& address);

  private:
    struct State;
    explicit Workbook(std::unique_ptr<State> state);
    static Workbook open_bytes_checked(package::Archive archive, FormulaReading formulas);
    std::unique_ptr<State> state_;
};

//! Why a file that is an OLE2 compound file rather than a workbook package cannot be read: the
//! detail of a password-protected workbook or of an old binary (.xls) workbook; nothing for any
//! other file.
std::optional<std::string> compound_file_detail(const std::string& path);

}  // namespace sornela
