// The tabs know the chosen table: column and sheet pickers, column numbers resolved, a preview,
// and the template check with its question before generating.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <functional>
#include <optional>

#include "app/batch_tab.h"
#include "app/choice_steps.h"
#include "app/column_numbers_hint.h"
#include "app/diff_tab.h"
#include "app/documents_tab.h"
#include "app/list_tab.h"
#include "app/main_window.h"
#include "app/name_picker.h"
#include "app/picker_fixtures.h"
#include "app/recording_presenter.h"
#include "app/sheet_preview.h"
#include "app/split_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/template_check_panel.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela::app {
namespace {

using testing::WorkbookFixture;

// These tests choose a workbook or a template through a tab's selection step and check how its
// entries, hints, preview and template check react. The choice is answered by Dialogs, the file is
// read in the background, and wait_for holds the test until the result reaches the widgets; checks
// made before that would see empty names. Tests that look at size, colour or focus show the window
// first, while others ask isVisibleTo, which works in a window never shown. A replaced question
// function is put back at the end of its test.
NamePicker* picker_of(QLineEdit* entry) { return entry->findChild<NamePicker*>(); }

QStringList drop_down_texts(const NamePicker& picker) { return picker.drop_down()->shown(); }

TEST(Pickers, TheColumnEntryOffersTheHeadersAndInsertsThemExactly) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    {
        // The prepared answer is needed only for the click; reading the file goes on after the
        // block ends.
        Dialogs dialogs({people_book("Люди.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    NamePicker* picker = tab->name_column_picker();
    // The headers arrive some time after the click, so nothing about the names can be checked
    // before this.
    ASSERT_TRUE(wait_for([&] { return !picker->names().isEmpty(); }));
    const QStringList headers{QStringLiteral("ФИО"), QStringLiteral("Дата рождения"),
                              QStringLiteral("СНИЛС")};
    EXPECT_EQ(picker->names(), headers);
    EXPECT_EQ(drop_down_texts(*picker), headers);

    // Completion sets letter case aside and inserts the header as it is written.
    QCompleter* completer = tab->name_column_entry()->completer();
    // The entry must use the picker's own completer, or the checks below would test a different
    // one.
    ASSERT_EQ(completer, picker->completer());
    completer->setCompletionPrefix(QStringLiteral("дата"));
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("Дата рождения"));
    // Emits the list's signal directly, as a click on its second row would.
    picker->drop_down()->list()->itemClicked(picker->drop_down()->list()->item(1));
    EXPECT_EQ(tab->name_column_entry()->text(), QStringLiteral("Дата рождения"));
    EXPECT_FALSE(picker->mismatched());
    EXPECT_TRUE(tab->name_column_entry()->styleSheet().isEmpty());

    // A name off by a space and letter case shows, naming the closest header.
    tab->name_column_entry()->setText(QStringLiteral("фио "));
    // Completion ignores letter case but the comparison does not: "фио " differs from "ФИО" in
    // case and in the trailing space.
    EXPECT_TRUE(picker->mismatched());
    EXPECT_TRUE(tab->name_column_entry()->styleSheet().contains(QStringLiteral("border")));
    EXPECT_EQ(tab->name_column_entry()->toolTip(),
              QStringLiteral("Такого названия нет. Возможно, имелось в виду: «ФИО»"));
    EXPECT_EQ(tab->name_column_entry()->text(), QStringLiteral("фио "));  // kept as typed
}

TEST(Pickers, ColumnNumbersAreNamedByEachTabsRule) {
    const QStringList headers{QStringLiteral("ФИО"), QStringLiteral("Дата рождения"),
                              QStringLiteral("СНИЛС")};
    struct Case {
        const char* typed;
        ColumnNumbering numbering;
        const char* hint;
    };
    // The table has three columns. Counting from one, 0 names no column, while under
    // ZeroCountsAsOne it means the first; 4 is past the end under either rule. A dot separates
    // numbers just as a comma does, so "1.2" is columns 1 and 2, and empty input gives an empty
    // hint.
    const Case cases[] = {
        {"2,3", ColumnNumbering::FromOne, "2 → Дата рождения, 3 → СНИЛС"},
        {"0", ColumnNumbering::FromOne, "0 → такой колонки нет (в таблице колонок: 3)"},
        {"0, 4", ColumnNumbering::ZeroCountsAsOne,
         "0 → ФИО, 4 → такой колонки нет (в таблице колонок: 3)"},
        {"1.2", ColumnNumbering::FromOne, "1 → ФИО, 2 → Дата рождения"},
        {"", ColumnNumbering::FromOne, ""},
    };
    for (const Case& c : cases) {
        // Adds the typed text to a failure message, since all the cases share one check.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(column_numbers_hint(QString::fromUtf8(c.typed), headers, c.numbering),
                  QString::fromUtf8(c.hint));
    }
}

TEST(Pickers, NumberEntriesShowTheirColumnsUnderThem) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = tab_of<SplitTab>(window);
    {
        Dialogs dialogs({people_book("Деление.xlsx")});
        step(split, QStringLiteral("2) Выберите файл с таблицей"))->click();
    }
    auto* hint = split->findChild<ColumnNumbersHint*>();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(wait_for([&] { return !hint->text().isEmpty(); }));
    // Nothing has been typed yet, but the hint already speaks of column 0, which this tab's rule
    // does not have.
    EXPECT_EQ(hint->text(), QStringLiteral("0 → такой колонки нет (в таблице колонок: 3)"));
    split->column_entry()->setText(QStringLiteral("2"));
    EXPECT_EQ(hint->text(), QStringLiteral("2 → Дата рождения"));

    auto* svod = tab_of<SvodTab>(window);
    {
        Dialogs dialogs({people_book("Свод.xlsx")});
        step(svod, QStringLiteral("1) Выберите файл с данными"))->click();
    }
    NamePicker* sheets = picker_of(svod->sheet_entry());
    ASSERT_TRUE(wait_for([&] { return !sheets->names().isEmpty(); }));
    EXPECT_EQ(sheets->names(), (QStringList{QStringLiteral("Лист1"), QStringLiteral("Sheet2")}));
    // This tab takes 0 as the first column, unlike the split tab above, so "0,3" names the first
    // and third.
    svod->groups_entry()->setText(QStringLiteral("0,3"));
    const auto hints = svod->findChildren<ColumnNumbersHint*>();
    // The tab has two hints; the first belongs to the groups entry.
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0]->text(), QStringLiteral("0 → ФИО, 3 → СНИЛС"));
}

