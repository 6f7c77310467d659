#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The tab "Слияние\nфайлов": merging the workbooks of a folder into a reference workbook.
class UnionTab : public QWidget {
    Q_OBJECT
  public:
    explicit UnionTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QPushButton* params_button() const { return params_button_; }
    QButtonGroup* variant() const { return variant_; }
    QLineEdit* skip_rows_entry() const { return skip_rows_entry_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_data_folder(const QString& path) { data_folder_ = path; }
    void set_reference(const QString& path) { reference_ = path; }
    void set_end_folder(const QString& path) { end_folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    bool params_file_choice_open();
    void merge_tables();

    OperationRunner& runner_;
    QButtonGroup* variant_;
    QLineEdit* skip_rows_entry_;
    QPushButton* params_button_;
    QPushButton* action_;
    PathSlot data_folder_;
    PathSlot reference_;
    PathSlot end_folder_;
    PathSlot params_file_;
};

}  // namespace sornela::app
