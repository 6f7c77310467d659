#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class NamePicker;
class OperationRunner;
class TemplateCheckPanel;
class WorkbookHeaders;

//! The fourth tab: documents from every template of a folder, filled from a two-sheet workbook.
class BatchTab : public QWidget {
    Q_OBJECT
  public:
    explicit BatchTab(OperationRunner& runner, QWidget* parent = nullptr);
    QPushButton* action() const { return action_; }
    TemplateCheckPanel* template_check() const { return check_; }
    QLineEdit* name_column_entry() const { return name_column_; }
    NamePicker* name_column_picker() const { return name_picker_; }
    //! The line under the name column's entry about the columns that cannot name files.
    QLabel* name_column_note() const { return name_note_; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);
    QPushButton* preview_button() const { return preview_; }

  private:
    void act();
    void show_unusable_columns();

    OperationRunner& runner_;
    PathSlot templates_, data_, folder_;
    QLineEdit* name_column_;
    WorkbookHeaders* headers_;
    NamePicker* name_picker_;
    QLabel* name_note_;
    QPushButton* action_;
    QPushButton* preview_;
    TemplateCheckPanel* check_;
};

}  // namespace sornela::app
