// Makes the screenshots of the window into the folder SORNELA_SCREENS names: every tab at the two
// sizes users meet most, a running split, the name entries with their drop-down and the template
// check, the batch tab's guidance, the preview of a row's document, two pages of the guide. Built
// with the tests, whose fixtures it borrows:
//     SORNELA_SCREENS=/tmp/screens QT_QPA_PLATFORM=offscreen build/tests/sornela_screenshots
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "app/batch_tab.h"
#include "app/documents_tab.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/name_picker.h"
#include "app/operation_runner.h"
#include "app/picker_fixtures.h"
#include "app/preview_window.h"
#include "app/recording_presenter.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/tab_help.h"
#include "app/tab_helpers.h"
#include "app/template_check_panel.h"

namespace sornela::app {
namespace {

QString screens_folder() { return qEnvironmentVariable("SORNELA_SCREENS"); }

// Every tab at the two sizes users meet most, and a running split.
TEST(Screenshots, EveryTabAtTwoSizes) {
    const QString folder = screens_folder();
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        show_at(window, size.width(), size.height());
        for (int tab = 0; tab < window.notebook()->count(); ++tab) {
            window.notebook()->setCurrentIndex(tab);
            settle();
            const QString name = QStringLiteral("%1x%2_tab%3.png")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(tab + 1, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name)));
        }
    }
    // A running split with its chosen paths, its progress and its cancel button.
    auto* split = tab_of<SplitTab>(window);
    split->set_file(QStringLiteral(
        "/home/user/Документы/Отчеты за год/Списки сотрудников всех отделов на 1 января.xlsx"));
    split->set_folder(QStringLiteral("/home/user/Результаты"));
    window.notebook()->setCurrentWidget(tab_of<SplitTab>(window));
    std::atomic<bool> release{false};
    window.runner().run(split, [&](Reporter& reporter) {
        reporter.progress(40, 100);
        while (!release) QThread::msleep(5);
    });
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("1024x600_running.png"))));
    release = true;
    wait_until_idle(window.runner());
}

// Saves the window as "{width}x{height}_{what}.png" at the two sizes users meet most.
void grab_at_two_sizes(MainWindow& window, const QString& folder, const QString& what) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        window.resize(size);
        window.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
            QStringLiteral("%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(what))));
    }
}

TEST(Screenshots, PickersAndTheTemplateCheck) {
    const QString folder = screens_folder();
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    {
        Dialogs dialogs({saved_template("{{ ФИО }} {{ дата_рождения }} {{ Отдел }}"),
                         people_book("Снимок.xlsx")});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] { return tab->template_check()->isVisibleTo(tab); }));
    tab->name_column_entry()->setText(QStringLiteral("фио"));
    tab->tree_columns_entry()->setText(QStringLiteral("2,4"));
    window.notebook()->setCurrentWidget(tab_of<DocumentsTab>(window));
    grab_at_two_sizes(window, folder, QStringLiteral("pickers"));
    // The drop-down of a table of 200 columns, filtered.
    {
        Dialogs dialogs({many_columns_book("Снимок двухсот колонок.xlsx", 200)});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] { return tab->name_column_picker()->names().size() == 200; }));
    tab->name_column_entry()->actions().front()->trigger();
    NameList* drop_down = tab->name_column_picker()->drop_down();
    EXPECT_TRUE(drop_down->grab().save(QDir(folder).filePath(QStringLiteral("names.png"))));
    drop_down->filter()->setText(QStringLiteral("колонка 19"));
    EXPECT_TRUE(
        drop_down->grab().save(QDir(folder).filePath(QStringLiteral("names_filtered.png"))));
    drop_down->hide();
}

TEST(Screenshots, BatchTabGuidance) {
    const QString folder = screens_folder();
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<BatchTab>(window);
    {
        Dialogs dialogs({batch_templates("{{ ФИО }} {{ Дата_рождения }} {{ снилс }}"),
                         people_book("Снимок пакета.xlsx")});
        step(tab, QStringLiteral("1) Выберите папку с шаблонами"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] {
        return tab->template_check()->isVisibleTo(tab) && !tab->template_check()->checking();
    }));
    tab->name_column_entry()->setText(QStringLiteral("Дата рождения"));
    window.notebook()->setCurrentWidget(tab);
    grab_at_two_sizes(window, folder, QStringLiteral("batch"));
}

