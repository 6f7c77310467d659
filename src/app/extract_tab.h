#pragma once

#include <QStringList>
#include <QWidget>

#include "app/choice_steps.h"

class QCheckBox;
class QPushButton;

namespace sornela::app {

class OperationRunner;

//! The tab "Извлечение\nданных": values at fixed cells of many forms, summed or counted as texts.
class ExtractTab : public QWidget {
    Q_OBJECT
  public:
    explicit ExtractTab(OperationRunner& runner, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QCheckBox* text_option() const { return text_option_; }
    //! Selection slots: unset until first chosen; a cancelled dialog keeps the earlier choice.
    void set_params(const QString& path) { params_ = path; }
    void set_data_folder(const QString& path) { data_folder_ = path; }
    void set_end_folder(const QString& path) { end_folder_ = path; }
    //! Fills the steps from the arguments of its command, in the order of the command line.
    void fill_from_arguments(const QStringList& arguments);

  private:
    void act();

    OperationRunner& runner_;
    QCheckBox* text_option_;
    QPushButton* action_;
    PathSlot params_;
    PathSlot data_folder_;
    PathSlot end_folder_;
};

}  // namespace sornela::app
