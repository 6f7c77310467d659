#include "app/documents_tab.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_layout.h"
#include "documents/generate_docs.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Генерация документов по шаблону\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ "
    "!!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите "
    "из таблицы\nобъединенные ячейки";

}  // namespace

DocumentsTab::DocumentsTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_operation_page(QString::fromUtf8(kDescription));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.page);

    auto* template_button = step_button(QStringLiteral("1) Выберите шаблон документа"));
    connect(template_button, &QPushButton::clicked, this,
            [this] { template_ = QFileDialog::getOpenFileName(this, QString(), QString(), template_filter()); });
    page.preparation->addWidget(template_button, 0, Qt::AlignHCenter);
    auto* data_button = step_button(QStringLiteral("2) Выберите файл с данными"));
    connect(data_button, &QPushButton::clicked, this,
            [this] { data_ = QFileDialog::getOpenFileName(this, QString(), QString(), workbook_filter()); });
    page.preparation->addWidget(data_button, 0, Qt::AlignHCenter);
    name_column_ = labelled_entry(page.preparation,
                                  QStringLiteral("3) Введите название колонки в таблице\n по которой будут создаваться имена файлов"),
                                  QString());
    type_ = labelled_entry(page.preparation, QStringLiteral("4) Введите название создаваемых документов"), QString());
    auto* folder_button = step_button(QStringLiteral("5) Выберите конечную папку"));
    connect(folder_button, &QPushButton::clicked, this, [this] { folder_ = QFileDialog::getExistingDirectory(this); });
    page.preparation->addWidget(folder_button, 0, Qt::AlignHCenter);

    auto* options = new QGroupBox(QStringLiteral("Дополнительные опции"));
    auto* options_layout = new QVBoxLayout(options);
    tree_ = check_option(options_layout, QStringLiteral("Поставьте галочку, если вам нужно чтобы файлы были сохранены по дополнительным папкам"));
    numbers_ = labelled_entry(options_layout,
                              QStringLiteral("Введите через запятую не более 3 порядковых номеров колонок по которым будет "
                                             "создаваться структура папок.\nНапример: 4,15,8"),
                              QString());
    full_ = check_option(options_layout, QStringLiteral("Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы. Работает только в Windows!"));
    combine_ = check_option(options_layout, QStringLiteral("Поставьте галочку, если вам нужно чтобы все файлы были объединены в один"));
    pdf_ = check_option(options_layout, QStringLiteral("Поставьте галочку, если вам нужно чтобы \nдополнительно создавались pdf версии документов"));
    group_ = check_option(options_layout, QStringLiteral("Поставьте галочку, если вам нужно создать один документ\nдля конкретного значения (например для определенного ФИО)"));
    value_ = labelled_entry(options_layout,
                            QStringLiteral("Введите значение из колонки\nуказанной на шаге 3 для которого нужно создать один "
                                           "документ,\nнапример конкретное ФИО"),
                            QString());
    page.layout->addWidget(options, 0, Qt::AlignHCenter);

    action_ = action_button(QStringLiteral("6) Создать документ(ы)"));
    connect(action_, &QPushButton::clicked, this, &DocumentsTab::act);
    page.layout->addWidget(action_, 0, Qt::AlignHCenter);
}

void DocumentsTab::act() {
    runner_.run([templ = slot_path(template_), data = slot_path(data_), name_column = name_column_->text().toStdString(),
                 type = type_->text().toStdString(), folder = slot_path(folder_), value = value_->text().toStdString(),
                 pdf = flag_of(pdf_), combine = flag_of(combine_), group = flag_of(group_), tree = flag_of(tree_),
                 numbers = numbers_->text().toStdString(), full = flag_of(full_)](Reporter& reporter) {
        generate_docs_other(reporter, templ, data, name_column, type, folder, value, pdf, combine, group, tree, numbers, full);
    });
}

}  // namespace sornela::app
