#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "documents/document_preview.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTemporaryDir;
class QTextBrowser;
class QVBoxLayout;

namespace sornela::app {

class PathSlot;

//! The caption of the button that opens the preview of a row's document.
inline constexpr const char* kDocumentPreviewCaption = "Предпросмотр";
//! The caption of the button that shows the pages.
inline constexpr const char* kPaperCaption = "Как на бумаге";

//! What the preview is opened with: the template (or the batch's folder of templates), the data
//! workbook, the name column as typed, and whose run it follows.
struct PreviewInputs {
    preview::Source source = preview::Source::TemplateTable;
    QString templates;
    QString data_file;
    QString name_column;
};

//! The templates of a batch folder that the run fills: those of its subfolders where it has
//! any, else its own; by path, in the order the run takes them.
QStringList templates_of_batch_folder(const QString& folder);

//! The window's size on a screen of the given available size.
QSize preview_window_size(const QSize& screen);

//! Where the pages cannot be drawn here: why, else empty.
QString paper_unavailable_reason();

//! A window that shows any row's document as the run would make it: a row selector (the sheet
//! row number, the name column's value beside it, "◀"/"▶"), a template selector for the batch,
//! the document as formatted text with the row's values marked, and its pages where LibreOffice
//! is installed. The workbook is read once, off the GUI thread; switching rows renders again only.
class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewWindow(PreviewInputs inputs, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    QSpinBox* row_number() const { return row_; }
    QLineEdit* name_entry() const { return name_; }
    QPushButton* previous_row() const { return previous_; }
    QPushButton* next_row() const { return next_; }
    QComboBox* template_choice() const { return template_choice_; }
    QTextBrowser* text_view() const { return text_; }
    QPushButton* paper_button() const { return paper_; }
    QLabel* status() const { return status_; }
    //! Whether the workbook has been read (or failed to be).
    bool loaded() const { return loaded_; }
    //! The data row shown.
    std::optional<std::size_t> current_row() const { return current_; }

  protected:
    //! Shows the tool tip of the value under the pointer: the columns it came from.
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    //! The workbook has been read, or could not be.
    void data_loaded();
    //! The pages are drawn, or could not be (cancelled included).
    void paper_done();

  private:
    void build_row_selector(QVBoxLayout* layout);
    void load_data();
    void data_ready(std::shared_ptr<const preview::PreviewData> rows, const QString& error);
    void show_row(std::size_t row);
    void show_sheet_row(int sheet_row);
    void step(int direction);
    void find_name(const QString& typed);
    void render_text();
    const preview::OpenedTemplate& opened_template();
    QString template_path() const;
    void toggle_paper();
    void start_paper();
    void paper_ready(const QStringList& pages, const QString& error);
    void cancel_paper();

    PreviewInputs inputs_;
    std::shared_ptr<const preview::PreviewData> data_;
    std::map<QString, preview::OpenedTemplate> templates_;
    std::optional<std::size_t> current_;
    bool loaded_ = false;
    bool updating_ = false;     // the selector is being set to the row shown
    bool typing_name_ = false;  // the row shown is the one a typed name found

    QSpinBox* row_;
    QLineEdit* name_;
    QPushButton *previous_, *next_;
    QComboBox* template_choice_ = nullptr;
    QStackedWidget* views_;
    QTextBrowser* text_;
    QScrollArea* pages_;
    QVBoxLayout* pages_layout_;
    QPushButton* paper_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QLabel* status_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::shared_ptr<std::atomic<bool>> paper_cancelled_;
    bool paper_running_ = false;
};

//! A "Предпросмотр" button (into `layout`) that opens the preview window, enabled once the
//! template (or folder) and the data workbook are chosen; `name_column` gives the entry's text.
QPushButton* add_document_preview_button(QBoxLayout* layout, preview::Source source,
                                         PathSlot& templates, PathSlot& data,
                                         std::function<QString()> name_column);

}  // namespace sornela::app
