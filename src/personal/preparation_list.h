#pragma once

#include <optional>
#include <string>
#include <vector>

#include "personal/personal_fields.h"
#include "run/operation.h"
#include "tables/table.h"

namespace sornela {

//! What a list preparation is asked to do.
struct PrepareListRequest {
    Slot data_file;
    Slot output_folder;
    bool duplicates_per_column = false;
    bool mixed_alphabets = false;
    bool duplicates_over_columns = false;
    //! The column numbers of the duplicates over several columns, as typed.
    std::string key_columns_entry;
};

//! Cleans and checks the list on the first sheet of a workbook and writes the cleaned list, its
//! errors, value counts and, as asked, duplicates per column, cells that mix alphabets and
//! duplicates over the typed columns into the folder.
const Operation<PrepareListRequest>& prepare_list_operation();

//! Every text trimmed and each run of white space inside it made one space.
Table clean_list_texts(Table table);
//! Every normaliser in the order of the run, then the mixed-alphabet check on every cell.
Table normalise_list(Table table, CivilDate today = local_today());
//! The cells of the given columns as trimmed text forms ("nan" for a missing cell).
Table convert_columns_to_str(Table table, const std::vector<std::size_t>& positions);
//! The workbook's file name without ".xlsx" (or ".xlsm") and what follows it.
std::string list_base_name(const std::string& path);

}  // namespace sornela
