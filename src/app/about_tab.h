#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace sornela::app {

//! "О ПРОГРАММЕ": the program text, the links text and three text viewers.
class AboutTab : public QWidget {
    Q_OBJECT
  public:
    explicit AboutTab(QWidget* parent = nullptr);
    QPlainTextEdit* links() const { return links_; }

  private:
    QPlainTextEdit* links_;
};

//! The program text of the About tab ("about.txt") with "{version}" replaced by the program's
//! version.
QString about_text();

//! A new top-level window showing the whole of a resource text, at every call. It belongs to
//! `owner` (the main window) and closes with it.
QWidget* open_text_viewer(const QString& title, const QString& file_name, QWidget* owner);

}  // namespace sornela::app
