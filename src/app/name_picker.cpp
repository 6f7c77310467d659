/*
 * Helps the user enter a name from a known list in a line edit: it completes the typing, offers a
 * searchable drop-down and marks a text that is not in the list. A NamePicker belongs to its entry
 * and passes each new set of names to the completer, to the drop-down and to its own check. A name
 * chosen in the drop-down comes back by signal and is written into the entry, whose text change
 * runs the check again. pick_column() and pick_sheet() feed a picker from the headers of a
 * workbook.
 */
#include "app/name_picker.h"

#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/workbook_headers.h"

namespace sornela::app {

namespace {

//! A name this many edits or fewer from the typed text is offered as the closest.
constexpr int kMaxSuggestedEdits = 3;
// Only the entry that carries the mark: its drop-down's filter line is a child of it, and a style
// sheet reaches children too.
const char* const kMismatchStyle = "QLineEdit[mismatched=\"true\"] { border: 2px solid #d03030; }";

// The form in which names are compared for suggestions. Underscores become spaces before
// simplified() runs, so that a run of them shrinks to one space: " Last__Name" gives "last name".
QString loose(const QString& name) {
    return QString(name).replace(u'_', u' ').simplified().toCaseFolded();
}

// Levenshtein distance kept in a single row: after step i, row[j] is the number of edits between
// the first i characters of a and the first j of b. From "ab" to "b" the row goes {0, 1}, {1, 1},
// {2, 1}, so the result is 1. If b is empty, the result is the length of a.
int edit_distance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1,
                          diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The old value is saved before the next column, which needs it as its upper left
            // neighbour; the row itself has already been overwritten.
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace

// ---- NameList -------------------------------------------------------------------------------

NameList::NameList(QWidget* parent)
    : QFrame(parent, Qt::Popup), filter_(new QLineEdit), list_(new QListWidget) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    filter_->setPlaceholderText(QStringLiteral("Поиск"));
    filter_->setClearButtonEnabled(true);
    // The filter line keeps the focus while the list is used, so its keys have to be caught here
    // for eventFilter() to pass on.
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
    // New items start out visible, so the text already in the filter is applied to them again.
    apply_filter(filter_->text());
}

QStringList NameList::shown() const {
    QStringList names;
    for (int row = 0; row < list_->count(); ++row)
        if (!list_->item(row)->isHidden()) names << list_->item(row)->text();
    return names;
}

void NameList::open_under(QWidget* entry) {
    // Clearing a leftover text emits textChanged, and apply_filter() then shows all rows again.
    filter_->clear();
    const int rows = std::min(list_->count(), kVisibleRows);
    // An empty list has no row to measure and gives -1; the font height then stands in.
    const int row_height = std::max(list_->sizeHintForRow(0), fontMetrics().height());
    list_->setFixedHeight(rows * row_height + 2 * list_->frameWidth() + 2);
    // As wide as the longest name, within the screen's third; the entry's width at least.
    const QRect screen = entry->screen()->availableGeometry();
    const int wanted = list_->sizeHintForColumn(0) +
                       list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() +
                       12;
    // The upper bound is never below the entry's width, as std::clamp needs ordered bounds. On a
    // screen 1920 wide the limit is 640: a wanted 900 becomes 640, but an entry 700 wide makes the
    // list 700.
    resize(std::clamp(wanted, entry->width(), std::max(entry->width(), screen.width() / 3)),
           sizeHint().height());
    QPoint at = entry->mapToGlobal(entry->rect().bottomLeft());
    // Above the entry when there is no room below it.
    if (at.y() + height() > screen.bottom())
        at.setY(entry->mapToGlobal(QPoint(0, 0)).y() - height());
    // Here too the upper bound is raised, to the left edge, for a list wider than the screen.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
    move(at);
    show();
    filter_->setFocus(Qt::PopupFocusReason);
}

// Rows are hidden, not removed, so a shorter filter text can bring them back. Blank text matches
// every name.
void NameList::apply_filter(const QString& typed) {
    const QString wanted = typed.trimmed();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool shown = item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    // The first match becomes current, so Enter right after typing chooses it. With no match the
    // current item is null, which choose() ignores.
    list_->setCurrentItem(first);
}

void NameList::choose(QListWidgetItem* item) {
    if (!item || item->isHidden()) return;
    // The text is copied before the signal goes out: a receiver that calls set_names() would
    // delete the item.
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
        // The list handles the key at once, and returning true keeps it from the filter line as
        // well.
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
    // A match may lie anywhere in a name and in either case: typing "name" offers "Last Name".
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
    connect(drop_down_, &NameList::chosen, entry_, [this](const QString& name) {
        entry_->setText(name);
        entry_->setFocus(Qt::PopupFocusReason);
    });
    connect(entry_, &QLineEdit::textChanged, this, &NamePicker::check);
    // Leaving the entry changes no text, so textChanged alone would not bring the check that is
    // due then.
    entry_->installEventFilter(this);
}

// The check comes last because it reads names_. An empty list removes the mark, as nothing can
// then be mismatched.
void NamePicker::set_names(const QStringList& names) {
    names_ = names;
    model_->setStringList(names);
    drop_down_->set_names(names);
    check();
}

// True while the focused entry holds the beginning of some name, in either case. "Las" on the way
// to "Last Name" counts, but "ame" does not, although the completer would offer the name for it.
bool NamePicker::typing_a_name() const {
    if (!entry_->hasFocus()) return false;
    const QString typed = entry_->text();
    return std::any_of(names_.begin(), names_.end(), [&](const QString& name) {
        return name.startsWith(typed, Qt::CaseInsensitive);
    });
}

// The frame a name being typed waits for is checked again when the entry loses the focus.
bool NamePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entry_ && event->type() == QEvent::FocusOut) check();
    return QObject::eventFilter(watched, event);
}

