/*
 * Builds the page on which the user chooses a parameter workbook, two data files with their sheet
 * names and a result folder, and starts the join from them. The constructor ties each choice to a
 * path slot or a sheet entry. act() gathers them into one argument list for the runner, and
 * fill_from_arguments() writes the same six values back, so the two must keep one order.
 */
#include "app/join_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_steps.h"
#include "restructure/comparsion_two_tables.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Соединение 2 таблиц по совпадающим значениям.\nПоиск значений которые есть в обоих таблицах или только в одной.\nПРИМЕЧАНИЕ\nЗаголовок таблиц должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

JoinTab::JoinTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "merging_two_tables");
    add_help_button(this, page, "merging_two_tables");
    add_choice_step(this, page.preparation,
                    QStringLiteral("1) Выберите файл с параметрами слияния"),
                    Choice::ParameterWorkbook, parameters_);
    // The returned entry is kept so that act() reads the sheet name as it stands when the run
    // starts.
    first_sheet_ = add_workbook_and_sheet_steps(
        this, page.preparation, QStringLiteral("2) Выберите первый файл с данными"), first_file_,
        QStringLiteral("3) Введите название листа в первом файле"));
    second_sheet_ = add_workbook_and_sheet_steps(
        this, page.preparation, QStringLiteral("4) Выберите второй файл с данными"), second_file_,
        QStringLiteral("5) Введите название листа во втором файле"));
    add_choice_step(this, page.preparation, QStringLiteral("6) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ =
        add_action(this, page, QStringLiteral("7) Произвести слияние\nтаблиц"), [this] { act(); });
}

// Position alone tells the operation which value is which: the two sheets, or the two files, could
// be swapped here and it would still compile.
void JoinTab::act() {
    runner_.run(this, merging_two_tables_operation(),
                {slot_path(parameters_), first_sheet_->text().toStdString(),
                 second_sheet_->text().toStdString(), slot_path(first_file_),
                 slot_path(second_file_), slot_path(folder_)});
}

// Needs at least six arguments, as the indexing does not check the length. Both sheet names (1, 2)
// come before both files (3, 4), unlike the page, where each sheet follows its file.
void JoinTab::fill_from_arguments(const QStringList& arguments) {
    parameters_ = arguments[0];
    first_sheet_->setText(arguments[1]);
    second_sheet_->setText(arguments[2]);
    first_file_ = arguments[3];
    second_file_ = arguments[4];
    folder_ = arguments[5];
}

}  // namespace sornela::app
