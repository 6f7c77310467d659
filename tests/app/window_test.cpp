// The window as a user meets it: tabs in reach, each scrolling on its own, chosen paths shown and
// remembered, drops, cancel, the success box and the status bar.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <numeric>
#include <optional>

#include "app/about_tab.h"
#include "app/choice_steps.h"
#include "app/dates_tab.h"
#include "app/declension_tab.h"
#include "app/documents_tab.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/main_window.h"
#include "app/operation_runner.h"
#include "app/recording_presenter.h"
#include "app/report_tab.h"
#include "app/resources.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/tab_rows.h"
#include "app/union_tab.h"
#include "documents/pdf_converter.h"
#include "run/operation_kit.h"
#include "sornela_version.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"

namespace sornela::app {
namespace {

// Indexes 0 to 12 are the operation tabs; the fourteenth, About, comes last and has no action
// button to look for.
constexpr int kOperationTabs = 13;

// Lets posted layout requests and resizes settle.
void settle() {
    // Several rounds, because handling one layout request or resize can post the next one.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

//! Brings the window's tab of that type to the front and lets the layout settle.
template <typename Tab>
Tab* open_tab(MainWindow& window) {
    // The pointer is handed on even when the window has no such tab, so a caller that goes on to
    // use it asserts it first.
    Tab* tab = tab_of<Tab>(window);
    window.notebook()->setCurrentWidget(tab);
    settle();
    return tab;
}

void show_at(MainWindow& window, int width, int height) {
    // The size is set before the window is shown, so its first layout is already made for that
    // size.
    window.resize(width, height);
    window.show();
    settle();
}

// True when every pixel of the widget is on screen: inside each of its ancestors up to the window
// (a scroll area's viewport clips what lies beyond it).
bool fully_shown(const QWidget* widget) {
    // A widget on a tab that is not in front is not visible, so the tab has to be opened before
    // this is asked.
    if (!widget->isVisible()) return false;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        // The widget's rectangle in the ancestor's coordinates. A button 40 high at y 580 covers
        // rows 580 to 619 and fails in an ancestor 600 high, whose last row is 599.
        const QRect area(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
        if (!ancestor->rect().contains(area)) return false;
        // A window may itself have a parent, but it is not clipped by it, so the walk ends at the
        // window.
        if (ancestor->isWindow()) break;
    }
    return true;
}

// Begins at the widget itself and returns the nearest scroll area, or null when the widget lies
// outside all of them.
QScrollArea* scroll_area_of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

QPushButton* button_captioned(QWidget* tab, const QString& caption) {
    // The first button with exactly this text wins, so a caption has to be unique within the tab
    // it is looked up in.
    for (QPushButton* button : tab->findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

// The label beside a selection button.
QLabel* path_label_of(QPushButton* step) {
    // The loop returns in its first round: the label is the first one found under the button's own
    // parent, so that parent must not hold another step's label before it.
    for (QLabel* label : step->parentWidget()->findChildren<QLabel*>()) return label;
    return nullptr;
}

// Answers the selection dialogs in place of the user: the next answers in order (empty for a
// cancelled dialog), and keeps the folders the dialogs would have opened in.
class ScriptedDialog {
  public:
    // Replaces the program's choice dialog for as long as this object lives. The installed
    // function captures this object, so the object must not go away before the destructor has put
    // the earlier dialog back.
    explicit ScriptedDialog(std::vector<QString> answers) : answers_(std::move(answers)) {
        before_ = set_choice_dialog([this](QWidget*, Choice choice, const QString& start) {
            // Recorded before the answer is looked up, so entry i of starts and choices describes
            // the i-th dialog, cancelled or not.
            starts.push_back(start);
            choices.push_back(choice);
            // Once the answers run out, further dialogs count as cancelled.
            if (answers_.empty()) return QString();
            QString answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
    }
    // Puts back the replaced dialog. Of two nested objects the inner one has to end first, which
    // block scope sees to.
    ~ScriptedDialog() { set_choice_dialog(before_); }

    std::vector<QString> starts;
    std::vector<Choice> choices;

  private:
    // Used up from the front, one per dialog.
    std::vector<QString> answers_;
    ChoiceDialog before_;
};

// Writes a small workbook with the heading "Пол" and one data row, and returns its path. Its
// content matters little here: most of its users need just an existing file under a given name.
std::string one_column_book(const std::string& file_name) {
    return testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
        .save(file_name);
}

TEST(WindowLayout, EveryActionButtonIsInViewAt1024x600) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1024, 600);
    for (int tab = 0; tab < kOperationTabs; ++tab) {
        // Only the front tab is laid out and visible, so each one is opened before its buttons are
        // measured.
        window.notebook()->setCurrentIndex(tab);
        settle();
        const auto actions =
            window.notebook()->widget(tab)->findChildren<QPushButton*>(QStringLiteral("action"));
        // Guards against a tab whose buttons have lost the object name, which would otherwise pass
        // unchecked.
        ASSERT_FALSE(actions.isEmpty()) << tab;
        for (QPushButton* action : actions) {
            if (fully_shown(action)) continue;
            // Else the tab's own scrolling brings it into view.
            QScrollArea* scroll = scroll_area_of(action);
            ASSERT_NE(scroll, nullptr) << action->text().toStdString();
            // Scrolls no further than needed, with no margin, after which the whole button has to
            // be inside every ancestor.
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
    // The premise of the test: at this size the page really is taller than its view.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // No scroll area above the button means it sits beside the page, not on it.
    EXPECT_EQ(scroll_area_of(documents->action()), nullptr);
    EXPECT_TRUE(fully_shown(documents->action()));
    // Window coordinates are used because a button moving with the page would change them, even
    // though its place in its own parent stayed the same.
    const int action_y = documents->action()->mapTo(&window, QPoint(0, 0)).y();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(documents->action()->mapTo(&window, QPoint(0, 0)).y(), action_y);

    // The wheel turned over the pinned button (which leaves it to the tab) scrolls the page too.
    const QPoint on_action = documents->action()->mapTo(documents, QPoint(5, 5));
    // One wheel notch upwards at a point over the button, sent to the tab because the button
    // passes the wheel on to it. The page is at its end, so the bar's value has to fall below the
    // maximum.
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
    // Kept for comparison with the same height after each switch between a tall tab and a short
    // one.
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
    // A range of zero shows that the page fits, and the hidden bar that no room is spent on it.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // A short page must not be stretched down to the window's bottom edge.
    EXPECT_LE(scroll->widget()->height(), scroll->widget()->sizeHint().height());
}

TEST(WindowLayout, NarrowWindowsScrollAcrossInsteadOfCutting) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 640, 600);
    open_tab<ListTab>(window);
    QScrollArea* scroll = tab_of<ListTab>(window)->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // At 640 pixels the page is wider than its view, which shows up as a horizontal range above
    // zero.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    // The page is never laid out narrower than the minimum its content asks for.
    EXPECT_GE(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width());
}

// The parameter is the window's width.
class TabRowsAt : public ::testing::TestWithParam<int> {};

TEST_P(TabRowsAt, EveryTabIsInReachOfTheMouse) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, GetParam(), 600);
    ASSERT_EQ(window.notebook()->count(), 14);
    // Checks the tab buttons and not the pages: none may be clipped, in whichever row it stands.
    for (int tab = 0; tab < 14; ++tab) EXPECT_TRUE(fully_shown(window.tab_rows()->tab(tab))) << tab;
    const int last_tab = window.notebook()->count() - 1;
    QAbstractButton* last = window.tab_rows()->tab(last_tab);
    EXPECT_EQ(last->text().toStdString(), "О ПРОГРАММЕ");
    // A real mouse click on the last tab must change the page; the index set from code further
    // down must in turn move the checked state.
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(window.notebook()->currentIndex(), last_tab);
    const int dates = window.notebook()->indexOf(tab_of<DatesTab>(window));
    window.notebook()->setCurrentIndex(dates);
    EXPECT_TRUE(window.tab_rows()->tab(dates)->isChecked());
    EXPECT_FALSE(last->isChecked());
}

// From a full HD screen down to 800 pixels, so both wide and narrow arrangements of the tabs are
// met.
INSTANTIATE_TEST_SUITE_P(Widths, TabRowsAt, ::testing::Values(1920, 1248, 1024, 800));

TEST(WindowLayout, TheTabsTakeOneRowWhenTheyFit) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    TabRows* rows = window.tab_rows();
    // The list holds the number of tabs in each row; with room to spare it has the one entry 14.
    EXPECT_EQ(rows->row_lengths(100000), std::vector<int>{14});
    const std::vector<int> narrow = rows->row_lengths(1024);
    EXPECT_GT(narrow.size(), 1u);
    // The sum shows that each tab is placed exactly once, without fixing how the rows are divided.
    EXPECT_EQ(std::accumulate(narrow.begin(), narrow.end(), 0), 14);
}

TEST(AboutTab, LinksAreaIsTwentyLinesHighAndTheWindowHasTheLogo) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    EXPECT_FALSE(window.windowIcon().isNull());
    auto* about = tab_of<AboutTab>(window);
    ASSERT_NE(about, nullptr);
    QPlainTextEdit* links = about->links();
    // The height is measured in text lines, so the test does not depend on the font installed.
    const int line = links->fontMetrics().lineSpacing();
    show_at(window, 1920, 1000);
    open_tab<AboutTab>(window);
    const int tall = links->height();
    show_at(window, 1024, 600);
    // The links area keeps its height when the window becomes smaller; it does not shrink with it.
    EXPECT_EQ(links->height(), tall);
    EXPECT_GE(tall, 20 * line);
    // Twenty lines plus less than one more for the frame and margins: with 17 pixels a line, from
    // 340 up to 356.
    EXPECT_LT(tall, 21 * line);
}

TEST(AboutTab, TheProgramTextNamesTheVersion) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QStringList texts;
    for (const QLabel* label : tab_of<AboutTab>(window)->findChildren<QLabel*>())
        texts.push_back(label->text());
    // The version macro expands to a string literal and is joined with its neighbours into one
    // text when the test is compiled.
    const QString expected = QStringLiteral(
        "Сорнела\nОбработка таблиц и создание документов\nВерсия " SORNELA_VERSION "\n\n");
    // Exactly one label may begin with this text. On failure all the labels are printed, since the
    // count alone would not show what is wrong.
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
    changes->click();
    // The viewer is a window of its own and not a child page, so it is looked for among the
    // top-level widgets by its title.
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Список изменений")) viewer = w;
    ASSERT_NE(viewer, nullptr);
    // A QPointer turns null when its widget is deleted, so the check at the end can accept both a
    // hidden viewer and a deleted one without touching freed memory.
    const QPointer<QWidget> watched(viewer);
    EXPECT_TRUE(window.close());
    settle();
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

TEST(DocumentsTab, PdfOnlyOptionSaysOnlyWindowsOnlyWithoutAConverter) {
    // Both captions are checked through the function, because on one machine the window can show
    // only one of them.
    EXPECT_EQ(pdf_only_caption(true).toStdString(),
              "Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы.");
    EXPECT_EQ(
        pdf_only_caption(false).toStdString(),
        "Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы. Работает только в Windows!");
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* documents = tab_of<DocumentsTab>(window);
    ASSERT_NE(documents, nullptr);
    // The tab itself must agree with whether a converter is found on the machine running the test.
    EXPECT_EQ(documents->pdf_only_option()->text(),
              pdf_only_caption(docs::find_pdf_converter() != nullptr));
}

TEST(Translation, QtsOwnTextsAreRussian) {
    // The translation file comes with Qt and not with the program, so its absence skips the test
    // instead of failing it.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's Russian translation is not installed";
    ASSERT_TRUE(load_qt_translation());
    // "Cancel" in the context QPlatformTheme is the text Qt puts on the standard button.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Отмена");
}

TEST(ChoiceSteps, ShowTheChosenPathAndKeepItWhenTheDialogIsCancelled) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = tab_of<SplitTab>(window);
    QPushButton* file_step = button_captioned(split, QStringLiteral("2) Выберите файл с таблицей"));
    QPushButton* folder_step =
        button_captioned(split, QStringLiteral("4) Выберите конечную папку"));
    ASSERT_NE(file_step, nullptr);
    ASSERT_NE(folder_step, nullptr);
    QLabel* file_label = path_label_of(file_step);
    ASSERT_NE(file_label, nullptr);
    EXPECT_EQ(file_label->text().toStdString(), "не выбран");

