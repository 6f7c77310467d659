#pragma once

#include <QFrame>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QCompleter;
class QEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStringListModel;

namespace sornela::app {

class WorkbookHeaders;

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

//! Connects a column-name entry to the header of a workbook.
NamePicker* pick_column(QLineEdit* entry, WorkbookHeaders& headers);
//! Connects a sheet-name entry to the sheets of a workbook.
NamePicker* pick_sheet(QLineEdit* entry, WorkbookHeaders& headers);

}  // namespace sornela::app
