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
    //! Writes the file out; the first failure met on the way, if any.
    std::optional<SaveError> close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela
