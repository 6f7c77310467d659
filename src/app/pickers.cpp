/*
 * Feeds the sheet and column names of a chosen workbook to the entries of a form, judges what is
 * typed against them and previews the first rows. A change of the path starts a reading in the
 * thread pool, and its result returns through the event loop, so widgets are touched on the GUI
 * thread alone. Each accepted result emits changed(), to which the pickers, number hints and
 * preview buttons listen. A generation counter drops results that a later choice has overtaken.
 */
#include "app/pickers.h"

#include <QAction>
#include <QBoxLayout>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

#include "package/archive.h"
#include "tables/conversions.h"
#include "tables/read_sheet.h"
#include "tables/sheet_head.h"
#include "tables/xlsx/package.h"
#include "tables/xlsx/sheet_cells.h"

// Lets a preview travel in a QVariant from the pool thread to the window. The macro has to stand
// outside every namespace.
Q_DECLARE_METATYPE(sornela::app::SheetPreview)

namespace sornela::app {

namespace {

//! A name this many edits or fewer from the typed text is offered as the closest.
constexpr int kMaxSuggestedEdits = 3;
// Only the entry that carries the mark: its drop-down's filter line is a child of it, and a style
// sheet reaches children too.
const char* const kMismatchStyle = "QLineEdit[mismatched=\"true\"] { border: 2px solid #d03030; }";

QStringList to_qt(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
}

// Underscores become spaces before simplified() runs, so mixed runs of both shrink to one space: "
// Order__ID " gives "order id".
QString loose(const QString& name) {
    return QString(name).replace(u'_', u' ').simplified().toCaseFolded();
}

// Levenshtein distance kept in a single row: after step i, row[j] is the number of edits between
// the first i letters of `a` and the first j of `b`. For "ab" and "b" the row goes from {0, 1} to
// {1, 1} to {2, 1}, and the last cell gives 1.
int edit_distance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before the cell is overwritten: it is the deletion's source here and the
            // diagonal of the next column.
            const int above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1,
                          diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace

void run_off_gui_thread(QObject* context, std::function<QVariant()> work,
                        std::function<void(const QVariant&)> done) {
    // The pointer turns null when the context is destroyed. `work` runs on a pool thread and must
    // not touch widgets; it should hold copies of what it needs.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        QVariant result = work();
        // The application object outlives the tab: the result is delivered only if the tab is.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                // The check runs on the GUI thread, where widgets are destroyed, so the context
                // cannot vanish between the test and the call.
                if (guard) done(result);
            },
            Qt::QueuedConnection);
    });
}

// ---- WorkbookHeaders ------------------------------------------------------------------------

WorkbookHeaders::WorkbookHeaders(PathSlot& slot, QObject* parent, SheetChoice sheet)
    : QObject(parent), slot_(slot), sheet_choice_(std::move(sheet)) {
    slot_.on_change([this] { reload(); });
}

QString WorkbookHeaders::path() const { return slot_.value().value_or(QString()); }

std::optional<QString> WorkbookHeaders::sheet() const { return sheet_; }

namespace {

// Nothing means the first sheet: a request for the second falls back to it when the workbook has
// only one. A named sheet that is absent also gives nothing, so callers test
// names_a_missing_sheet() as well to tell the two apart.
std::optional<QString> resolve(const WorkbookHeaders::SheetRequest& request,
                               const QStringList& sheets) {
    using Kind = WorkbookHeaders::SheetRequest::Kind;
    if (request.kind == Kind::Second && sheets.size() >= 2) return sheets[1];
    if (request.kind == Kind::Named && sheets.contains(request.name)) return request.name;
    return std::nullopt;
}

// A named sheet the workbook lacks has no header to show: the operation will not find it.
bool names_a_missing_sheet(const WorkbookHeaders::SheetRequest& request,
                           const QStringList& sheets) {
    // An empty name is no request at all, and the first sheet is read for it.
    return request.kind == WorkbookHeaders::SheetRequest::Kind::Named && !request.name.isEmpty() &&
           !sheets.contains(request.name);
}

// What a reading for the request gives with these sheets, as a text to compare: the sheet named,
// empty for the first, "?" (which no sheet name holds) for none.
QString reading_for(const WorkbookHeaders::SheetRequest& request, const QStringList& sheets) {
    if (names_a_missing_sheet(request, sheets)) return QStringLiteral("?");
    return resolve(request, sheets).value_or(QString());
}

}  // namespace

WorkbookHeaders::SheetRequest WorkbookHeaders::request() const {
    return sheet_choice_ ? sheet_choice_() : SheetRequest{};
}