// Sixteen columns with long names: the hint for a few of them takes several lines.
QString wide_book(const std::string& name) {
    std::string header = "<row r=\"1\">";
    for (int c = 0; c < 16; ++c) {
        // 'A' + c gives A to P for 16 columns; one letter is enough only up to 26.
        const std::string ref = std::string(1, static_cast<char>('A' + c)) + "1";
        header += cell(ref, "Колонка номер " + std::to_string(c + 1) +
                                " с очень длинным названием для проверки переноса");
    }
    header += "</row>";
    return QString::fromStdString(WorkbookFixture().sheet("Лист1", header).save(name));
}

// The height the hint's text needs at the width the hint has.
int needed_height(const QLabel& hint) {
    // The height of 100000 is just room to spare: the width alone decides where the lines break.
    return hint.fontMetrics()
        .boundingRect(QRect(0, 0, hint.contentsRect().width(), 100000),
                      Qt::TextWordWrap | Qt::AlignLeft, hint.text())
        .height();
}

// The widget laid out right after `widget` in its parent's layout.
QWidget* next_in_layout(QWidget* widget) {
    QLayout* layout = widget->parentWidget()->layout();
    const int at = layout->indexOf(widget);
    // Hidden widgets are skipped, since they take no room in the layout. The result is null when
    // nothing visible follows.
    for (int i = at + 1; i < layout->count(); ++i)
        if (QWidget* next = layout->itemAt(i)->widget(); next && next->isVisible()) return next;
    return nullptr;
}

// `tab` is a short key that the test maps to a tab and its entry, and `typed` is the text for that
// entry. `wraps` says whether the hint must need at least two lines.
struct WrappedHintCase {
    const char* tab;
    const char* typed;
    bool wraps;
};

class WrappedHint : public ::testing::TestWithParam<WrappedHintCase> {};

