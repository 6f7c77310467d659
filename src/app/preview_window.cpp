/*
 * Shows the document one row of a workbook would produce, either as marked-up text or as drawn
 * pages. The constructor builds the widgets and starts the reading; data_ready() keeps the result
 * and shows the first row. Row number, arrows and typed name all end in show_row(), which sets
 * current_ and calls render_text(), and that starts a new drawing when the pages are in view. A
 * drawing saves a DOCX on the GUI thread, makes the PDF and PNG files off it and returns to
 * paper_ready(). Widgets and members are touched on the GUI thread only; a worker gets copies and
 * a shared cancel flag.
 */
#include "app/preview_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/choice_steps.h"
#include "app/off_gui_thread.h"
#include "documents/document_saving.h"
#include "documents/pdf_converter.h"
#include "run/operation_kit.h"
#include "tables/text_convert.h"

namespace sornela::app {

namespace {

const char* const kTitle = "Предпросмотр документа";
const char* const kReading = "Чтение таблицы…";
const char* const kNoRows = "В таблице нет строк с данными";
const char* const kNoTemplates = "В папке с шаблонами не найдены файлы docx !!!";
const char* const kNoNameColumn = "Колонка для имён файлов не указана или её нет в таблице";
// "{column}" is the placeholder find_name() fills with the name column as typed, so the two
// spellings have to agree.
const char* const kNameNotFound = "Такого значения нет в колонке «{column}»";
const char* const kRowCaption = "Строка листа:";
const char* const kTemplateCaption = "Шаблон:";
const char* const kTextCaption = "Текст";
const char* const kDrawingPages = "Создание страниц…";
const char* const kCancel = "Отменить";
// paper_ready() recognises a cancelled drawing by this text at the start of its error, so a change
// here has to go through the same constant.
const char* const kPaperCancelled = "Создание страниц отменено";
const char* const kPaperFailed = "Страницы не удалось нарисовать: ";
const char* const kNoLibreOffice =
    "Для вида страниц нужен LibreOffice: он не найден на этом компьютере";
const char* const kNoPdftoppm =
    "Для вида страниц нужна программа pdftoppm (пакет poppler-utils): она не найдена";
const char* const kLegend =
    "Подсвечены значения из строки (наведите указатель, чтобы увидеть колонку); поля, которых "
    "нет в таблице, выделены цветом предупреждения.";
// An A4 page, 210 mm or 8.27 inches wide, comes out about 496 pixels wide, which fits the 900
// pixel window without scrolling sideways.
constexpr int kPageResolution = 60;  // dots per inch of the drawn pages
// The longest single wait before the cancel flag is looked at again, so a cancel reaches pdftoppm
// after about a tenth of a second.
constexpr int kPdftoppmWaitMs = 100;
constexpr int kWidth = 900;

QString from_utf8(const std::string& text) { return QString::fromStdString(text); }

// The pages of a PDF drawn as PNG files beside it; empty when cancelled.
QStringList draw_pages(const QString& pdf, const std::atomic<bool>& cancelled) {
    // Blocks until pdftoppm ends, so it belongs on a worker thread. A process that crashes or
    // returns a non-zero code becomes an exception carrying its error output, which start_paper()
    // turns into an error message.
    QProcess process;
    // pdftoppm appends the page number and ".png" to this prefix; the "page*.png" listing below
    // depends on the same word.
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/page");
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kPageResolution),
                   pdf, prefix});
    while (!process.waitForFinished(kPdftoppmWaitMs)) {
        // waitForFinished() also returns false for a process that is not running, for instance one
        // that did not start; without this check the loop would go on for ever.
        if (process.state() == QProcess::NotRunning) break;
        if (cancelled) {
            process.kill();
            // Waits for the killed process to be gone before the QProcess object is destroyed.
            process.waitForFinished();
            return {};
        }
    }
    // The exit code means something only after a normal exit, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("pdftoppm: " + process.readAllStandardError().toStdString());
    // pdftoppm pads page numbers with zeros to one width ("page-01.png" to "page-12.png"), so the
    // order by name is the order of the pages.
    QStringList pages;
    for (const QString& name :
         QDir(QFileInfo(pdf).absolutePath())
             .entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages << QFileInfo(pdf).absolutePath() + QLatin1Char('/') + name;
    return pages;
}