void WorkbookHeaders::follow_sheet_choice() {
    // Compares outcomes rather than requests, so typing does not reread the file at each key.
    // While "Li" and then "Lis" name no sheet, both give "?" and nothing is read; once the text
    // becomes an existing sheet, the outcome differs and a reading starts.
    if (path().isEmpty() || reading_for(request(), sheets_) == read_for_) return;
    reload();
}

void WorkbookHeaders::reload() {
    // Each reading takes a new number, and take() accepts only the latest, whatever order the pool
    // finishes them in.
    const int generation = ++generation_;
    const std::string path = this->path().toStdString();
    const SheetRequest request = this->request();
    // A provisional answer from the sheets known so far, so that calls of follow_sheet_choice()
    // during the reading do not start the same one again. take() replaces it once the real sheets
    // are known.
    read_for_ = reading_for(request, sheets_);
    run_off_gui_thread(
        this,
        [path, request] {
            // The result travels as three lists: the sheets, the headers, and the chosen sheet as
            // a list of one name or none.
            QStringList sheets, headers, chosen;
            if (path.empty()) return QVariant::fromValue(QList<QStringList>{sheets, headers});
            // A failed listing leaves the sheets empty, and a request for a named sheet then
            // counts as missing.
            if (auto names = list_sheet_names(path)) sheets = to_qt(*names);
            const std::optional<QString> sheet = resolve(request, sheets);
            std::optional<std::string> sheet_name;
            if (sheet) {
                sheet_name = sheet->toStdString();
                chosen << *sheet;
            }
            // Without this return the absent sheet would be read as "no sheet given", and the
            // headers of the first sheet would appear under the wrong name.
            if (names_a_missing_sheet(request, sheets))
                return QVariant::fromValue(QList<QStringList>{sheets, headers, chosen});
            if (auto names = read_header_names(path, sheet_name)) headers = to_qt(*names);
            return QVariant::fromValue(QList<QStringList>{sheets, headers, chosen});
        },
        [this, generation, request](const QVariant& result) {
            const auto lists = result.value<QList<QStringList>>();
            // value(2) gives an empty list when the reading for an empty path returned only two
            // lists.
            const QStringList chosen = lists.value(2);
            take(generation, lists.value(0), lists.value(1),
                 chosen.isEmpty() ? std::nullopt : std::optional(chosen.front()), request);
        });
}

void WorkbookHeaders::take(int generation, const QStringList& sheets, const QStringList& headers,
                           const std::optional<QString>& sheet, const SheetRequest& request) {
    if (generation != generation_) return;  // a later choice is being read
    sheets_ = sheets;
    headers_ = headers;
    sheet_ = sheet;
    // Judged again with the new sheets. A request for the second sheet gives "" while no sheets
    // are known, and "B" once they are "A" and "B"; with the old answer kept, the check below
    // would start a needless second reading.
    read_for_ = reading_for(request, sheets);
    emit changed();
    // The entry may have changed while the sheets were read.
    follow_sheet_choice();
}

// ---- NameList -------------------------------------------------------------------------------

NameList::NameList(QWidget* parent)
    : QFrame(parent, Qt::Popup), filter_(new QLineEdit), list_(new QListWidget) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    filter_->setPlaceholderText(QStringLiteral("Поиск"));
    filter_->setClearButtonEnabled(true);
    // The focus stays in the filter line while the list is open, so the keys meant for the list
    // are caught here.
    filter_->installEventFilter(this);
    layout->addWidget(filter_);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(list_);
    connect(filter_, &QLineEdit::textChanged, this, &NameList::apply_filter);
    connect(list_, &QListWidget::itemClicked, this, &NameList::choose);
    connect(list_, &QListWidget::itemActivated, this, &NameList::choose);
}

void NameList::set_names(const QStringList& names) {
    list_->clear();
    list_->addItems(names);
    // New names arrive all visible; the filter is applied again so that an open list keeps showing
    // only what matches.
    apply_filter(filter_->text());
}

QStringList NameList::shown() const {
    QStringList names;
    for (int row = 0; row < list_->count(); ++row)
        if (!list_->item(row)->isHidden()) names << list_->item(row)->text();
    return names;
}