// A hint that wraps gets the height of all its lines, and what follows it moves down.
TEST_P(WrappedHint, GrowsWithItsText) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    // A fixed size fixes the width of the hint and so where its text breaks.
    window.resize(1366, 768);
    window.show();
    const QString tab_name = QString::fromUtf8(GetParam().tab);
    QWidget* tab = nullptr;
    QLineEdit* entry = nullptr;
    QString workbook_step;
    if (tab_name == QStringLiteral("list")) {
        auto* list = tab_of<ListTab>(window);
        tab = list, entry = list->columns_entry();
        workbook_step = QStringLiteral("1) Выберите файл");
    } else if (tab_name == QStringLiteral("split")) {
        auto* split = tab_of<SplitTab>(window);
        tab = split, entry = split->column_entry();
        workbook_step = QStringLiteral("2) Выберите файл с таблицей");
    } else if (tab_name == QStringLiteral("svod")) {
        auto* svod = tab_of<SvodTab>(window);
        tab = svod, entry = svod->groups_entry();
        workbook_step = QStringLiteral("1) Выберите файл с данными");
    } else {
        auto* documents = tab_of<DocumentsTab>(window);
        tab = documents, entry = documents->tree_columns_entry();
        workbook_step = QStringLiteral("2) Выберите файл с данными");
    }
    // A widget on a page that is not current is never visible, so the waits below need this tab in
    // front.
    window.notebook()->setCurrentWidget(tab);
    {
        Dialogs dialogs({wide_book("Широкая.xlsx")});
        step(tab, workbook_step)->click();
    }
    QLayout* layout = entry->parentWidget()->layout();
    // Relies on the hint standing directly after its entry in the layout; the cast gives null if
    // something else is there, and the next check stops the test.
    auto* hint =
        qobject_cast<ColumnNumbersHint*>(layout->itemAt(layout->indexOf(entry) + 1)->widget());
    ASSERT_NE(hint, nullptr);
    entry->setText(QString::fromUtf8(GetParam().typed));
    ASSERT_TRUE(wait_for([&] { return hint->isVisible(); }));
    // The new height comes with a later layout pass, so it is waited for rather than read at once.
    ASSERT_TRUE(wait_for([&] { return hint->height() >= needed_height(*hint); }))
        << hint->height() << " < " << needed_height(*hint) << " for " << hint->text().toStdString();
    if (GetParam().wraps) {
        EXPECT_GE(needed_height(*hint), 2 * hint->fontMetrics().lineSpacing());
    }
    // The hint may be the last visible widget, and then there is nothing to move down.
    if (QWidget* next = next_in_layout(hint)) {
        EXPECT_GE(next->geometry().top(), hint->geometry().bottom());
    }
}

// Numbers follow each tab's own rule: for split, 16 is the last of the sixteen columns and 0 is
// none, which gives a short hint on one line. For svod and documents, 0 is the first column.
INSTANTIATE_TEST_SUITE_P(
    NumberEntries, WrappedHint,
    ::testing::Values(WrappedHintCase{"list", "2,3", true}, WrappedHintCase{"split", "16", true},
                      WrappedHintCase{"split", "0", false}, WrappedHintCase{"svod", "0,9,15", true},
                      WrappedHintCase{"documents", "0,9,15", true}),
    [](const auto& case_info) {
        // Test names within a suite must be unique. Two cases use "split", so the index is added,
        // giving split_1 and split_2.
        return std::string(case_info.param.tab) + "_" + std::to_string(case_info.index);
    });

// Pixels of the mismatch frame's colour in the widget as drawn.
int red_pixels(QWidget& widget) {
    // Draws the widget into an image and counts exact matches only; blended pixels at an edge are
    // not counted.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0xd0, 0x30, 0x30)) ++count;
    return count;
}

