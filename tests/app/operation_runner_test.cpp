// Runs started from the window: cancel, the status bar, the success box and its folder, closing
// the window during a run, the keyboard focus.
#include "app/operation_runner.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "app/list_tab.h"
#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/tab_rows.h"
#include "run/operation_kit.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"

namespace sornela::app {
namespace {

// These tests start work through OperationRunner and check what the user sees while it runs and
// after it ends. The work runs on a thread other than the window's, so the tests steer it with
// atomic flags and wait for wait_until_idle before checking results. The presenter records boxes
// as plain strings instead of showing them, and its on_box hook captures the state at the moment a
// box would appear. The tests of the real success box and of the close question meet real message
// boxes, which block the caller, so each press is scheduled beforehand on a timer.
TEST(LongRuns, CancelStopsAtTheNextSafePointAndKeepsTheFinishedFiles) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    const std::string folder = testing::fresh_folder("отмена");
    constexpr int kParts = 40;
    // Atomic because the run's thread counts while the test thread reads.
    std::atomic<int> written{0};
    // The window is the context object, so the slot runs on the window's thread, where its button
    // may be touched, even if the signal comes from the run's thread.
    QObject::connect(&window.runner(), &OperationRunner::progressed, &window,
                     [&](qint64 done, qint64) {
                         // Exactly one report has done == 3, so cancel is pressed once.
                         if (done != 3) return;
                         EXPECT_TRUE(window.cancel_button()->isVisible());
                         window.cancel_button()->click();
                     });
    auto* split = tab_of<SplitTab>(window);
    // A split of many workbooks: one saved between safe points, with its progress.
    window.runner().run(split, [&](Reporter& reporter) {
        // run_or_stop and stop_if_cancelled work as a pair: once cancel is requested, the safe
        // point leaves the whole body, so nothing after it runs, including the success call at the
        // end.
        run_or_stop(reporter, [&] {
            // Reported before the first save, because the box of a cancelled run names this
            // folder.
            reporter.report_output_folder(folder);
            OutputFolder out(folder, SaveFailureTexts{"занят {name}", "сбой"});
            for (int part = 1; part <= kParts; ++part) {
                // The safe point stands before the workbook of this part is begun. A press during
                // part 3 is seen at the top of part 4, so parts 1 to 3 are complete and part 4 has
                // no file at all.
                stop_if_cancelled(reporter);
                ResultWorkbook book;
                ResultSheet& sheet = book.sheets().front();
                for (std::uint32_t row = 0; row < 200; ++row) sheet.set(row, 0, Value(part));
                out.save(book, "Часть " + std::to_string(part) + ".xlsx");
                ++written;
                // The report for part 3 makes the window press cancel. The loop below then holds
                // the run for up to 2000 waits of 5 ms, about 10 seconds, so it cannot write part
                // 4 before the press arrives.
                reporter.progress(static_cast<std::size_t>(part), kParts);
                // The user's press reaches the run before it goes on.
                for (int wait = 0; part == 3 && !reporter.cancel_requested() && wait < 2000; ++wait)
                    QThread::msleep(5);
            }
            reporter.success(kMessageTitle, "готово");
        });
    });
    // The run uses this test's locals by reference, so it must have ended before they are checked
    // or go out of scope.
    wait_until_idle(window.runner());
    EXPECT_EQ(written, 3);
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{
                  "info: Операция отменена. Готовые файлы сохранены в папке\n" +
                  QDir::toNativeSeparators(QString::fromStdString(folder)).toStdString()}));
    // The box of a cancelled run names the folder in its text only; it does not go out as a
    // success box with a folder to open.
    EXPECT_TRUE(presenter.success_folders.empty());
    // Only whole workbooks are left, and no temporary file.
    EXPECT_EQ(testing::files_in(folder),
              (std::vector<std::string>{"Часть 1.xlsx", "Часть 2.xlsx", "Часть 3.xlsx"}));
    for (const std::string& name : testing::files_in(folder)) {
        const auto table = read_sheet(folder + "/" + name);
        ASSERT_TRUE(table.ok()) << name;
        // Rows 0 to 199 were written and row 0 is read as the header, which leaves 199.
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
    // 6000 data rows: rows 0, 300, 600 and so on fall into "Группа 0", so each group gets exactly
    // 20. With 300 parts to write, a press at the third comes long before the last.
    constexpr int kGroups = 300, kRowsPerGroup = 20;
    testing::Grid rows{{"Группа", "Номер"}};
    for (int row = 0; row < kGroups * kRowsPerGroup; ++row)
        rows.push_back({"Группа " + std::to_string(row % kGroups), std::to_string(row)});
    const std::string book = testing::text_grid_book(rows, "Лист1", "группы.xlsx");
    const std::string folder = testing::fresh_folder("отмена разделения");
    auto* split = tab_of<SplitTab>(window);
    split->variant()->button(1)->setChecked(true);  // Б) separate files
    split->set_file(QString::fromStdString(book));
    split->set_folder(QString::fromStdString(folder));
    // Columns are counted from one here, so 1 is "Группа" and each group becomes one workbook.
    split->column_entry()->setText(QStringLiteral("1"));
    QObject::connect(&window.runner(), &OperationRunner::progressed, &window,
                     [&](qint64 done, qint64) {
                         // Unlike the test above, the run does not wait for the press, so a few
                         // more parts may be written before it stops.
                         if (done == 3) window.cancel_button()->click();
                     });
    split->action()->click();
    wait_until_idle(window.runner());

    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{
                  "info: Операция отменена. Готовые файлы сохранены в папке\n" +
                  QDir::toNativeSeparators(QString::fromStdString(folder)).toStdString()}));
    const std::vector<std::string> left = testing::files_in(folder);
    // Only bounds can be checked: three parts were done at the press, and the run must stop before
    // all 300.
    EXPECT_GE(left.size(), 3u);
    EXPECT_LT(left.size(), static_cast<std::size_t>(kGroups));
    for (const std::string& name : left) {
        // A leftover under another extension would mean a save was cut short.
        ASSERT_EQ(QFileInfo(QString::fromStdString(name)).suffix().toStdString(), "xlsx") << name;
        const auto part = read_sheet(folder + "/" + name);
        ASSERT_TRUE(part.ok()) << name;
        // All 20 rows of the group must be there; a part that opens but holds fewer rows would be
        // a partial file.
        EXPECT_EQ(part->row_count(), static_cast<std::size_t>(kRowsPerGroup)) << name;
    }
}

