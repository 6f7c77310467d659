#include "app/pickers.h"

#include <QAction>
#include <QBoxLayout>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QStyle>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

#include "tables/read_sheet.h"
#include "tables/sheet_head.h"
#include "tables/xlsx/sheet_cells.h"

Q_DECLARE_METATYPE(std::shared_ptr<sornela::Table>)

namespace sornela::app {

namespace {

//! A name this many edits or fewer from the typed text is offered as the closest.
constexpr int kMaxSuggestedEdits = 3;
const char* const kMismatchStyle = "QLineEdit { border: 2px solid #d03030; }";

QStringList to_qt(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
}

QString loose(const QString& name) {
    return QString(name).replace(u'_', u' ').simplified().toCaseFolded();
}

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
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace

void run_off_gui_thread(QObject* context, std::function<QVariant()> work,
                        std::function<void(const QVariant&)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        QVariant result = work();
        // The application object outlives the tab: the result is delivered only if the tab is.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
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

std::optional<QString> resolve(const WorkbookHeaders::SheetRequest& request,
                               const QStringList& sheets) {
    using Kind = WorkbookHeaders::SheetRequest::Kind;
    if (request.kind == Kind::Second && sheets.size() >= 2) return sheets[1];
    if (request.kind == Kind::Named && sheets.contains(request.name)) return request.name;
    return std::nullopt;
}

}  // namespace

void WorkbookHeaders::reload() {
    const int generation = ++generation_;
    ++pending_;
    const std::string path = this->path().toStdString();
    const SheetRequest request = sheet_choice_ ? sheet_choice_() : SheetRequest{};
    run_off_gui_thread(
        this,
        [path, request] {
            QStringList sheets, headers, chosen;
            if (path.empty()) return QVariant::fromValue(QList<QStringList>{sheets, headers});
            if (auto names = list_sheet_names(path)) sheets = to_qt(*names);
            const std::optional<QString> sheet = resolve(request, sheets);
            std::optional<std::string> sheet_name;
            if (sheet) {
                sheet_name = sheet->toStdString();
                chosen << *sheet;
            }
            if (auto names = read_header_names(path, sheet_name)) headers = to_qt(*names);
            return QVariant::fromValue(QList<QStringList>{sheets, headers, chosen});
        },
        [this, generation](const QVariant& result) {
            const auto lists = result.value<QList<QStringList>>();
            const QStringList chosen = lists.value(2);
            take(generation, lists.value(0), lists.value(1),
                 chosen.isEmpty() ? std::nullopt : std::optional(chosen.front()));
        });
}

void WorkbookHeaders::take(int generation, const QStringList& sheets, const QStringList& headers,
                           const std::optional<QString>& sheet) {
    --pending_;
    if (generation != generation_) return;  // a later choice is being read
    sheets_ = sheets;
    headers_ = headers;
    sheet_ = sheet;
    emit changed();
}

// ---- NamePicker -----------------------------------------------------------------------------

NamePicker::NamePicker(QLineEdit* entry, QString what)
    : QObject(entry),
      entry_(entry),
      what_(std::move(what)),
      model_(new QStringListModel(this)),
      completer_(new QCompleter(model_, this)),
      menu_(new QMenu(entry)) {
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    entry_->setCompleter(completer_);
    QAction* drop_down = entry_->addAction(entry_->style()->standardIcon(QStyle::SP_ArrowDown),
                                           QLineEdit::TrailingPosition);
    drop_down->setToolTip(what_);
    connect(drop_down, &QAction::triggered, this, [this] {
        if (!menu_->isEmpty()) menu_->popup(entry_->mapToGlobal(entry_->rect().bottomLeft()));
    });
    connect(entry_, &QLineEdit::textChanged, this, &NamePicker::check);
}

void NamePicker::set_names(const QStringList& names) {
    names_ = names;
    model_->setStringList(names);
    menu_->clear();
    for (const QString& name : names) {
        // "&" would make a mnemonic of the next letter.
        QAction* item = menu_->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        connect(item, &QAction::triggered, entry_, [this, name] { entry_->setText(name); });
    }
    check();
}

void NamePicker::check() {
    const QString typed = entry_->text();
    mismatched_ = !names_.isEmpty() && !typed.isEmpty() && !names_.contains(typed);
    entry_->setStyleSheet(mismatched_ ? QString::fromUtf8(kMismatchStyle) : QString());
    if (!mismatched_) {
        entry_->setToolTip(QString());
        return;
    }
    const auto closest = closest_name(typed, names_);
    entry_->setToolTip(
        closest
            ? QStringLiteral("Такого названия нет. Возможно, имелось в виду: «%1»").arg(*closest)
            : QStringLiteral("Такого названия нет: %1").arg(what_));
}

std::optional<QString> closest_name(const QString& typed, const QStringList& names) {
    const QString wanted = loose(typed);
    for (const QString& name : names)
        if (loose(name) == wanted) return name;
    std::optional<QString> best;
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

// ---- Column numbers -------------------------------------------------------------------------

QString column_numbers_hint(const QString& typed, const QStringList& headers,
                            ColumnNumbering numbering) {
    static const QRegularExpression kNumber(QStringLiteral("\\d+"));
    QStringList parts;
    for (auto it = kNumber.globalMatch(typed); it.hasNext();) {
        const QString digits = it.next().captured();
        bool ok = false;
        qlonglong number = digits.toLongLong(&ok);
        if (ok && number == 0 && numbering == ColumnNumbering::ZeroCountsAsOne) number = 1;
        if (ok && number >= 1 && number <= headers.size()) {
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
    setMaximumWidth(entry->minimumWidth() * 2);
    connect(entry_, &QLineEdit::textChanged, this, &ColumnNumbersHint::refresh);
    connect(&headers_, &WorkbookHeaders::changed, this, &ColumnNumbersHint::refresh);
    refresh();
}

void ColumnNumbersHint::refresh() {
    const QString text = headers_.headers().isEmpty()
                             ? QString()
                             : column_numbers_hint(entry_->text(), headers_.headers(), numbering_);
    setText(text);
    setVisible(!text.isEmpty());
}

NamePicker* pick_column(QLineEdit* entry, WorkbookHeaders& headers) {
    auto* picker = new NamePicker(entry, QStringLiteral("колонки таблицы"));
    QObject::connect(&headers, &WorkbookHeaders::changed, picker,
                     [picker, &headers] { picker->set_names(headers.headers()); });
    return picker;
}

NamePicker* pick_sheet(QLineEdit* entry, WorkbookHeaders& headers) {
    auto* picker = new NamePicker(entry, QStringLiteral("листы файла"));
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
        const auto header =
            QStringLiteral("%1 · %2\n%3")
                .arg(QString::fromStdString(xlsx::column_letters(static_cast<std::uint32_t>(c))))
                .arg(c + 1)
                .arg(QString::fromStdString(column.name().to_text()));
        view->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(header));
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            const Value& value = column.values()[r];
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

void open_preview(QWidget* parent, WorkbookHeaders& headers) {
    const std::string path = headers.path().toStdString();
    const std::optional<QString> sheet = headers.sheet();
    std::optional<std::string> sheet_name;
    if (sheet) sheet_name = sheet->toStdString();
    auto* window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(
        QStringLiteral("Просмотр: %1").arg(QFileInfo(headers.path()).fileName()));
    window->resize(800, 400);
    auto* layout = new QVBoxLayout(window);
    auto* status = new QLabel(QStringLiteral("Чтение…"));
    layout->addWidget(status);
    window->show();
    run_off_gui_thread(
        window,
        [path, sheet_name] {
            auto table = read_first_rows(path, sheet_name, kPreviewRows);
            return table ? QVariant::fromValue(std::make_shared<Table>(std::move(*table)))
                         : QVariant();
        },
        [window, layout, status](const QVariant& result) {
            if (!result.isValid()) {
                status->setText(QStringLiteral("Файл не удалось прочитать"));
                return;
            }
            const auto table = result.value<std::shared_ptr<Table>>();
            status->setText(
                QStringLiteral("Первые строки (не более %1), как их прочитает обработка")
                    .arg(kPreviewRows));
            layout->addWidget(preview_table(*table));
            window->setObjectName(QStringLiteral("preview"));
        });
}

}  // namespace

QPushButton* add_preview_button(QBoxLayout* layout, WorkbookHeaders& headers) {
    auto* button = new QPushButton(QString::fromUtf8(kPreviewCaption));
    button->setEnabled(false);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    QObject::connect(&headers, &WorkbookHeaders::changed, button,
                     [button, &headers] { button->setEnabled(!headers.path().isEmpty()); });
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, &headers] { open_preview(button->window(), headers); });
    return button;
}

}  // namespace sornela::app