// Two hundred headers: the drop-down scrolls within the screen, and its filter finds a header.
TEST(Pickers, TheDropDownOfManyHeadersScrollsAndFilters) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.resize(1366, 768);
    window.show();
    auto* tab = tab_of<DocumentsTab>(window);
    window.notebook()->setCurrentWidget(tab);
    {
        Dialogs dialogs({many_columns_book("Двести колонок.xlsx", 200)});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    NamePicker* picker = tab->name_column_picker();
    // Waits for the full count, so the checks below see the complete list.
    ASSERT_TRUE(wait_for([&] { return picker->names().size() == 200; }));
    QLineEdit* entry = tab->name_column_entry();
    entry->setText(QStringLiteral("Номер телефона сотрудника"));  // marked
    // A precondition for the pixel checks: without the frame on the entry, its absence in the
    // filter line would say nothing.
    ASSERT_TRUE(picker->marked());
    // The entry's single action is the one that opens the drop-down.
    ASSERT_EQ(entry->actions().size(), 1);
    entry->actions().front()->trigger();
    NameList* drop_down = picker->drop_down();
    ASSERT_TRUE(wait_for([&] { return drop_down->isVisible(); }));
    // The mark is the entry's own: its drop-down's filter line has no red frame.
    EXPECT_GT(red_pixels(*entry), 0);
    EXPECT_EQ(red_pixels(*drop_down->filter()), 0);
    EXPECT_EQ(drop_down->list()->count(), 200);
    EXPECT_LE(drop_down->frameGeometry().height(), window.screen()->availableGeometry().height());
    // A maximum above 0 means the list is longer than its view.
    EXPECT_GT(drop_down->list()->verticalScrollBar()->maximum(), 0);
    // The last header is in reach by scrolling.
    drop_down->list()->scrollToBottom();
    // Index 199 is the last of the 200. The check needs its whole row inside the view, not just a
    // part of it.
    const QRect last = drop_down->list()->visualItemRect(drop_down->list()->item(199));
    EXPECT_TRUE(drop_down->list()->viewport()->rect().contains(last));

    // Typed in lower case, and only one of the 200 headers contains it.
    drop_down->filter()->setText(QStringLiteral("колонка 199"));
    EXPECT_EQ(drop_down->shown(), QStringList{QStringLiteral("Колонка 199")});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the checks below need no waiting. Return
    // takes the one header left and closes the list.
    QApplication::sendEvent(drop_down->filter(), &enter);
    EXPECT_FALSE(drop_down->isVisible());
    EXPECT_EQ(entry->text(), QStringLiteral("Колонка 199"));
    EXPECT_FALSE(picker->mismatched());
}