    // Real files, because the last part of this test runs the split on them.
    const QString book = QString::fromStdString(one_column_book("выбранный.xlsx"));
    const QString folder = QString::fromStdString(testing::fresh_folder("выбранная папка"));
    {
        // Cancelled before anything was chosen: the slot stays unset, the tab asks for it.
        ScriptedDialog dialog({QString(), QString()});
        // Two cancelled dialogs in a row, one for the file and one for the folder.
        file_step->click();
        folder_step->click();
    }
    // A valid column is given, so the only thing the tab can still complain about is the missing
    // choice.
    split->column_entry()->setText(QStringLiteral("1"));
    EXPECT_EQ(boxes_after_press(window, presenter, split->action()),
              (std::vector<std::string>{
                  "error: Выберите файлы с данными и папку куда будет генерироваться файл"}));

    {
        // The answers go by click: the workbook, the folder, then two cancelled dialogs that must
        // not empty the steps.
        ScriptedDialog dialog({book, folder, QString(), QString()});
        file_step->click();
        folder_step->click();
        file_step->click();  // cancelled: the earlier choices stay
        folder_step->click();
    }
    // The tool tip keeps the whole path even when the label has room for a shortened one.
    EXPECT_EQ(file_label->toolTip(), QDir::toNativeSeparators(book));
    // Takes what follows the last "…", or the whole text when nothing was cut: "…/b/c.xlsx" gives
    // "/b/c.xlsx", which must be the end of the path.
    EXPECT_TRUE(book.endsWith(file_label->text().section(QStringLiteral("…"), -1)));
    presenter.boxes.clear();
    split->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Разделение таблицы завершено!"}));
    // The finished run proves that the cancelled dialogs left both earlier choices in force.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.xlsx")}).size(), 1);
}

