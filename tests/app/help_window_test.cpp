// The guide in the window: the "Справка" button and F1 open the page of the tab in front, the
// About tab opens the contents, and links lead from page to page.
#include "app/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "app/about_tab.h"
#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/tab_help.h"
#include "app/tab_helpers.h"
#include "app/union_tab.h"
#include "operations/help.h"

namespace sornela::app {
namespace {

QPushButton* push_button_captioned(QWidget* tab, const QString& caption) {
    for (auto* button : tab->findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

// F1 pressed while the main window is the active one, as when the user works in it.
void press_f1(MainWindow& window) {
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_F1);
}

HelpWindow* help_of(MainWindow& window) {
    return window.findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST(HelpWindow, EveryOperationTabHasAButtonOpeningItsOwnPage) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    std::vector<std::string> pages;
    for (int i = 0; i < window.notebook()->count(); ++i) {
        QWidget* tab = window.notebook()->widget(i);
        if (qobject_cast<AboutTab*>(tab)) continue;
        QPushButton* button = push_button_captioned(tab, QString::fromUtf8(kHelpCaption));
        ASSERT_NE(button, nullptr) << caption_of(window, tab);
        button->click();
        ASSERT_NE(help_of(window), nullptr);
        EXPECT_TRUE(help_of(window)->isVisible());
        EXPECT_EQ(help_of(window)->page(), help_page_of(tab));
        pages.push_back(help_of(window)->page().toStdString());
    }
    // The tabs' pages are the guide's pages in the tabs' order, aside from the common one and the
    // document preview's, which the two document tabs' pages link to.
    std::vector<std::string> expected;
    for (const HelpPage& page : help_pages())
        if (std::string(page.name) != kCommonHelpPage &&
            std::string(page.name) != "preview_document")
            expected.push_back(page.name);
    EXPECT_EQ(pages, expected);
    // One help window serves them all.
    EXPECT_EQ(window.findChildren<HelpWindow*>().size(), 1);
}

TEST(HelpWindow, TheStatisticsButtonOpensThePageOfBothCounts) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* stat = open_tab<StatTab>(window);
    push_button_captioned(stat, QString::fromUtf8(kHelpCaption))->click();
    ASSERT_NE(help_of(window), nullptr);
    EXPECT_EQ(help_of(window)->page(), QStringLiteral("table_stat"));
    const QString shown = help_of(window)->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Подсчет данных"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("counting_quantitative_stat")));
}

TEST(HelpWindow, F1OpensThePageOfTheTabInFront) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    open_tab<UnionTab>(window);
    press_f1(window);
    ASSERT_NE(help_of(window), nullptr);
    EXPECT_EQ(help_of(window)->page(), QStringLiteral("union_tables"));
    open_tab<SplitTab>(window);
    press_f1(window);
    EXPECT_EQ(help_of(window)->page(), QStringLiteral("split_table"));
    const QString shown = help_of(window)->browser()->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Разделение таблицы"))) << shown.toStdString();
    // The message's current text, not the key the page's source gives it.
    EXPECT_TRUE(shown.contains(QStringLiteral("В таблице нет колонки с таким порядковым номером")));
    EXPECT_FALSE(shown.contains(QStringLiteral("kNoSuchColumn")));
}

TEST(HelpWindow, TheAboutTabOpensTheContentsWhoseLinksLeadToThePages) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    AboutTab* about = open_tab<AboutTab>(window);
    QPushButton* guide = push_button_captioned(about, QStringLiteral("Справка по всем вкладкам"));
    ASSERT_NE(guide, nullptr);
    guide->click();
    HelpWindow* help = help_of(window);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->page(), QString::fromUtf8(kHelpIndexPage));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Слияние файлов")));
    // F1 on the About tab opens the contents as well.
    help->show_page(QStringLiteral("split_table"));
    press_f1(window);
    EXPECT_EQ(help->page(), QString::fromUtf8(kHelpIndexPage));
    emit help->browser()->anchorClicked(QUrl(QStringLiteral("union_tables")));
    EXPECT_EQ(help->page(), QStringLiteral("union_tables"));
    EXPECT_TRUE(help->browser()->toPlainText().startsWith(QStringLiteral("Слияние файлов")));
}

TEST(HelpWindow, AMissingPageIsSaidToBeMissing) {
    HelpWindow help;
    help.show_page(QStringLiteral("no_such_page"));
    EXPECT_EQ(help.browser()->toPlainText(),
              QStringLiteral("Страница справки «no_such_page» не найдена."));
}

}  // namespace
}  // namespace sornela::app
