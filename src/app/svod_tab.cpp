/*
 * Builds the tab that makes summary tables from a named sheet, grouped by some columns and
 * calculated over others. The file slot and the sheet entry together decide which header
 * WorkbookHeaders reads, and that object serves the preview, the sheet picker and both column
 * entries. act() sends the texts as typed, without parsing the column lists here.
 * fill_from_arguments() does the reverse.
 */
#include "app/svod_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/column_numbers_hint.h"
#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"
#include "stats/create_svod.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Создание сводных таблиц: Сумма,Среднее,Медиана,Минимум\nМаксимум,Количество,Количество уникальных,Самое частое\nКоличество самых частых, Количество дубликатов\nПРИМЕЧАНИЯ\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n объединенные ячейки";

}  // namespace

SvodTab::SvodTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "generate_svod_for_columns");
    add_help_button(this, page, "generate_svod_for_columns");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл с данными"),
                    Choice::Workbook, file_);
    // The header read is that of the sheet typed, once the workbook has it.
    auto* book = new WorkbookHeaders(file_, this, [this] {
        // The sheet name is read anew at each call, so the request follows what is typed. The
        // entry is created only further down, so the callback must not be called before that.
        return WorkbookHeaders::SheetRequest{WorkbookHeaders::SheetRequest::Kind::Named,
                                             sheet_entry_->text()};
    });
    add_preview_button(page.preparation, *book);
    sheet_entry_ = labelled_entry(
        page.preparation, QStringLiteral("2) Введите название листа в файле где находятся данные"),
        QString());
    pick_sheet(sheet_entry_, *book);
    // textChanged is emitted for typing and for setText() alike, so a sheet name filled in by an
    // example also updates the header.
    connect(sheet_entry_, &QLineEdit::textChanged, book, &WorkbookHeaders::follow_sheet_choice);
    groups_entry_ = labelled_numbers_entry(
        page.preparation,
        QStringLiteral(
            "3) Введите порядковые номера колонок по которым \nбудут группироваться данные\nНапример: 2,4,8"),
        *book, ColumnNumbering::ZeroCountsAsOne);
    targets_entry_ = labelled_numbers_entry(
        page.preparation,
        QStringLiteral(
            "4) Введите порядковые номера колонок по которым\nбудет вестить подсчет\nНапример: 7,8"),
        *book, ColumnNumbering::ZeroCountsAsOne);
    add_choice_step(this, page.preparation, QStringLiteral("5) Выберите конечную папку"),
                    Choice::Folder, folder_);
    action_ = add_action(this, page, QStringLiteral("6) Обработать данные"), [this] { act(); });
}

void SvodTab::act() {
    // The order is that of the operation, not of the steps on the tab: the folder is chosen in
    // step 5 but goes third, before the two column lists.
    runner_.run(this, generate_svod_for_columns_operation(),
                {slot_path(file_), sheet_entry_->text().toStdString(), slot_path(folder_),
                 groups_entry_->text().toStdString(), targets_entry_->text().toStdString()});
}

// Needs at least five entries. With the texts "2,4" and "7" in places 3 and 4, the data are
// grouped by columns 2 and 4 and calculated over column 7.
void SvodTab::fill_from_arguments(const QStringList& arguments) {
    file_ = arguments[0];
    sheet_entry_->setText(arguments[1]);
    folder_ = arguments[2];
    groups_entry_->setText(arguments[3]);
    targets_entry_->setText(arguments[4]);
}

}  // namespace sornela::app
