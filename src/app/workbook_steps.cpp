/*
 * Joins a workbook step, its preview button and its sheet entry around one shared WorkbookHeaders.
 */
#include "app/workbook_steps.h"

#include <QLineEdit>

#include "app/name_picker.h"
#include "app/sheet_preview.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"

namespace sornela::app {

QLineEdit* add_workbook_and_sheet_steps(QWidget* owner, QBoxLayout* layout,
                                        const QString& workbook_caption, PathSlot& slot,
                                        const QString& sheet_caption) {
    add_choice_step(owner, layout, workbook_caption, Choice::Workbook, slot);
    // Owned by `owner` as its QObject parent. It keeps a reference to `slot`, so the slot must
    // live as long as it does.
    auto* book = new WorkbookHeaders(slot, owner);
    add_preview_button(layout, *book);
    QLineEdit* sheet = labelled_entry(layout, sheet_caption, QString());
    pick_sheet(sheet, *book);
    return sheet;
}

}  // namespace sornela::app