struct PaperResult {
    QStringList pages;
    QString error;
};

}  // namespace

// Subfolders are taken at any depth, links left out. Once there is one subfolder, files lying
// directly in the root are ignored: with "a.docx" and "sub/b.docx" only the second is returned.
QStringList templates_of_batch_folder(const QString& folder) {
    const QDir root(folder);
    QStringList folders;
    QDirIterator subfolders(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
    while (subfolders.hasNext()) folders << subfolders.next();
    // The directory iterator promises no order; sorting the paths makes the list the same each
    // time.
    folders.sort();
    if (folders.isEmpty()) folders << root.absolutePath();
    QStringList templates;
    // The suffix test minds letter case, so "A.DOCX" is passed over. Names starting with "~$" are
    // the lock files Word keeps beside an open document, not documents.
    for (const QString& path : folders)
        for (const QString& file : QDir(path).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
            if (file.endsWith(QStringLiteral(".docx")) && !file.startsWith(QStringLiteral("~$")))
                templates << QDir(path).filePath(file);
    return templates;
}

// Multiplies before dividing to keep the integer arithmetic exact enough. A 1920×1080 screen gives
// 900×864, the width held by kWidth; an 800×600 one gives 720×480.
QSize preview_window_size(const QSize& screen) {
    return {std::min(kWidth, screen.width() * 9 / 10), screen.height() * 8 / 10};
}

// The converter is looked for first, so when both programs are absent the reason names LibreOffice
// alone.
QString paper_unavailable_reason() {
    if (!docs::find_pdf_converter()) return QString::fromUtf8(kNoLibreOffice);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return QString::fromUtf8(kNoPdftoppm);
    return {};
}

// The selectors and views have to exist before load_data(), which writes into text_ at once and
// whose result later fills the selectors; that is why it comes last.
PreviewWindow::PreviewWindow(PreviewInputs inputs, QWidget* parent)
    : QWidget(parent, Qt::Window), inputs_(std::move(inputs)) {
    // Closing destroys the window, so it has to be created with new and no pointer to it may be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    build_row_selector(layout);

    views_ = new QStackedWidget;
    text_ = new QTextBrowser;
    // A click on a link would otherwise make the browser load the target in place of the document.
    text_->setOpenLinks(false);
    // Tool tip events of a scrolling view arrive at its viewport, not at the view itself, so
    // eventFilter() listens there.
    text_->viewport()->installEventFilter(this);
    views_->addWidget(text_);
    pages_ = new QScrollArea;
    auto* pages_widget = new QWidget;
    pages_layout_ = new QVBoxLayout(pages_widget);
    pages_layout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pages_->setWidget(pages_widget);
    pages_->setWidgetResizable(true);
    views_->addWidget(pages_);
    layout->addWidget(views_, 1);

    auto* legend = new QLabel(QString::fromUtf8(kLegend));
    legend->setWordWrap(true);
    layout->addWidget(legend);

    auto* bottom = new QHBoxLayout;
    paper_ = new QPushButton(QString::fromUtf8(kPaperCaption));
    // Looked up once per window: a program installed while it is open enables the button only in a
    // new window.
    const QString unavailable = paper_unavailable_reason();
    paper_->setEnabled(unavailable.isEmpty());
    if (!unavailable.isEmpty()) {
        paper_->setText(QString::fromUtf8(kPaperCaption) + QStringLiteral(" — недоступно"));
        paper_->setToolTip(unavailable);
    }
    connect(paper_, &QPushButton::clicked, this, [this] { toggle_paper(); });
    progress_ = new QProgressBar;
    // An equal minimum and maximum make the bar a busy indicator, as the number of steps is not
    // known.
    progress_->setRange(0, 0);
    progress_->setVisible(false);
    cancel_ = new QPushButton(QString::fromUtf8(kCancel));
    cancel_->setVisible(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel_paper(); });
    status_ = new QLabel;
    status_->setWordWrap(true);
    bottom->addWidget(paper_);
    bottom->addWidget(progress_);
    bottom->addWidget(cancel_);
    bottom->addWidget(status_, 1);
    layout->addLayout(bottom);

    const QRect screen = parent ? parent->screen()->availableGeometry()
                                : QApplication::primaryScreen()->availableGeometry();
    resize(preview_window_size(screen.size()));
    load_data();
}

// Raises the flag so that a running drawing stops early. The worker shares ownership of the flag,
// so it can still read it once the window is gone, and the child widgets cancel_paper() touches
// are destroyed only after this body.
PreviewWindow::~PreviewWindow() { cancel_paper(); }

// The row controls start disabled and stay so until data_ready() finds rows to choose from.
void PreviewWindow::build_row_selector(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(kRowCaption)));
    row_ = new QSpinBox;
    row_->setEnabled(false);
    // Room for a sheet row number of seven digits.
    row_->setMinimumWidth(row_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) +
                          row_->sizeHint().height() * 2);
    row->addWidget(row_);
    previous_ = new QPushButton(QStringLiteral("◀"));
    next_ = new QPushButton(QStringLiteral("▶"));
    for (QPushButton* button : {previous_, next_}) {
        button->setEnabled(false);
        button->setFixedWidth(button->sizeHint().height() * 2);
        row->addWidget(button);
    }
    name_ = new QLineEdit;
    name_->setEnabled(false);
    row->addWidget(name_, 1);
    // updating_ tells a value set by the code from one the user chose; without it show_row() would
    // call itself again through this signal.
    connect(row_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!updating_) show_sheet_row(value);
    });
    connect(previous_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { step(1); });
    // textEdited comes from typing only, so the name show_row() writes into the entry starts no
    // search.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { find_name(text); });
    layout->addLayout(row);
    // Outside the batch template_choice_ stays null, and the other methods take that to mean
    // inputs_.templates is the template file itself.
    if (inputs_.source != preview::Source::Batch) return;
    auto* templates = new QHBoxLayout;
    templates->addWidget(new QLabel(QString::fromUtf8(kTemplateCaption)));
    template_choice_ = new QComboBox;
    // Filled before the signal is connected, because adding the first item already changes the
    // current index. The user sees the path relative to the folder; the full path travels as item
    // data for template_path().
    for (const QString& path : templates_of_batch_folder(inputs_.templates))
        template_choice_->addItem(QDir(inputs_.templates).relativeFilePath(path), path);
    connect(template_choice_, &QComboBox::currentIndexChanged, this, [this] { render_text(); });
    templates->addWidget(template_choice_, 1);
    layout->addLayout(templates);
}

