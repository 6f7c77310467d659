#pragma once

#include <optional>
#include <string>

#include "run/report.h"

namespace sornela {

//! The statistics tab's counting button: checks both selections (unset ones are nothing), then
//! runs counting_by_category.
void groupby_category(Reporter& reporter, const std::optional<std::string>& file_data,
                      const std::optional<std::string>& path_to_end_folder);
//! The statistics tab's statistics button: checks both selections, then runs
//! counting_quantitative_stat.
void groupby_stat(Reporter& reporter, const std::optional<std::string>& file_data,
                  const std::optional<std::string>& path_to_end_folder);

//! A sheet per column of the first sheet of a workbook: each value of the column with the number
//! of rows that hold it, the most frequent first; empty cells count as "Не заполнено".
void counting_by_category(Reporter& reporter, const std::string& file_data,
                          const std::string& path_to_end_folder);
//! A sheet per column with its basic statistics: those of numbers, of dates or of any other
//! values, by the kind of the column.
void counting_quantitative_stat(Reporter& reporter, const std::string& file_data,
                                const std::string& path_to_end_folder);

}  // namespace sornela
