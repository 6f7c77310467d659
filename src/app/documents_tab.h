#pragma once

#include <QWidget>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The third tab: documents from a Word template, filled from the rows of a table.
class DocumentsTab : public QWidget {
    Q_OBJECT
  public:
    explicit DocumentsTab(OperationRunner& runner, QWidget* parent = nullptr);
    QPushButton* action() const { return action_; }

  private:
    void act();

    OperationRunner& runner_;
    std::optional<QString> template_, data_, folder_;
    QLineEdit *name_column_, *type_, *numbers_, *value_;
    QCheckBox *tree_, *full_, *combine_, *pdf_, *group_;
    QPushButton* action_;
};

}  // namespace sornela::app
