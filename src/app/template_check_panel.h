#pragma once

#include <QLabel>
#include <QString>
#include <functional>
#include <optional>

#include "app/choice_steps.h"
#include "documents/template_fields.h"

class QBoxLayout;

namespace sornela::app {

//! Asks a Да/Нет question; true for Да. Tests answer without a window.
using QuestionAsker = std::function<bool(QWidget* parent, const QString& text)>;
//! Replaces the asker; returns the one in use before.
QuestionAsker set_question_asker(QuestionAsker asker);

//! The question before generating with fields that the table lacks.
QString missing_fields_question(const std::vector<std::string>& missing);

//! What a template check found: the fields set against the table, or why it could not be made.
struct TemplateCheckOutcome {
    std::optional<docs::FieldCheck> check;
    QString failure;  //!< the error box the check met (an unparseable tag names its paragraph)
};

//! The lines under a document tab's steps that set the template's fields against the table's
//! columns, made off the GUI thread once both are chosen; and the question before generating.
class TemplateCheckPanel : public QLabel {
    Q_OBJECT
  public:
    //! `check` makes the check from the two chosen paths (template or folder, workbook).
    using Check =
        std::function<TemplateCheckOutcome(const std::string& templates, const std::string& data)>;
    TemplateCheckPanel(PathSlot& templates, PathSlot& data_slot, Check check);

    //! Before the run: true when it may go on. Fields missing from the table ask the question;
    //! a template that cannot be parsed is shown in an error box and stops the run here.
    bool confirm_run(QWidget* parent);
    bool checking() const { return pending_ > 0; }

  signals:
    void checked();

  private:
    void refresh();
    void show_outcome(const TemplateCheckOutcome& outcome);
    bool ready() const;

    PathSlot& templates_;
    PathSlot& data_;
    Check check_;
    std::optional<TemplateCheckOutcome> outcome_;
    int generation_ = 0;
    int pending_ = 0;
};

//! The check of a template document tab (one template, the first sheet).
TemplateCheckOutcome check_one_template(const std::string& template_file,
                                        const std::string& data_file);
//! The check of the batch tab (every template of the folder, the batch workbook's names).
TemplateCheckOutcome check_template_folder(const std::string& folder, const std::string& data_file);

//! Adds the panel under the steps of `layout`.
TemplateCheckPanel* add_template_check(QBoxLayout* layout, PathSlot& templates, PathSlot& data,
                                       TemplateCheckPanel::Check check);

}  // namespace sornela::app
