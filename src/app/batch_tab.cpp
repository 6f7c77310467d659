#include "app/batch_tab.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_layout.h"
#include "documents/create_batch_documents.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Пакетная генерация документов по шаблонам\nПРИМЕЧАНИЯ\nВ файле с данными должно быть не менее 2 листов "
    "!!!\nНа первом листе константы (данные одинаковые для всех создаваемых документов),\n на втором листе данные "
    "которые изменяются (ФИО, реквизиты и т.п.).\nЗаголовок таблицы должен занимать только первую строку!\nДля "
    "корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

BatchTab::BatchTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_operation_page(QString::fromUtf8(kDescription));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.page);

    auto* templates_button = step_button(QStringLiteral("1) Выберите папку с шаблонами"));
    connect(templates_button, &QPushButton::clicked, this, [this] { templates_ = QFileDialog::getExistingDirectory(this); });
    page.preparation->addWidget(templates_button, 0, Qt::AlignHCenter);
    auto* data_button = step_button(QStringLiteral("2) Выберите файл с данными"));
    connect(data_button, &QPushButton::clicked, this,
            [this] { data_ = QFileDialog::getOpenFileName(this, QString(), QString(), workbook_filter()); });
    page.preparation->addWidget(data_button, 0, Qt::AlignHCenter);
    name_column_ = labelled_entry(page.preparation,
                                  QStringLiteral("3) Введите название колонки на втором листе в таблице\n по которой будут "
                                                 "создаваться имена файлов\n"),
                                  QString());
    auto* folder_button = step_button(QStringLiteral("4) Выберите конечную папку"));
    connect(folder_button, &QPushButton::clicked, this, [this] { folder_ = QFileDialog::getExistingDirectory(this); });
    page.preparation->addWidget(folder_button, 0, Qt::AlignHCenter);

    action_ = action_button(QStringLiteral("5) Создать документ(ы)"));
    connect(action_, &QPushButton::clicked, this, &BatchTab::act);
    page.layout->addWidget(action_, 0, Qt::AlignHCenter);
}

void BatchTab::act() {
    runner_.run([templates = slot_path(templates_), data = slot_path(data_), name = name_column_->text().toStdString(),
                 folder = slot_path(folder_)](Reporter& reporter) { generate_docs_batch(reporter, templates, data, name, folder); });
}

}  // namespace sornela::app