// A page with a header, a centred bold title, a field the table lacks, a table and a picture.
QString preview_template() {
    const std::string body =
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>СПРАВКА</w:t>"
        "</w:r></w:p>" +
        testing::paragraph(
            "Дана {{ ФИО }}, дата рождения {{ Дата_рождения }}, в том, что "
            "{{ Должность }} в отделе {{ Отдел }}.") +
        "<w:tbl><w:tr><w:tc>" + testing::paragraph("СНИЛС") + "</w:tc><w:tc>" +
        testing::paragraph("{{ СНИЛС }}") + "</w:tc></w:tr></w:tbl>" +
        "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/"
        "drawingml/2006/wordprocessingDrawing\"><wp:extent cx=\"1440000\" cy=\"720000\"/>"
        "</wp:inline></w:drawing></w:r></w:p>" +
        testing::paragraph("Справка выдана для предъявления по месту требования.");
    return QString::fromStdString(testing::write_file(
        "Снимок справки.docx",
        testing::docx_bytes(body, testing::paragraph("ООО «Ромашка», {{ Отдел }}"))));
}

QString preview_book() {
    return QString::fromStdString(testing::text_grid_book(
        {{"ФИО", "Дата_рождения", "СНИЛС", "Отдел"},
         {"Иванов Иван Иванович", "1990-02-01 00:00:00", "112-233-445 95", "Склад"},
         {"Петрова Анна Сергеевна", "", "", "Бухгалтерия"}},
        "Лист1", "Снимок предпросмотра.xlsx"));
}

// The preview window at the size it takes on the two screens, its text view and its pages.
TEST(Screenshots, DocumentPreview) {
    const QString folder = screens_folder();
    PreviewWindow window(PreviewInputs{preview::Source::TemplateTable, preview_template(),
                                       preview_book(), QStringLiteral("ФИО")});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(wait_for([&] { return window.loaded(); }));
    for (const QSize screen : {QSize(1366, 768), QSize(1024, 600)}) {
        window.resize(preview_window_size(screen));
        window.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
            QStringLiteral("%1x%2_preview.png").arg(screen.width()).arg(screen.height()))));
    }
    window.row_number()->setValue(3);
    if (!window.paper_button()->isEnabled()) return;
    bool done = false;
    QObject::connect(&window, &PreviewWindow::paper_done, [&] { done = true; });
    window.paper_button()->click();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 120000) QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("1024x600_paper.png"))));
}

// Two pages of the guide in the help window: the split tab's, opened by its button, scrolled to its
// messages, and the statistics tab's, opened by F1, at its top.
TEST(Screenshots, HelpWindows) {
    const QString folder = screens_folder();
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    show_at(window, 1366, 768);
    auto* split = open_tab<SplitTab>(window);
    button_captioned(split, QString::fromUtf8(kHelpCaption))->click();
    auto* help = window.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    settle();
    help->browser()->scrollToAnchor(QString());
    help->browser()->find(QStringLiteral("Сообщения"));
    settle();
    EXPECT_TRUE(help->grab().save(QDir(folder).filePath(QStringLiteral("help_split.png"))));
    open_tab<StatTab>(window);
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_F1);
    help->browser()->moveCursor(QTextCursor::Start);
    settle();
    EXPECT_TRUE(help->grab().save(QDir(folder).filePath(QStringLiteral("help_stat.png"))));
}

}  // namespace
}  // namespace sornela::app

int main(int argc, char** argv) {
    if (sornela::app::screens_folder().isEmpty()) {
        std::fputs("SORNELA_SCREENS names no folder: set it to the folder for the screenshots\n",
                   stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QDir().mkpath(sornela::app::screens_folder());
    // The folders the dialogs remember go to a settings file of this run only.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("SornelaTests"));
    QCoreApplication::setApplicationName(QStringLiteral("sornela_screenshots"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
