/*
 * Builds a tab with one file step, one folder step and two actions that share them. Each action
 * button runs its own operation, one counting categories and the other basic statistics, with the
 * same two arguments, file and then folder. The slots are read at the click, so a new choice
 * applies to whichever button is pressed next.
 */
#include "app/stat_tab.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "stats/table_stat.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Подсчет по всем колонкам таблицы базовых статистик и категорий\nПРИМЕЧАНИЯ\nДанные обрабатываются только с первого листа файла Excel!!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\n объединенные ячейки";

}  // namespace

StatTab::StatTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    // One example serves both buttons, since both operations are given the same file and folder.
    // Its arguments are checked against counting_by_category, while the help is looked up under a
    // different name.
    add_example_button(this, page, "counting_by_category");
    add_help_button(this, page, "table_stat");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл с данными"),
                    Choice::Workbook, file_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите конечную папку"),
                    Choice::Folder, folder_);
    counts_action_ = add_action(
        this, page, QStringLiteral("Подсчитать количество по категориям\nдля всех колонок"),
        [this] { count_categories(); });
    statistics_action_ =
        add_action(this, page, QStringLiteral("Подсчитать базовую статистику\nдля всех колонок"),
                   [this] { count_statistics(); });
}

void StatTab::count_categories() {
    runner_.run(this, counting_by_category_operation(), {slot_path(file_), slot_path(folder_)});
}

void StatTab::count_statistics() {
    runner_.run(this, counting_quantitative_stat_operation(),
                {slot_path(file_), slot_path(folder_)});
}

// Needs at least two entries, in the order both operations receive them: file, then folder.
void StatTab::fill_from_arguments(const QStringList& arguments) {
    file_ = arguments[0];
    folder_ = arguments[1];
}

}  // namespace sornela::app
