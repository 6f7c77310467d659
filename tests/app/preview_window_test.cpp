/*
 * Drives the preview window through its widgets and checks what a user would read there: row
 * selector, name entry, text view, tooltips and the drawn pages. Small workbooks and one-paragraph
 * templates are written first, then a window is opened on them and the test waits until it reports
 * that loading has finished, because rows and text are read only after that. From there a click, a
 * typed name or a changed choice is followed at once by checks on the other widgets, which have to
 * agree on the same row. Drawing pages runs separately and ends with a signal, so those tests wait
 * for it and are skipped where the converters are missing.
 */
#include "app/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <memory>

#include "app/batch_tab.h"
#include "app/documents_tab.h"
#include "app/main_window.h"
#include "app/picker_fixtures.h"
#include "app/recording_presenter.h"
#include "app/tab_helpers.h"
#include "documents/preview_html.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela::app {
namespace {

// Four data rows under the header, a blank sheet row 4 among them.
QString people() {
    // The header takes sheet row 1, so Иванов is on row 2, Петров on 3 and Сидоров on 5. Петров
    // has no date and Сидоров no department, and the two dates are written in different forms; the
    // expected numbers and texts below depend on this layout.
    return QString::fromStdString(
        testing::text_grid_book({{"ФИО", "Дата_рождения", "Отдел"},
                                 {"Иванов", "2024-05-10 00:00:00", "Склад"},
                                 {"Петров", "", "Бухгалтерия"},
                                 {},
                                 {"Сидоров", "01.02.1990", ""}},
                                "Лист1", "люди предпросмотра.xlsx"));
}

QString template_with(const std::string& body) {
    return QString::fromStdString(testing::write_file(
        "шаблон предпросмотра.docx", testing::docx_bytes(testing::paragraph(body))));
}

// The name column defaults to one that exists in people(). A load that times out is recorded as a
// failure but does not stop the test, so the window is returned even then.
std::unique_ptr<PreviewWindow> opened(const QString& templ, const QString& name_column = "ФИО") {
    auto window = std::make_unique<PreviewWindow>(
        PreviewInputs{preview::Source::TemplateTable, templ, people(), name_column});
    // The unique_ptr owns the window; if closing it also deleted it, the pointer would free it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(wait_for([&] { return window->loaded(); }));
    return window;
}

// Searches from the start of the document, so the first occurrence counts and the text asked for
// should be unique on the page. The found cursor stands at the end of the match, so the format is
// that of its last character. A missing text fails with the whole page printed.
QTextCharFormat format_of(const PreviewWindow& window, const QString& text) {
    const QTextCursor found = window.text_view()->document()->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString() << "\n"
                                 << window.text_view()->toPlainText().toStdString();
    return found.charFormat();
}

QString shown_text(const PreviewWindow& window) { return window.text_view()->toPlainText(); }

// Types over the entry's text as a user does (the test library's key clicks know no Cyrillic).
void type_over(QLineEdit* entry, const QString& text) {
    entry->selectAll();
    // One event carries the whole string and replaces the selection, so the window sees a single
    // edit. sendEvent returns after the entry has handled it, so checks can follow directly.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(entry, &press);
}

TEST(PreviewWindow, TheRowSelectorStepsThroughTheDataRows) {
    const auto window = opened(template_with("Справка: {{ФИО}}, {{Отдел}}"));
    // The selector counts sheet rows, not data rows: 2 is the first row under the header and 5 the
    // last one filled.
    EXPECT_EQ(window->row_number()->minimum(), 2);
    EXPECT_EQ(window->row_number()->maximum(), 5);
    EXPECT_EQ(window->row_number()->value(), 2);
    EXPECT_EQ(window->name_entry()->text(), QStringLiteral("Иванов"));
    EXPECT_FALSE(window->previous_row()->isEnabled());
    EXPECT_TRUE(shown_text(*window).contains(QStringLiteral("Справка: Иванов, Склад")));

    window->next_row()->click();
    EXPECT_EQ(window->row_number()->value(), 3);
    EXPECT_EQ(window->name_entry()->text(), QStringLiteral("Петров"));
    EXPECT_TRUE(shown_text(*window).contains(QStringLiteral("Справка: Петров, Бухгалтерия")));

    // The blank sheet row 4 is stepped over.
    window->next_row()->click();
    EXPECT_EQ(window->row_number()->value(), 5);
    // The current row is a zero-based index that leaves blank rows out: sheet rows 2, 3 and 5 are
    // indexes 0, 1 and 2.
    EXPECT_EQ(window->current_row(), std::optional<std::size_t>(2));
    EXPECT_FALSE(window->next_row()->isEnabled());

    window->previous_row()->click();
    EXPECT_EQ(window->row_number()->value(), 3);
    // Setting the blank row's number directly, coming from row 3, has to land on row 5 just as the
    // next button does.
    window->row_number()->setValue(4);
    EXPECT_EQ(window->row_number()->value(), 5);
    EXPECT_TRUE(shown_text(*window).contains(QStringLiteral("Справка: Сидоров,")));
}

TEST(PreviewWindow, TypingANameFindsItsRow) {
    const auto window = opened(template_with("{{ФИО}}"));
    type_over(window->name_entry(), QStringLiteral("Сид"));
    EXPECT_EQ(window->row_number()->value(), 5);
    // The start of a name is enough to find Сидоров, but the entry must keep the three typed
    // letters; filling in the full name here would disturb someone still typing.
    EXPECT_EQ(window->name_entry()->text(), QStringLiteral("Сид"));
    EXPECT_TRUE(shown_text(*window).contains(QStringLiteral("Сидоров")));
    EXPECT_TRUE(window->name_entry()->toolTip().isEmpty());

    type_over(window->name_entry(), QStringLiteral("Кузнецов"));
    // A name that matches nothing leaves the row where it was, and only the tooltip tells the
    // user.
    EXPECT_EQ(window->row_number()->value(), 5);
    EXPECT_EQ(window->name_entry()->toolTip(),
              QStringLiteral("Такого значения нет в колонке «ФИО»"));
}

TEST(PreviewWindow, ValuesFromTheRowAreHighlightedAndMissingFieldsMarked) {
    // One paragraph covers the three cases: fields the table has, plain words between them, and a
    // field, Отчество, that no column provides.
    const auto window = opened(template_with("{{ФИО}} родился {{Дата_рождения}}, {{Отчество}}"));
    const QTextCharFormat name = format_of(*window, QStringLiteral("Иванов"));
    EXPECT_EQ(name.toolTip(), QStringLiteral("Колонка «ФИО»"));
    EXPECT_EQ(name.background().color(), QColor(QString::fromUtf8(docs::kValueBackground)));
    // The cell holds 2024-05-10 00:00:00; the page shows it as day, month and year without the
    // time.
    const QTextCharFormat date = format_of(*window, QStringLiteral("10.05.2024"));
    EXPECT_EQ(date.toolTip(), QStringLiteral("Колонка «Дата_рождения»"));
    const QTextCharFormat plain = format_of(*window, QStringLiteral("родился"));
    EXPECT_TRUE(plain.toolTip().isEmpty());
    const QTextCharFormat missing = format_of(*window, QStringLiteral("{{Отчество}}"));
    EXPECT_EQ(missing.toolTip(), QStringLiteral("Поля «Отчество» нет в таблице"));
    EXPECT_EQ(missing.foreground().color(), QColor(QString::fromUtf8(docs::kMissingColour)));

    // An empty date cell prints nothing in the document, and is shown as such.
    window->next_row()->click();
    EXPECT_EQ(format_of(*window, QStringLiteral("[пусто]")).toolTip(),
              QStringLiteral("Колонка «Дата_рождения»"));
}

TEST(PreviewWindow, ATemplateThatCannotBeParsedShowsTheErrorInsteadOfADocument) {
    // The tag lacks its second closing brace, so parsing fails before any row is filled in. The
    // message has to survive a step to another row.
    const auto window = opened(template_with("Справка для {{ФИО}"));
    EXPECT_TRUE(shown_text(*window).startsWith(
        QStringLiteral("Шаблон не удалось разобрать: ошибка в теге «{{ФИО}», абзац 1")))
        << shown_text(*window).toStdString();
    window->next_row()->click();
    EXPECT_TRUE(shown_text(*window).startsWith(QStringLiteral("Шаблон не удалось разобрать")));
}

TEST(PreviewWindow, WithoutANameColumnTheRowsAreStillShown) {
    // Covers both an empty column name and one absent from the header. Only the lookup by name is
    // lost: the template still takes ФИО from the row itself.
    for (const QString& typed : {QString(), QStringLiteral("Фамилия")}) {
        const auto window = opened(template_with("{{ФИО}}"), typed);
        EXPECT_FALSE(window->name_entry()->isEnabled());
        EXPECT_EQ(window->name_entry()->placeholderText(),
                  QStringLiteral("Колонка для имён файлов не указана или её нет в таблице"));
        EXPECT_TRUE(shown_text(*window).contains(QStringLiteral("Иванов")));
    }
}

TEST(PreviewWindow, TheBatchChoosesAmongTheFoldersTemplates) {
    const QString data = QString::fromStdString(
        testing::WorkbookFixture()
            .sheet("Константы", testing::text_grid_xml({{"Имя", "Значение"}, {"Город", "Омск"}}))
            .sheet("Данные",
                   testing::text_grid_xml({{"ФИО", "Отдел"}, {"Иванов", "Склад"}, {"Петров", ""}}))
            .save("пакет предпросмотра.xlsx"));
    // The first template is filled from one row plus the constant Город, while the second loops
    // over Итог and so lists the people of both rows at once.
    const QString folder = batch_templates("{{ФИО}} из города {{Город}}",
                                           "{% for r in Итог %}{{ r.ФИО }};{% endfor %}");
    PreviewWindow window(
        PreviewInputs{preview::Source::Batch, folder, data, QStringLiteral("ФИО")});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(wait_for([&] { return window.loaded(); }));
    ASSERT_EQ(window.template_choice()->count(), 2);
    EXPECT_EQ(window.template_choice()->itemText(0), QStringLiteral("Акт раздельный.docx"));
    EXPECT_EQ(window.template_choice()->itemText(1), QStringLiteral("Список.docx"));
    EXPECT_TRUE(shown_text(window).contains(QStringLiteral("Иванов из города Омск")));
    // Constants are labelled in the tooltip like columns, although Город comes from the Константы
    // sheet and not from the data sheet.
    EXPECT_EQ(format_of(window, QStringLiteral("Омск")).toolTip(),
              QStringLiteral("Колонка «Город»"));
    window.template_choice()->setCurrentIndex(1);
    EXPECT_TRUE(shown_text(window).contains(QStringLiteral("Иванов;Петров;")));
    EXPECT_EQ(format_of(window, QStringLiteral("Петров")).toolTip(),
              QStringLiteral("Колонка «ФИО»"));
}

TEST(PreviewWindow, TheTabsButtonOpensOnceTemplateAndDataAreChosen) {
    RecordingPresenter presenter;
    // The presenter is declared first so that it outlives the main window holding a pointer to it.
    MainWindow main(&presenter);
    auto* tab = tab_of<DocumentsTab>(main);
    main.notebook()->setCurrentWidget(tab);
    QPushButton* button = tab->preview_button();
    EXPECT_EQ(button->text(), QStringLiteral("Предпросмотр"));
    EXPECT_FALSE(button->isEnabled());
    {
        Dialogs dialogs({template_with("{{ФИО}}")});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
    }
    // A template alone is not enough; the button is enabled only after the data file is chosen
    // too.
    EXPECT_FALSE(button->isEnabled());
    {
        Dialogs dialogs({people()});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    EXPECT_TRUE(button->isEnabled());
    tab->name_column_entry()->setText(QStringLiteral("ФИО"));
    button->click();
    // The tab creates the window itself, so the test reaches it through the main window's object
    // tree and does not own it. It is not touched again after close().
    auto* window = main.findChild<PreviewWindow*>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wait_for([&] { return window->loaded(); }));
    EXPECT_EQ(window->name_entry()->text(), QStringLiteral("Иванов"));
    window->close();

    auto* batch = tab_of<BatchTab>(main);
    EXPECT_EQ(batch->preview_button()->text(), QStringLiteral("Предпросмотр"));
    EXPECT_FALSE(batch->preview_button()->isEnabled());
}

// Waits for the pages to be drawn or given up, as long as a conversion may take.
bool wait_for_paper(PreviewWindow& window, const std::function<void()>& start) {
    bool done = false;
    // Connected before start() runs, because the signal may come while start() is still executing,
    // and it would then be missed.
    const QMetaObject::Connection connection =
        QObject::connect(&window, &PreviewWindow::paper_done, [&] { done = true; });
    start();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 120000) QTest::qWait(50);
    // The lambda writes to a local variable, so it must be detached before returning; a late
    // signal after a timeout would otherwise write to a dead stack slot.
    QObject::disconnect(connection);
    return done;
}