void PreviewWindow::load_data() {
    text_->setPlainText(QString::fromUtf8(kReading));
    // The worker captures this copy instead of the window, which may be closed while the workbook
    // is still being read.
    const PreviewInputs inputs = inputs_;
    run_off_gui_thread(
        this,
        [inputs]() -> QVariant {
            const std::string workbook = inputs.data_file.toStdString();
            const std::string column = inputs.name_column.toStdString();
            // Exceptions are caught on the worker and sent back as a string, so the type of the
            // result tells failure from success: a QString is an error message, a shared pointer
            // is the data.
            try {
                auto read = std::make_shared<const preview::PreviewData>(
                    inputs.source == preview::Source::Batch
                        ? preview::PreviewData::of_batch(workbook, column)
                        : preview::PreviewData::of_template_table(workbook, column));
                return QVariant::fromValue(read);
            } catch (const OperationStop& stop) {
                return from_utf8(stop.message);
            } catch (const std::exception& e) {
                return from_utf8(e.what());
            }
        },
        [this](const QVariant& result) {
            if (result.canConvert<QString>() && result.typeId() == QMetaType::QString)
                data_ready(nullptr, result.toString());
            else
                data_ready(result.value<std::shared_ptr<const preview::PreviewData>>(), {});
        });
}

// Takes either rows or, with a null pointer, an error. When there is nothing to show, the reason
// goes into the text view, the controls stay disabled and current_ stays empty, which makes
// render_text() and start_paper() return at once. data_loaded is emitted in each case.
void PreviewWindow::data_ready(std::shared_ptr<const preview::PreviewData> rows,
                               const QString& error) {
    loaded_ = true;
    data_ = std::move(rows);
    if (!data_) {
        text_->setPlainText(error);
    } else if (data_->row_count() == 0) {
        text_->setPlainText(QString::fromUtf8(kNoRows));
    } else if (template_choice_ && template_choice_->count() == 0) {
        text_->setPlainText(QString::fromUtf8(kNoTemplates));
    } else {
        // setRange() may move the value into the new range and so emit valueChanged before a row
        // has been chosen.
        updating_ = true;
        // The box counts sheet rows, not data rows: data on sheet rows 2, 3 and 5 gives the range
        // 2 to 5.
        row_->setRange(static_cast<int>(data_->sheet_row(0)),
                       static_cast<int>(data_->sheet_row(data_->row_count() - 1)));
        updating_ = false;
        row_->setEnabled(true);
        previous_->setEnabled(true);
        next_->setEnabled(true);
        const bool named = data_->has_name_column();
        name_->setEnabled(named);
        if (!named) name_->setPlaceholderText(QString::fromUtf8(kNoNameColumn));
        show_row(0);
    }
    emit data_loaded();
}