void NameList::open_under(QWidget* entry) {
    // If the filter held text, clearing it runs apply_filter() and brings back the hidden rows
    // before the list is measured.
    filter_->clear();
    const int rows = std::min(list_->count(), kVisibleRows);
    // The size hint is -1 when the list has no rows, so the font's height is the lower bound. With
    // 40 names, rows of 20 pixels and a frame of 1, the height below is 15 * 20 + 2 + 2 = 304.
    const int row_height = std::max(list_->sizeHintForRow(0), fontMetrics().height());
    list_->setFixedHeight(rows * row_height + 2 * list_->frameWidth() + 2);
    // As wide as the longest name, within the screen's third; the entry's width at least.
    const QRect screen = entry->screen()->availableGeometry();
    const int wanted = list_->sizeHintForColumn(0) +
                       list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() +
                       12;
    // The upper bound is never below the entry's width, as std::clamp needs its bounds in order.
    // On a screen 1920 wide, an entry of 200 and a wanted width of 900 give 640; an entry of 700
    // gives 700.
    resize(std::clamp(wanted, entry->width(), std::max(entry->width(), screen.width() / 3)),
           sizeHint().height());
    QPoint at = entry->mapToGlobal(entry->rect().bottomLeft());
    // Above the entry when there is no room below it.
    if (at.y() + height() > screen.bottom())
        at.setY(entry->mapToGlobal(QPoint(0, 0)).y() - height());
    // A list wider than the screen starts at the left edge; the inner max keeps the bounds in
    // order for that case.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
    move(at);
    show();
    filter_->setFocus(Qt::PopupFocusReason);
}

void NameList::apply_filter(const QString& typed) {
    const QString wanted = typed.trimmed();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool shown = item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    // The first match becomes current, so Enter takes it without any arrow key. With no match the
    // current item is null, which choose() ignores. An empty filter matches every name.
    list_->setCurrentItem(first);
}

void NameList::choose(QListWidgetItem* item) {
    if (!item || item->isHidden()) return;
    // The text is copied out before the signal, since a slot may refill the list and delete the
    // item. The popup is hidden first, so that the entry can take the focus back.
    const QString name = item->text();
    hide();
    emit chosen(name);
}

// The arrows and the Enter key typed in the filter move through the list and choose from it.
bool NameList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != filter_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        choose(list_->currentItem());
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
        // The list moves its current row although the filter line keeps the focus, so typing can
        // go on between arrow keys.
        QCoreApplication::sendEvent(list_, event);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---- NamePicker -----------------------------------------------------------------------------

NamePicker::NamePicker(QLineEdit* entry, NameKind kind)
    : QObject(entry),
      entry_(entry),
      kind_(std::move(kind)),
      model_(new QStringListModel(this)),
      completer_(new QCompleter(model_, this)),
      drop_down_(new NameList(entry)) {
    // The completer ignores case and matches anywhere in a name, so "date" also finds "Ship Date".
    // The model, completer and drop-down hang from the entry directly or through this picker, and
    // go when it goes.
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    entry_->setCompleter(completer_);
    // The red frame is drawn inside the entry's own height: nothing below it moves.
    entry_->setFixedHeight(entry_->sizeHint().height());
    QAction* open = entry_->addAction(entry_->style()->standardIcon(QStyle::SP_ArrowDown),
                                      QLineEdit::TrailingPosition);
    open->setToolTip(kind_.items);
    connect(open, &QAction::triggered, this, [this] {
        if (!names_.isEmpty()) drop_down_->open_under(entry_);
    });
    // Setting the text fires textChanged, so a chosen name passes through check() like a typed one
    // and clears an earlier mark.
    connect(drop_down_, &NameList::chosen, entry_, [this](const QString& name) {
        entry_->setText(name);
        entry_->setFocus(Qt::PopupFocusReason);
    });
    connect(entry_, &QLineEdit::textChanged, this, &NamePicker::check);
    entry_->installEventFilter(this);
}

void NamePicker::set_names(const QStringList& names) {
    names_ = names;
    model_->setStringList(names);
    drop_down_->set_names(names);
    // The text already typed is judged against the new names, so choosing another workbook can set
    // or clear the mark without a keystroke. The names must be stored before this call; an empty
    // list clears the mark.
    check();
}

bool NamePicker::typing_a_name() const {
    if (!entry_->hasFocus()) return false;
    const QString typed = entry_->text();
    // With the name "Date", the text "da" holds the frame back and "dx" does not. The test ignores
    // case, unlike the exact match in check(), so "date" is held back too until the focus leaves.
    return std::any_of(names_.begin(), names_.end(), [&](const QString& name) {
        return name.startsWith(typed, Qt::CaseInsensitive);
    });
}

// The frame a name being typed waits for is checked again when the entry loses the focus.
bool NamePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entry_ && event->type() == QEvent::FocusOut) check();
    // The event is only observed; passing it on lets the entry do its own work on losing the
    // focus.
    return QObject::eventFilter(watched, event);
}

