/*
 * Builds the page for merging Excel workbooks and turns what is entered there into one union
 * request. The constructor lays out the numbered steps, whose choices are kept in the path slots,
 * the radio group and the line edit. The action button runs merge_tables, which copies them into a
 * UnionRequest and hands it to the runner. fill_from_arguments writes into the same places, so a
 * merge started afterwards uses those values.
 */
#include "app/union_tab.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operation_runner.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "restructure/union_tables.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Слияние файлов Excel с одинаковой структурой\nПРИМЕЧАНИЕ\nДля корректной работы программы уберите из таблицы\n объединенные ячейки";

}  // namespace

UnionTab::UnionTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "union_tables");
    add_help_button(this, page, "union_tables");
    variant_ =
        add_radio_group(this, page.preparation, QStringLiteral("1) Выберите вариант слияния"),
                        {QStringLiteral("А) Простое слияние по названию листов"),
                         QStringLiteral("Б) Слияние по порядку листов"),
                         QStringLiteral("В) Сложное слияние по названию листов")});
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите папку с данными"),
                    Choice::Folder, data_folder_);
    add_choice_step(this, page.preparation, QStringLiteral("3) Выберите эталонный файл"),
                    Choice::Workbook, reference_);
    add_choice_step(this, page.preparation, QStringLiteral("4) Выберите конечную папку"),
                    Choice::Folder, end_folder_);
    skip_rows_entry_ = labelled_entry(
        page.preparation,
        QStringLiteral("5) Введите количество строк\nв листах,чтобы пропустить\nзаголовок\n"
                       "ТОЛЬКО для вариантов слияния А и Б "),
        QString(), 5);
    params_button_ = add_choice_step(
        this, page.preparation,
        QStringLiteral("Выберите файл с параметрами слияния\nТОЛЬКО для варианта В"),
        Choice::ParameterWorkbook, params_file_, [this] { return params_file_choice_open(); });
    action_ = add_action(this, page, QStringLiteral("6) Произвести слияние \nфайлов"),
                         [this] { merge_tables(); });
}

// The parameter workbook is chosen only for variant В; otherwise the refusal is shown as the
// operations show their boxes.
bool UnionTab::params_file_choice_open() {
    // Read from the radio buttons at each call, so switching to В lifts the refusal with nothing
    // to reset.
    const MergeVariant variant = radio_choice<MergeVariant>(variant_->checkedId());
    if (variant == MergeVariant::ByListedNames) return true;
    // The refusal runs as an operation of its own; the variant is captured by value, so that
    // operation need not touch the radio buttons.
    runner_.run(this,
                [variant](Reporter& reporter) { params_file_choice_allowed(reporter, variant); });
    return false;
}

void UnionTab::merge_tables() {
    UnionRequest request;
    request.variant = radio_choice<MergeVariant>(variant_->checkedId());
    request.skip_rows_entry = skip_rows_entry_->text().toStdString();
    request.reference_file = slot_path(reference_);
    request.data_folder = slot_path(data_folder_);
    request.output_folder = slot_path(end_folder_);
    // Passed for every variant: a file chosen under В stays in its slot after a switch to А or Б.
    request.params_file = slot_path(params_file_);
    runner_.run(this, union_tables_operation(), request);
}

// Needs at least five arguments, as the first five are read by index. The reference file comes
// before the data folder, the reverse of steps 2 and 3 on the page.
void UnionTab::fill_from_arguments(const QStringList& arguments) {
    set_radio(variant_, arguments[0]);
    skip_rows_entry_->setText(arguments[1]);
    reference_ = arguments[2];
    data_folder_ = arguments[3];
    end_folder_ = arguments[4];
    // With only five arguments the parameter slot keeps what it held.
    if (arguments.size() > 5) params_file_ = arguments[5];
}

}  // namespace sornela::app
