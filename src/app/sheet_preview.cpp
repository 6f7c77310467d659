/*
 * Opens a window with the first rows of a workbook's sheet without holding up the interface while
 * the file is read. A click copies the path and sheet name out of WorkbookHeaders, shows an almost
 * empty dialog and starts read_preview() off the GUI thread. The result comes back in a QVariant,
 * and the callback then fills in the title, the caption and the table. A workbook that cannot be
 * read leaves an error text in the same dialog.
 */
#include "app/sheet_preview.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/off_gui_thread.h"
#include "app/workbook_headers.h"
#include "package/archive.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"
#include "tables/xlsx/package.h"
#include "tables/xlsx/sheet_cells.h"

// Lets a QVariant carry a SheetPreview from the reading task to the dialog. Copies of the preview
// share one table through the shared_ptr, so the rows are not duplicated on the way.
Q_DECLARE_METATYPE(sornela::app::SheetPreview)

namespace sornela::app {

namespace {

QTableWidget* preview_table(const Table& table) {
    auto* view = new QTableWidget(static_cast<int>(table.row_count()),
                                  static_cast<int>(table.column_count()));
    // The letters are made from the zero-based index, while the number shown beside them starts at
    // 1, as the column entries on the tabs do: index 2 is shown as number 3. The column's own name
    // goes on the second line of the header.
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const Column& column = table.column(c);
        const auto header =
            QStringLiteral("%1 · %2\n%3")
                .arg(QString::fromStdString(xlsx::column_letters(static_cast<std::uint32_t>(c))))
                .arg(c + 1)
                .arg(QString::fromStdString(column.name().to_text()));
        view->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(header));
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            const Value& value = column.values()[r];
            // A missing value gets no item at all, so its cell stays blank.
            if (value.is_missing()) continue;
            view->setItem(static_cast<int>(r), static_cast<int>(c),
                          new QTableWidgetItem(QString::fromStdString(value.to_text())));
        }
    }
    // Sheet row numbers: the header is row 1.
    for (std::size_t r = 0; r < table.row_count(); ++r)
        view->setVerticalHeaderItem(static_cast<int>(r),
                                    new QTableWidgetItem(QString::number(r + 2)));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->resizeColumnsToContents();
    return view;
}

void open_preview(QWidget* parent, WorkbookHeaders& headers, PreviewDates dates) {
    // Path and sheet are copied to plain values here, so the reading task does not touch the
    // WorkbookHeaders object, which can change while the file is being read.
    const std::string path = headers.path().toStdString();
    const std::optional<QString> sheet = headers.sheet();
    std::optional<std::string> sheet_name;
    if (sheet) sheet_name = sheet->toStdString();
    auto* window = new QDialog(parent);
    // The dialog is not modal and nobody keeps a pointer to it, so closing it has to free it. Each
    // click opens a separate window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QString file = QFileInfo(headers.path()).fileName();
    window->setWindowTitle(QStringLiteral("Просмотр: %1").arg(file));
    window->resize(800, 400);
    auto* layout = new QVBoxLayout(window);
    auto* status = new QLabel(QStringLiteral("Чтение…"));
    layout->addWidget(status);
    window->show();
    run_off_gui_thread(
        window,
        [path, sheet_name, dates] {
            auto preview = read_preview(path, sheet_name, dates);
            // A failed reading travels as an invalid QVariant, which the callback tests before it
            // takes the value out.
            return preview ? QVariant::fromValue(*preview) : QVariant();
        },
        [window, layout, status, file](const QVariant& result) {
            if (!result.isValid()) {
                status->setText(QStringLiteral("Файл не удалось прочитать"));
                return;
            }
            const auto preview = result.value<SheetPreview>();
            window->setWindowTitle(
                QStringLiteral("Просмотр: %1, лист «%2»").arg(file, preview.sheet));
            status->setText(preview_caption(preview));
            layout->addWidget(preview_table(*preview.rows));
            // The name is set only once the table is in the layout, so a dialog found as "preview"
            // already holds its rows.
            window->setObjectName(QStringLiteral("preview"));
        });
}

// A sheet that is not listed, or a package that cannot be read, counts as not hidden.
bool sheet_hidden(const std::string& path, const std::string& sheet) {
    try {
        for (const xlsx::SheetEntry& entry :
             xlsx::read_package_info(package::Archive::map_file(path)).sheets)
            if (entry.name == sheet) return entry.hidden;
    } catch (const std::exception&) {
        // The reading of the rows says what is wrong with the file.
    }
    return false;
}

// Dates in the columns the documents print as dates, as they print them.
void as_documents_print(Table& table) {
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        // The header is lowered before the search and may hold the word anywhere, so "Дата
        // приказа" matches as well as "дата". Columns without it keep the values as read.
        if (!QString::fromStdString(table.column(c).name().to_text())
                 .toLower()
                 .contains(QStringLiteral("дата")))
            continue;
        // Each value present is replaced by text in the shared table itself; missing values are
        // left alone so that they still show as blank cells.
        for (Value& v : table.column(c).mutable_values())
            if (!v.is_missing()) v = Value(day_month_year_text(date_from_text(v)));
    }
}

}  // namespace

std::optional<SheetPreview> read_preview(const std::string& path,
                                         const std::optional<std::string>& sheet,
                                         PreviewDates dates) {
    SheetPreview preview;
    if (sheet) {
        preview.sheet = QString::fromStdString(*sheet);
    } else {
        // With no sheet named, the first name in the workbook is taken for the caption and for the
        // hidden check; a workbook without sheets gives no preview.
        const auto names = list_sheet_names(path);
        if (!names || names->empty()) return std::nullopt;
        preview.sheet = QString::fromStdString(names->front());
    }
    // Dates are rewritten after the rows are cut to kPreviewRows, so only the rows shown are
    // converted.
    auto table = read_first_rows(path, sheet, kPreviewRows);
    if (!table) return std::nullopt;
    if (dates == PreviewDates::AsDocuments) as_documents_print(*table);
    preview.rows = std::make_shared<Table>(std::move(*table));
    preview.hidden = sheet_hidden(path, preview.sheet.toStdString());
    return preview;
}

QString preview_caption(const SheetPreview& preview) {
    QString caption =
        QStringLiteral("Лист «%1»: первые строки (не более %2), как их прочитает обработка")
            .arg(preview.sheet)
            .arg(kPreviewRows);
    if (preview.hidden)
        caption += QStringLiteral("\nЭтот лист скрыт в файле: в табличном редакторе его не видно");
    return caption;
}

QPushButton* add_preview_button(QBoxLayout* layout, WorkbookHeaders& headers, PreviewDates dates) {
    auto* button = new QPushButton(QString::fromUtf8(kPreviewCaption));
    // The button stays off until WorkbookHeaders reports a change with a path that is not empty,
    // and goes off again if the path becomes empty.
    button->setEnabled(false);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    QObject::connect(&headers, &WorkbookHeaders::changed, button,
                     [button, &headers] { button->setEnabled(!headers.path().isEmpty()); });
    // The lambda keeps a reference to the headers, so they must live as long as the button can be
    // clicked; the tabs see to this by making the headers their own child.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, &headers, dates] { open_preview(button->window(), headers, dates); });
    return button;
}

}  // namespace sornela::app
