/*
 * Shows pages of the guide in a dialog and follows the links between them. Callers go through
 * open_help, which keeps one dialog per top-level window and passes the page to show_page; clicked
 * links and the contents button lead to show_page too.
 */
#include "app/help_window.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "operations/help.h"

namespace sornela::app {

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 700;

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser) {
    setWindowTitle(QStringLiteral("Справка"));
    // The browser only reports clicks this way. Otherwise it would try to load the target itself,
    // past help_page_markdown.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The action role emits neither accepted nor rejected, so this button leaves the dialog open.
    QPushButton* contents =
        buttons->addButton(QStringLiteral("Содержание"), QDialogButtonBox::ActionRole);
    connect(contents, &QPushButton::clicked, this,
            [this] { show_page(QString::fromUtf8(kHelpIndexPage)); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(kWidth, kHeight);
}

void HelpWindow::show_page(const QString& page) {
    // Stored before the lookup, so page_ holds the requested name even when no such page is found.
    page_ = page;
    const std::optional<std::string> markdown = help_page_markdown(page.toStdString());
    if (markdown)
        browser_->setMarkdown(QString::fromStdString(*markdown));
    else
        browser_->setPlainText(QStringLiteral("Страница справки «%1» не найдена.").arg(page));
}

// A link without a scheme names another page of the guide; any other opens where the system
// opens it.
void HelpWindow::follow(const QUrl& link) {
    // Only the path is used for a guide page: "a.md#b" opens "a.md" from its top.
    if (link.scheme().isEmpty())
        show_page(link.path());
    else
        QDesktopServices::openUrl(link);
}

HelpWindow* open_help(QWidget* from, const QString& page) {
    QWidget* window = from->window();
    // A closed dialog is just hidden and remains a child of the window, so it is found here and
    // used again.
    auto* help = window->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!help) help = new HelpWindow(window);
    help->show_page(page);
    help->show();
    // For a dialog already visible behind others, show changes nothing, so it is brought forward
    // explicitly.
    help->raise();
    help->activateWindow();
    return help;
}

}  // namespace sornela::app
