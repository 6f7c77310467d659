#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tables/table.h"

// Lookups in a table that only the tests make.
namespace sornela::testing {

//! Column number as users type it: 1 selects the first column; nullptr past the table.
inline const Column* column_by_number(const Table& table, long long number) {
    if (number < 1 || static_cast<unsigned long long>(number) > table.column_count())
        return nullptr;
    return &table.column(static_cast<std::size_t>(number - 1));
}

//! Index of the first column whose name equals the value exactly.
inline std::optional<std::size_t> find_column(const Table& table, const Value& name) {
    for (std::size_t i = 0; i < table.column_count(); ++i)
        if (table.column(i).name() == name) return i;
    return std::nullopt;
}

//! The values of a column in the order of their first appearance.
inline std::vector<Value> distinct_values(const Table& table, std::size_t column) {
    std::vector<Value> result;
    std::unordered_set<std::string> seen_texts;
    for (const Value& v : table.column(column).values()) {
        if (v.is_text()) {
            if (seen_texts.insert(v.text()).second) result.push_back(v);
            continue;
        }
        bool seen = false;
        for (const Value& r : result) seen = seen || r == v;
        if (!seen) result.push_back(v);
    }
    return result;
}

//! The rows whose value in the column equals `value`, with their labels.
inline Table rows_equal_to(const Table& table, std::size_t column, const Value& value) {
    std::vector<std::size_t> positions;
    const std::vector<Value>& values = table.column(column).values();
    for (std::size_t row = 0; row < values.size(); ++row)
        if (values[row] == value) positions.push_back(row);
    return table.select_rows(positions);
}

//! The table with one more column (of the table's length) after its others, labels kept.
inline Table with_column(const Table& table, Column column) {
    std::vector<Column> columns = table.columns();
    columns.push_back(std::move(column));
    return Table(std::move(columns), table.labels());
}

}  // namespace sornela::testing
