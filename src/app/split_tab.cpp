#include "app/split_tab.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_layout.h"
#include "restructure/split_table.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Разделение таблицы Excel по листам и файлам\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В "
    "ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы "
    "уберите из таблицы\nобъединенные ячейки";

}  // namespace

SplitTab::SplitTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_operation_page(QString::fromUtf8(kDescription));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.page);

    auto* variants = new QGroupBox(QStringLiteral("1) Выберите вариант разделения"));
    auto* variant_layout = new QVBoxLayout(variants);
    variant_ = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("А) По листам в одном файле"), QStringLiteral("Б) По отдельным файлам")};
    for (int value = 0; value < 2; ++value) {
        auto* button = new QRadioButton(captions[value]);
        variant_->addButton(button, value);
        variant_layout->addWidget(button);
    }
    variant_->button(0)->setChecked(true);
    page.preparation->addWidget(variants, 0, Qt::AlignHCenter);

    auto* file_button = step_button(QStringLiteral("2) Выберите файл с таблицей"));
    connect(file_button, &QPushButton::clicked, this, &SplitTab::choose_file);
    page.preparation->addWidget(file_button, 0, Qt::AlignHCenter);
    column_entry_ = labelled_entry(
        page.preparation,
        QStringLiteral("3) Введите порядковый номер колонки начиная с 1\nпо значениям которой нужно разделить таблицу"),
        QStringLiteral("0"));
    auto* folder_button = step_button(QStringLiteral("4) Выберите конечную папку"));
    connect(folder_button, &QPushButton::clicked, this, &SplitTab::choose_folder);
    page.preparation->addWidget(folder_button, 0, Qt::AlignHCenter);

    action_ = action_button(QStringLiteral("5) Разделить таблицу"));
    connect(action_, &QPushButton::clicked, this, &SplitTab::act);
    page.layout->addWidget(action_, 0, Qt::AlignHCenter);
}

void SplitTab::choose_file() {
    file_ = QFileDialog::getOpenFileName(this, QString(), QString(), workbook_filter());
}

void SplitTab::choose_folder() { folder_ = QFileDialog::getExistingDirectory(this); }

void SplitTab::act() {
    runner_.run([file = slot_path(file_), entry = column_entry_->text().toStdString(),
                 variant = variant_->checkedId(), folder = slot_path(folder_)](Reporter& reporter) {
        processing_split_table(reporter, file, entry, variant, folder);
    });
}

}  // namespace sornela::app
