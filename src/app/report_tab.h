#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The tab "Обработка\nотчетов": tabular reports added up cell by cell.
class ReportTab : public QWidget {
    Q_OBJECT
  public:
    explicit ReportTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_params(const QString& path) { params_ = path; }
    void set_report_folder(const QString& path) { report_folder_ = path; }
    void set_end_folder(const QString& path) { end_folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QPushButton* action_;
    PathSlot params_;
    PathSlot report_folder_;
    PathSlot end_folder_;
};

}  // namespace sornela::app