TEST(LongRuns, TheStatusBarNamesTheRunningTabAndSaysNothingOverItsBoxes) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    std::vector<std::string> status_over_boxes;
    // Reads the status text at the moment the box is presented; after the run it would be empty
    // anyway and prove nothing.
    presenter.on_box = [&] { status_over_boxes.push_back(window.status_text().toStdString()); };
    auto* split = tab_of<SplitTab>(window);
    split->action()->click();  // no selections: only the choose message
    // Checked before events are processed again, so the press itself must have set the text.
    EXPECT_EQ(window.status_text().toStdString(), "Выполняется: Разделение таблицы");
    wait_until_idle(window.runner());
    // One entry, and it is empty: the run's text was already gone when its only box came up.
    EXPECT_EQ(status_over_boxes, (std::vector<std::string>{""}));
    EXPECT_TRUE(window.status_text().isEmpty());

    // Holds the second run open for as long as the checks below need it.
    std::atomic<bool> release{false};
    window.runner().run(tab_of<SvodTab>(window), [&](Reporter&) {
        while (!release) QThread::msleep(5);
    });
    EXPECT_EQ(window.status_text().toStdString(), "Выполняется: Сводные таблицы");
    EXPECT_TRUE(window.cancel_button()->isVisible());
    release = true;
    wait_until_idle(window.runner());
    EXPECT_TRUE(window.status_text().isEmpty());
}

