#pragma once

#include <optional>
#include <string>

#include "run/operation.h"
#include "tables/value.h"

namespace sornela {

//! What the differences tab asks for: the sheet names as typed, the two workbooks and the folder.
struct DiffRequest {
    std::string first_sheet;
    std::string second_sheet;
    Slot first_file;
    Slot second_file;
    Slot folder;
};

//! Compares two tables of one shape and one header cell by cell (sheets named exactly as typed)
//! and writes the differing cells arranged by columns, by rows and with their numeric measures
//! into "Разница между 2 таблицами {time}.xlsx" in the folder.
const Operation<DiffRequest>& find_diffrence_operation();

//! The number a cell text spells: a decimal number with "." as separator, an optional sign and
//! exponent, white space allowed at either end; nothing for any other value.
std::optional<double> numeric_reading(const Value& value);

//! The measures of one differing pair; each is empty unless both values are numbers, and the
//! two percentages are also empty when the first value is 0.
struct PairMeasures {
    std::optional<double> abs_diff;          //!< |first - second|
    std::optional<double> percent_diff;      //!< second / first, 4 places, times 100
    std::optional<double> change_perc_diff;  //!< (second - first) / first, 4 places, times 100
};
PairMeasures pair_measures(const Value& first, const Value& second);

//! The correctly rounded decimal of the binary value at 4 places, read back as a double.
double round_to_4_places(double value);

}  // namespace sornela
