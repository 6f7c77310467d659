/*
 * Reads the top of a sheet without going through the rest: both readers end in one `read_sheet`
 * call with a row limit, and a failed read comes back as its error before any names are taken from
 * the table.
 */
#include "tables/sheet_head.h"

namespace sornela {

ReadResult<std::vector<std::string>> read_header_names(const std::string& path,
                                                       const std::optional<std::string>& sheet) {
    // Zero data rows are enough, since the table still carries its columns.
    auto head = read_first_rows(path, sheet, 0);
    if (!head) return head.error();
    return column_names(*head);
}

ReadResult<Table> read_first_rows(const std::string& path, const std::optional<std::string>& sheet,
                                  std::size_t rows) {
    ReadOptions options;
    options.sheet = sheet;
    options.row_limit = rows;
    options.stop_after_rows = true;
    return read_sheet(path, options);
}

std::vector<std::string> column_names(const Table& table) {
    std::vector<std::string> names;
    names.reserve(table.column_count());
    for (const Column& column : table.columns()) names.push_back(column.name().to_text());
    return names;
}

}  // namespace sornela