// `row` is a zero-based index among the data rows and has to be below row_count(). It differs from
// the sheet row number: with data on sheet rows 2, 3 and 5, index 2 puts 5 into the box.
void PreviewWindow::show_row(std::size_t row) {
    current_ = row;
    updating_ = true;
    row_->setValue(static_cast<int>(data_->sheet_row(row)));
    updating_ = false;
    // While a name is being typed the entry is left alone; setting it would replace the text and
    // move the cursor under the user's hands.
    if (!typing_name_) name_->setText(from_utf8(data_->name(row)));
    previous_->setEnabled(row > 0);
    next_->setEnabled(row + 1 < data_->row_count());
    render_text();
}

// A number between data rows (a blank row) goes on to the next data row.
void PreviewWindow::show_sheet_row(int sheet_row) {
    // Numbers below 1 are turned away here because a negative one would become huge in the
    // unsigned comparison and select the last row.
    if (!data_ || sheet_row < 1) return;
    // Takes the first data row at or after the number: with data on sheet rows 2, 3 and 5, typing
    // 4 shows row 5, and show_row() then corrects the box to 5.
    for (std::size_t row = 0; row < data_->row_count(); ++row)
        if (data_->sheet_row(row) >= static_cast<std::size_t>(sheet_row)) return show_row(row);
    // Past the end the last row is shown. This needs at least one data row, which holds for the
    // box, as it is enabled only when there are rows.
    show_row(data_->row_count() - 1);
}

// The index is unsigned, so the limits are tested before it is changed; a step beyond either end
// does nothing.
void PreviewWindow::step(int direction) {
    if (!data_ || !current_) return;
    if (direction < 0 && *current_ > 0) show_row(*current_ - 1);
    if (direction > 0 && *current_ + 1 < data_->row_count()) show_row(*current_ + 1);
}

// Runs on each edit of the name. Text that matches no row leaves the shown row in place and
// explains itself in the tool tip; an empty entry gets no such tip.
void PreviewWindow::find_name(const QString& typed) {
    if (!data_) return;
    const auto row = data_->row_named(typed.toStdString());
    name_->setToolTip(
        row || typed.isEmpty()
            ? QString()
            : from_utf8(fill_in(kNameNotFound, "column", inputs_.name_column.toStdString())));
    if (!row) return;
    // What is being typed stays as typed.
    typing_name_ = true;
    show_row(*row);
    typing_name_ = false;
}

