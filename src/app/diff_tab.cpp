/*
 * Builds the page that collects two workbooks, a sheet name for each and an output folder, and
 * starts the comparison of the two tables. Each pair of workbook and sheet is made by one call,
 * which is given the path slot and returns the sheet entry. Pressing the action button leads to
 * act, which passes the values of that moment to the runner.
 */
#include "app/diff_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_steps.h"
#include "restructure/diff_tables.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Поиск отличий в двух таблицах\nВАЖНО Количество строк и колонок в таблицах должно совпадать\nВАЖНО Названия колонок в таблицах должны совпадать\nПРИМЕЧАНИЯ\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n объединенные ячейки";

}  // namespace

DiffTab::DiffTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "find_diffrence");
    add_help_button(this, page, "find_diffrence");
    // The returned entry must be kept, as act and fill_from_arguments reach the sheet name only
    // through it; the path goes by way of first_file_.
    first_sheet_entry_ = add_workbook_and_sheet_steps(
        this, page.preparation, QStringLiteral("1) Выберите файл с первой таблицей"), first_file_,
        QStringLiteral("2) Введите название листа, где находится первая таблица"));
    second_sheet_entry_ = add_workbook_and_sheet_steps(
        this, page.preparation, QStringLiteral("3) Выберите файл со второй таблицей"), second_file_,
        QStringLiteral("4) Введите название листа, где находится вторая таблица"));
    add_choice_step(this, page.preparation, QStringLiteral("5) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ = add_action(this, page, QStringLiteral("6) Обработать таблицы"), [this] { act(); });
}

void DiffTab::act() {
    // Both sheet names come first, then both files, then the folder, whereas the page alternates
    // file and sheet. Sheet and file of one table are thus two places apart: the second table has
    // positions 1 and 3.
    runner_.run(
        this, find_diffrence_operation(),
        {first_sheet_entry_->text().toStdString(), second_sheet_entry_->text().toStdString(),
         slot_path(first_file_), slot_path(second_file_), slot_path(folder_)});
}

void DiffTab::fill_from_arguments(const QStringList& arguments) {
    // Needs at least five arguments in the same order as in act. A swapped pair would still
    // compile, since they are all strings.
    first_sheet_entry_->setText(arguments[0]);
    second_sheet_entry_->setText(arguments[1]);
    first_file_ = arguments[2];
    second_file_ = arguments[3];
    folder_ = arguments[4];
}

}  // namespace sornela::app
