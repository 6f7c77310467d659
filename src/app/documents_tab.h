#pragma once

#include <QWidget>

#include "app/choice_steps.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The caption of the option "only PDF"; its sentence "only Windows" where no converter is found.
QString pdf_only_caption(bool converter_present);

//! The third tab: documents from a Word template, filled from the rows of a table.
class DocumentsTab : public QWidget {
    Q_OBJECT
  public:
    explicit DocumentsTab(OperationRunner& runner, QWidget* parent = nullptr);
    QPushButton* action() const { return action_; }
    QCheckBox* pdf_only_option() const { return full_; }

  private:
    void act();

    OperationRunner& runner_;
    PathSlot template_, data_, folder_;
    QLineEdit *name_column_, *type_, *numbers_, *value_;
    QCheckBox *tree_, *full_, *combine_, *pdf_, *group_;
    QPushButton* action_;
};

}  // namespace sornela::app