// A success box carries the folder reported so far, so the order of the calls inside the run
// decides which box gets one.
TEST(AfterARun, TheSuccessBoxCarriesTheReportedFolder) {
    RecordingPresenter presenter;
    OperationRunner runner(presenter);
    runner.run([](Reporter& reporter) {
        reporter.success(kMessageTitle, "без папки");
        // Reported between the two success calls: the first box goes without a folder and the
        // second has it.
        reporter.report_output_folder("/результаты/сегодня");
        reporter.success(kMessageTitle, "готово");
    });
    wait_until_idle(runner);
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: без папки", "info: готово"}));
    // A single entry for two boxes: the box without a folder adds none. The path arrives with the
    // system's own separators.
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
    // The folder is listed while the box is up, since a file that is removed later would not show
    // in a listing made after the run.
    presenter.on_box = [&] {
        files_at_box = testing::files_in(folder);
        for (const std::string& name : files_at_box)
            sizes_at_box.push_back(QFileInfo(QString::fromStdString(folder + "/" + name)).size());
    };
    EXPECT_EQ(boxes_after_press(window, presenter, list->action()),
              (std::vector<std::string>{"info: Данные успешно обработаны"}));
    // Stops here on a wrong count, because the lines below index three entries.
    ASSERT_EQ(files_at_box.size(), 3u);
    // rfind with position 0 returns 0 only when the name starts with this text, so the rest of the
    // name is left open.
    EXPECT_EQ(files_at_box[0].rfind("Количество ", 0), 0u) << files_at_box[0];
    EXPECT_EQ(files_at_box[1].rfind("Обработанный люди ", 0), 0u) << files_at_box[1];
    EXPECT_EQ(files_at_box[2], "Ошибок люди.xlsx");
    for (qint64 size : sizes_at_box) EXPECT_GT(size, 0);
}

// Presses a button of the success box once it is shown.
void press_in_next_box(const QString& caption, std::vector<std::string>& seen) {
    // The zero timer fires when events are next processed, which is inside the box's own loop. So
    // this must be called before the call that shows the box, and `seen` must live until then. It
    // fires once and does nothing if no message box is up.
    QTimer::singleShot(0, [caption, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Captions go in first and the box text last, so callers find the text in seen.back().
        // Both are read before the click, which closes the box.
        for (QAbstractButton* button : box->buttons()) seen.push_back(button->text().toStdString());
        seen.push_back(box->text().toStdString());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == caption) button->click();
    });
}

TEST(AfterARun, OpenFolderHandsTheFolderToTheFileManager) {
    std::vector<QString> opened;
    QWidget parent;
    // Stands in for the file manager: it notes the folder, and true reports that the folder was
    // opened.
    DialogPresenter dialogs(&parent, [&](const QString& folder) {
        opened.push_back(folder);
        return true;
    });
    std::vector<std::string> seen;
    // Scheduled first, because present_success does not return until the box is answered.
    press_in_next_box(QString::fromUtf8(kOpenFolderCaption), seen);
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"),
                            QStringLiteral("/результаты"));
    ASSERT_EQ(opened, (std::vector<QString>{QStringLiteral("/результаты")}));
    EXPECT_EQ(seen.back(), "Готово");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Открыть папку"), seen.end());

    // Closing the box with its other button opens nothing.
    seen.clear();
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"),
                            QStringLiteral("/другая"));
    // Still only the folder from the first box; "/другая" was never handed over.
    EXPECT_EQ(opened.size(), 1u);
}

