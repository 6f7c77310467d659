/*
 * Builds the tab that splits a table by the values of one column, into sheets of one file or into
 * separate files. The file slot feeds both the choice step and a WorkbookHeaders object, which in
 * turn serves the preview button and the column entry. act() reads the widgets and slots at the
 * moment of the click and passes them to the runner. fill_from_arguments() sets the same steps
 * from text.
 */
#include "app/split_tab.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/column_numbers_hint.h"
#include "app/operation_runner.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"
#include "restructure/split_table.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Разделение таблицы Excel по листам и файлам\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

SplitTab::SplitTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "split_table");
    add_help_button(this, page, "split_table");
    variant_ = add_radio_group(
        this, page.preparation, QStringLiteral("1) Выберите вариант разделения"),
        {QStringLiteral("А) По листам в одном файле"), QStringLiteral("Б) По отдельным файлам")});
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите файл с таблицей"),
                    Choice::Workbook, file_);
    // Created before the preview button and the column entry, because both take it by reference.
    // The tab is its parent and frees it.
    auto* headers = new WorkbookHeaders(file_, this);
    add_preview_button(page.preparation, *headers);
    column_entry_ = labelled_numbers_entry(
        page.preparation,
        QStringLiteral(
            "3) Введите порядковый номер колонки начиная с 1\nпо значениям которой нужно разделить таблицу"),
        *headers, ColumnNumbering::FromOne, QStringLiteral("0"));
    add_choice_step(this, page.preparation, QStringLiteral("4) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ = add_action(this, page, QStringLiteral("5) Разделить таблицу"), [this] { act(); });
}

void SplitTab::act() {
    // The order is file, column, variant, folder, and fill_from_arguments() relies on the same
    // one. The variant goes as the id of the checked radio button.
    runner_.run(this, split_table_operation(),
                {slot_path(file_), column_entry_->text().toStdString(), variant_->checkedId(),
                 slot_path(folder_)});
}

// Needs at least four entries. The variant arrives as text holding a button id; an id the group
// does not have leaves the current choice as it is.
void SplitTab::fill_from_arguments(const QStringList& arguments) {
    file_ = arguments[0];
    column_entry_->setText(arguments[1]);
    set_radio(variant_, arguments[2]);
    folder_ = arguments[3];
}

}  // namespace sornela::app
