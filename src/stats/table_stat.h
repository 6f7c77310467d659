#pragma once

#include <string>

#include "run/operation.h"

namespace sornela {

//! What the statistics tab asks for; its two buttons run the two operations below.
struct StatRequest {
    Slot data_file;
    Slot output_folder;
};

//! A sheet per column of the first sheet of a workbook: each value of the column with the number
//! of rows that hold it, the most frequent first; empty cells count as "Не заполнено".
const Operation<StatRequest>& counting_by_category_operation();
//! A sheet per column with its basic statistics: those of numbers, of dates or of any other
//! values, by the kind of the column.
const Operation<StatRequest>& counting_quantitative_stat_operation();

}  // namespace sornela
