#pragma once

// The parts of a written workbook around its sheets: content types, relationships, document
// properties, the workbook part.
#include <string>
#include <vector>

namespace sornela::xlsx {

//! The part name of the sheet numbered from 1.
std::string sheet_part_name(std::size_t number);

//! The content types of a workbook of `sheets` sheets, `drawings` drawings and `charts` charts,
//! each numbered from 1.
std::string content_types(std::size_t sheets, std::size_t drawings = 0, std::size_t charts = 0);
std::string package_relationships();
std::string application_properties(const std::vector<std::string>& sheet_names);
std::string core_properties();
std::string workbook_part(const std::vector<std::string>& sheet_names);
std::string workbook_relationships(std::size_t sheets);

}  // namespace sornela::xlsx
