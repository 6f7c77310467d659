/*
 * Builds the page that collects a reference date, a workbook, an output folder and the name of a
 * birth-date column, and starts the operation on them. The choice steps are given the path slots
 * and the entries hold the texts; act reads both only when the button is pressed. The constructor
 * must run first, since it creates the entries that act and fill_from_arguments use.
 */
#include "app/dates_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <clocale>

#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/workbook_headers.h"
#include "personal/processing_date.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Подсчет по категориям,выделение месяца,года\nподсчет текущего возраста,\nподсчет совершеннолетний/несовершеннолетний\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

void switch_to_russian_locale() {
#ifdef Q_OS_WIN
    std::setlocale(LC_ALL, "rus_rus");
    // Must come after the LC_ALL call, which sets the numeric category too and would otherwise
    // leave the Russian decimal comma in force.
    std::setlocale(LC_NUMERIC, "C");  // files keep their decimal point, as set at start
#endif
}

DatesTab::DatesTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "proccessing_date");
    add_help_button(this, page, "proccessing_date");
    entry_date_ = labelled_entry(
        page.preparation,
        QStringLiteral(
            "Введите  дату в формате XX.XX.XXXX\n относительно, которой нужно подсчитать текущий возраст\nНапример 25.12.2024"),
        QString());
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл с данными"),
                    Choice::Workbook, file_);
    // Made before the preview button and the column picker, which share this one object for the
    // workbook chosen in step 1.
    auto* headers = new WorkbookHeaders(file_, this);
    add_preview_button(page.preparation, *headers);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите конечную папку"),
                    Choice::Folder, folder_);
    entry_name_column_ = labelled_entry(
        page.preparation,
        QStringLiteral("3) Введите название колонки с датами рождения,\nкоторые нужно обработать "),
        QString());
    pick_column(entry_name_column_, *headers);
    action_ = add_action(this, page, QStringLiteral("4) Обработать"), [this] { act(); });
}

void DatesTab::act() {
    switch_to_russian_locale();
    // The order is date, column, file, folder, while the page asks for the column last. All four
    // are texts or paths, so the order has to be kept by hand, here and in fill_from_arguments.
    runner_.run(this, proccessing_date_operation(),
                {entry_date_->text().toStdString(), entry_name_column_->text().toStdString(),
                 slot_path(file_), slot_path(folder_)});
}

void DatesTab::fill_from_arguments(const QStringList& arguments) {
    // At least four arguments must be present, as the list's length is not checked. Nothing is
    // started here; the run still waits for act.
    entry_date_->setText(arguments[0]);
    entry_name_column_->setText(arguments[1]);
    file_ = arguments[2];
    folder_ = arguments[3];
}

}  // namespace sornela::app
