#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The second tab: splitting a table by the values of a column.
class SplitTab : public QWidget {
    Q_OBJECT
  public:
    explicit SplitTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QLineEdit* column_entry() const { return column_entry_; }
    QButtonGroup* variant() const { return variant_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_file(const QString& path) { file_ = path; }
    void set_folder(const QString& path) { folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QButtonGroup* variant_;
    QLineEdit* column_entry_;
    QPushButton* action_;
    PathSlot file_;
    PathSlot folder_;
};

}  // namespace sornela::app
