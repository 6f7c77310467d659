#include "app/list_tab.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_layout.h"
#include "personal/preparation_list.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Очистка от лишних пробелов и символов; поиск пропущенных значений\n в колонках с персональными "
    "данными,(ФИО,паспортные данные,\nтелефон,e-mail,дата рождения,ИНН)\n преобразование СНИЛС в формат "
    "ХХХ-ХХХ-ХХХ ХХ.\nСоздание списка дубликатов по каждой колонке.\nСоздание списка дубликатов по "
    "нескольким колонкам.\nПоиск со смешанным написанием русских и английских букв.\nПРИМЕЧАНИЯ\nДанные "
    "обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую "
    "строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

ListTab::ListTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_operation_page(QString::fromUtf8(kDescription));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.page);

    auto* file_button = step_button(QStringLiteral("1) Выберите файл"));
    connect(file_button, &QPushButton::clicked, this,
            [this] { file_ = QFileDialog::getOpenFileName(this, QString(), QString(), workbook_filter()); });
    page.preparation->addWidget(file_button, 0, Qt::AlignHCenter);
    auto* folder_button = step_button(QStringLiteral("2) Выберите конечную папку"));
    connect(folder_button, &QPushButton::clicked, this, [this] { folder_ = QFileDialog::getExistingDirectory(this); });
    page.preparation->addWidget(folder_button, 0, Qt::AlignHCenter);

    duplicates_ = check_option(page.preparation, QStringLiteral("Проверить каждую колонку таблицы на дубликаты"));
    mixing_ = check_option(page.preparation,
                           QStringLiteral("Проверить каждую ячейку таблицы на смешение русских и английских букв"));
    many_duplicates_ = check_option(
        page.preparation, QStringLiteral("Поставьте галочку, если вам нужно искать дубликаты по нескольким колонкам"));
    columns_entry_ = labelled_entry(
        page.preparation,
        QStringLiteral("Введите через запятую порядковые номера колонок по которым нужно искать дубликаты.\nНапример: "
                       "4,15,8. Порядковые номера начинаются с 1. Введенные числа не должны превышать количество "
                       "колонок в таблице.\nСортировка дубликатов производится по колонке чей порядковый номер "
                       "указан первым."),
        QString());

    action_ = action_button(QStringLiteral("3) Выполнить обработку"));
    connect(action_, &QPushButton::clicked, this, &ListTab::act);
    page.layout->addWidget(action_, 0, Qt::AlignHCenter);
}

void ListTab::act() {
    runner_.run([file = slot_path(file_), folder = slot_path(folder_), duplicates = flag_of(duplicates_),
                 mixing = flag_of(mixing_), many = flag_of(many_duplicates_),
                 entry = columns_entry_->text().toStdString()](Reporter& reporter) {
        processing_preparation_file(reporter, file, folder, duplicates, mixing, many, entry);
    });
}

}  // namespace sornela::app
