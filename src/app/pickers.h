#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/choice_steps.h"
#include "tables/table.h"

class QBoxLayout;
class QCompleter;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStringListModel;

namespace sornela::app {

//! Runs `work` off the GUI thread and then `done` on it with the result, unless `context` is gone
//! by then.
void run_off_gui_thread(QObject* context, std::function<QVariant()> work,
                        std::function<void(const QVariant&)> done);

//! What a tab knows of a chosen workbook: its sheet names and the header of the sheet an entry
//! refers to, read off the GUI thread each time the workbook or that sheet changes. The entries
//! stay as typed; this only offers and checks.
class WorkbookHeaders : public QObject {
    Q_OBJECT
  public:
    //! Which sheet's header to read: the first, the second, or the one named once the workbook
    //! has it (the first while no name is typed, none for a name the workbook lacks).
    struct SheetRequest {
        enum class Kind { First, Second, Named } kind = Kind::First;
        QString name;
    };
    //! Asked on the GUI thread before each reading.
    using SheetChoice = std::function<SheetRequest()>;

    WorkbookHeaders(PathSlot& slot, QObject* parent, SheetChoice sheet = {});
    const QStringList& sheets() const { return sheets_; }
    const QStringList& headers() const { return headers_; }
    //! The path chosen, empty while nothing is.
    QString path() const;
    //! The sheet whose header is read, nothing for the first one.
    std::optional<QString> sheet() const;
    //! Reads again (the sheet entry changed).
    void reload();
    //! Reads again when the sheet asked for now is not the one read last.
    void follow_sheet_choice();

  signals:
    void changed();

  private:
    void take(int generation, const QStringList& sheets, const QStringList& headers,
              const std::optional<QString>& sheet, const SheetRequest& request);
    SheetRequest request() const;

    PathSlot& slot_;
    SheetChoice sheet_choice_;
    QStringList sheets_;
    QStringList headers_;
    std::optional<QString> sheet_;
    //! What the last reading was for: the sheet it found for its request, or why none.
    QString read_for_;
    int generation_ = 0;
};

//! The drop-down of a name entry: a filter line over a scrolling list of the names, so that a
//! table of hundreds of columns fits the screen. Choosing a name closes it.
class NameList : public QFrame {
    Q_OBJECT
  public:
    //! Rows shown at once; more scroll.
    static constexpr int kVisibleRows = 15;

    explicit NameList(QWidget* parent);
    void set_names(const QStringList& names);
    //! Opens under `entry`, the filter empty and focused.
    void open_under(QWidget* entry);
    QLineEdit* filter() const { return filter_; }
    QListWidget* list() const { return list_; }
    //! The names the filter leaves, in order.
    QStringList shown() const;

  signals:
    void chosen(const QString& name);

  private:
    void apply_filter(const QString& typed);
    void choose(QListWidgetItem* item);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* filter_;
    QListWidget* list_;
};

//! How a name entry names what it takes, in its tool tips.
struct NameKind {
    QString items;  //!< the drop-down's tool tip: "колонки таблицы"
    QString among;  //!< after "Такого названия нет среди": "колонок таблицы"
};

//! An entry that takes a name from a list (a column or a sheet): completion over the names
//! (letter case set aside, the exact name inserted), a drop-down of them at the entry's right
//! edge, and a red frame with the closest name as tool tip while the typed text is none of them.
//! While the user types the start of a name, the frame waits for the typing to end.
class NamePicker : public QObject {
    Q_OBJECT
  public:
    NamePicker(QLineEdit* entry, NameKind kind);
    void set_names(const QStringList& names);
    const QStringList& names() const { return names_; }
    NameList* drop_down() const { return drop_down_; }
    QCompleter* completer() const { return completer_; }
    //! The typed text is not empty and none of the names (while names are known).
    bool mismatched() const { return mismatched_; }
    //! The red frame is shown.
    bool marked() const { return marked_; }

  private:
    void check();
    bool eventFilter(QObject* watched, QEvent* event) override;
    //! The entry has the focus and its text starts one of the names.
    bool typing_a_name() const;

    QLineEdit* entry_;
    NameKind kind_;
    QStringList names_;
    QStringListModel* model_;
    QCompleter* completer_;
    NameList* drop_down_;
    bool mismatched_ = false;
    bool marked_ = false;
};

//! A name close to `typed`: equal once trimmed and letter case, spaces and "_" set aside, else the
//! name with the fewest edits when it is near; nothing otherwise.
std::optional<QString> closest_name(const QString& typed, const QStringList& names);

//! How a tab counts the column numbers users type.
enum class ColumnNumbering {
    FromOne,         //!< 1 is the first column
    ZeroCountsAsOne  //!< 1 is the first column, and so is 0
};

//! The columns typed numbers point at, for the line under a number entry:
//! "2 → Дата рождения, 4 → СНИЛС"; a number past the table says so.
QString column_numbers_hint(const QString& typed, const QStringList& headers,
                            ColumnNumbering numbering);

//! The line under a number entry, kept up to date with the entry and the headers. A long text
//! wraps within twice the entry's width, and the label asks for the height of all its lines.
class ColumnNumbersHint : public QLabel {
    Q_OBJECT
  public:
    ColumnNumbersHint(QLineEdit* entry, WorkbookHeaders& headers, ColumnNumbering numbering);
    void refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    //! The size is fixed by the text alone: a layout that centres the label would otherwise give
    //! it the height of its text at the layout's whole width, and cut the lines it wraps into.
    bool hasHeightForWidth() const override { return false; }

  private:
    QLineEdit* entry_;
    WorkbookHeaders& headers_;
    ColumnNumbering numbering_;
};

//! Connects a column-name entry to the header of a workbook.
NamePicker* pick_column(QLineEdit* entry, WorkbookHeaders& headers);
//! Connects a sheet-name entry to the sheets of a workbook.
NamePicker* pick_sheet(QLineEdit* entry, WorkbookHeaders& headers);
//! The header of the second sheet.
WorkbookHeaders::SheetChoice second_sheet();
//! Puts a column numbers line under `entry` (the last widget of `layout`).
ColumnNumbersHint* add_numbers_hint(QBoxLayout* layout, QLineEdit* entry, WorkbookHeaders& headers,
                                    ColumnNumbering numbering);

//! The rows a preview shows.
inline constexpr int kPreviewRows = 50;
//! The caption of the button that opens the preview.
inline constexpr const char* kPreviewCaption = "Просмотр";

//! How a preview shows dates: as the sheet is read, or as the documents print them (in columns
//! whose header holds "дата": DD.MM.YYYY).
enum class PreviewDates { AsRead, AsDocuments };

//! What a preview shows: the sheet's name, whether the workbook hides it, its first rows.
struct SheetPreview {
    QString sheet;
    bool hidden = false;
    std::shared_ptr<Table> rows;
};

//! The first rows of the sheet (the first one when none is named), dates shown as asked;
//! nothing when the workbook cannot be read.
std::optional<SheetPreview> read_preview(const std::string& path,
                                         const std::optional<std::string>& sheet,
                                         PreviewDates dates);

//! The line over a preview's rows: which sheet they come from, and that it is hidden.
QString preview_caption(const SheetPreview& preview);

//! A "Просмотр" button (into `layout`) that opens a window with the first rows of the workbook's
//! sheet, enabled once a workbook is chosen.
QPushButton* add_preview_button(QBoxLayout* layout, WorkbookHeaders& headers,
                                PreviewDates dates = PreviewDates::AsRead);

}  // namespace sornela::app
