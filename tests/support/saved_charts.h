#pragma once

#include <map>
#include <string>
#include <vector>

namespace sornela::testing {

//! A chart of a saved workbook as its chart part describes it.
struct SavedChart {
    std::string direction;  //!< "col" for columns, "bar" for bars
    std::string title;
    std::string categories;           //!< the formula of the first series' categories
    std::vector<std::string> series;  //!< the formulas of the series' values, in order
    std::vector<std::string> names;   //!< the formulas of the series' names

    bool operator==(const SavedChart&) const = default;
};

//! The charts of each sheet that has some, by sheet name: found as a reader finds them, from the
//! workbook's sheets through each sheet's drawing to its charts, by their relationships.
std::map<std::string, std::vector<SavedChart>> saved_charts(const std::string& path);

}  // namespace sornela::testing