TEST(ChoiceSteps, DialogsOpenInTheFolderLastUsedForTheStepAcrossRuns) {
    // The workbook's path is only made up here, never written: this test opens dialogs but runs
    // nothing.
    const QString books = QString::fromStdString(testing::fresh_folder("книги для диалога"));
    const QString book = books + QStringLiteral("/данные.xlsx");
    const QString results = QString::fromStdString(testing::fresh_folder("результаты диалога"));
    {
        RecordingPresenter presenter;
        MainWindow window(&presenter);
        QWidget* stat = tab_of<StatTab>(window);
        QPushButton* file_step =
            button_captioned(stat, QStringLiteral("1) Выберите файл с данными"));
        QPushButton* folder_step =
            button_captioned(stat, QStringLiteral("2) Выберите конечную папку"));
        ASSERT_NE(file_step, nullptr);
        ASSERT_NE(folder_step, nullptr);
        // One answer for the file, a cancelled folder dialog, then the chosen results folder.
        ScriptedDialog dialog({book, QString(), results});
        file_step->click();
        folder_step->click();  // no memory yet: beside the chosen file
        folder_step->click();
        EXPECT_EQ(dialog.choices,
                  (std::vector<Choice>{Choice::Workbook, Choice::Folder, Choice::Folder}));
        EXPECT_EQ(dialog.starts[1], books);
        // The cancelled dialog has left nothing to remember, so the third dialog opens beside the
        // data file again.
        EXPECT_EQ(dialog.starts[2], books);
    }
    // The next start of the program remembers each step's folder.
    RecordingPresenter presenter;
    // The first window is gone by now, so what the second one knows has to come from the stored
    // settings.
    MainWindow window(&presenter);
    QWidget* stat = tab_of<StatTab>(window);
    ScriptedDialog dialog({QString(), QString()});
    button_captioned(stat, QStringLiteral("1) Выберите файл с данными"))->click();
    button_captioned(stat, QStringLiteral("2) Выберите конечную папку"))->click();
    // Each step has its own memory: the file step opens in the books' folder, the folder step in
    // the results.
    EXPECT_EQ(dialog.starts, (std::vector<QString>{books, results}));
    // A step never used on another tab opens where the last data file was chosen.
    button_captioned(tab_of<DeclensionTab>(window), QStringLiteral("1) Выберите файл с данными"))
        ->click();
    EXPECT_EQ(dialog.starts.back(), books);
}

// The first dialog of a step never used: beside the tab's chosen data file, else where the last
// data file was chosen on any tab, else the home folder; never an output folder of another tab.
TEST(ChoiceSteps, AStepNeverUsedOpensBesideTheDataFiles) {
    // The settings outlive a single test, so folders remembered by earlier ones are cleared;
    // otherwise no step would count as never used.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
              QCoreApplication::applicationName())
        .clear();
    const QString data = QString::fromStdString(testing::fresh_folder("данные сводной"));
    const QString other_data = QString::fromStdString(testing::fresh_folder("данные дат"));
    const QString results = QString::fromStdString(testing::fresh_folder("результаты дат"));
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* dates = tab_of<DatesTab>(window);
    QWidget* svod = tab_of<SvodTab>(window);
    // The answers in click order: pivot file cancelled, dates file, dates folder, pivot folder
    // cancelled, pivot file, pivot folder cancelled.
    ScriptedDialog dialog({QString(), other_data + QStringLiteral("/даты.xlsx"), results, QString(),
                           data + QStringLiteral("/сводная.xlsx"), QString(), QString()});
    // Nothing chosen anywhere yet: the home folder.
    button_captioned(svod, QStringLiteral("1) Выберите файл с данными"))->click();
    EXPECT_EQ(dialog.starts.back(), QDir::homePath());
    // Another tab chooses its data file and its output folder.
    button_captioned(dates, QStringLiteral("1) Выберите файл с данными"))->click();
    button_captioned(dates, QStringLiteral("2) Выберите конечную папку"))->click();
    // The pivot tab's folder step never used, no file chosen there: the last data folder, not
    // the other tab's output folder.
    button_captioned(svod, QStringLiteral("5) Выберите конечную папку"))->click();
    // The other tab's output folder was chosen later than its data file, so a plain "last folder
    // used" would give the wrong answer here.
    EXPECT_EQ(dialog.starts.back(), other_data);
    // Once the tab has its own data file, its steps never used open beside it.
    button_captioned(svod, QStringLiteral("1) Выберите файл с данными"))->click();
    button_captioned(svod, QStringLiteral("5) Выберите конечную папку"))->click();
    // The tab's own file now goes before the last data folder of the other tab.
    EXPECT_EQ(dialog.starts.back(), data);
    // The second dialog was the dates file step: the cancelled one before it left no folder
    // behind, so it opens in the home folder as well.
    EXPECT_EQ(dialog.starts[1], QDir::homePath());
}

// Plays a drag and a drop at a point given in the tab's coordinates. The default {1, 1} is the
// tab's corner, so the drop is not aimed at a step.
void drop_on(QWidget* tab, const QStringList& paths, QPoint position = {1, 1}) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &enter);
    // Acceptance of the enter event is the precondition of a drop. It also holds for a drag that
    // will fill nothing, which is answered with IgnoreAction and not refused.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &drop);
}

