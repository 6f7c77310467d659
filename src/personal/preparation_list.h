#pragma once

#include <optional>
#include <string>
#include <vector>

#include "personal/personal_fields.h"
#include "tables/report.h"
#include "tables/table.h"

namespace sornela {

//! The list tab's action: checks that a file and a folder were chosen (unset ones are nothing)
//! and runs prepare_list.
void processing_preparation_file(Reporter& reporter, const std::optional<std::string>& name_file_data,
                                 const std::optional<std::string>& path_to_end_folder,
                                 const std::string& mode_dupl_value, const std::string& mode_mix_alphabets,
                                 const std::string& mode_many_dupl_value, const std::string& entry_many_dupl_value);

//! Cleans and checks the list on the first sheet of a workbook and writes the cleaned list, its
//! errors, value counts and, as the "Yes"/"No" flags ask, duplicates per column, cells that mix
//! alphabets and duplicates over the typed columns into the folder.
void prepare_list(Reporter& reporter, const std::string& name_file_data, const std::string& path_to_end_folder,
                  const std::string& mode_dupl_value, const std::string& mode_mix_alphabets,
                  const std::string& mode_many_dupl_value, const std::string& entry_many_dupl_value);

//! Every text trimmed and each run of white space inside it made one space.
Table clean_list_texts(Table table);
//! Every normaliser in the order of the run, then the mixed-alphabet check on every cell.
Table normalise_list(Table table, CivilDate today = local_today());
//! The cells of the given columns as trimmed text forms ("nan" for a missing cell).
Table convert_columns_to_str(Table table, const std::vector<std::size_t>& positions);
//! The workbook's file name without ".xlsx" (or ".xlsm") and what follows it.
std::string list_base_name(const std::string& path);

}  // namespace sornela
