/*
 * Builds the page that collects a parameter workbook, a data folder, an output folder and a choice
 * about text data, and starts the extraction on them. The choice steps are given the three path
 * slots, and act reads the slots and the check box when the button is pressed.
 */
#include "app/extract_tab.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "stats/extract_data_from_xlsx.h"

namespace sornela::app {

ExtractTab::ExtractTab(OperationRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(
        this, QStringLiteral("Извлечение данных из файлов Excel с сложной структурой"));
    add_example_button(this, page, "extract_data_from_hard_xlsx");
    add_help_button(this, page, "extract_data_from_hard_xlsx");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выбрать файл с параметрами"),
                    Choice::Workbook, params_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выбрать папку с данными"),
                    Choice::Folder, data_folder_);
    add_choice_step(this, page.preparation, QStringLiteral("3) Выбрать конечную папку"),
                    Choice::Folder, end_folder_);
    text_option_ = check_option(
        page.preparation,
        QStringLiteral("Поставьте галочку, если вам нужно подсчитать текстовые данные "));
    action_ = add_action(this, page, QStringLiteral("4) Подсчитать"), [this] { act(); });
}

void ExtractTab::act() {
    // The check box comes first although it is the last option on the page; parameters, data
    // folder and output folder follow.
    runner_.run(this, extract_data_from_hard_xlsx_operation(),
                {text_option_->isChecked(), slot_path(params_), slot_path(data_folder_),
                 slot_path(end_folder_)});
}

void ExtractTab::fill_from_arguments(const QStringList& arguments) {
    // The flag arrives as text, so set_flag turns it into the state of the check box. Four
    // arguments must be present, in the order act uses. The two folders are easily swapped: data
    // is at 2, output at 3.
    set_flag(text_option_, arguments[0]);
    params_ = arguments[1];
    data_folder_ = arguments[2];
    end_folder_ = arguments[3];
}

}  // namespace sornela::app
