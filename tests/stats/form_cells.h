#pragma once

// Forms of free layout for the statistics tests: cells given one by one by address and kind.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/workbook.h"

namespace sornela::testing {

inline std::string text_at(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           escape_xml(text) + "</t></is></c>";
}
inline std::string number_at(const std::string& ref, const std::string& stored) {
    return "<c r=\"" + ref + "\"><v>" + stored + "</v></c>";
}
//! A formula cell with the result saved by the program that wrote it.
inline std::string formula_at(const std::string& ref, const std::string& formula,
                              const std::string& saved) {
    return "<c r=\"" + ref + "\"><f>" + escape_xml(formula) + "</f><v>" + saved + "</v></c>";
}
inline std::string error_at(const std::string& ref, const std::string& error) {
    return "<c r=\"" + ref + "\" t=\"e\"><v>" + escape_xml(error) + "</v></c>";
}
//! A date cell (format 1 of the fixtures) from its serial: 45422 is 10 May 2024.
inline std::string date_at(const std::string& ref, const std::string& serial) {
    return "<c r=\"" + ref + "\" s=\"1\"><v>" + serial + "</v></c>";
}
inline std::string boolean_at(const std::string& ref, bool value) {
    return "<c r=\"" + ref + "\" t=\"b\"><v>" + (value ? "1" : "0") + "</v></c>";
}

//! Sheet data of the given cells, grouped into rows.
inline std::string cells_xml(const std::vector<std::string>& cells) {
    std::map<long, std::string> rows;
    for (const std::string& cell : cells) {
        const std::size_t start = cell.find("r=\"") + 3;
        const std::size_t digits = cell.find_first_of("0123456789", start);
        rows[std::stol(cell.substr(digits, cell.find('"', start) - digits))] += cell;
    }
    std::string xml;
    for (const auto& [row, content] : rows)
        xml += "<row r=\"" + std::to_string(row) + "\">" + content + "</row>";
    return xml;
}

//! A sheet of a saved workbook as "kind:text" cells, every row as stored, up to the last used
//! column of the sheet; empty cells "missing:nan".
inline std::vector<std::vector<std::string>> stored_cell_grid(const std::string& path,
                                                              const std::string& sheet) {
    auto book = Workbook::open(path);
    if (!book) return {{"unreadable"}};
    auto cells = book->sheet(sheet);
    if (!cells) return {{"no sheet " + sheet}};
    const auto [rows, columns] = (*cells)->extent();
    std::vector<std::vector<std::string>> grid(rows);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            const Value v = (*cells)->at(r, c);
            grid[r].push_back(kind_text(v));
        }
    return grid;
}

//! The one file in a folder whose name begins with `prefix`; empty when there is none or more.
inline std::string file_starting(const std::string& folder, const std::string& prefix) {
    std::string found;
    int count = 0;
    for (const std::string& name : files_in(folder))
        if (name.rfind(prefix, 0) == 0) {
            found = name;
            ++count;
        }
    return count == 1 ? found : std::string();
}

}  // namespace sornela::testing
