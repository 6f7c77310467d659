#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The tab "Подсчет\nданных": value counts and basic statistics of every column of a table.
class StatTab : public QWidget {
    Q_OBJECT
  public:
    explicit StatTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* counts_action() const { return counts_action_; }
    QPushButton* statistics_action() const { return statistics_action_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_file(const QString& path) { file_ = path; }
    void set_folder(const QString& path) { folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void count_categories();
    void count_statistics();

    OperationRunner& runner_;
    QPushButton* counts_action_;
    QPushButton* statistics_action_;
    PathSlot file_;
    PathSlot folder_;
};

}  // namespace sornela::app