// Where the system cannot open a folder, the user gets its path to copy.
TEST(AfterARun, AFolderTheSystemCannotOpenIsShownToCopy) {
    QWidget parent;
    int attempts = 0;
    // Returning false is what brings up the second box with the path.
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
    // A repeating timer, since two boxes come one after the other and a single shot would serve
    // only the first. Ticks with no box up do nothing.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* button : box->buttons()) {
            // This caption marks the success box. Returning here keeps its text and buttons out of
            // what is recorded for the second box.
            if (button->text() == QString::fromUtf8(kOpenFolderCaption)) return button->click();
        }
        // Read before the click below closes the box.
        second_text = box->text();
        flags = box->textInteractionFlags();
        for (QAbstractButton* button : box->buttons())
            second_box.push_back(button->text().toStdString());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QString::fromUtf8(kCopyPathCaption)) button->click();
    });
    presser.start(20);
    // Emptied first, so that a path left from earlier cannot satisfy the check at the end.
    QGuiApplication::clipboard()->clear();
    dialogs.present_success(QString::fromUtf8(kMessageTitle), QStringLiteral("Готово"), folder);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(
        second_text.toStdString(),
        "Не удалось открыть папку в файловом менеджере.\nПуть к папке:\n" + folder.toStdString());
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
    // Used twice, with `release` deciding how the run ends: true lets it reach its success box,
    // while false keeps it at a safe point that is checked about every 5 ms.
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
    press_in_next_box(QString::fromUtf8(kGoOnCaption), seen);
    // close() returns false when the window refuses to close, here because the answer was to go
    // on.
    EXPECT_FALSE(window.close());
    // back() on an empty vector is undefined, so the test stops first if no box was seen.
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

    // Must be reset before the second start, or that run would finish at once and leave nothing to
    // cancel.
    release = false;
    presenter.boxes.clear();
    start_run();
    seen.clear();
    press_in_next_box(QString::fromUtf8(kCancelAndCloseCaption), seen);
    EXPECT_FALSE(window.close());  // not yet: the run goes to its safe point first
    wait_until_idle(window.runner());
    settle();
    // No folder was reported in this run, so the cancel box speaks of no files.
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{testing::kCancelledWithoutFilesBox}));
    // Nobody calls close() a second time: the window closes by itself once the cancelled run has
    // ended.
    EXPECT_FALSE(window.isVisible());
}

// A run that ends while the close question is up: the question goes first, and the run's box comes
// a moment later, so that a click aimed at "Продолжить" does not land on "Открыть папку".
TEST(LongRuns, TheBoxOfARunEndingUnderTheCloseQuestionComesAfterAPause) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.show();
    std::atomic<bool> release{false};
    // This run has no safe point, so only `release` ends it.
    window.runner().run(tab_of<SplitTab>(window), [&](Reporter& reporter) {
        run_or_stop(reporter, [&] {
            while (!release) QThread::msleep(5);
            reporter.report_output_folder("/результаты");
            reporter.success(kMessageTitle, "готово");
        });
    });
    QElapsedTimer since_release;
    QTimer::singleShot(0, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text().toStdString(), kCloseWhileRunning);
        since_release.start();
        release = true;  // the run ends while the question waits for an answer
    });
    // Both starting values are failing ones: if on_box is never called, -1 and true make the
    // checks below fail.
    qint64 waited = -1;
    bool question_shown_with_box = true;
    presenter.on_box = [&] {
        waited = since_release.elapsed();
        question_shown_with_box = false;
        // The presenter only records, so a visible QMessageBox here can only be the close
        // question.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                question_shown_with_box = true;
    };
    // No button of the question is pressed. It goes away when the run ends, and that counts as not
    // closing the window.
    EXPECT_FALSE(window.close());
    wait_until_idle(window.runner());
    settle();
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: готово"}));
    EXPECT_FALSE(question_shown_with_box);
    // Measured in milliseconds from the release, which happened while the question was still up.
    EXPECT_GE(waited, kPauseBeforeBox);
    EXPECT_TRUE(window.isVisible());
}

// Starting a run leaves the keyboard focus in the current tab, and gives it back to the button.
TEST(LongRuns, TheFocusStaysInTheCurrentTab) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    // Qt reports a focus widget only while one of the application's windows is active.
    QApplication::setActiveWindow(&window);
    QWidget* stat = open_tab<StatTab>(window);
    std::atomic<bool> release{false};
    QPushButton* action = stat->findChildren<QPushButton*>(QStringLiteral("action")).front();
    action->setFocus();
    // The starting point must hold, or the focus coming back at the end would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), action);
    window.runner().run(stat, [&](Reporter&) {
        while (!release) QThread::msleep(5);
    });
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // Either the tab itself or something inside it may hold the focus during the run.
    EXPECT_TRUE(focused == stat || stat->isAncestorOf(focused));
    // The focus must not move on to the tab buttons either.
    EXPECT_FALSE(window.tab_rows()->isAncestorOf(focused));
    release = true;
    wait_until_idle(window.runner());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), action);
}

}  // namespace
}  // namespace sornela::app
