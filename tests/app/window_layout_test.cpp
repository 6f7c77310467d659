// The window's layout at the sizes users meet: every tab in reach, each scrolling on its own,
// the action buttons in view.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <initializer_list>
#include <numeric>

#include "app/dates_tab.h"
#include "app/documents_tab.h"
#include "app/list_tab.h"
#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/report_tab.h"
#include "app/tab_helpers.h"
#include "app/tab_rows.h"

namespace sornela::app {
namespace {

// The operation tabs take indexes 0 to 12 and the About tab comes last, so loops up to this number
// leave it out.
constexpr int kOperationTabs = 13;

// The search starts with the widget itself and goes up to the nearest scroll area. A null result
// means that nothing scrolls the widget, which is how the tests recognise a pinned button.
QScrollArea* scroll_area_of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

TEST(WindowLayout, EveryActionButtonIsInViewAt1024x600) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1024, 600);
    for (int tab = 0; tab < kOperationTabs; ++tab) {
        window.notebook()->setCurrentIndex(tab);
        // The geometry of a tab just brought to the front is not final until its layout events
        // have been handled.
        settle();
        const auto actions =
            window.notebook()->widget(tab)->findChildren<QPushButton*>(QStringLiteral("action"));
        ASSERT_FALSE(actions.isEmpty()) << tab;
        for (QPushButton* action : actions) {
            if (fully_shown(action)) continue;
            // Else the tab's own scrolling brings it into view.
            QScrollArea* scroll = scroll_area_of(action);
            ASSERT_NE(scroll, nullptr) << action->text().toStdString();
            // Margins of zero scroll just as far as the button needs, so the check after it is as
            // strict as it can be.
            scroll->ensureWidgetVisible(action, 0, 0);
            settle();
            EXPECT_TRUE(fully_shown(action)) << action->text().toStdString();
        }
    }
}

TEST(WindowLayout, ActionButtonsBelowThePageStayInViewWithoutScrolling) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1024, 600);
    auto* documents = open_tab<DocumentsTab>(window);
    ASSERT_NE(documents, nullptr);
    // The template tab is taller than the window: its page scrolls, its button stays pinned.
    QScrollArea* scroll = scroll_area_of(documents->pdf_only_option());
    ASSERT_NE(scroll, nullptr);
    // A maximum above zero means the page is taller than its view; without that the rest of the
    // test would prove nothing.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll_area_of(documents->action()), nullptr);
    EXPECT_TRUE(fully_shown(documents->action()));
    // Measured in the window's coordinates, where a button that moved with the page would show a
    // different height after the scroll to the end.
    const int action_y = documents->action()->mapTo(&window, QPoint(0, 0)).y();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(documents->action()->mapTo(&window, QPoint(0, 0)).y(), action_y);

    // The wheel turned over the pinned button (which leaves it to the tab) scrolls the page too.
    const QPoint on_action = documents->action()->mapTo(documents, QPoint(5, 5));
    // An angle delta of 120 is one notch of an ordinary wheel, turned upwards. The page stands at
    // its end, so up is the direction in which it can still move.
    QWheelEvent wheel_up(on_action, documents->mapToGlobal(on_action), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(documents, &wheel_up);
    settle();
    EXPECT_LT(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

TEST(WindowLayout, ShortTabsHaveTheirOwnHeightAndTheTabsStayOnTop) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1161, 614);
    // The reference height of the tab rows, taken before any switch; a tab that changed the
    // window's layout would shift it.
    const int rows_y = window.tab_rows()->mapTo(&window, QPoint(0, 0)).y();
    for (QWidget* tab :
         std::initializer_list<QWidget*>{tab_of<DocumentsTab>(window), tab_of<ReportTab>(window)}) {
        window.notebook()->setCurrentWidget(tab);
        settle();
        EXPECT_EQ(window.tab_rows()->mapTo(&window, QPoint(0, 0)).y(), rows_y);
    }
    // The report tab fits: nothing to scroll, and its page is no taller than its content.
    QWidget* report = tab_of<ReportTab>(window);
    QScrollArea* scroll = report->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // A page stretched to fill the view would be taller than its size hint.
    EXPECT_LE(scroll->widget()->height(), scroll->widget()->sizeHint().height());
}

TEST(WindowLayout, NarrowWindowsScrollAcrossInsteadOfCutting) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 640, 600);
    open_tab<ListTab>(window);
    QScrollArea* scroll = tab_of<ListTab>(window)->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    // The page keeps at least its minimum width, so the narrow view clips and scrolls it instead
    // of squeezing the steps.
    EXPECT_GE(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width());
}

// The parameter is the window's width in pixels; the height stays 600.
class TabRowsAt : public ::testing::TestWithParam<int> {};

TEST_P(TabRowsAt, EveryTabIsInReachOfTheMouse) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, GetParam(), 600);
    ASSERT_EQ(window.notebook()->count(), 14);
    // All the tab buttons must be visible at once, whatever number of rows they need at this
    // width.
    for (int tab = 0; tab < 14; ++tab) EXPECT_TRUE(fully_shown(window.tab_rows()->tab(tab))) << tab;
    const int last_tab = window.notebook()->count() - 1;
    QAbstractButton* last = window.tab_rows()->tab(last_tab);
    EXPECT_EQ(last->text().toStdString(), "О ПРОГРАММЕ");
    // Both directions are tested: a click on a tab button changes the notebook's page, and a page
    // set from code moves the checked state to its button.
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(window.notebook()->currentIndex(), last_tab);
    const int dates = window.notebook()->indexOf(tab_of<DatesTab>(window));
    window.notebook()->setCurrentIndex(dates);
    EXPECT_TRUE(window.tab_rows()->tab(dates)->isChecked());
    EXPECT_FALSE(last->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Widths, TabRowsAt, ::testing::Values(1920, 1248, 1024, 800));

TEST(WindowLayout, TheTabsTakeOneRowWhenTheyFit) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    TabRows* rows = window.tab_rows();
    // row_lengths gives the number of tabs in each row for a width: a huge width puts all 14 into
    // one row.
    EXPECT_EQ(rows->row_lengths(100000), std::vector<int>{14});
    const std::vector<int> narrow = rows->row_lengths(1024);
    EXPECT_GT(narrow.size(), 1u);
    // However the tabs are divided, the rows must add up to 14, so none is lost or counted twice.
    EXPECT_EQ(std::accumulate(narrow.begin(), narrow.end(), 0), 14);
}

// At 1024 pixels across no tab needs a horizontal scroll bar.
TEST(WindowLayout, NoTabScrollsAcrossAt1024) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1024, 600);
    for (int tab = 0; tab < window.notebook()->count(); ++tab) {
        window.notebook()->setCurrentIndex(tab);
        settle();
        QScrollArea* scroll = window.notebook()->widget(tab)->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // On failure the message gives the width the page needs and the width it has, which shows
        // how many pixels are missing.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
            << tab << ": page needs " << scroll->widget()->minimumSizeHint().width()
            << ", view has " << scroll->viewport()->width();
    }
}

}  // namespace
}  // namespace sornela::app