// The drop action a drag over the tab is answered with; nothing when it is refused outright.
std::optional<Qt::DropAction> drag_answer(QWidget* tab, const QStringList& paths,
                                          QPoint position = {1, 1}) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &enter);
    // The move event is sent as well, since the answer has to stay the same while the pointer is
    // over the tab.
    QDragMoveEvent move(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &move);
    EXPECT_EQ(enter.isAccepted(), move.isAccepted());
    EXPECT_EQ(enter.dropAction(), move.dropAction());
    // Three answers can be told apart: nothing for a refused kind, IgnoreAction for files that are
    // taken but fill no step, and CopyAction for files that will be placed.
    if (!move.isAccepted()) return std::nullopt;
    return move.dropAction();
}

TEST(ChoiceSteps, DroppedFilesAndFoldersFillTheStepsOfTheirKind) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    auto* documents = tab_of<DocumentsTab>(window);
    const QString docx = QString::fromStdString(testing::write_file("шаблон.docx", "PK"));
    const QString book = QString::fromStdString(one_column_book("данные для шаблона.xlsx"));
    const QString folder = QString::fromStdString(testing::fresh_folder("папка для шаблона"));
    // The order of the dropped paths is not that of the steps, so each one has to be placed by its
    // kind.
    drop_on(documents, {folder, book, docx});
    // Reads the tool tip, because the label may show a shortened path.
    const auto shown = [&](const char* caption) {
        return path_label_of(button_captioned(documents, QString::fromUtf8(caption)))->toolTip();
    };
    EXPECT_EQ(shown("1) Выберите шаблон документа"), QDir::toNativeSeparators(docx));
    EXPECT_EQ(shown("2) Выберите файл с данными"), QDir::toNativeSeparators(book));
    EXPECT_EQ(shown("5) Выберите конечную папку"), QDir::toNativeSeparators(folder));
}

// The join tab as the user met it: two data workbooks dropped on the empty tab fill the two data
// steps, never the parameters; a drop on a step fills that step; a drop that fills nothing says
// why and shows no copy cursor.
TEST(ChoiceSteps, JoinTabDropsFillTheDataStepsAndTheStepUnderThePointer) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    QWidget* join = open_tab<JoinTab>(window);
    const auto label = [&](const char* caption) {
        return path_label_of(button_captioned(join, QString::fromUtf8(caption)));
    };
    // The step's centre in the tab's coordinates, which the drag events use, since they are sent
    // to the tab and not to the button.
    const auto center_of = [&](const char* caption) {
        QPushButton* step = button_captioned(join, QString::fromUtf8(caption));
        return step->mapTo(join, step->rect().center());
    };
    const char* params_step = "1) Выберите файл с параметрами слияния";
    const char* first_step = "2) Выберите первый файл с данными";
    const char* second_step = "4) Выберите второй файл с данными";
    const QString first = QString::fromStdString(one_column_book("первая сброса.xlsx"));
    const QString second = QString::fromStdString(one_column_book("вторая сброса.xlsx"));
    drop_on(join, {first, second});
    // The parameters step stands first and takes a workbook too, yet a drop that is not aimed must
    // pass it over.
    EXPECT_EQ(label(params_step)->text().toStdString(), "не выбран");
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));
    EXPECT_EQ(label(second_step)->toolTip(), QDir::toNativeSeparators(second));

    // Both data steps chosen: a workbook dropped beside the steps fills nothing and says why.
    const QString params = QString::fromStdString(one_column_book("параметры сброса.xlsx"));
    // The answer before the drop: the drag stays accepted, but with no copy action, while the
    // status line explains what to do.
    EXPECT_EQ(drag_answer(join, {params}), Qt::IgnoreAction);
    EXPECT_EQ(window.status_text().toStdString(),
              "Перетащите «параметры сброса.xlsx» на шаг, который он должен заполнить");
    // Dropping all the same must change nothing, neither the empty parameters step nor the data
    // steps.
    drop_on(join, {params});
    EXPECT_EQ(label(params_step)->text().toStdString(), "не выбран");
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));

    // Aimed at a step, it goes there, whether the step is empty or chosen.
    EXPECT_EQ(drag_answer(join, {params}, center_of(params_step)), Qt::CopyAction);
    // The hint from the earlier drag disappears as soon as the pointer is over a step that can
    // take the file.
    EXPECT_TRUE(window.status_text().isEmpty());
    drop_on(join, {params}, center_of(params_step));
    EXPECT_EQ(label(params_step)->toolTip(), QDir::toNativeSeparators(params));
    const QString replacement = QString::fromStdString(one_column_book("замена сброса.xlsx"));
    // An aimed drop replaces a choice already made, but in that step alone: the first file stays.
    drop_on(join, {replacement}, center_of(second_step));
    EXPECT_EQ(label(second_step)->toolTip(), QDir::toNativeSeparators(replacement));
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));

    // A kind the tab has no step for is refused outright.
    const QString docx = QString::fromStdString(testing::write_file("чужой шаблон.docx", "PK"));
    // This refusal differs from the one above: no event is accepted, because no step of the tab
    // takes this kind at all.
    EXPECT_EQ(drag_answer(join, {docx}), std::nullopt);
    EXPECT_EQ(window.status_text().toStdString(), "Эта вкладка не принимает «чужой шаблон.docx»");
}

// Every tab places dropped workbooks alike: the first empty data step, then the next; a tab with
// one workbook step says why the second fills nothing.
struct WorkbookDropCase {
    const char* tab;  //!< the tab's caption
    const char* first_step;
    const char* second_step;  //!< nullptr: the second workbook fills nothing
};

// One case per operation tab; the captions in the list must match those on the screen letter by
// letter, as the steps are found by them.
class WorkbookDrop : public ::testing::TestWithParam<WorkbookDropCase> {};

