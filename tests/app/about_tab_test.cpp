// The About tab: its texts, the links area and the viewers of the program's texts.
#include "app/about_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/resources.h"
#include "app/tab_helpers.h"
#include "sornela_version.h"

namespace sornela::app {
namespace {

// Lays the window out at two sizes and compares the links area's height, so it must depend on the
// font and not on the window.
TEST(AboutTab, LinksAreaIsTwentyLinesHighAndTheWindowHasTheLogo) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    EXPECT_FALSE(window.windowIcon().isNull());
    auto* about = tab_of<AboutTab>(window);
    ASSERT_NE(about, nullptr);
    QPlainTextEdit* links = about->links();
    const int line = links->fontMetrics().lineSpacing();
    show_at(window, 1920, 1000);
    open_tab<AboutTab>(window);
    const int tall = links->height();
    show_at(window, 1024, 600);
    EXPECT_EQ(links->height(), tall);
    // The upper bound leaves less than one extra line for frame and margins: with a line spacing
    // of 20 pixels, heights from 400 to 419 pass.
    EXPECT_GE(tall, 20 * line);
    EXPECT_LT(tall, 21 * line);
}

TEST(AboutTab, TheProgramTextNamesTheVersion) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QStringList texts;
    for (const QLabel* label : tab_of<AboutTab>(window)->findChildren<QLabel*>())
        texts.push_back(label->text());
    // Adjacent literals join at compile time, so SORNELA_VERSION has to be a string literal. The
    // closing blank line ends the version: a label with 1.20 does not match an expected 1.2.
    const QString expected = QStringLiteral(
        "Сорнела\nОбработка таблиц и создание документов\nВерсия " SORNELA_VERSION "\n\n");
    // Exactly one label may start with this text; a failure prints the texts of all labels found.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const QString& text) { return text.startsWith(expected); }),
              1)
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(about_text().left(expected.size()), expected);
}

TEST(AboutTab, ViewersCloseWithTheMainWindow) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    QPushButton* changes =
        button_captioned(tab_of<AboutTab>(window), QStringLiteral("Список изменений"));
    ASSERT_NE(changes, nullptr);
    // The click has to return with the viewer still open, since the search below takes only
    // visible windows; a dialog running its own event loop would block here.
    changes->click();
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Список изменений")) viewer = w;
    ASSERT_NE(viewer, nullptr);
    // QPointer turns null when the widget is deleted, so the last check accepts a viewer that was
    // destroyed as well as one merely hidden, without touching freed memory.
    const QPointer<QWidget> watched(viewer);
    EXPECT_TRUE(window.close());
    settle();
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

// The About viewers fit the screen's free area.
TEST(AboutTab, ViewersFitTheScreen) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    QPushButton* license = button_captioned(tab_of<AboutTab>(window), QStringLiteral("Лицензия"));
    ASSERT_NE(license, nullptr);
    license->click();
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Лицензия")) viewer = w;
    ASSERT_NE(viewer, nullptr);
    settle();
    const QRect free_area = viewer->screen()->availableGeometry();
    // The frame geometry counts the title bar and borders, and the available geometry leaves out
    // taskbars, so the whole decorated window has to fit.
    EXPECT_TRUE(free_area.contains(viewer->frameGeometry()))
        << viewer->frameGeometry().height() << " " << free_area.height();
    // 90 characters across where the screen is wide enough.
    auto* area = viewer->findChild<QPlainTextEdit*>();
    ASSERT_NE(area, nullptr);
    if (free_area.width() >= 1024) {
        // With a digit 8 pixels wide the text area needs at least 720 pixels.
        EXPECT_GE(area->width(), area->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 90);
    }
    viewer->close();
}

}  // namespace
}  // namespace sornela::app