// Counts labels at any depth that hold a picture; text labels such as the status line have a null
// pixmap and are left out.
int drawn_pages(const PreviewWindow& window) {
    int pages = 0;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->pixmap().isNull()) ++pages;
    return pages;
}

TEST(PreviewWindow, ThePaperViewSaysWhyItIsUnavailableOrDrawsThePages) {
    const auto window = opened(template_with("Справка: {{ФИО}}"));
    const QString reason = paper_unavailable_reason();
    // Without the converters the button must be disabled and give the reason, which is still
    // checked before the test is skipped.
    if (!reason.isEmpty()) {
        EXPECT_FALSE(window->paper_button()->isEnabled());
        EXPECT_EQ(window->paper_button()->toolTip(), reason);
        GTEST_SKIP() << "LibreOffice or pdftoppm not installed: " << reason.toStdString();
    }
    EXPECT_TRUE(window->paper_button()->isEnabled());
    ASSERT_TRUE(wait_for_paper(*window, [&] { window->paper_button()->click(); }));
    // The signal also comes when drawing is given up, so an empty status and one drawn page are
    // what prove success.
    EXPECT_TRUE(window->status()->text().isEmpty()) << window->status()->text().toStdString();
    EXPECT_EQ(drawn_pages(*window), 1);
    EXPECT_EQ(window->paper_button()->text(), QStringLiteral("Текст"));
}

TEST(PreviewWindow, DrawingThePagesCanBeCancelled) {
    const auto window = opened(template_with("Справка: {{ФИО}}"));
    if (!paper_unavailable_reason().isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftoppm not installed";
    QPushButton* cancel = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Отменить")) cancel = button;
    ASSERT_NE(cancel, nullptr);
    // Both clicks happen inside one call, with no return to the event loop between them, so the
    // cancel arrives before the window can process a finished conversion. Cancelling must still
    // emit the signal, or the wait would run to its two-minute limit.
    EXPECT_TRUE(wait_for_paper(*window, [&] {
        window->paper_button()->click();
        // isVisibleTo asks whether the button would show if the window did, so the check does not
        // depend on the window being on screen.
        EXPECT_TRUE(cancel->isVisibleTo(window.get()));
        cancel->click();
    }));
    EXPECT_EQ(window->status()->text(), QStringLiteral("Создание страниц отменено"));
    EXPECT_FALSE(cancel->isVisibleTo(window.get()));
    EXPECT_EQ(drawn_pages(*window), 0);
}

}  // namespace
}  // namespace sornela::app