TEST_P(WorkbookDrop, FillsTheDataStepsInOrder) {
    const WorkbookDropCase& c = GetParam();
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    QWidget* tab = tab_captioned(window, QString::fromUtf8(c.tab));
    ASSERT_NE(tab, nullptr) << c.tab;
    window.notebook()->setCurrentWidget(tab);
    settle();
    const QString first = QString::fromStdString(one_column_book("первая книга.xlsx"));
    const QString second = QString::fromStdString(one_column_book("вторая книга.xlsx"));
    // Two workbooks in one drop, without aiming, so their order alone decides which step gets
    // which.
    drop_on(tab, {first, second});
    QPushButton* first_step = button_captioned(tab, QString::fromUtf8(c.first_step));
    ASSERT_NE(first_step, nullptr);
    EXPECT_EQ(path_label_of(first_step)->toolTip(), QDir::toNativeSeparators(first));
    int chosen = 0;
    // Counts the labels that no longer show the "nothing chosen" text, each adding 0 or 1, so a
    // workbook that landed in an unexpected step is noticed too.
    for (auto* label : tab->findChildren<PathLabel*>())
        chosen += label->text() != QString::fromUtf8(kNothingChosen);
    if (c.second_step) {
        QPushButton* second_step = button_captioned(tab, QString::fromUtf8(c.second_step));
        ASSERT_NE(second_step, nullptr);
        EXPECT_EQ(path_label_of(second_step)->toolTip(), QDir::toNativeSeparators(second));
        EXPECT_EQ(chosen, 2);
    } else {
        EXPECT_EQ(chosen, 1);
        // The hint names the second workbook, since the first has found its place.
        EXPECT_EQ(window.status_text().toStdString(),
                  "Перетащите «вторая книга.xlsx» на шаг, который он должен заполнить");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, WorkbookDrop,
    ::testing::Values(
        WorkbookDropCase{"Обработка\nсписка", "1) Выберите файл", nullptr},
        WorkbookDropCase{"Разделение\n таблицы", "2) Выберите файл с таблицей", nullptr},
        WorkbookDropCase{"Создание\nдокументов", "2) Выберите файл с данными", nullptr},
        WorkbookDropCase{"Пакетное создание\nдокументов", "2) Выберите файл с данными", nullptr},
        WorkbookDropCase{"Обработка\nдат рождения", "1) Выберите файл с данными", nullptr},
        WorkbookDropCase{"Подсчет\nданных", "1) Выберите файл с данными", nullptr},
        WorkbookDropCase{"Слияние\n2 таблиц", "2) Выберите первый файл с данными",
                         "4) Выберите второй файл с данными"},
        WorkbookDropCase{"Извлечение\nданных", "1) Выбрать файл с параметрами", nullptr},
        WorkbookDropCase{"Обработка\nотчетов", "1) Выберите файл c параметрами", nullptr},
        WorkbookDropCase{"Слияние\nфайлов", "3) Выберите эталонный файл", nullptr},
        WorkbookDropCase{"Склонение ФИО\nпо падежам", "1) Выберите файл с данными", nullptr},
        WorkbookDropCase{"Разница\n2 таблиц", "1) Выберите файл с первой таблицей",
                         "3) Выберите файл со второй таблицей"},
        WorkbookDropCase{"Сводные\nтаблицы", "1) Выберите файл с данными", nullptr}));

TEST(ChoiceSteps, TheMergeParametersTakeADropOnlyInVariantV) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    auto* merge = open_tab<UnionTab>(window);
    ASSERT_NE(merge, nullptr);
    const QString params = QString::fromStdString(one_column_book("параметры варианта В.xlsx"));
    // With the reference already set, a parameter workbook that is not accepted cannot slip into
    // that step unnoticed.
    merge->set_reference(QString::fromStdString(one_column_book("эталон варианта В.xlsx")));
    QPushButton* step = merge->params_button();
    const QPoint on_step = step->mapTo(merge, step->rect().center());
    drop_on(merge, {params}, on_step);
    // The refusal comes as a box through the runner, so the test waits for it like for any run.
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{"error: Выберите вариант слияния В и попробуйте снова "}));
    EXPECT_EQ(path_label_of(step)->text().toStdString(), "не выбран");
    // Index 2 is the third variant, В, the one the message asks for; the same drop now fills the
    // step.
    merge->variant()->button(2)->setChecked(true);
    drop_on(merge, {params}, on_step);
    EXPECT_EQ(path_label_of(step)->toolTip(), QDir::toNativeSeparators(params));
}

TEST(LongRuns, CancelStopsAtTheNextSafePointAndKeepsTheFinishedFiles) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    const std::string folder = testing::fresh_folder("отмена");
    constexpr int kParts = 40;
    // Written by the run and read by the test, which are on different threads, hence atomic.
    std::atomic<int> written{0};
    // The window as context object makes the handler run in the window's thread, where pressing a
    // button is allowed.
    QObject::connect(&window.runner(), &OperationRunner::progressed, &window,
                     [&](qint64 done, qint64) {
                         // Acts on the third report alone, so cancel is pressed at one known point
                         // of the run.
                         if (done != 3) return;
                         EXPECT_TRUE(window.cancel_button()->isVisible());
                         window.cancel_button()->click();
                     });
    auto* split = tab_of<SplitTab>(window);
    // A split of many workbooks: one saved between safe points, with its progress.
    window.runner().run(split, [&](Reporter& reporter) {
        run_or_stop(reporter, [&] {
            reporter.report_output_folder(folder);
            OutputFolder out(folder, SaveFailureTexts{"занят {name}", "сбой"});
            for (int part = 1; part <= kParts; ++part) {
                // Asked between two workbooks, so a cancelled run never stops in the middle of
                // writing one.
                stop_if_cancelled(reporter);
                ResultWorkbook book;
                ResultSheet& sheet = book.sheets().front();
                // Rows 0 to 199 are filled. Row 0 counts as the heading when the file is read
                // back, which is why 199 data rows are expected below.
                for (std::uint32_t row = 0; row < 200; ++row) sheet.set(row, 0, Value(part));
                out.save(book, "Часть " + std::to_string(part) + ".xlsx");
                ++written;
                reporter.progress(static_cast<std::size_t>(part), kParts);
                // The user's press reaches the run before it goes on.
                for (int wait = 0; part == 3 && !reporter.cancel_requested() && wait < 2000; ++wait)
                    QThread::msleep(5);
            }
            reporter.success(kMessageTitle, "готово");
        });
    });
    wait_until_idle(window.runner());
    // Parts 1 to 3 are saved, cancel is seen at the start of round 4, and nothing more is written.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{
                  "info: Операция отменена. Готовые файлы сохранены в папке\n" +
                  QDir::toNativeSeparators(QString::fromStdString(folder)).toStdString()}));
    // A cancelled run is told in a plain box, without the success box's folder.
    EXPECT_TRUE(presenter.success_folders.empty());
    // Only whole workbooks are left, and no temporary file.
    EXPECT_EQ(testing::files_in(folder),
              (std::vector<std::string>{"Часть 1.xlsx", "Часть 2.xlsx", "Часть 3.xlsx"}));
    for (const std::string& name : testing::files_in(folder)) {
        const auto table = read_sheet(folder + "/" + name);
        ASSERT_TRUE(table.ok()) << name;
        // Each file left behind must open and hold all its rows, not merely exist.
        EXPECT_EQ(table->row_count(), 199u);
    }
    EXPECT_FALSE(window.cancel_button()->isVisible());
    EXPECT_TRUE(window.status_text().isEmpty());
}

