#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/result_workbook.h"
#include "tables/value.h"

namespace sornela {

//! A workbook for very large sheets, written row by row in one pass with little memory: rows go
//! to disk as they come, in order. Column widths are set before a sheet's first row. The file
//! appears at its path only when closed without failure.
class StreamingWorkbook {
public:
    explicit StreamingWorkbook(const std::string& path);
    ~StreamingWorkbook();
    StreamingWorkbook(const StreamingWorkbook&) = delete;
    StreamingWorkbook& operator=(const StreamingWorkbook&) = delete;

    //! Starts the next sheet; false when the name is refused.
    bool add_sheet(const std::string& name);
    void set_column_width(std::uint32_t column, double width);
    void write_row(const std::vector<Value>& values);
    //! Writes one cell of the current row; `end_row` moves on to the next.
    void write_cell(std::uint32_t column, const Value& value);
    void end_row();
    //! Writes the file out; the first failure met on the way, if any. A workbook that was given
    //! no sheet gets the default sheet "Sheet".
    std::optional<SaveError> close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela
