#pragma once

#include <QWidget>

#include "app/choice_steps.h"

class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;
class TemplateCheckPanel;

//! The fourth tab: documents from every template of a folder, filled from a two-sheet workbook.
class BatchTab : public QWidget {
    Q_OBJECT
  public:
    explicit BatchTab(OperationRunner& runner, QWidget* parent = nullptr);
    QPushButton* action() const { return action_; }
    TemplateCheckPanel* template_check() const { return check_; }

  private:
    void act();

    OperationRunner& runner_;
    PathSlot templates_, data_, folder_;
    QLineEdit* name_column_;
    QPushButton* action_;
    TemplateCheckPanel* check_;
};

}  // namespace sornela::app
