#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/choice_steps.h"

class QBoxLayout;
class QCompleter;
class QLineEdit;
class QMenu;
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
    //! has it (else the first).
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
    //! True while a reading is under way.
    bool loading() const { return pending_ > 0; }

  signals:
    void changed();

  private:
    void take(int generation, const QStringList& sheets, const QStringList& headers,
              const std::optional<QString>& sheet);

    PathSlot& slot_;
    SheetChoice sheet_choice_;
    QStringList sheets_;
    QStringList headers_;
    std::optional<QString> sheet_;
    int generation_ = 0;
    int pending_ = 0;
};

//! An entry that takes a name from a list (a column or a sheet): completion over the names
//! (letter case set aside, the exact name inserted), a drop-down of them at the entry's right
//! edge, and a red frame with the closest name as tool tip while the typed text is none of them.
class NamePicker : public QObject {
    Q_OBJECT
  public:
    NamePicker(QLineEdit* entry, QString what);
    void set_names(const QStringList& names);
    const QStringList& names() const { return names_; }
    QMenu* menu() const { return menu_; }
    QCompleter* completer() const { return completer_; }
    //! The typed text is not empty and none of the names (while names are known).
    bool mismatched() const { return mismatched_; }

  private:
    void check();

    QLineEdit* entry_;
    QString what_;
    QStringList names_;
    QStringListModel* model_;
    QCompleter* completer_;
    QMenu* menu_;
    bool mismatched_ = false;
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

//! The line under a number entry, kept up to date with the entry and the headers.
class ColumnNumbersHint : public QLabel {
    Q_OBJECT
  public:
    ColumnNumbersHint(QLineEdit* entry, WorkbookHeaders& headers, ColumnNumbering numbering);
    void refresh();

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

//! A "Просмотр" button (into `layout`) that opens a window with the first rows of the workbook's
//! sheet, enabled once a workbook is chosen.
QPushButton* add_preview_button(QBoxLayout* layout, WorkbookHeaders& headers);

}  // namespace sornela::app
