/*
 * Builds the page that collects a workbook, a result folder, three check options and a list of
 * column numbers, and starts the list processing with them. The chosen workbook also feeds a
 * headers object, which the preview button and the column numbers entry share. act() turns the
 * state of the widgets into six arguments for the runner; fill_from_arguments() does the reverse
 * and relies on the same order.
 */
#include "app/list_tab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/column_numbers_hint.h"
#include "app/operation_runner.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"
#include "personal/preparation_list.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Очистка от лишних пробелов и символов; поиск пропущенных значений\n в колонках с персональными данными,(ФИО,паспортные данные,\nтелефон,e-mail,дата рождения,ИНН)\n преобразование СНИЛС в формат ХХХ-ХХХ-ХХХ ХХ.\nСоздание списка дубликатов по каждой колонке.\nСоздание списка дубликатов по нескольким колонкам.\nПоиск со смешанным написанием русских и английских букв.\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

ListTab::ListTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "prepare_list");
    add_help_button(this, page, "prepare_list");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл"), Choice::Workbook,
                    file_);
    // Made with the tab as its parent, so it outlives the constructor and Qt deletes it with the
    // tab; no member needs to hold it. It is built on file_, the slot filled by step 1.
    auto* headers = new WorkbookHeaders(file_, this);
    add_preview_button(page.preparation, *headers);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите конечную папку"),
                    Choice::Folder, folder_);
    duplicates_ = check_option(page.preparation,
                               QStringLiteral("Проверить каждую колонку таблицы на дубликаты"));
    mixing_ = check_option(
        page.preparation,
        QStringLiteral("Проверить каждую ячейку таблицы на смешение русских и английских букв"));
    many_duplicates_ = check_option(
        page.preparation,
        QStringLiteral(
            "Поставьте галочку, если вам нужно искать дубликаты по нескольким колонкам"));
    // The numbers count from one, as the caption tells the user: in "4,15,8" the 4 means the
    // fourth column. The numbering given here has to agree with that text.
    columns_entry_ = labelled_numbers_entry(
        page.preparation,
        QStringLiteral(
            "Введите через запятую порядковые номера колонок по которым нужно искать дубликаты.\nНапример: 4,15,8. Порядковые номера начинаются с 1. Введенные числа не должны превышать количество колонок в таблице.\nСортировка дубликатов производится по колонке чей порядковый номер указан первым."),
        *headers, ColumnNumbering::FromOne);
    action_ = add_action(this, page, QStringLiteral("3) Выполнить обработку"), [this] { act(); });
}

// The options are read at the moment of the run. The column numbers go along as typed, even when
// the box for several columns is not ticked.
void ListTab::act() {
    runner_.run(
        this, prepare_list_operation(),
        {slot_path(file_), slot_path(folder_), duplicates_->isChecked(), mixing_->isChecked(),
         many_duplicates_->isChecked(), columns_entry_->text().toStdString()});
}

// Needs at least six arguments in the order act() sends them: file, folder, the three flags, then
// the column numbers. The flags arrive as text and are turned into check marks by set_flag().
void ListTab::fill_from_arguments(const QStringList& arguments) {
    file_ = arguments[0];
    folder_ = arguments[1];
    set_flag(duplicates_, arguments[2]);
    set_flag(mixing_, arguments[3]);
    set_flag(many_duplicates_, arguments[4]);
    columns_entry_->setText(arguments[5]);
}

}  // namespace sornela::app
