#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! On Windows the process locale becomes Russian ("rus_rus") for good, numbers excepted: the
//! birth-date tab does so before its run. Elsewhere nothing changes.
void switch_to_russian_locale();

//! The fifth tab: ages, months, years and age groups from a column of birth dates.
class DatesTab : public QWidget {
    Q_OBJECT
  public:
    explicit DatesTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QLineEdit* date_entry() const { return entry_date_; }
    QLineEdit* column_entry() const { return entry_name_column_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_file(const QString& path) { file_ = path; }
    void set_folder(const QString& path) { folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QLineEdit* entry_date_;
    QLineEdit* entry_name_column_;
    QPushButton* action_;
    PathSlot file_;
    PathSlot folder_;
};

}  // namespace sornela::app
