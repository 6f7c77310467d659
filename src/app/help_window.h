#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace sornela::app {

//! The window of the user's guide: one page at a time, the links between pages followed in it.
class HelpWindow : public QDialog {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    //! Shows a page of the guide ("split_table", "index"), or says that it cannot be found.
    void show_page(const QString& page);
    //! The page shown.
    const QString& page() const { return page_; }
    QTextBrowser* browser() const { return browser_; }

  private:
    void follow(const QUrl& link);

    QTextBrowser* browser_;
    QString page_;
};

//! Opens the guide on a page in the help window of the window `from` stands in, made on first use
//! and brought to the front afterwards.
HelpWindow* open_help(QWidget* from, const QString& page);

}  // namespace sornela::app
