#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tables/read_result.h"
#include "tables/table.h"

namespace sornela {

class Workbook;

enum class ReadMode {
    Text,                  //!< every value as its text form; empty cells missing
    TextKeepBlanks,        //!< as Text, but empty cells are the empty text
    Typed,                 //!< one kind per column
    TypedWithTextColumns,  //!< the named columns as in Text, the others as in Typed
    TypedKeepBlanks,       //!< every value as stored; empty cells are the empty text
};

//! Inclusive span of 0-based sheet columns, such as A:C.
struct ColumnSpan {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct ReadOptions {
    std::optional<std::string> sheet;  //!< exact sheet name; the first sheet when absent
    ReadMode mode = ReadMode::Text;
    std::vector<std::string> text_columns;  //!< for TypedWithTextColumns, by name in text form
    bool header = true;
    std::size_t skip_rows = 0;
    std::optional<ColumnSpan> columns;
    std::optional<std::size_t> row_limit;
    //! With a row limit, read the sheet only as far as those rows go, for showing its beginning:
    //! the columns are then those of the rows read (and of the first value after them), and
    //! merged ranges, stored after the rows, are not applied.
    bool stop_after_rows = false;
};

//! The largest sheet extent (rows x columns) a table is built for.
inline constexpr std::uint64_t kMaxTableCells = 25'000'000;

ReadResult<Table> read_sheet(const std::string& path, const ReadOptions& options = {});
//! Reads a sheet of a workbook already opened; the workbook's copy of the sheet is released.
ReadResult<Table> read_sheet(Workbook& workbook, const ReadOptions& options = {});
//! Reads a sheet as read_sheet does (a reading of only the first rows aside), but hands its columns
//! to `take` one at a time, left to right, and keeps none of them: a caller that keeps the cells in
//! a form of its own never holds the whole table. Gives the number of data rows.
ReadResult<std::size_t> read_sheet_columns(const std::string& path, const ReadOptions& options,
                                           const std::function<void(Column)>& take);
ReadResult<std::vector<std::string>> list_sheet_names(const std::string& path);

//! "A:C" gives columns 0 to 2; nothing for text that is not such a span.
std::optional<ColumnSpan> parse_column_span(const std::string& text);

}  // namespace sornela
