/*
 * Builds the tab that collects three paths and starts the counting of tabular reports with one
 * button. Each choice step is tied to a path slot, and act() hands the three slots to the runner
 * in the order parameters, report folder, end folder. fill_from_arguments() writes the slots in
 * that same order, so the two must change together.
 */
#include "app/report_tab.h"

#include <QBoxLayout>
#include <QPushButton>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "stats/counting_report.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Обработка табличных отчетов\nПодсчет данных в табличных отчетах путем сложения значений ячеек";

}  // namespace

ReportTab::ReportTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "counting_table_report");
    add_help_button(this, page, "counting_table_report");
    // The "c" of the first caption is a Latin letter.
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите файл c параметрами"),
                    Choice::Workbook, params_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите папку с отчетами"),
                    Choice::Folder, report_folder_);
    add_choice_step(this, page.preparation, QStringLiteral("3) Выберите конечную папку"),
                    Choice::Folder, end_folder_);
    // On this tab the action stands inside the frame, in the size of the other steps.
    action_ = step_button(QStringLiteral("4) Обработать отчеты"));
    // open_example() finds action buttons by this object name to quote their captions in the
    // status bar; a button without it would not be mentioned there.
    action_->setObjectName(QStringLiteral("action"));
    connect(action_, &QPushButton::clicked, this, &ReportTab::act);
    page.preparation->addWidget(action_, 0, Qt::AlignHCenter);
}

void ReportTab::act() {
    runner_.run(this, counting_table_report_operation(),
                {slot_path(params_), slot_path(report_folder_), slot_path(end_folder_)});
}

// The list must hold at least three entries, since the indexing does not test its length.
void ReportTab::fill_from_arguments(const QStringList& arguments) {
    params_ = arguments[0];
    report_folder_ = arguments[1];
    end_folder_ = arguments[2];
}

}  // namespace sornela::app
