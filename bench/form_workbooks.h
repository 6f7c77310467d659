#pragma once

#include <string>

namespace sornela::bench {

//! Writes `count` questionnaire forms of free layout (a merged title, captions, answers beside
//! them; numbers, "Да"/"Нет" answers, dates) into ten district folders below `folder`, every
//! other one with a subfolder of its own, and beside them a lock file and a note. The parameter
//! workbook at `params_path` names the sheet "Анкета" and 20 of the form's cells.
void write_extraction_forms(const std::string& folder, const std::string& params_path, int count);

//! Writes `count` report workbooks into ten district folders below `folder`, each with the
//! sheets "Раздел 1", "Раздел 2" and "Раздел 3" holding a 20x10 table of numbers under a header,
//! and the report parameter workbook at `params_path` naming the three ranges B3:K22.
void write_report_workbooks(const std::string& folder, const std::string& params_path, int count);

}  // namespace sornela::bench
