#pragma once

#include <string>
#include <vector>

#include "tables/folder_walk.h"

namespace sornela {

//! The files of a walk through a data folder without what this program's runs wrote there: the
//! output folder's tree when it lies inside the data folder, and files named as a run names its
//! results ("{stem} HH_mm_ss.xlsx", "{stem} HH_mm_ss (2).xlsx"). A second run into a folder
//! inside the data folder never reads the first run's results as data.
std::vector<WalkedFile> walk_without_results(const std::string& data_folder,
                                             const std::string& output_folder,
                                             const std::vector<std::string>& result_stems);

}  // namespace sornela