void NamePicker::check() {
    const QString typed = entry_->text();
    // Only an exact match will do, case included: "last name" does not match "Last Name", and the
    // tool tip then suggests the listed spelling.
    mismatched_ = !names_.isEmpty() && !typed.isEmpty() && !names_.contains(typed);
    // The frame waits until the typing is over, while the tool tip below follows mismatched_ and
    // appears at once.
    marked_ = mismatched_ && !typing_a_name();
    // Set before the style sheet, whose selector reads this property when the sheet is applied.
    entry_->setProperty("mismatched", marked_);
    entry_->setStyleSheet(marked_ ? QString::fromUtf8(kMismatchStyle) : QString());
    if (!mismatched_) {
        entry_->setToolTip(QString());
        return;
    }
    const auto closest = closest_name(typed, names_);
    entry_->setToolTip(
        closest
            ? QStringLiteral("Такого названия нет. Возможно, имелось в виду: «%1»").arg(*closest)
            : QStringLiteral("Такого названия нет среди %1").arg(kind_.among));
}

// Names equal in their loose form win without counting edits; otherwise the nearest one within the
// limit is returned, or nothing. For "Nme" the name "Name" is one edit away and is offered.
std::optional<QString> closest_name(const QString& typed, const QStringList& names) {
    const QString wanted = loose(typed);
    for (const QString& name : names)
        if (loose(name) == wanted) return name;
    std::optional<QString> best;
    // One above the limit, so that with the strict comparison three edits still pass and four do
    // not. On a tie the earlier name stays.
    int best_edits = kMaxSuggestedEdits + 1;
    for (const QString& name : names) {
        const int edits = edit_distance(wanted, loose(name));
        if (edits < best_edits) {
            best_edits = edits;
            best = name;
        }
    }
    return best;
}

// The entry owns the picker, and the connection ends with the picker. Names arrive only when the
// headers report a change; until then the list is empty and nothing is marked.
NamePicker* pick_column(QLineEdit* entry, WorkbookHeaders& headers) {
    auto* picker = new NamePicker(
        entry, {QStringLiteral("колонки таблицы"), QStringLiteral("колонок таблицы")});
    QObject::connect(&headers, &WorkbookHeaders::changed, picker,
                     [picker, &headers] { picker->set_names(headers.headers()); });
    return picker;
}

NamePicker* pick_sheet(QLineEdit* entry, WorkbookHeaders& headers) {
    // The first text is the tool tip of the arrow; the second ends the message about an unknown
    // name, hence its genitive case.
    auto* picker =
        new NamePicker(entry, {QStringLiteral("листы файла"), QStringLiteral("листов файла")});
    QObject::connect(&headers, &WorkbookHeaders::changed, picker,
                     [picker, &headers] { picker->set_names(headers.sheets()); });
    return picker;
}

}  // namespace sornela::app
