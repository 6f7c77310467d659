#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The join tab: two tables joined on the key columns a parameter workbook lists.
class JoinTab : public QWidget {
    Q_OBJECT
  public:
    explicit JoinTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QLineEdit* first_sheet_entry() const { return first_sheet_; }
    QLineEdit* second_sheet_entry() const { return second_sheet_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_parameters(const QString& path) { parameters_ = path; }
    void set_first_file(const QString& path) { first_file_ = path; }
    void set_second_file(const QString& path) { second_file_ = path; }
    void set_folder(const QString& path) { folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QLineEdit* first_sheet_;
    QLineEdit* second_sheet_;
    QPushButton* action_;
    PathSlot parameters_;
    PathSlot first_file_;
    PathSlot second_file_;
    PathSlot folder_;
};

}  // namespace sornela::app
