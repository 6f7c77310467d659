#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;
class NamePicker;
class TemplateCheckPanel;
class WorkbookHeaders;

//! The caption of the option "only PDF"; its sentence "only Windows" where no converter is found.
QString pdf_only_caption(bool converter_present);

//! The third tab: documents from a Word template, filled from the rows of a table.
class DocumentsTab : public QWidget {
    Q_OBJECT
  public:
    explicit DocumentsTab(OperationRunner& runner, QWidget* parent = nullptr);
    QPushButton* action() const { return action_; }
    QCheckBox* pdf_only_option() const { return full_; }
    QLineEdit* name_column_entry() const { return name_column_; }
    QLineEdit* tree_columns_entry() const { return numbers_; }
    WorkbookHeaders* headers() const { return headers_; }
    NamePicker* name_column_picker() const { return name_picker_; }
    TemplateCheckPanel* template_check() const { return check_; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);
    QPushButton* preview_button() const { return preview_; }

  private:
    void act();

    OperationRunner& runner_;
    PathSlot template_, data_, folder_;
    QLineEdit *name_column_, *type_, *numbers_, *value_;
    QCheckBox *tree_, *full_, *combine_, *pdf_, *group_;
    QPushButton* action_;
    QPushButton* preview_;
    WorkbookHeaders* headers_;
    NamePicker* name_picker_;
    TemplateCheckPanel* check_;
};

}  // namespace sornela::app
