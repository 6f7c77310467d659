/*
 * Gathers the inputs of a batch run: a template folder, a data workbook, a destination folder and
 * the column that names the files. Choosing a workbook leads to its second sheet's headers, which
 * are split into columns that can name files, offered by the picker, and the rest, listed in a
 * note under the entry. The note is rebuilt when the headers or the typed name change. The action
 * button asks the template check for consent and then hands the four inputs to the runner.
 */
#include "app/batch_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/preview_window.h"
#include "app/sheet_preview.h"
#include "app/tab_example.h"
#include "app/tab_help.h"
#include "app/tab_layout.h"
#include "app/template_check_panel.h"
#include "app/workbook_headers.h"
#include "documents/create_batch_documents.h"

namespace sornela::app {

namespace {

const char* const kDescription =
    "Пакетная генерация документов по шаблонам\nПРИМЕЧАНИЯ\nВ файле с данными должно быть не менее 2 листов !!!\nНа первом листе константы (данные одинаковые для всех создаваемых документов),\n на втором листе данные которые изменяются (ФИО, реквизиты и т.п.).\nЗаголовок таблицы должен занимать только первую строку!\nДля корректной работы программы уберите из таблицы\nобъединенные ячейки";

// The placeholder is filled in show_unusable_columns; the line break puts the reason on a line of
// its own.
const char* const kUnusableColumns = "Не подходят для имен файлов: {columns}.\n";
const char* const kWarningStyle = "color: #b04000";
//! Columns named in the note; the others are counted.
constexpr qsizetype kNamedColumns = 10;

// The data-sheet columns that can name the files, and the others.
std::pair<QStringList, QStringList> usable_columns(const QStringList& headers) {
    // The batch code itself splits the names, so the tab holds no rule of its own about which
    // columns fit. It works on std::string, hence the conversion to UTF-8 and back.
    std::vector<std::string> names;
    for (const QString& header : headers) names.push_back(header.toStdString());
    const auto [usable, unusable] = batch::selection_name_column(names);
    const auto to_list = [](const std::vector<std::string>& list) {
        QStringList out;
        for (const std::string& name : list) out << QString::fromStdString(name);
        return out;
    };
    return {to_list(usable), to_list(unusable)};
}

}  // namespace

BatchTab::BatchTab(OperationRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner) {
    const OperationPage page = make_tab_page(this, QString::fromUtf8(kDescription));
    add_example_button(this, page, "processing_create_batch_documents");
    add_help_button(this, page, "processing_create_batch_documents");
    // The order of the steps matters beyond the screen: ChoiceSteps numbers them from 1 as they
    // are added and keys each remembered folder by that number. A folder dropped outside the steps
    // that fit it goes to the first empty one, so to the templates before the destination.
    add_choice_step(this, page.preparation, QStringLiteral("1) Выберите папку с шаблонами"),
                    Choice::Folder, templates_);
    add_choice_step(this, page.preparation, QStringLiteral("2) Выберите файл с данными"),
                    Choice::Workbook, data_);
    // The name column is looked up on the second sheet, which holds the data that varies between
    // documents, so the headers come from there and not from the sheet of constants.
    headers_ = new WorkbookHeaders(data_, this, second_sheet());
    add_preview_button(page.preparation, *headers_);
    name_column_ = labelled_entry(
        page.preparation,
        QStringLiteral(
            "3) Введите название колонки на втором листе в таблице\n по которой будут создаваться имена файлов\n"),
        QString());
    // Only columns the batch takes for file names are offered; the others are named under the
    // entry with the batch's reason.
    name_picker_ = new NamePicker(
        name_column_, {QStringLiteral("колонки таблицы"), QStringLiteral("колонок таблицы")});
    name_note_ = new QLabel;
    name_note_->setWordWrap(true);
    // The width has to be fixed, because show_unusable_columns works out the height of the wrapped
    // text from it.
    name_note_->setFixedWidth(name_column_->minimumWidth() * 2);
    name_note_->setVisible(false);
    page.preparation->addWidget(name_note_, 0, Qt::AlignHCenter);
    connect(headers_, &WorkbookHeaders::changed, this, [this] {
        name_picker_->set_names(usable_columns(headers_->headers()).first);
        show_unusable_columns();
    });
    // Typing changes no header, but it can change whether the note is shown as a warning.
    // Connected after headers_ and name_note_ are made, since the slot uses both.
    connect(name_column_, &QLineEdit::textChanged, this, &BatchTab::show_unusable_columns);
    add_choice_step(this, page.preparation, QStringLiteral("4) Выберите конечную папку"),
                    Choice::Folder, folder_);
    check_ = add_template_check(page.preparation, templates_, data_, check_template_folder);
    // The column name is read when the lambda is called, so a preview uses the text as it stands
    // then.
    preview_ = add_document_preview_button(page.preparation, preview::Source::Batch, templates_,
                                           data_, [this] { return name_column_->text(); });
    action_ = add_action(this, page, QStringLiteral("5) Создать документ(ы)"), [this] { act(); });
}

void BatchTab::show_unusable_columns() {
    const QStringList unusable = usable_columns(headers_->headers()).second;
    name_note_->setVisible(!unusable.isEmpty());
    if (unusable.isEmpty()) return;
    QStringList quoted;
    // first() must not be asked for more names than the list has, hence the minimum.
    for (const QString& name : unusable.first(std::min(unusable.size(), kNamedColumns)))
        quoted << QStringLiteral("«%1»").arg(name);
    QString columns = quoted.join(QStringLiteral(", "));
    // With 13 unusable columns, 10 are named and the tail says 3 more; with exactly 10 there is no
    // tail. The number is put into the tail before it is appended, so a percent sign in a header
    // is left alone.
    if (unusable.size() > kNamedColumns)
        columns += QStringLiteral(" и ещё %1").arg(unusable.size() - kNamedColumns);
    const QString reason = QString::fromUtf8(batch::kUnusableNameColumn);
    name_note_->setText(
        QString::fromUtf8(kUnusableColumns).replace(QStringLiteral("{columns}"), columns) + reason);
    // A column typed that the batch would refuse is marked before the run, with the reason.
    const bool refused = unusable.contains(name_column_->text());
    // The typed text is compared exactly, case included, with the whole list, so a column that is
    // only counted in the note is marked too. The empty style takes the colour off again once the
    // text no longer matches.
    name_note_->setStyleSheet(refused ? QString::fromUtf8(kWarningStyle) : QString());
    // A wrapped label gets the height of its lines only when asked for it at its width.
    name_note_->setMinimumHeight(name_note_->heightForWidth(name_note_->width()));
    if (refused) name_column_->setToolTip(reason);
}

void BatchTab::act() {
    if (!check_->confirm_run(this)) return;
    // The operation takes the data before the templates, though the tab asks for the templates
    // first. fill_from_arguments reads the same order, so the two must change together.
    runner_.run(this, processing_create_batch_documents_operation(),
                {slot_path(data_), slot_path(templates_), slot_path(folder_),
                 name_column_->text().toStdString()});
}

// Needs at least four arguments. Assigning a slot calls its listeners, so the path labels follow
// as they do after a choice in a dialog; the remembered folders are not touched, as
// ChoiceSteps::fill is not involved.
void BatchTab::fill_from_arguments(const QStringList& arguments) {
    data_ = arguments[0];
    templates_ = arguments[1];
    folder_ = arguments[2];
    name_column_->setText(arguments[3]);
}

}  // namespace sornela::app
