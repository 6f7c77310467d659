#pragma once

#include <QObject>

class QLineEdit;
class QMenu;

namespace sornela::app {

//! The context menu of every single-line entry field ("Вырезать", "Копировать", "Вставить",
//! "Выбрать все") and Ctrl+A selecting all of a field's text, installed once for the application.
class EntryMenu : public QObject {
    Q_OBJECT
  public:
    explicit EntryMenu(QObject* parent = nullptr);
    //! The menu for a field, as it is shown at the pointer.
    QMenu* menu_for(QLineEdit* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMenu* menu_;
    QLineEdit* target_ = nullptr;
};

}  // namespace sornela::app
