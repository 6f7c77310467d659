/*
 * Builds the page that collects a workbook, the name of its column of full names and an output
 * folder, and starts the declension operation on them. The workbook's headers serve both the
 * preview button and the picker of the column entry. The action button calls act, which gathers
 * the current values and hands them to the runner.
 */
#include "app/declension_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"
#include "personal/decl_case.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Склонение выбранной колонки с ФИО по падежам\nСоздание инициалов и инициалов склоненных по падежам\nПРИМЕЧАНИЯ\nДанные обрабатываются только с первого листа файла Excel!!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n объединенные ячейки";

// Used for this page's single text entry in place of the width labelled_entry takes when none is
// given.
constexpr int kColumnEntryWidth = 25;

}  // namespace

DeclensionTab::DeclensionTab(OperationRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "declension_fio_by_case");
    add_help_button(this, page, "declension_fio_by_case");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл с данными"),
                    Choice::Workbook, file_);
    // Has to exist before the preview button and pick_column, which both take it by reference; the
    // picker also needs column_entry_ to be made already.
    auto* headers = new WorkbookHeaders(file_, this);
    add_preview_button(page.preparation, *headers);
    column_entry_ = labelled_entry(
        page.preparation, QStringLiteral("2) Введите название колонки\n с ФИО в им.падеже"),
        QString(), kColumnEntryWidth);
    pick_column(column_entry_, *headers);
    add_choice_step(this, page.preparation, QStringLiteral("3) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ = add_action(this, page, QStringLiteral("4) Произвести склонение \nпо падежам"),
                         [this] { act(); });
}

void DeclensionTab::act() {
    // The column comes first here although the page asks for the file first: column, file, folder.
    // fill_from_arguments reads the same positions, so a change of order has to be made in both.
    runner_.run(this, declension_fio_by_case_operation(),
                {column_entry_->text().toStdString(), slot_path(file_), slot_path(folder_)});
}

void DeclensionTab::fill_from_arguments(const QStringList& arguments) {
    // Expects at least three arguments and replaces whatever was entered or chosen before.
    column_entry_->setText(arguments[0]);
    file_ = arguments[1];
    folder_ = arguments[2];
}

}  // namespace sornela::app