// The real split into separate files, cancelled from the window while it writes its parts.
TEST(LongRuns, ACancelledSplitLeavesOnlyCompleteWorkbooks) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    constexpr int kGroups = 300, kRowsPerGroup = 20;
    testing::TextGrid rows{{"Группа", "Номер"}};
    // The group number is the row number modulo 300, so each of the 300 groups gets 20 of the 6000
    // rows, spread over the whole table.
    for (int row = 0; row < kGroups * kRowsPerGroup; ++row)
        rows.push_back({"Группа " + std::to_string(row % kGroups), std::to_string(row)});
    const std::string book = testing::text_grid_book(rows, "Лист1", "группы.xlsx");
    const std::string folder = testing::fresh_folder("отмена разделения");
    auto* split = tab_of<SplitTab>(window);
    split->variant()->button(1)->setChecked(true);  // Б) separate files
    split->set_file(QString::fromStdString(book));
    split->set_folder(QString::fromStdString(folder));
    split->column_entry()->setText(QStringLiteral("1"));
    QObject::connect(&window.runner(), &OperationRunner::progressed, &window,
                     [&](qint64 done, qint64) {
                         // Here the run does not wait for the press, so it may finish some more
                         // parts before it notices.
                         if (done == 3) window.cancel_button()->click();
                     });
    split->action()->click();
    wait_until_idle(window.runner());

    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{
                  "info: Операция отменена. Готовые файлы сохранены в папке\n" +
                  QDir::toNativeSeparators(QString::fromStdString(folder)).toStdString()}));
    const std::vector<std::string> left = testing::files_in(folder);
    // At least the three reported parts, and fewer than 300, or the cancel came to nothing. The
    // exact number depends on timing.
    EXPECT_GE(left.size(), 3u);
    EXPECT_LT(left.size(), static_cast<std::size_t>(kGroups));
    for (const std::string& name : left) {
        // A temporary file left by an interrupted save would show up here by its suffix.
        ASSERT_EQ(QFileInfo(QString::fromStdString(name)).suffix().toStdString(), "xlsx") << name;
        const auto part = read_sheet(folder + "/" + name);
        ASSERT_TRUE(part.ok()) << name;
        // Twenty rows in each file: the cancelled split has left no part half filled.
        EXPECT_EQ(part->row_count(), static_cast<std::size_t>(kRowsPerGroup)) << name;
    }
}

TEST(LongRuns, TheStatusBarNamesTheRunningTabAndSaysNothingOverItsBoxes) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    std::vector<std::string> status_over_boxes;
    // Reads the status at the very moment a box is shown, which a check after the run could not
    // do.
    presenter.on_box = [&] { status_over_boxes.push_back(window.status_text().toStdString()); };
    auto* split = tab_of<SplitTab>(window);
    split->action()->click();  // no selections: only the choose message
    // Checked right after the click, before any event is processed. The name is the tab's caption
    // put on one line.
    EXPECT_EQ(window.status_text().toStdString(), "Выполняется: Разделение таблицы");
    wait_until_idle(window.runner());
    // One box was shown, and the status line was already empty by then.
    EXPECT_EQ(status_over_boxes, (std::vector<std::string>{""}));
    EXPECT_TRUE(window.status_text().isEmpty());

    std::atomic<bool> release{false};
    // The run is held until the flag is set, so the checks below certainly see it running.
    window.runner().run(tab_of<SvodTab>(window), [&](Reporter&) {
        while (!release) QThread::msleep(5);
    });
    EXPECT_EQ(window.status_text().toStdString(), "Выполняется: Сводные таблицы");
    EXPECT_TRUE(window.cancel_button()->isVisible());
    // Must be set before the wait: until then the run cannot end.
    release = true;
    wait_until_idle(window.runner());
    EXPECT_TRUE(window.status_text().isEmpty());
}

TEST(AfterARun, TheSuccessBoxCarriesTheReportedFolder) {
    RecordingPresenter presenter;
    OperationRunner runner(presenter);
    // The first success comes before a folder is reported and the second after it, so the two
    // kinds of box are told apart within one run.
    runner.run([](Reporter& reporter) {
        reporter.success(kMessageTitle, "без папки");
        reporter.report_output_folder("/результаты/сегодня");
        reporter.success(kMessageTitle, "готово");
    });
    wait_until_idle(runner);
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: без папки", "info: готово"}));
    // Both texts are among the boxes, but one folder is recorded: the first success went through
    // present and not present_success.
    EXPECT_EQ(presenter.success_folders,
              (std::vector<std::string>{
                  QDir::toNativeSeparators(QStringLiteral("/результаты/сегодня")).toStdString()}));
}

// A list preparation with every option off: while its success box is up, the folder holds the
// three workbooks it wrote, none of them empty, and no name claimed for a workbook not made.
TEST(AfterARun, TheFolderHoldsOnlyTheWrittenFilesWhileTheSuccessBoxIsUp) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    const std::string folder = testing::fresh_folder("список без опций");
    auto* list = tab_of<ListTab>(window);
    list->set_file(QString::fromStdString(testing::text_grid_book(
        {{"Группа", "Город"}, {"А", "Тверь"}, {"Б", "Тверь"}}, "Список", "люди.xlsx")));
    list->set_folder(QString::fromStdString(folder));
    std::vector<std::string> files_at_box;
    std::vector<qint64> sizes_at_box;
    // The folder is listed from inside the box, because a placeholder tidied away after the run
    // would be missed by a later look.
    presenter.on_box = [&] {
        files_at_box = testing::files_in(folder);
        for (const std::string& name : files_at_box)
            sizes_at_box.push_back(QFileInfo(QString::fromStdString(folder + "/" + name)).size());
    };
    EXPECT_EQ(boxes_after_press(window, presenter, list->action()),
              (std::vector<std::string>{"info: Данные успешно обработаны"}));
    ASSERT_EQ(files_at_box.size(), 3u);
    // The indexes rest on the names being in order: "К" comes before "О", and "Об" before "Ош".
    EXPECT_EQ(files_at_box[0].rfind("Количество ", 0), 0u) << files_at_box[0];
    EXPECT_EQ(files_at_box[1].rfind("Обработанный люди ", 0), 0u) << files_at_box[1];
    EXPECT_EQ(files_at_box[2], "Ошибок люди.xlsx");
    // A size of zero would mean a name that was claimed but not yet written.
    for (qint64 size : sizes_at_box) EXPECT_GT(size, 0);
}

