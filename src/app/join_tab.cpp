#include "app/join_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/pickers.h"
#include "app/tab_layout.h"
#include "restructure/comparsion_two_tables.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Соединение 2 таблиц по совпадающим значениям.\nПоиск значений которые есть в обоих таблицах или только в одной.\nПРИМЕЧАНИЕ\nЗаголовок таблиц должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

JoinTab::JoinTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_choice_step(this, page.preparation,
                    QStringLiteral("1) Выберите файл с параметрами слияния"),
                    Choice::ParameterWorkbook, parameters_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите первый файл с данными"),
                    Choice::Workbook, first_file_);
    auto* first_book = new WorkbookHeaders(first_file_, this);
    add_preview_button(page.preparation, *first_book);
    first_sheet_ = labelled_entry(
        page.preparation, QStringLiteral("3) Введите название листа в первом файле"), QString());
    pick_sheet(first_sheet_, *first_book);
    add_choice_step(this, page.preparation, QStringLiteral("4) Выберите второй файл с данными"),
                    Choice::Workbook, second_file_);
    auto* second_book = new WorkbookHeaders(second_file_, this);
    add_preview_button(page.preparation, *second_book);
    second_sheet_ = labelled_entry(
        page.preparation, QStringLiteral("5) Введите название листа во втором файле"), QString());
    pick_sheet(second_sheet_, *second_book);
    add_choice_step(this, page.preparation, QStringLiteral("6) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ =
        add_action(this, page, QStringLiteral("7) Произвести слияние\nтаблиц"), [this] { act(); });
}

void JoinTab::act() {
    runner_.run(this, merging_two_tables_operation(),
                {slot_path(parameters_), first_sheet_->text().toStdString(),
                 second_sheet_->text().toStdString(), slot_path(first_file_),
                 slot_path(second_file_), slot_path(folder_)});
}

}  // namespace sornela::app
