/*
 * Builds the About page and opens the program's longer texts in windows of their own. The links
 * and the viewers' texts are read from resources by file name and put in a text box whose minimum
 * size is counted in characters and lines. On the tab that minimum becomes the fixed height of the
 * links box; in a viewer it is only the wanted size, cut to the screen before the window is shown.
 */
#include "app/about_tab.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/help_window.h"
#include "app/resources.h"
#include "app/tab_layout.h"
#include "operations/help.h"
#include "sornela_version.h"

namespace sornela::app {

namespace {

// Room the system's window frame takes around a viewer: across, and down with the title bar.
constexpr int kFrameAllowance = 16;
constexpr int kTitleBarAllowance = 48;

// The minimum size carries the wanted size to the callers. With a line spacing of 15, a document
// margin of 4 and a frame of 1, 20 lines take 300 + 2 * (4 + 1) = 310 pixels.
QPlainTextEdit* text_area(const QString& text, int characters, int lines) {
    auto* area = new QPlainTextEdit(text);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QFontMetrics metrics(area->font());
    const int margins =
        2 * (static_cast<int>(area->document()->documentMargin()) + area->frameWidth());
    area->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('0')) * characters,
                         metrics.lineSpacing() * lines + margins);
    return area;
}

// A viewer is 90 characters by 50 lines where the screen has the room, and no larger than the
// screen's free area (less the window's frame) where it has not; it stands in that area.
void fit_to_screen(QWidget* window, QPlainTextEdit* area, QWidget* owner) {
    // Read before the minimum is cleared: a minimum left at 90 by 50 characters would keep the
    // window from shrinking to a small screen.
    const QSize wanted = area->minimumSize();
    area->setMinimumSize(0, 0);
    const QMargins margins = window->layout()->contentsMargins();
    const QSize whole =
        wanted + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect free_area = screen->availableGeometry();
    // On a free area of 1280 x 720 the limit is 1264 x 672, so a viewer wanting 700 x 900 becomes
    // 700 x 672 and is placed 290 from the left and 0 from the top of that area.
    const QSize fitted =
        whole.boundedTo(free_area.size() - QSize(kFrameAllowance, kTitleBarAllowance));
    window->resize(fitted);
    // The area's own origin is added because it need not be 0, 0: a second screen or a system
    // panel shifts it.
    window->move(free_area.x() + (free_area.width() - fitted.width()) / 2,
                 free_area.y() + (free_area.height() - fitted.height() - kTitleBarAllowance) / 2);
}

}  // namespace

QString about_text() {
    return resource_text(QStringLiteral("about.txt"))
        .trimmed()
        .replace(QStringLiteral("{version}"), QStringLiteral(SORNELA_VERSION));
}

QWidget* open_text_viewer(const QString& title, const QString& file_name, QWidget* owner) {
    // Qt::Window keeps the viewer a top-level window although it has a parent. It deletes itself
    // on closing, so the returned pointer must not be used after that.
    auto* window = new QWidget(owner, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    QPlainTextEdit* area = text_area(resource_text(file_name), 90, 50);
    layout->addWidget(area);
    // Called once the layout exists, as its margins are added to the wanted size, and before
    // show(), so that the window appears at its final size and place.
    fit_to_screen(window, area, owner);
    window->show();
    return window;
}

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = make_scrolling_tab(this).page;
    layout->addWidget(description_frame(about_text(), QStringLiteral("О программе")), 0,
                      Qt::AlignHCenter);
    auto* links_frame =
        new QGroupBox(QStringLiteral("Ссылки для скачивания и обучающие материалы"));
    auto* links_layout = new QVBoxLayout(links_frame);
    links_ = text_area(resource_text(QStringLiteral("Ссылки.txt")), 84, 20);
    links_->setFixedHeight(links_->minimumHeight());  // 20 lines, never stretched
    links_layout->addWidget(links_);
    layout->addWidget(links_frame, 0, Qt::AlignHCenter);

    const std::pair<QString, QString> viewers[] = {
        {QStringLiteral("Список изменений"), QStringLiteral("Список изменений.txt")},
        {QStringLiteral("Лицензия"), QStringLiteral("License.txt")},
        {QStringLiteral("Дополнительные библиотеки"), QStringLiteral("LibraryLicense.txt")}};
    for (const auto& [title, file] : viewers) {
        auto* button = new QPushButton(title);
        // The title and file name are copied into the lambda, since the array is gone by the time
        // of a click. window() is also asked at the click, when the tab already stands in its main
        // window.
        connect(button, &QPushButton::clicked, this,
                [this, title = title, file = file] { open_text_viewer(title, file, window()); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    // The whole guide, from its contents page.
    auto* guide = new QPushButton(QStringLiteral("Справка по всем вкладкам"));
    connect(guide, &QPushButton::clicked, this,
            [this] { open_help(this, QString::fromUtf8(kHelpIndexPage)); });
    layout->addWidget(guide, 0, Qt::AlignHCenter);
}

}  // namespace sornela::app
