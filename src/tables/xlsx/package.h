#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/archive.h"

namespace sornela::xlsx {

using package::Archive;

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

}  // namespace sornela::xlsx
