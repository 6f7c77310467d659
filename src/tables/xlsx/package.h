#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sornela::xlsx {

class Archive;

struct SheetEntry {
    std::string name;
    std::string part;  //!< part name inside the package, e.g. "xl/worksheets/sheet1.xml"
    bool hidden = false;
};

//! What the workbook part and its relationships say: sheets in order, date system, parts.
struct PackageInfo {
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    std::string shared_strings_part;  //!< empty when the workbook has none
    std::string styles_part;          //!< empty when the workbook has none
};

PackageInfo read_package_info(const Archive& archive);

//! A relationship target resolved against the folder of its source part; a target that would
//! leave the package is a ReadFailure.
std::string resolve_target(std::string_view source_part, std::string_view target);

}  // namespace sornela::xlsx
