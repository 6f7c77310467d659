#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/read_result.h"
#include "tables/read_sheet.h"

namespace sornela {

//! The column names of a sheet in text form, as a reading of the whole sheet would name them
//! ("Unnamed: 2", "Сумма.1"), read from the header row alone. The first sheet when none is named.
ReadResult<std::vector<std::string>> read_header_names(
    const std::string& path, const std::optional<std::string>& sheet = std::nullopt);

//! The first `rows` data rows of a sheet in text mode, for showing the user what an operation
//! will read; the sheet is read only as far as they go (ReadOptions::stop_after_rows).
ReadResult<Table> read_first_rows(const std::string& path, const std::optional<std::string>& sheet,
                                  std::size_t rows);

//! The names of a table's columns in text form.
std::vector<std::string> column_names(const Table& table);

}  // namespace sornela
