/*
 * Builds the page for making documents from a template and a table, and starts their generation.
 * The template, data and folder slots are shared between the choice steps, the template check and
 * the preview, while one headers object serves the sheet preview, the column picker and the hint
 * under the folder-column numbers. Pressing the action button first asks the template check for
 * consent, then copies the state of the page into a request for the runner. Saved arguments can
 * fill the same fields without starting a run.
 */
#include "app/documents_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/column_numbers_hint.h"
#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/preview_window.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/template_check_panel.h"
#include "app/workbook_headers.h"
#include "documents/generate_docs.h"
#include "documents/pdf_converter.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Генерация документов по шаблону\nПРИМЕЧАНИЯ\nДанные обрабатываются С ПЕРВОГО ЛИСТА В ФАЙЛЕ !!!\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

}  // namespace

QString pdf_only_caption(bool converter_present) {
    // With a converter the caption is this one sentence; without one a second sentence follows,
    // which is why it begins with a space.
    const QString caption =
        QStringLiteral("Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы.");
    // Without a converter PDF cannot be made here: the caption keeps its old warning.
    return converter_present ? caption : caption + QStringLiteral(" Работает только в Windows!");
}

DocumentsTab::DocumentsTab(OperationRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "generate_docs_from_template");
    add_help_button(this, page, "generate_docs_from_template");
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите шаблон документа"),
                    Choice::Template, template_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите файл с данными"),
                    Choice::Workbook, data_);
    // Kept in a member because the headers are also handed out by an accessor. It must be set
    // before the preview button, the picker and the numbers entry below, which all dereference it.
    headers_ = new WorkbookHeaders(data_, this);
    add_preview_button(page.preparation, *headers_, PreviewDates::AsDocuments);
    name_column_ = labelled_entry(
        page.preparation,
        QStringLiteral(
            "3) Введите название колонки в таблице\n по которой будут создаваться имена файлов"),
        QString());
    // The picker works on the entry made just above, so name_column_ has to be assigned first.
    name_picker_ = pick_column(name_column_, *headers_);
    type_ = labelled_entry(page.preparation,
                           QStringLiteral("4) Введите название создаваемых документов"), QString());
    add_choice_step(this, page.preparation, QStringLiteral("5) Выберите конечную папку"),
                    Choice::Folder, folder_);
    // Given the template and data slots, but not the folder or the options.
    check_ = add_template_check(page.preparation, template_, data_, check_one_template);
    // The column name is fetched through a function, so the preview gets the text present when it
    // asks and not the empty one of this moment.
    preview_ =
        add_document_preview_button(page.preparation, preview::Source::TemplateTable, template_,
                                    data_, [this] { return name_column_->text(); });

    auto* options = new QGroupBox(QStringLiteral("Дополнительные опции"));
    auto* options_layout = new QVBoxLayout(options);
    tree_ = check_option(
        options_layout,
        QStringLiteral(
            "Поставьте галочку, если вам нужно чтобы файлы были сохранены по дополнительным папкам"));
    // Under this numbering an entry of "0,4" is explained as the first and the fourth column, with
    // the 0 still shown as typed.
    numbers_ = labelled_numbers_entry(
        options_layout,
        QStringLiteral(
            "Введите через запятую не более 3 порядковых номеров колонок по которым будет создаваться структура папок.\nНапример: 4,15,8"),
        *headers_, ColumnNumbering::ZeroCountsAsOne);
    // The converter is looked for once, while the page is built, so the caption does not change if
    // one appears later.
    full_ = check_option(options_layout, pdf_only_caption(docs::find_pdf_converter() != nullptr));
    combine_ = check_option(
        options_layout,
        QStringLiteral("Поставьте галочку, если вам нужно чтобы все файлы были объединены в один"));
    pdf_ = check_option(
        options_layout,
        QStringLiteral(
            "Поставьте галочку, если вам нужно чтобы \nдополнительно создавались pdf версии документов"));
    group_ = check_option(
        options_layout,
        QStringLiteral(
            "Поставьте галочку, если вам нужно создать один документ\nдля конкретного значения (например для определенного ФИО)"));
    value_ = labelled_entry(
        options_layout,
        QStringLiteral(
            "Введите значение из колонки\nуказанной на шаге 3 для которого нужно создать один документ,\nнапример конкретное ФИО"),
        QString());
    // The group is added after the steps and before the action button, so the options stand
    // between them.
    page.layout->addWidget(options, 0, Qt::AlignHCenter);
    action_ = add_action(this, page, QStringLiteral("6) Создать документ(ы)"), [this] { act(); });
}

void DocumentsTab::act() {
    // A refusal leaves here before the request is built, so the runner is not called and the page
    // keeps its values.
    if (!check_->confirm_run(this)) return;
    TemplateDocumentsRequest request;
    request.name_column = name_column_->text().toStdString();
    request.document_type = type_->text().toStdString();
    // Copied whether or not the option for one value is ticked; one_value carries that choice
    // separately.
    request.group_value = value_->text().toStdString();
    request.pdf_copies = pdf_->isChecked();
    request.combine = combine_->isChecked();
    request.one_value = group_->isChecked();
    request.folder_tree = tree_->isChecked();
    // The numbers travel as the text typed, not as parsed columns; the hint under the entry only
    // explains them.
    request.tree_columns_entry = numbers_->text().toStdString();
    request.pdf_only = full_->isChecked();
    request.template_file = slot_path(template_);
    request.data_file = slot_path(data_);
    request.output_folder = slot_path(folder_);
    runner_.run(this, generate_docs_from_template_operation(), request);
}

void DocumentsTab::fill_from_arguments(const QStringList& arguments) {
    // Twelve arguments are expected, by position. They follow neither the page nor the request:
    // the folder is at 4, ahead of the value at 5, and the numbers at 10 stand between the
    // folder-tree flag at 9 and the PDF-only flag at 11.
    template_ = arguments[0];
    data_ = arguments[1];
    name_column_->setText(arguments[2]);
    type_->setText(arguments[3]);
    folder_ = arguments[4];
    value_->setText(arguments[5]);
    set_flag(pdf_, arguments[6]);
    set_flag(combine_, arguments[7]);
    set_flag(group_, arguments[8]);
    set_flag(tree_, arguments[9]);
    numbers_->setText(arguments[10]);
    set_flag(full_, arguments[11]);
}

}  // namespace sornela::app