void NamePicker::check() {
    const QString typed = entry_->text();
    // Two states are kept apart. For "Да" typed with the focus in the entry and the name "Дата"
    // known, the text is mismatched but not yet marked. The comparison is exact, letter case
    // included, because the name must be the one the workbook holds.
    mismatched_ = !names_.isEmpty() && !typed.isEmpty() && !names_.contains(typed);
    marked_ = mismatched_ && !typing_a_name();
    entry_->setProperty("mismatched", marked_);
    // The property is set first because the selector reads it, and setting the style sheet makes
    // Qt evaluate the selector again; a changed property alone would not repaint the frame.
    entry_->setStyleSheet(marked_ ? QString::fromUtf8(kMismatchStyle) : QString());
    if (!mismatched_) {
        entry_->setToolTip(QString());
        return;
    }
    // The tip is set for every mismatch, also while the frame still waits for the typing to end.
    const auto closest = closest_name(typed, names_);
    entry_->setToolTip(
        closest
            ? QStringLiteral("Такого названия нет. Возможно, имелось в виду: «%1»").arg(*closest)
            : QStringLiteral("Такого названия нет среди %1").arg(kind_.among));
}

std::optional<QString> closest_name(const QString& typed, const QStringList& names) {
    const QString wanted = loose(typed);
    // A match in all but case and spacing wins outright, before any distances are counted.
    for (const QString& name : names)
        if (loose(name) == wanted) return name;
    std::optional<QString> best;
    int best_edits = kMaxSuggestedEdits + 1;
    for (const QString& name : names) {
        const int edits = edit_distance(wanted, loose(name));
        // Starting at one above the limit, this test also rejects names that are too far: 4 edits
        // are not below 4. Being strict, it keeps the earlier name in a tie.
        if (edits < best_edits) {
            best_edits = edits;
            best = name;
        }
    }
    return best;
}

// ---- Column numbers -------------------------------------------------------------------------

QString column_numbers_hint(const QString& typed, const QStringList& headers,
                            ColumnNumbering numbering) {
    static const QRegularExpression kNumber(QStringLiteral("\\d+"));
    QStringList parts;
    // Only runs of digits count and everything between them separates: "1, 3-5" gives the numbers
    // 1, 3 and 5, not a range.
    for (auto it = kNumber.globalMatch(typed); it.hasNext();) {
        const QString digits = it.next().captured();
        bool ok = false;
        // Digits too long for the type leave `ok` false and end in the "no such column" text.
        qlonglong number = digits.toLongLong(&ok);
        // Only the looked-up number changes; the hint still shows the 0 that was typed, next to
        // the first column's name.
        if (ok && number == 0 && numbering == ColumnNumbering::ZeroCountsAsOne) number = 1;
        if (ok && number >= 1 && number <= headers.size()) {
            // Both texts are put in by one call, so a header that itself contains "%1" is not
            // taken for a placeholder.
            parts << QStringLiteral("%1 → %2").arg(digits, headers[number - 1]);
        } else {
            parts << QStringLiteral("%1 → такой колонки нет (в таблице колонок: %2)")
                         .arg(digits)
                         .arg(headers.size());
        }
    }
    return parts.join(QStringLiteral(", "));
}

ColumnNumbersHint::ColumnNumbersHint(QLineEdit* entry, WorkbookHeaders& headers,
                                     ColumnNumbering numbering)
    : entry_(entry), headers_(headers), numbering_(numbering) {
    setWordWrap(true);
    // The entry's minimum width is read once, so it must be set before the hint is built.
    setMaximumWidth(entry->minimumWidth() * 2);
    connect(entry_, &QLineEdit::textChanged, this, &ColumnNumbersHint::refresh);
    connect(&headers_, &WorkbookHeaders::changed, this, &ColumnNumbersHint::refresh);
    refresh();
}

QSize ColumnNumbersHint::sizeHint() const {
    const int frame = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // One line as long as its text, or the widest the label may be; a pixel spare for rounding.
    const int one_line = fontMetrics().horizontalAdvance(text()) + frame + 1;
    const int width = std::min(one_line, maximumWidth());
    // The height is computed for the very width returned, so the wrapped lines fit.
    return {width, QLabel::heightForWidth(width)};
}

// The minimum equals the wanted size, so a layout does not squeeze the label and cut off lines.
QSize ColumnNumbersHint::minimumSizeHint() const { return sizeHint(); }

void ColumnNumbersHint::refresh() {
    const QString text = headers_.headers().isEmpty()
                             ? QString()
                             : column_numbers_hint(entry_->text(), headers_.headers(), numbering_);
    setText(text);
    // An empty hint is hidden and takes no room in the layout. That is also the state while no
    // headers are known.
    setVisible(!text.isEmpty());
}