QString PreviewWindow::template_path() const {
    if (!template_choice_) return inputs_.templates;
    return template_choice_->currentData().toString();
}

// Opens a template on first use and keeps the outcome by path, failures included, so changing rows
// does not read the file again and a template edited on disk is seen only by a new window. The
// returned reference stays valid while others are added, since a std::map does not move its
// elements.
const preview::OpenedTemplate& PreviewWindow::opened_template() {
    const QString path = template_path();
    auto found = templates_.find(path);
    if (found == templates_.end())
        found = templates_.emplace(path, preview::open_template(path.toStdString())).first;
    return found->second;
}

// Called for a new row and for a new template alike. A template chosen before the workbook is read
// does nothing here; show_row() renders it later.
void PreviewWindow::render_text() {
    if (!data_ || !current_) return;
    const preview::OpenedTemplate& opened = opened_template();
    if (!opened.document) {
        text_->setPlainText(from_utf8(opened.error));
        return;
    }
    text_->setHtml(from_utf8(
        preview::row_html(*opened.document, *data_, template_path().toStdString(), *current_)));
    // The drawn pages belong to the former row or template, so they are made anew, but only while
    // they are in view; toggle_paper() draws them on the way in.
    if (views_->currentWidget() == pages_) start_paper();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QTextCursor cursor = text_->cursorForPosition(help->pos());
        // charFormat() describes the character before the cursor, so the cursor moves one on to
        // get the format of the character it was placed in front of.
        cursor.movePosition(QTextCursor::NextCharacter);
        const QString tip = cursor.charFormat().toolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, text_);
        // Handled here whether or not there is a tip, so the browser does not process the event as
        // well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The button's caption names the view a click leads to, not the one shown. Going back to the text
// gives up a running drawing.
void PreviewWindow::toggle_paper() {
    if (views_->currentWidget() == pages_) {
        cancel_paper();
        views_->setCurrentWidget(text_);
        paper_->setText(QString::fromUtf8(kPaperCaption));
        return;
    }
    views_->setCurrentWidget(pages_);
    paper_->setText(QString::fromUtf8(kTextCaption));
    start_paper();
}

// The row's document saved in a temporary folder on this thread (a package is not shared
// between threads), converted and drawn off it.
void PreviewWindow::start_paper() {
    if (!data_ || !current_) return;
    // A drawing still under way is for a former row or template; its result will be dropped, as
    // paper_cancelled_ gets a new flag below.
    cancel_paper();
    const preview::OpenedTemplate& opened = opened_template();
    if (!opened.document) return;
    // Each drawing has its own folder, so the "page*.png" listing cannot pick up pages of another
    // row. The folder is removed with the QTemporaryDir object.
    scratch_ = std::make_unique<QTemporaryDir>();
    const QString docx = scratch_->filePath(QStringLiteral("document.docx"));
    const QString pdf = scratch_->filePath(QStringLiteral("document.pdf"));
    try {
        const docs::DocxPackage document =
            data_->document(*opened.document, template_path().toStdString(), *current_);
        // Failures before the worker starts also go through paper_ready(), so paper_done is
        // emitted for them too.
        if (const auto failure = document.save(docx.toStdString()))
            return paper_ready({}, from_utf8(failure->detail));
    } catch (const std::exception& e) {
        return paper_ready({}, from_utf8(e.what()));
    }
    // A new flag object for each drawing serves two ends: it carries the cancel to the worker, and
    // its address identifies the drawing when the result comes back.
    paper_cancelled_ = std::make_shared<std::atomic<bool>>(false);
    paper_running_ = true;
    progress_->setVisible(true);
    cancel_->setVisible(true);
    status_->setText(QString::fromUtf8(kDrawingPages));
    auto cancelled = paper_cancelled_;
    run_off_gui_thread(
        this,
        [docx, pdf, cancelled]() -> QVariant {
            try {
                const auto converter = docs::find_pdf_converter();
                // The worker answers with one list: empty means cancelled, an empty string
                // followed by a text means an error, anything else is page paths. Two real pages
                // are not mistaken for an error, because their first path is not empty.
                if (!converter) return QStringList{QString(), QString::fromUtf8(kNoLibreOffice)};
                converter->convert({{docx.toStdString(), pdf.toStdString()}},
                                   {[cancelled] { return cancelled->load(); }, nullptr});
                // Checked again between the two programs, so a cancel during the conversion does
                // not start pdftoppm.
                if (*cancelled) return QStringList{};
                return draw_pages(pdf, *cancelled);
            } catch (const OperationCancelled&) {
                return QStringList{};
            } catch (const std::exception& e) {
                return QStringList{QString(), from_utf8(e.what())};
            }
        },
        [this, cancelled](const QVariant& result) {
            if (cancelled != paper_cancelled_) return;  // an earlier drawing, given up
            QStringList pages = result.toStringList();
            if (pages.size() == 2 && pages.front().isEmpty()) return paper_ready({}, pages.back());
            // The flag may be raised after the worker's last look at it; the status then says
            // cancelled even though pages came back.
            paper_ready(pages, *cancelled ? QString::fromUtf8(kPaperCancelled) : QString());
        });
}

