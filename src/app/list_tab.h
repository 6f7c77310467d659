#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The first tab: cleaning and checking a list of people.
class ListTab : public QWidget {
    Q_OBJECT
  public:
    explicit ListTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QCheckBox* duplicates_option() const { return duplicates_; }
    QCheckBox* mixing_option() const { return mixing_; }
    QCheckBox* many_duplicates_option() const { return many_duplicates_; }
    QLineEdit* columns_entry() const { return columns_entry_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_file(const QString& path) { file_ = path; }
    void set_folder(const QString& path) { folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QCheckBox* duplicates_;
    QCheckBox* mixing_;
    QCheckBox* many_duplicates_;
    QLineEdit* columns_entry_;
    QPushButton* action_;
    PathSlot file_;
    PathSlot folder_;
};

}  // namespace sornela::app