NamePicker* pick_column(QLineEdit* entry, WorkbookHeaders& headers) {
    auto* picker = new NamePicker(
        entry, {QStringLiteral("колонки таблицы"), QStringLiteral("колонок таблицы")});
    // Names arrive only with changed(), so connect the entry before the reading it depends on
    // ends. Until then the picker has no names and marks nothing. Using the picker as context
    // drops the connection with it.
    QObject::connect(&headers, &WorkbookHeaders::changed, picker,
                     [picker, &headers] { picker->set_names(headers.headers()); });
    return picker;
}

NamePicker* pick_sheet(QLineEdit* entry, WorkbookHeaders& headers) {
    auto* picker =
        new NamePicker(entry, {QStringLiteral("листы файла"), QStringLiteral("листов файла")});
    QObject::connect(&headers, &WorkbookHeaders::changed, picker,
                     [picker, &headers] { picker->set_names(headers.sheets()); });
    return picker;
}

WorkbookHeaders::SheetChoice second_sheet() {
    return [] {
        return WorkbookHeaders::SheetRequest{WorkbookHeaders::SheetRequest::Kind::Second, {}};
    };
}

ColumnNumbersHint* add_numbers_hint(QBoxLayout* layout, QLineEdit* entry, WorkbookHeaders& headers,
                                    ColumnNumbering numbering) {
    auto* hint = new ColumnNumbersHint(entry, headers, numbering);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    return hint;
}

// ---- Preview --------------------------------------------------------------------------------

namespace {

QTableWidget* preview_table(const Table& table) {
    auto* view = new QTableWidget(static_cast<int>(table.row_count()),
                                  static_cast<int>(table.column_count()));
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const Column& column = table.column(c);
        // The column's own name is filled in last, so a "%1" inside it is not replaced by a later
        // argument. The number counts from 1, as the column numbers in the hints do.
        const auto header =
            QStringLiteral("%1 · %2\n%3")
                .arg(QString::fromStdString(xlsx::column_letters(static_cast<std::uint32_t>(c))))
                .arg(c + 1)
                .arg(QString::fromStdString(column.name().to_text()));
        view->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(header));
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            const Value& value = column.values()[r];
            // A missing value gets no item and shows as a blank cell.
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
    // The path and sheet are copied at the click, so a later choice in the form does not change
    // what this window reads.
    const std::string path = headers.path().toStdString();
    const std::optional<QString> sheet = headers.sheet();
    std::optional<std::string> sheet_name;
    if (sheet) sheet_name = sheet->toStdString();
    auto* window = new QDialog(parent);
    // Closing the window during the reading deletes it, and run_off_gui_thread() then drops the
    // result, so the raw pointers below are used only while the window exists.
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
            // An invalid QVariant stands for a failed reading; the window then shows the failure
            // text and no table.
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
            // The name is given only once the table is in place, so it tells a filled window from
            // one still reading or failed.
            window->setObjectName(QStringLiteral("preview"));
        });
}

// False also covers a sheet that is not found and a file that cannot be opened, so a failure here
// costs only the remark in the caption.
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
    // Columns are picked by name alone: any header containing "дата" in any letter case has its
    // values replaced by day-month-year text, and missing values stay missing.
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (!QString::fromStdString(table.column(c).name().to_text())
                 .toLower()
                 .contains(QStringLiteral("дата")))
            continue;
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
        const auto names = list_sheet_names(path);
        // The caption needs the first sheet's name even though the reader below is left to pick
        // that sheet itself; a file without a readable sheet list gives no preview.
        if (!names || names->empty()) return std::nullopt;
        preview.sheet = QString::fromStdString(names->front());
    }
    auto table = read_first_rows(path, sheet, kPreviewRows);
    if (!table) return std::nullopt;
    if (dates == PreviewDates::AsDocuments) as_documents_print(*table);
    // The rows are shared, so copying the preview into and out of a QVariant does not copy the
    // table. Dates have to be rewritten before this move, which empties the local table.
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
    // Disabled until changed() reports a path, and disabled again when the path becomes empty.
    button->setEnabled(false);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    QObject::connect(&headers, &WorkbookHeaders::changed, button,
                     [button, &headers] { button->setEnabled(!headers.path().isEmpty()); });
    // The parent window is looked up at the click, because the button may not yet be placed in its
    // window when it is built.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, &headers, dates] { open_preview(button->window(), headers, dates); });
    return button;
}

}  // namespace sornela::app