// The common end of a drawing, with pages, an error or neither. The former pages are cleared in
// each case, so the view does not keep those of another row after a failure.
void PreviewWindow::paper_ready(const QStringList& pages, const QString& error) {
    paper_running_ = false;
    progress_->setVisible(false);
    cancel_->setVisible(false);
    // takeAt() hands over the layout item but not its widget, so both are deleted; it returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = pages_layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& page : pages) {
        auto* image = new QLabel;
        // The image is loaded here in full, so the label does not need the PNG file afterwards.
        image->setPixmap(QPixmap(page));
        image->setFrameShape(QFrame::Box);
        pages_layout_->addWidget(image);
    }
    // The cancelled text is shown as it is, other errors get the failure caption in front. No
    // error and no pages is how the worker reports a cancel.
    if (!error.isEmpty())
        status_->setText(error.startsWith(QString::fromUtf8(kPaperCancelled))
                             ? error
                             : QString::fromUtf8(kPaperFailed) + error);
    else if (pages.isEmpty())
        status_->setText(QString::fromUtf8(kPaperCancelled));
    else
        status_->clear();
    emit paper_done();
}

// Only raises the flag and does not wait, so the GUI stays responsive while the worker stops at
// its next check. The flag stays in paper_cancelled_, so unless a new drawing replaces it the
// worker's answer still reaches paper_ready() and paper_done is emitted. Calling it with nothing
// running has no effect.
void PreviewWindow::cancel_paper() {
    if (!paper_running_ || !paper_cancelled_) return;
    *paper_cancelled_ = true;
    paper_running_ = false;
    progress_->setVisible(false);
    cancel_->setVisible(false);
    status_->setText(QString::fromUtf8(kPaperCancelled));
}

QPushButton* add_document_preview_button(QBoxLayout* layout, preview::Source source,
                                         PathSlot& templates, PathSlot& data,
                                         std::function<QString()> name_column) {
    auto* button = new QPushButton(QString::fromUtf8(kDocumentPreviewCaption));
    button->setEnabled(false);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    // Holds both slots by reference and the button as a plain pointer, so all of them have to live
    // as long as a slot may call this.
    const auto enable = [button, &templates, &data] {
        button->setEnabled(!templates.empty() && !data.empty());
    };
    templates.on_change(enable);
    data.on_change(enable);
    // The paths and the name column are read at the click, so the window gets what is chosen and
    // typed at that moment. Dereferencing both values relies on the button being enabled only
    // while neither slot is empty.
    QObject::connect(button, &QPushButton::clicked, button, [=, &templates, &data] {
        PreviewInputs inputs{source, *templates.value(), *data.value(), name_column()};
        // No pointer is kept: the window belongs to the button's window and deletes itself when
        // closed. Each click opens another one.
        auto* window = new PreviewWindow(std::move(inputs), button->window());
        window->show();
    });
    return button;
}

}  // namespace sornela::app
