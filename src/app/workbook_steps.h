#pragma once

#include <QString>

#include "app/choice_steps.h"

class QBoxLayout;
class QLineEdit;
class QWidget;

namespace sornela::app {

//! A data workbook step and the entry of the sheet to read from it: the step button (its path kept
//! in `slot`, a member of `owner`), the workbook's preview button, and the sheet entry, which
//! offers the workbook's sheets. Returns the sheet entry.
QLineEdit* add_workbook_and_sheet_steps(QWidget* owner, QBoxLayout* layout,
                                        const QString& workbook_caption, PathSlot& slot,
                                        const QString& sheet_caption);

}  // namespace sornela::app