// Presses a button of the success box once it is shown.
void press_in_next_box(const QString& caption, std::vector<std::string>& seen) {
    // A box blocks its caller in an event loop of its own, so the press is queued beforehand and
    // fires inside that loop. The vector is held by reference and must outlive the timer.
    QTimer::singleShot(0, [caption, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a box in front nothing is recorded, and the empty vector tells the test so.
        if (!box) return;
        for (QAbstractButton* button : box->buttons()) seen.push_back(button->text().toStdString());
        // The box's text goes in after the button captions, so seen.back() is the text.
        seen.push_back(box->text().toStdString());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == caption) button->click();
    });
}

TEST(AfterARun, OpenFolderHandsTheFolderToTheFileManager) {
    std::vector<QString> opened;
    QWidget parent;
    // Stands in for the file manager: it records the folder, and true reports that it was opened.
    DialogPresenter dialogs(&parent, [&](const QString& folder) {
        opened.push_back(folder);
        return true;
    });
    std::vector<std::string> seen;
    press_in_next_box(QString::fromUtf8(kOpenFolderCaption), seen);
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"),
                            QStringLiteral("/результаты"));
    ASSERT_EQ(opened, (std::vector<QString>{QStringLiteral("/результаты")}));
    EXPECT_EQ(seen.back(), "Готово");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Открыть папку"), seen.end());

    // Closing the box with its other button opens nothing.
    seen.clear();
    // Schedules the other button this time; the count of one at the end shows that the second
    // folder was not opened.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"),
                            QStringLiteral("/другая"));
    EXPECT_EQ(opened.size(), 1u);
}

// Where the system cannot open a folder, the user gets its path to copy.
TEST(AfterARun, AFolderTheSystemCannotOpenIsShownToCopy) {
    QWidget parent;
    int attempts = 0;
    // Returning false plays a system that cannot open the folder, which brings up the second box.
    DialogPresenter dialogs(&parent, [&](const QString&) {
        ++attempts;
        return false;
    });
    const QString folder = QDir::toNativeSeparators(QStringLiteral("/результаты/за год"));
    std::vector<std::string> second_box;
    QString second_text;
    Qt::TextInteractionFlags flags;
    // Presses "Открыть папку" in the success box, then "Скопировать путь" in the box that follows.
    QTimer presser;
    // Two boxes follow one another within a single call, so a repeating timer is used here instead
    // of one queued press.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* button : box->buttons()) {
            // The first box has the open button and is left at once, so the variables below are
            // filled from the second box alone.
            if (button->text() == QString::fromUtf8(kOpenFolderCaption)) return button->click();
        }
        second_text = box->text();
        flags = box->textInteractionFlags();
        for (QAbstractButton* button : box->buttons())
            second_box.push_back(button->text().toStdString());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QString::fromUtf8(kCopyPathCaption)) button->click();
    });
    presser.start(20);
    // Emptied first, so that the path found there at the end can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"), folder);
    // The failed attempt is not repeated: the user gets the path instead.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(
        second_text.toStdString(),
        "Не удалось открыть папку в файловом менеджере.\nПуть к папке:\n" + folder.toStdString());
    // The text can also be selected with the mouse, as another way to the path besides the button.
    EXPECT_TRUE(flags & Qt::TextSelectableByMouse);
    EXPECT_NE(std::find(second_box.begin(), second_box.end(), "Скопировать путь"),
              second_box.end());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
}

// Closing the window during a run asks whether to cancel it: "Продолжить" lets it go on,
// "Отменить и закрыть" stops it at its next safe point and closes the window once it has ended.
TEST(LongRuns, ClosingDuringARunOffersToCancelAndClose) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    std::atomic<bool> release{false};
    // Starts a run with two ways to end: setting the flag makes it succeed, and a cancel stops it
    // at the check in its loop. It serves both halves of the test.
    const auto start_run = [&] {
        window.runner().run(tab_of<SplitTab>(window), [&](Reporter& reporter) {
            run_or_stop(reporter, [&] {
                while (!release) {
                    stop_if_cancelled(reporter);
                    QThread::msleep(5);
                }
                reporter.success(kMessageTitle, "готово");
            });
        });
    };
    start_run();
    std::vector<std::string> seen;
    // Queued before close(), because close() does not return until the question has been answered.
    press_in_next_box(QString::fromUtf8(kGoOnCaption), seen);
    // False means the window has refused to close, as the run goes on.
    EXPECT_FALSE(window.close());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Операция еще выполняется.\nОтменить ее и закрыть программу?");
    for (const char* caption : {"Отменить и закрыть", "Продолжить"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), caption), seen.end()) << caption;
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.runner().running());
    release = true;
    wait_until_idle(window.runner());
    settle();
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: готово"}));
    EXPECT_TRUE(window.isVisible());

    // The flag is set back, so the second run can end only by being cancelled.
    release = false;
    presenter.boxes.clear();
    start_run();
    seen.clear();
    press_in_next_box(QString::fromUtf8(kCancelAndCloseCaption), seen);
    EXPECT_FALSE(window.close());  // not yet: the run goes to its safe point first
    wait_until_idle(window.runner());
    settle();
    // The run never reported an output folder, so the message is the one for a cancel without
    // files.
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{testing::kCancelledWithoutFilesBox}));
    // The window closes by itself after the run; the test has not called close() again.
    EXPECT_FALSE(window.isVisible());
}

