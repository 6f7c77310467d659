#include "app/batch_tab.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/operation_runner.h"
#include "app/pickers.h"
#include "app/tab_layout.h"
#include "app/template_check_panel.h"
#include "documents/create_batch_documents.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Пакетная генерация документов по шаблонам\nПРИМЕЧАНИЯ\nВ файле с данными должно быть не менее 2 листов !!!\nНа первом листе константы (данные одинаковые для всех создаваемых документов),\n на втором листе данные которые изменяются (ФИО, реквизиты и т.п.).\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

BatchTab::BatchTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите папку с шаблонами"),
                    Choice::Folder, templates_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите файл с данными"),
                    Choice::Workbook, data_);
    auto* headers = new WorkbookHeaders(data_, this, second_sheet());
    add_preview_button(page.preparation, *headers);
    name_column_ = labelled_entry(
        page.preparation,
        QStringLiteral(
            "3) Введите название колонки на втором листе в таблице\n по которой будут создаваться имена файлов\n"),
        QString());
    pick_column(name_column_, *headers);
    add_choice_step(this, page.preparation, QStringLiteral("4) Выберите конечную папку"),
                    Choice::Folder, folder_);
    check_ = add_template_check(page.preparation, templates_, data_, check_template_folder);
    action_ = add_action(this, page, QStringLiteral("5) Создать документ(ы)"), [this] { act(); });
}

void BatchTab::act() {
    if (!check_->confirm_run(this)) return;
    runner_.run(this, [templates = slot_path(templates_), data = slot_path(data_),
                       name = name_column_->text().toStdString(),
                       folder = slot_path(folder_)](Reporter& reporter) {
        generate_docs_batch(reporter, templates, data, name, folder);
    });
}

}  // namespace sornela::app