// The red frame waits while the start of a name is typed, leaves the layout where it was, and a
// name far from every header says so plainly.
TEST(Pickers, TheRedFrameWaitsForTheTypingAndMovesNothing) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    window.resize(1366, 768);
    window.show();
    // The frame depends on the keyboard focus, and an entry gets that only in an active window.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tab = tab_of<DocumentsTab>(window);
    window.notebook()->setCurrentWidget(tab);
    {
        Dialogs dialogs({people_book("Рамка.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    NamePicker* picker = tab->name_column_picker();
    ASSERT_TRUE(wait_for([&] { return !picker->names().isEmpty(); }));
    QLineEdit* entry = tab->name_column_entry();
    entry->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(entry->hasFocus());
    // Kept to show that the frame, once drawn, neither moves nor resizes the entry.
    const QRect before = entry->geometry();

    entry->setText(QStringLiteral("дата р"));  // on the way to "Дата рождения"
    // The two states differ: mismatched means the text is no header, and marked means that this is
    // also shown. While the focused entry holds the start of a header, only the first is true.
    EXPECT_TRUE(picker->mismatched());
    EXPECT_FALSE(picker->marked());
    entry->setText(QStringLiteral("датаx"));  // starts no header
    EXPECT_TRUE(picker->marked());
    QApplication::processEvents();
    // Compared after processing events, so that any layout change caused by the frame would have
    // taken place.
    EXPECT_EQ(entry->geometry(), before);

    // A start of a name left as it is gets the frame once the entry loses the focus.
    entry->setText(QStringLiteral("дата р"));
    EXPECT_FALSE(picker->marked());
    // Leaving the entry ends the typing, so the same text that was left alone above is now marked.
    entry->clearFocus();
    EXPECT_TRUE(picker->marked());

    entry->setText(QStringLiteral("Номер телефона сотрудника"));
    // No header is close enough to suggest, so the message has no name in it.
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Такого названия нет среди колонок таблицы"));
}

// The pivot's column hint follows the sheet typed: another sheet's columns, none for a name the
// workbook lacks, and the first sheet's while no name is typed.
TEST(Pickers, ThePivotHintFollowsTheTypedSheet) {
    // The two sheets differ in their first header, so the text for column 1 tells which sheet the
    // hint was made from.
    const std::string first = "<row r=\"1\">" + cell("A1", "ФИО") + cell("B1", "Сумма") + "</row>";
    const std::string second =
        "<row r=\"1\">" + cell("A1", "Отдел") + cell("B1", "Итог") + "</row>";
    const QString book = QString::fromStdString(
        WorkbookFixture().sheet("Лист1", first).sheet("Данные", second).save("Листы свода.xlsx"));
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* svod = tab_of<SvodTab>(window);
    {
        Dialogs dialogs({book});
        step(svod, QStringLiteral("1) Выберите файл с данными"))->click();
    }
    // The first of the tab's hints is the one for the groups entry.
    auto* hint = svod->findChildren<ColumnNumbersHint*>().front();
    svod->groups_entry()->setText(QStringLiteral("1"));
    // No sheet has been typed yet, so the first sheet's header is expected.
    ASSERT_TRUE(wait_for([&] { return hint->text() == QStringLiteral("1 → ФИО"); }));
    svod->sheet_entry()->setText(QStringLiteral("Данные"));
    EXPECT_TRUE(wait_for([&] { return hint->text() == QStringLiteral("1 → Отдел"); }))
        << hint->text().toStdString();
    // One letter short of "Данные". A near match must not bring back that sheet's columns or fall
    // back to the first sheet's.
    svod->sheet_entry()->setText(QStringLiteral("Данны"));
    EXPECT_TRUE(wait_for([&] { return hint->text().isEmpty(); })) << hint->text().toStdString();
    // The window is never shown here, so isVisible would be false anyway; isVisibleTo tells
    // whether the hint itself is hidden.
    EXPECT_FALSE(hint->isVisibleTo(svod));
    svod->sheet_entry()->setText(QString());
    EXPECT_TRUE(wait_for([&] { return hint->text() == QStringLiteral("1 → ФИО"); }))
        << hint->text().toStdString();
}

TEST(Pickers, SheetEntriesOfferTheSheetsOfTheirOwnWorkbook) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* diff = tab_of<DiffTab>(window);
    {
        Dialogs dialogs({people_book("Первая.xlsx")});
        step(diff, QStringLiteral("1) Выберите файл с первой таблицей"))->click();
    }
    NamePicker* first = picker_of(diff->first_sheet_entry());
    NamePicker* second = picker_of(diff->second_sheet_entry());
    ASSERT_TRUE(wait_for([&] { return !first->names().isEmpty(); }));
    EXPECT_EQ(first->names(), (QStringList{QStringLiteral("Лист1"), QStringLiteral("Sheet2")}));
    // Only the first workbook was chosen, so the second entry must not borrow its sheets.
    EXPECT_TRUE(second->names().isEmpty());
    diff->first_sheet_entry()->setText(QStringLiteral("лист1"));
    // Sheet names are compared with their letter case too, so "лист1" is not "Лист1".
    EXPECT_TRUE(first->mismatched());
    EXPECT_EQ(diff->first_sheet_entry()->toolTip(),
              QStringLiteral("Такого названия нет. Возможно, имелось в виду: «Лист1»"));
}

TEST(Pickers, ThePreviewShowsTheFirstRows) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    QPushButton* preview = step(tab, QString::fromUtf8(kPreviewCaption));
    ASSERT_NE(preview, nullptr);
    // There is nothing to show until a table has been chosen and read.
    EXPECT_FALSE(preview->isEnabled());
    {
        Dialogs dialogs({people_book("Просмотр.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] { return preview->isEnabled(); }));
    preview->click();
    QTableWidget* table = nullptr;
    // The dialog opens some time after the click. The search also stores the table it finds, so
    // `table` is set whenever the wait succeeds.
    ASSERT_TRUE(wait_for([&] {
        for (auto* dialog : window.findChildren<QDialog*>())
            if ((table = dialog->findChild<QTableWidget*>()) != nullptr) return true;
        return false;
    }));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->columnCount(), 3);
    // A heading gives the column's letter, its number counted from one, and its name on a second
    // line.
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("B · 2\nДата рождения"));
    // Row labels are the sheet's own row numbers: the header is row 1, so the first row of data is
    // 2.
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(table->window()->windowTitle(),
              QStringLiteral("Просмотр: Просмотр.xlsx, лист «Лист1»"));
}

// The preview names the sheet it shows, says when the workbook hides it, and shows dates as the
// tab's operation will print them.
TEST(Pickers, ThePreviewNamesItsSheetAndShowsDatesAsPrinted) {
    // 45422 in a cell with a date style is 10 May 2024. The same value stands in both columns, so
    // any difference in the output comes from the rule for dates.
    const std::string rows =
        "<row r=\"1\">" + cell("A1", "ФИО") + cell("B1", "Дата рождения") + cell("C1", "Выдан") +
        "</row><row r=\"2\">" + cell("A2", "Иванов Иван") +
        "<c r=\"B2\" s=\"1\"><v>45422</v></c><c r=\"C2\" s=\"1\"><v>45422</v></c></row>";
    const std::string book = WorkbookFixture()
                                 .sheet("Скрытый", rows, "", true)
                                 .sheet("Лист2", rows)
                                 .save("Скрытый лист.xlsx");
    struct Case {
        std::optional<std::string> sheet;
        PreviewDates dates;
        const char* name;
        bool hidden;
        const char* birth_date;
        const char* other_date;
    };
    // Without a sheet name the first sheet is read, even though it is hidden. AsDocuments prints
    // only "Дата рождения" as day.month.year; "Выдан" holds the same date and stays as read.
    const Case cases[] = {
        {std::nullopt, PreviewDates::AsRead, "Скрытый", true, "2024-05-10 00:00:00",
         "2024-05-10 00:00:00"},
        {std::nullopt, PreviewDates::AsDocuments, "Скрытый", true, "10.05.2024",
         "2024-05-10 00:00:00"},
        {std::string("Лист2"), PreviewDates::AsRead, "Лист2", false, "2024-05-10 00:00:00",
         "2024-05-10 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = read_preview(book, c.sheet, c.dates);
        ASSERT_TRUE(preview.has_value());
        EXPECT_EQ(preview->sheet, QString::fromUtf8(c.name));
        EXPECT_EQ(preview->hidden, c.hidden);
        // Column 1 is the second one, and element 0 is the first row below the header.
        EXPECT_EQ(preview->rows->column(1)[0].to_text(), c.birth_date);
        EXPECT_EQ(preview->rows->column(2)[0].to_text(), c.other_date);
    }
    const auto hidden = read_preview(book, std::nullopt, PreviewDates::AsRead);
    EXPECT_EQ(
        preview_caption(*hidden),
        QStringLiteral("Лист «Скрытый»: первые строки (не более 50), как их прочитает "
                       "обработка\nЭтот лист скрыт в файле: в табличном редакторе его не видно"));
    const auto shown = read_preview(book, std::string("Лист2"), PreviewDates::AsRead);
    EXPECT_EQ(
        preview_caption(*shown),
        QStringLiteral("Лист «Лист2»: первые строки (не более 50), как их прочитает обработка"));
    // A file that is not a workbook gives an empty result, so callers must check it before use.
    EXPECT_FALSE(
        read_preview(testing::write_file("не книга.xlsx", "x"), std::nullopt, PreviewDates::AsRead)
            .has_value());
}

TEST(TemplateCheck, MissingFieldsAreShownAndAskedAboutBeforeGenerating) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    const QString folder = QString::fromStdString(testing::fresh_folder("документы проверки"));
    {
        // The answers are taken in order, so they must stand in the order of the three clicks
        // below.
        Dialogs dialogs({saved_template("{{ ФИО }} {{ дата_рождения }} {{ Отдел }}"),
                         people_book("Проверка.xlsx"), folder});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
        step(tab, QStringLiteral("5) Выберите конечную папку"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    // Waits for the end of the check as well as for the panel, because the panel can be up while
    // the check is still going.
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    // "дата_рождения" differs from a header only in case and in the underscore, so the panel
    // suggests a new name for the column. "Отдел" is close to nothing and stands alone.
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "Поля шаблона, которых нет в таблице: дата_рождения (в таблице: «Дата рождения» — переименуйте колонку в «дата_рождения»), Отдел")))
        << panel->text().toStdString();
    EXPECT_TRUE(panel->text().contains(
        QStringLiteral("Колонки таблицы, не использованные в шаблоне: Дата рождения, СНИЛС")));

    std::vector<QString> questions;
    bool answer = false;
    // Replaces the real question, which would wait for a person. `answer` is held by reference, so
    // changing it below changes the reply to the next press.
    const QuestionAsker before = set_question_asker([&](QWidget*, const QString& text) {
        questions.push_back(text);
        return answer;
    });
    tab->name_column_entry()->setText(QStringLiteral("ФИО"));
    tab->action()->click();
    QApplication::processEvents();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(
        questions[0],
        QStringLiteral(
            "В шаблоне есть поля, которых нет в таблице: дата_рождения, Отдел.\nВ документах они останутся пустыми. Продолжить?"));
    // Answering no must leave no trace: no run, no box and no file.
    EXPECT_FALSE(window.runner().running());
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    answer = true;
    // The question is asked at each press, so the same click now goes ahead.
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Создание документов завершено!"}));
    // The table has one person, so there is one document.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // The replaced function refers to this test's locals and must not outlive them.
    set_question_asker(before);
}

TEST(TemplateCheck, TheQuestionNamesThirtyFieldsAndCountsTheRest) {
    std::vector<std::string> missing;
    QStringList named;
    // 32 fields are missing: 1 to 30 are expected by name, and the last two only as "и ещё 2".
    for (int i = 1; i <= 32; ++i) {
        missing.push_back("Поле_" + std::to_string(i));
        if (i <= 30) named << QString::fromStdString(missing.back());
    }
    EXPECT_EQ(missing_fields_question(missing),
              QStringLiteral("В шаблоне есть поля, которых нет в таблице: ") +
                  named.join(QStringLiteral(", ")) +
                  QStringLiteral(" и ещё 2.\nВ документах они останутся пустыми. Продолжить?"));
}

TEST(TemplateCheck, AllFieldsFoundAsksNothing) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    {
        Dialogs dialogs({saved_template("{{ ФИО }} {{ СНИЛС }}"), people_book("Все.xlsx")});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    // Only the start is compared, since a note on unused columns may follow.
    EXPECT_TRUE(panel->text().startsWith(QStringLiteral("Все поля шаблона найдены в таблице")));
    int asked = 0;
    const QuestionAsker before = set_question_asker([&](QWidget*, const QString&) {
        ++asked;
        return false;
    });
    EXPECT_TRUE(panel->confirm_run(tab));
    EXPECT_EQ(asked, 0);
    set_question_asker(before);
}

// The reason shown in two places: in the note under the entry and as the tool tip of a refused
// name.
const char* const kUnusableNameColumn =
    "Название колонки по значениям которой будут создаваться названия файлов должно состоять только из букв и нижнего подчеркивания";

TEST(BatchTab, TheNameColumnOffersOnlyColumnsThatCanNameFilesAndSaysWhy) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<BatchTab>(window);
    {
        Dialogs dialogs({people_book("Пакет.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    NamePicker* picker = tab->name_column_picker();
    ASSERT_TRUE(wait_for([&] { return !picker->names().isEmpty(); }));
    // "Дата рождения" is left out because of its space: only letters and underscores are allowed.
    const QStringList usable{QStringLiteral("ФИО"), QStringLiteral("СНИЛС")};
    EXPECT_EQ(picker->names(), usable);
    EXPECT_EQ(drop_down_texts(*picker), usable);
    QLabel* note = tab->name_column_note();
    EXPECT_TRUE(note->isVisibleTo(tab));
    EXPECT_EQ(note->text(), QStringLiteral("Не подходят для имен файлов: «Дата рождения».\n") +
                                QString::fromUtf8(kUnusableNameColumn));
    // With nothing unsuitable typed, the note is plain information and has no colour.
    EXPECT_TRUE(note->styleSheet().isEmpty());

    // The batch would refuse the column: marked before the run, with its reason.
    tab->name_column_entry()->setText(QStringLiteral("Дата рождения"));
    // The column exists in the table but is not among the names offered, so it is treated as a
    // mismatch.
    EXPECT_TRUE(picker->mismatched());
    EXPECT_TRUE(note->styleSheet().contains(QStringLiteral("color")));
    EXPECT_EQ(tab->name_column_entry()->toolTip(), QString::fromUtf8(kUnusableNameColumn));
    tab->name_column_entry()->setText(QStringLiteral("ФИО"));
    EXPECT_FALSE(picker->mismatched());
    // A usable column takes the colour off again.
    EXPECT_TRUE(note->styleSheet().isEmpty());
}

TEST(BatchTab, ManyColumnsThatCannotNameFilesAreCountedBeyondTheFirstTen) {
    std::string header = "<row r=\"1\">" + cell("A1", "ФИО");
    // 'A' + i gives B to M, so twelve columns follow "ФИО". Their names hold a space and a digit,
    // so none can name a file.
    for (int i = 1; i <= 12; ++i)
        header +=
            cell(std::string(1, static_cast<char>('A' + i)) + "1", "Поле " + std::to_string(i));
    header += "</row>";
    // The columns offered come from the second sheet; the first is kept for constants and is empty
    // here.
    const QString book = QString::fromStdString(
        WorkbookFixture().sheet("Константы", "").sheet("Данные", header).save("Широкий.xlsx"));
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<BatchTab>(window);
    {
        Dialogs dialogs({book});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] { return !tab->name_column_picker()->names().isEmpty(); }));
    EXPECT_EQ(tab->name_column_picker()->names(), QStringList{QStringLiteral("ФИО")});
    // Ten of the twelve are named, and the remaining two are counted.
    EXPECT_TRUE(tab->name_column_note()->text().startsWith(QStringLiteral(
        "Не подходят для имен файлов: «Поле 1», «Поле 2», «Поле 3», «Поле 4», «Поле 5», «Поле 6», «Поле 7», «Поле 8», «Поле 9», «Поле 10» и ещё 2.\n")))
        << tab->name_column_note()->text().toStdString();
}

TEST(BatchTab, TheTemplateCheckNamesTheTemplateTheFixAndTheConstantsLayout) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<BatchTab>(window);
    {
        // The first sheet holds a table, not constants under a heading.
        Dialogs dialogs({batch_templates("{{ ФИО }} {{ Дата_рождения }}",
                                         "{% for r in Итог %}{{ r.СНИЛС }}{% endfor %}{{ ФИО }}"),
                         people_book("Пакет проверки.xlsx")});
        // The answers are a folder and then a workbook, so the two clicks must come in this order.
        step(tab, QStringLiteral("1) Выберите папку с шаблонами"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    // Each entry names the template it comes from. In "Акт раздельный.docx" the underscore is at
    // fault; in "Список.docx" the column exists, but it is read outside the loop over "Итог".
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "Поля шаблона, которых нет в таблице: Дата_рождения (в таблице: «Дата рождения» — переименуйте колонку в «Дата_рождения»; шаблон «Акт раздельный.docx»), ФИО (в итоговом шаблоне (в имени файла нет «раздельный» или «общий») колонки читаются в цикле по «Итог»; шаблон «Список.docx»)")))
        << panel->text().toStdString();
    // СНИЛС is read in the loop over "Итог" only.
    EXPECT_FALSE(panel->text().contains(QStringLiteral("Колонки таблицы, не использованные")))
        << panel->text().toStdString();
    // The first sheet has the same three columns as the second, so column C is filled where only A
    // and B are read.
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "На листе с константами заполнены колонки правее B. Константы читаются с первого листа: название в колонке A, значение в колонке B, начиная со второй строки (первая строка — заголовок).")))
        << panel->text().toStdString();
}

TEST(TemplateCheck, AnUnparseableTagStopsTheRunSayingWhatIsWrong) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    const QString folder = QString::fromStdString(testing::fresh_folder("документы с ошибкой"));
    {
        // The template opens an {% if %} and never closes it.
        Dialogs dialogs(
            {saved_template("{% if ФИО %}{{ ФИО }}"), people_book("Ошибка.xlsx"), folder});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
        step(tab, QStringLiteral("5) Выберите конечную папку"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    // The message gives the tag, its paragraph counted from one, the part of the document, the
    // text around it and the reason. The <br> shows that the panel's text is marked up rather than
    // plain.
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "ошибка в теге «{% if ФИО %}», абзац 1 (основной текст): «{% if ФИО %}{{ ФИО }}»<br>Что не так: нет {% endif %}")))
        << panel->text().toStdString();
}

}  // namespace
}  // namespace sornela::app