// A run that ends while the close question is up: the question goes first, and the run's box comes
// a moment later, so that a click aimed at "Продолжить" does not land on "Открыть папку".
TEST(LongRuns, TheBoxOfARunEndingUnderTheCloseQuestionComesAfterAPause) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    std::atomic<bool> release{false};
    window.runner().run(tab_of<SplitTab>(window), [&](Reporter& reporter) {
        run_or_stop(reporter, [&] {
            while (!release) QThread::msleep(5);
            reporter.report_output_folder("/результаты");
            reporter.success(kMessageTitle, "готово");
        });
    });
    QElapsedTimer since_release;
    // Queued ahead of close(), so it runs while the question is already in front.
    QTimer::singleShot(0, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().toStdString(), kCloseWhileRunning);
        // Started before the flag is set, so the measured time covers the whole span from the
        // run's release to its box.
        since_release.start();
        release = true;  // the run ends while the question waits for an answer
    });
    qint64 waited = -1;
    // Both start values are failing ones: if the box never came, the checks at the end would not
    // pass by accident.
    bool question_shown_with_box = true;
    presenter.on_box = [&] {
        waited = since_release.elapsed();
        question_shown_with_box = false;
        // Looks at each visible message box, since the presenter itself opens none: one found here
        // must be the question still standing.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                question_shown_with_box = true;
    };
    EXPECT_FALSE(window.close());
    wait_until_idle(window.runner());
    settle();
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: готово"}));
    EXPECT_FALSE(question_shown_with_box);
    // Measured from the release, the time must be at least the pause the window keeps before the
    // box.
    EXPECT_GE(waited, kPauseBeforeBox);
    EXPECT_TRUE(window.isVisible());
}

// The chosen path takes the width the row has, and its tool tip shows the whole of it even while
// another window is active.
TEST(ChoiceSteps, PathsUseTheRoomOfTheirRowAndShowTheirToolTip) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    auto* split = open_tab<SplitTab>(window);
    const QString path =
        QStringLiteral("/home/user/Документы/Отчеты за год/Списки всех отделов.xlsx");
    split->set_file(path);
    settle();
    QLabel* label =
        path_label_of(button_captioned(split, QStringLiteral("2) Выберите файл с таблицей")));
    // At this width the row has room for the whole path, so the label must show it without
    // shortening.
    EXPECT_EQ(label->text(), QDir::toNativeSeparators(path));
    EXPECT_TRUE(fully_shown(label));

    // A second active window takes the activation away, which is the situation in which a tool tip
    // would otherwise not be shown.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    ASSERT_FALSE(window.isActiveWindow());
    QTest::mouseMove(label, label->rect().center());
    // Long enough for the tool tip's wake-up delay to pass with the pointer at rest.
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QDir::toNativeSeparators(path));
    // A tool tip belongs to the whole application, so it is hidden before the next test.
    QToolTip::hideText();
}

// Starting a run leaves the keyboard focus in the current tab, and gives it back to the button.
TEST(LongRuns, TheFocusStaysInTheCurrentTab) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    QApplication::setActiveWindow(&window);
    QWidget* stat = open_tab<StatTab>(window);
    std::atomic<bool> release{false};
    QPushButton* action = stat->findChildren<QPushButton*>(QStringLiteral("action")).front();
    action->setFocus();
    // The starting point has to be certain, because the last check expects the focus back on this
    // very button.
    ASSERT_EQ(QApplication::focusWidget(), action);
    window.runner().run(stat, [&](Reporter&) {
        while (!release) QThread::msleep(5);
    });
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // While the run is on, the focus may be on the tab or on anything inside it, but not on the
    // tab row, where arrow keys would change the page.
    EXPECT_TRUE(focused == stat || stat->isAncestorOf(focused));
    EXPECT_FALSE(window.tab_rows()->isAncestorOf(focused));
    release = true;
    wait_until_idle(window.runner());
    settle();
    // Checked after the events have settled, since the focus returns once the window has handled
    // the end of the run.
    EXPECT_EQ(QApplication::focusWidget(), action);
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
    // The free area leaves out the taskbar and similar panels, so a viewer fitting into it hides
    // nothing under them.
    const QRect free_area = viewer->screen()->availableGeometry();
    // The frame's geometry is compared, title bar and borders included, not just the content.
    EXPECT_TRUE(free_area.contains(viewer->frameGeometry()))
        << viewer->frameGeometry().height() << " " << free_area.height();
    // 90 characters across where the screen is wide enough.
    auto* area = viewer->findChild<QPlainTextEdit*>();
    ASSERT_NE(area, nullptr);
    if (free_area.width() >= 1024) {
        // The width is taken from the digit 0 in the area's own font: at 8 pixels a digit it has
        // to be at least 720.
        EXPECT_GE(area->width(), area->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 90);
    }
    // The viewer is a window of its own, so it is closed here and not left for later tests to
    // find.
    viewer->close();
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
        // A range of zero means the page is no wider than its view; the message gives both widths.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
            << tab << ": page needs " << scroll->widget()->minimumSizeHint().width()
            << ", view has " << scroll->viewport()->width();
    }
}

// Grabs every tab at the two sizes users meet most into the folder SORNELA_SCREENS names.
TEST(Screenshots, EveryTabAtTwoSizes) {
    const QString folder = qEnvironmentVariable("SORNELA_SCREENS");
    // Without the variable there is nowhere to save to, so an ordinary test run passes this over.
    if (folder.isEmpty()) GTEST_SKIP() << "SORNELA_SCREENS names no folder";
    QDir().mkpath(folder);
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        show_at(window, size.width(), size.height());
        for (int tab = 0; tab < window.notebook()->count(); ++tab) {
            window.notebook()->setCurrentIndex(tab);
            settle();
            // The tab number starts at 1 and has two digits: the first tab at the larger size
            // gives "1366x768_tab01.png".
            const QString name = QStringLiteral("%1x%2_tab%3.png")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(tab + 1, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name)));
        }
    }
    // A running split with its chosen paths, its progress and its cancel button.
    auto* split = tab_of<SplitTab>(window);
    // A long path, so the picture shows how the label deals with one; the file itself is not
    // opened, as the run below does not read it.
    split->set_file(QStringLiteral(
        "/home/user/Документы/Отчеты за год/Списки сотрудников всех отделов на 1 января.xlsx"));
    split->set_folder(QStringLiteral("/home/user/Результаты"));
    window.notebook()->setCurrentWidget(tab_of<SplitTab>(window));
    std::atomic<bool> release{false};
    window.runner().run(split, [&](Reporter& reporter) {
        // Reports 40 of 100 and then holds the run, so the progress stands still while the picture
        // is taken.
        reporter.progress(40, 100);
        while (!release) QThread::msleep(5);
    });
    // Lets the window handle the progress report sent from the run's thread before it is grabbed.
    QTest::qWait(50);
    // The window still has the last size of the loop above, which is why the name says 1024x600.
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("1024x600_running.png"))));
    release = true;
    wait_until_idle(window.runner());
}

}  // namespace
}  // namespace sornela::app
