/*
 * Drives the main window, its tabs and the operation runner behind them from outside, the way a
 * user would: selections are set, entries are typed, buttons are clicked. A RecordingPresenter
 * stands where message boxes would appear and keeps them as strings such as "info: ..." or "error:
 * ...", so a test can compare texts without anyone closing a dialog. A press on an operation's
 * button starts work off the GUI thread, so wait_until_idle has to come between the click and the
 * checks on boxes or output files. Input books are written by WorkbookFixture into the test
 * folder, and results are recognised there by file name patterns. The window geometry, the PDF
 * caption and Qt's translation are checked by direct calls, and main prepares the QApplication and
 * private settings that the tests share.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <clocale>

#include "app/about_tab.h"
#include "app/dates_tab.h"
#include "app/declension_tab.h"
#include "app/diff_tab.h"
#include "app/documents_tab.h"
#include "app/entry_menu.h"
#include "app/extract_tab.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/operation_runner.h"
#include "app/recording_presenter.h"
#include "app/report_tab.h"
#include "app/resources.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/union_tab.h"
#include "app/window_size.h"
#include "documents/pdf_converter.h"
#include "sornela_version.h"
#include "support/workbook_fixture.h"

namespace sornela::app {
namespace {

// One screen size and the window rectangle expected on it. The four numbers of the rectangle are
// read as left, top, width and height: in the first case 336 + 1248 + 336 gives back the screen
// width of 1920.
struct GeometryCase {
    int screen_width, screen_height;
    WindowGeometry expected;
};

// The fixture has no state of its own; it exists so that one test body can be run over a list of
// screens.
class WindowSize : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(WindowSize, FollowsTheScreen) {
    EXPECT_EQ(window_geometry(GetParam().screen_width, GetParam().screen_height),
              GetParam().expected);
}

// The height is 80% of the screen's in these cases, while the share of the width depends on the
// screen: 1920 gives 65%, or 1248, but 1919 gives 75%, or 1439, so this pair guards a boundary.
// Fractions are dropped and the window is centred: for 1366 x 768, 85% is 1161.1, hence 1161, and
// (1366 - 1161) / 2 = 102.5, hence 102. At 800 the window takes the full width and starts at 0.
INSTANTIATE_TEST_SUITE_P(Screens, WindowSize,
                         ::testing::Values(GeometryCase{1920, 1080, {336, 108, 1248, 864}},
                                           GeometryCase{1366, 768, {102, 77, 1161, 614}},
                                           GeometryCase{800, 600, {0, 60, 800, 480}},
                                           GeometryCase{1919, 1080, {240, 108, 1439, 864}},
                                           GeometryCase{3840, 2160, {998, 216, 1843, 1728}},
                                           GeometryCase{2560, 1440, {525, 144, 1510, 1152}},
                                           GeometryCase{1600, 900, {200, 90, 1200, 720}},
                                           GeometryCase{1280, 1024, {96, 102, 1088, 819}},
                                           GeometryCase{1024, 768, {77, 77, 870, 614}}));

// Screens under 1280 x 720 get the window maximised; larger ones its own size and place.
TEST(WindowSize, OpensMaximisedOnlyOnSmallScreens) {
    // One dimension below its limit is enough: 1279 x 1024 fails on width alone and 1366 x 719 on
    // height alone, while exactly 1280 x 720 already counts as large.
    const struct {
        int width, height;
        bool maximised;
    } cases[] = {
        {1024, 600, true},  {800, 600, true},   {1279, 1024, true},  {1366, 719, true},
        {1280, 720, false}, {1366, 768, false}, {1920, 1080, false}, {1280, 1024, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opens_maximised(c.width, c.height), c.maximised) << c.width << "x" << c.height;
}

// Pins the tabs' order and their captions to the character, including the line breaks and the
// space before "таблицы" in the second one. The selection test below finds tabs by the same
// captions, so a renamed tab has to be changed in both places.
TEST(MainWindow, FourteenTabsInOrder) {
    RecordingPresenter presenter;
    // The window is given a pointer to the presenter, so the presenter is declared first and is
    // therefore destroyed last. The other tests keep this order too.
    MainWindow window(&presenter);
    EXPECT_EQ(window.windowTitle().toStdString(),
              std::string("Сорнела Обработка таблиц и создание документов ver ") + SORNELA_VERSION);
    std::vector<std::string> captions;
    for (int i = 0; i < window.notebook()->count(); ++i)
        captions.push_back(window.notebook()->tabText(i).toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Обработка\nсписка", "Разделение\n таблицы", "Создание\nдокументов",
                            "Пакетное создание\nдокументов", "Обработка\nдат рождения",
                            "Подсчет\nданных", "Слияние\n2 таблиц", "Извлечение\nданных",
                            "Обработка\nотчетов", "Слияние\nфайлов", "Склонение ФИО\nпо падежам",
                            "Разница\n2 таблиц", "Сводные\nтаблицы", "О ПРОГРАММЕ"}));
}

// Takes the split tab's column field as the sample entry and tries "select all" twice, once
// through the menu's last action and once through the keyboard.
TEST(MainWindow, EntryFieldsShareTheContextMenuAndCtrlA) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = tab_of<SplitTab>(window);
    ASSERT_NE(split, nullptr);
    QLineEdit* field = split->column_entry();
    EXPECT_EQ(field->text().toStdString(), "0");
    QMenu* menu = window.entry_menu().menu_for(field);
    // Separators have no useful text, so they are written as "---" to let one list comparison
    // check both the items and their grouping.
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
        items.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Вырезать", "Копировать", "Вставить", "---",
                                               "Выбрать все"}));
    EXPECT_FALSE(menu->isTearOffEnabled());

    field->setText(QStringLiteral("12"));
    // The selection is dropped before either way of selecting is tried; otherwise text left
    // selected earlier would let the check pass without the action doing anything.
    field->deselect();
    menu->actions().back()->trigger();
    EXPECT_EQ(field->selectedText().toStdString(), "12");

    // Key handling depends on focus, so the window is shown and the field focused before the key
    // is sent.
    window.show();
    field->setFocus();
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // Events are processed for 120 ms before looking, so a selection made or undone by a delayed
    // handler is seen in its final state.
    QTest::qWait(120);
    EXPECT_EQ(field->selectedText().toStdString(), "12");
}

// Every action pressed before the selections of its tab were made asks for them, in a box under
// the program's title.
struct ChooseCase {
    const char* tab;     //!< the tab's caption
    const char* action;  //!< the button's caption
    // Written as the presenter records it, with the kind of box in front: "error: " and then the
    // text.
    std::string message;
};

class OperationTabs : public ::testing::TestWithParam<ChooseCase> {};

// Presses one button on a freshly built window, where no file or folder has been selected, and
// expects exactly one box and one title. A second box, or an operation that started regardless,
// would break the list comparison.
TEST_P(OperationTabs, AskForTheirSelections) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* tab = tab_captioned(window, QString::fromUtf8(GetParam().tab));
    ASSERT_NE(tab, nullptr) << GetParam().tab;
    QPushButton* action = nullptr;
    // Action buttons share the object name "action", and a tab may have more than one, as the
    // statistics tab does, so the caption decides which is meant. Searching by caption alone would
    // not check that the button carries that name.
    for (QPushButton* b : tab->findChildren<QPushButton*>(QStringLiteral("action")))
        if (b->text() == QString::fromUtf8(GetParam().action)) action = b;
    ASSERT_NE(action, nullptr) << GetParam().action;
    EXPECT_EQ(boxes_after_press(window, presenter, action),
              (std::vector<std::string>{GetParam().message}));
    EXPECT_EQ(presenter.titles,
              (std::vector<std::string>{"Сорнела Обработка таблиц и создание документов"}));
}

// These two texts differ only in "файлы" and "файл". Which one a tab uses does not always follow
// from how many files it takes: the split and declension tabs ask for "файлы" though their tests
// set a single file.
const char* const kChooseFilesAndFolder =
    "error: Выберите файлы с данными и папку куда будет генерироваться файл";
const char* const kChooseFileAndFolder =
    "error: Выберите файл с данными и папку куда будет генерироваться файл";

// The statistics tab appears twice because its two buttons start separate operations. Captions are
// compared exactly, so the space before the line break in "4) Произвести склонение \nпо падежам"
// and the odd spacing around commas in the messages have to stay in step with the tabs.
INSTANTIATE_TEST_SUITE_P(
    Tabs, OperationTabs,
    ::testing::Values(
        ChooseCase{"Обработка\nсписка", "3) Выполнить обработку", kChooseFileAndFolder},
        ChooseCase{"Разделение\n таблицы", "5) Разделить таблицу", kChooseFilesAndFolder},
        ChooseCase{"Создание\nдокументов", "6) Создать документ(ы)",
                   "error: Выберите шаблон,файл с данными и папку куда будут генерироваться файлы"},
        ChooseCase{
            "Пакетное создание\nдокументов", "5) Создать документ(ы)",
            "error: Выберите папку с шаблонами,файл с данными и папку куда будут генерироваться файлы"},
        ChooseCase{"Обработка\nдат рождения", "4) Обработать", kChooseFileAndFolder},
        ChooseCase{"Подсчет\nданных", "Подсчитать количество по категориям\nдля всех колонок",
                   kChooseFileAndFolder},
        ChooseCase{"Подсчет\nданных", "Подсчитать базовую статистику\nдля всех колонок",
                   kChooseFileAndFolder},
        ChooseCase{"Слияние\n2 таблиц", "7) Произвести слияние\nтаблиц", kChooseFilesAndFolder},
        ChooseCase{
            "Извлечение\nданных", "4) Подсчитать",
            "error: Выберите параметры ,папку или файл с данными и папку куда будут генерироваться файлы"},
        ChooseCase{
            "Обработка\nотчетов", "4) Обработать отчеты",
            "error: Выберите файл с параметрами , папку с отчетами и папку куда будет генерироваться результат"},
        ChooseCase{"Склонение ФИО\nпо падежам", "4) Произвести склонение \nпо падежам",
                   kChooseFilesAndFolder},
        ChooseCase{"Разница\n2 таблиц", "6) Обработать таблицы", kChooseFilesAndFolder},
        ChooseCase{"Сводные\nтаблицы", "6) Обработать данные", kChooseFilesAndFolder}));

// An empty path that was set differs from a path that was never set. The first lets the operation
// start and fail on the file; the second gives the request to choose, as the parameterised test
// above expects.
TEST(MainWindow, CancelledDialogCountsAsChosen) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = tab_of<SplitTab>(window);
    split->set_file(QString());
    split->set_folder(QString());
    // A plausible column number is typed in, so the reported failure comes from the file and not
    // from this entry.
    split->column_entry()->setText(QStringLiteral("1"));
    split->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(
        presenter.boxes,
        (std::vector<std::string>{"error: Не удалось обработать файл. Возможно файл поврежден"}));
}

// Follows a run through its visible stages: the button is disabled as soon as click returns, while
// the work is still going on, and enabled again once the runner is idle.
TEST(MainWindow, SplitRunsOffTheGuiThreadWithProgress) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    const std::string book =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Ж</t></is></c></row>)")
            .save("пол.xlsx");
    // The results land in the test folder itself, next to the source book, so they are told apart
    // by name pattern only.
    const QString folder = QString::fromStdString(testing::test_folder());
    auto* split = tab_of<SplitTab>(window);
    split->set_file(QString::fromStdString(book));
    split->set_folder(folder);
    // Column numbers count from 1 here, so "1" is column A with the header "Пол", whose two values
    // give the split something to separate.
    split->column_entry()->setText(QStringLiteral("1"));
    // The spy is connected before the click, since signals sent before it exists would be lost. At
    // least two are required rather than an exact number, which leaves the operation free to
    // report more steps.
    QSignalSpy progress(&window.runner(), &OperationRunner::progressed);
    split->action()->click();
    EXPECT_FALSE(split->action()->isEnabled());
    wait_until_idle(window.runner());
    EXPECT_TRUE(split->action()->isEnabled());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Разделение таблицы завершено!"}));
    EXPECT_GE(progress.count(), 2);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Вариант А один файл *.xlsx")}).size(), 1);
}

// Two options are switched on and one is left off, so the set of output files shows whether the
// choices reached the operation unswapped: two reports must appear and the third must not.
TEST(ListTab, PassesItsOptionsToTheRun) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    // The surname is typed with a Latin "o" among Cyrillic letters and stands in two rows, so one
    // small table feeds both the mixed-alphabet check and the duplicate search. Retyping it in
    // plain Cyrillic would leave the first with nothing to find.
    const std::string book =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Иванoв</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Иванoв</t></is></c></row>)")
            .save("список.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка списка");
    QDir().mkpath(folder);
    auto* list = tab_of<ListTab>(window);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->duplicates_option()->isChecked());
    list->set_file(QString::fromStdString(book));
    list->set_folder(folder);
    list->mixing_option()->setChecked(true);
    list->many_duplicates_option()->setChecked(true);
    // The column list belongs to the search for duplicates over several columns; here it names
    // column A alone.
    list->columns_entry()->setText(QStringLiteral("1"));
    list->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    const QDir out(folder);
    EXPECT_EQ(out.entryList({QStringLiteral("Дубликаты в каждой колонке *.xlsx")}).size(), 0);
    EXPECT_EQ(out.entryList({QStringLiteral("Смешения русских и английских букв в словах *.xlsx")})
                  .size(),
              1);
    EXPECT_EQ(out.entryList({QStringLiteral("Дубли по нескольким колонкам *.xlsx")}).size(), 1);
    EXPECT_TRUE(out.exists(QStringLiteral("Ошибки список.xlsx")));
}

// The two books have differently named sheets, "Было" and "Стало". If the tab mixed up its files
// or its sheet entries, the named sheet would not be in the book it is looked for in, and the
// success box would not come.
TEST(DiffTab, PassesItsSheetNamesAndFilesToTheRun) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DiffTab>(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(caption_of(window, tab), "Разница\n2 таблиц");
    EXPECT_EQ(tab->action()->text().toStdString(), "6) Обработать таблицы");
    EXPECT_TRUE(tab->first_sheet_entry()->text().isEmpty());

    const std::string first =
        testing::WorkbookFixture()
            .sheet("Было", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Сумма</t></is></c></row>
            <row r="2"><c r="A2"><v>200</v></c></row>)")
            .save("было.xlsx");
    const std::string second =
        testing::WorkbookFixture()
            .sheet("Стало", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Сумма</t></is></c></row>
            <row r="2"><c r="A2"><v>50</v></c></row>)")
            .save("стало.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка разницы");
    QDir().mkpath(folder);
    tab->set_first_file(QString::fromStdString(first));
    tab->set_second_file(QString::fromStdString(second));
    tab->set_folder(folder);
    tab->first_sheet_entry()->setText(QStringLiteral("Было"));
    tab->second_sheet_entry()->setText(QStringLiteral("Стало"));
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Таблицы успешно обработаны"}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Разница между 2 таблицами *.xlsx")}).size(),
              1);
}

// The column is given by its header, "ФИО", unlike the split tab's test, which types a number.
TEST(DeclensionTab, RunsTheDeclensionOfItsColumn) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    const std::string book =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Иванов Иван Иванович</t></is></c></row>)")
            .save("склонение.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка склонения");
    // The folder is emptied before the run because results are counted by pattern: a matching file
    // left from before would make the count 2 instead of 1.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    auto* tab = tab_of<DeclensionTab>(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->action()->text().toStdString(), "4) Произвести склонение \nпо падежам");
    tab->set_file(QString::fromStdString(book));
    tab->set_folder(folder);
    tab->column_entry()->setText(QStringLiteral("ФИО"));
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("ФИО по падежам от *.xlsx")}).size(), 1);
}

// A form with 3 in A1 on the sheet "Анкета", and parameters that name it by `address`.
std::string one_form_and_its_params(const std::string& folder, const std::string& address) {
    // The subfolder is made first, because the form is saved inside it. The parameter book goes
    // one level up, so it is not in the folder later handed over as data. The returned path is
    // that of the parameter book, not of the form.
    QDir().mkpath(QString::fromStdString(testing::test_folder() + "/" + folder));
    testing::WorkbookFixture()
        .sheet("Анкета", R"(<row r="1"><c r="A1"><v>3</v></c></row>)")
        .save(folder + "/форма.xlsx");
    return testing::WorkbookFixture()
        .sheet("Параметры",
               R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Показатель</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Итог</t></is></c><c r="B2" t="inlineStr"><is><t>)" +
                   address + R"(</t></is></c><c r="C2"><v>1</v></c></row>)")
        .save("параметры.xlsx");
}

// The option for text is off by default and is switched on here; the file "Подсчет текстовых
// значений" is the sign that it reached the operation. "1 из 1" in the box confirms that the form
// was the only file taken from the folder.
TEST(ExtractTab, RunsTheExtractionWithItsOption) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<ExtractTab>(window);
    ASSERT_NE(tab, nullptr);
    const QString out = QString::fromStdString(testing::fresh_folder("извлечение"));
    // This call also creates the folder "формы" with the form in it, so it has to come before the
    // run that reads that folder.
    tab->set_params(QString::fromStdString(one_form_and_its_params("формы", "A1")));
    tab->set_data_folder(QString::fromStdString(testing::test_folder() + "/формы"));
    tab->set_end_folder(out);
    EXPECT_FALSE(tab->text_option()->isChecked());
    tab->text_option()->setChecked(true);
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{
                  "info: Обработка файлов успешно завершена!\nОбработано файлов:  1 из 1"}));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("Подсчет текстовых значений *.xlsx")}).size(), 1);
}

// The action button sits inside a group box rather than directly on the tab, so its parent widget
// is checked first. The run is then tried twice on one window: once with the same folder as source
// and destination, which is refused, and once with separate folders.
TEST(ReportTab, RunsTheSummationFromInsideItsFrame) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<ReportTab>(window);
    ASSERT_NE(tab, nullptr);
    auto* frame = qobject_cast<QGroupBox*>(tab->action()->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title().toStdString(), "Подготовка");
    EXPECT_EQ(tab->action()->font().pointSize(), 14);

    const QString reports = QString::fromStdString(testing::test_folder() + "/отчеты");
    const QString out = QString::fromStdString(testing::fresh_folder("подсчет"));
    tab->set_params(QString::fromStdString(one_form_and_its_params("отчеты", "A1:A1")));
    tab->set_report_folder(reports);
    // Only the end folder is changed between the two presses; the parameters and the report folder
    // keep their values, so a refused run must not clear the selections.
    tab->set_end_folder(reports);
    tab->action()->click();
    wait_until_idle(window.runner());
    tab->set_end_folder(out);
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{
                                   "error: Выберите разные папки в качестве исходной и конечной",
                                   "info: Подсчет данных завершен!!!"}));
    // One successful run writes three books. They are counted in a fresh folder without regard to
    // their names, so the pattern takes in whatever xlsx file is there.
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.xlsx")}).size(), 3);
}

// Both operations use the same file and folder and report the same success text, so the boxes
// alone cannot tell them apart; the differently named output files do.
TEST(StatTab, BothButtonsRunTheirOperations) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<StatTab>(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->counts_action()->text().toStdString(),
              "Подсчитать количество по категориям\nдля всех колонок");
    EXPECT_EQ(tab->statistics_action()->text().toStdString(),
              "Подсчитать базовую статистику\nдля всех колонок");
    const std::string book =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
            .save("подсчет.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка подсчета");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    tab->set_file(QString::fromStdString(book));
    tab->set_folder(folder);
    for (QPushButton* action : {tab->counts_action(), tab->statistics_action()}) {
        action->click();
        // The wait belongs inside the loop: the runner refuses a new operation while one is going
        // on, so a second click straight after the first would not give a second result.
        wait_until_idle(window.runner());
    }
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны",
                                                         "info: Данные успешно обработаны"}));
    const QDir out(folder);
    EXPECT_EQ(out.entryList({QStringLiteral(
                                "Подсчет частоты значений для всех колонок таблицы от *.xlsx")})
                  .size(),
              1);
    EXPECT_EQ(out.entryList({QStringLiteral(
                                "Подсчет базовых статистик для всех колонок таблицы от *.xlsx")})
                  .size(),
              1);
}

// The third entry is " 2;", with a leading space and a trailing separator. The tab hands the text
// on unchanged, and the operation still has to read it as column 2, "Балл", grouped by column 1,
// "Пол".
TEST(SvodTab, PassesItsEntriesAsTyped) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<SvodTab>(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->action()->text().toStdString(), "6) Обработать данные");
    const std::string book =
        testing::WorkbookFixture()
            .sheet(
                "Данные",
                R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c><c r="B1" t="inlineStr"><is><t>Балл</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c><c r="B2"><v>5</v></c></row>)")
            .save("сводные.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка сводных");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    tab->set_file(QString::fromStdString(book));
    tab->set_folder(folder);
    tab->sheet_entry()->setText(QStringLiteral("Данные"));
    tab->groups_entry()->setText(QStringLiteral("1"));
    tab->targets_entry()->setText(QStringLiteral(" 2;"));
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Сводные данные *.xlsx")}).size(), 1);
}

// Holds a first operation open to prove that a second is refused, then checks that its boxes
// arrive in the order they were reported, followed by the one for the exception.
TEST(OperationRunner, OneOperationAtATimeAndBoxesInOrder) {
    RecordingPresenter presenter;
    OperationRunner runner(presenter);
    // Written by this thread and read by the running operation, hence atomic. The operation
    // captures it by reference, so the test waits for idle before the flag goes out of scope.
    std::atomic<bool> release{false};
    EXPECT_TRUE(runner.run([&](Reporter& reporter) {
        while (!release) QThread::msleep(5);
        reporter.warning("t", "первое");
        reporter.error("t", "второе");
        // An exception leaving the operation does not end the process: it becomes one more error
        // box with a general text. The exception's own words, "сбой", are not shown in that box,
        // which refers to error.log instead.
        throw std::runtime_error("сбой");
    }));
    // The first operation is still looping on the flag here, so the runner is certainly busy. Were
    // the flag set earlier, the first might already have finished and this call could succeed.
    EXPECT_FALSE(runner.run([](Reporter&) {}));
    release = true;
    wait_until_idle(runner);
    EXPECT_EQ(
        presenter.boxes,
        (std::vector<std::string>{
            "warning: первое", "error: второе",
            "error: Возникла непредвиденная ошибка.\nПодробности записаны в файл error.log"}));
}

// A second press must open a new window rather than raise the first, so two clicks have to add two
// visible windows.
TEST(AboutTab, EveryPressOpensAnotherViewer) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* about = tab_of<AboutTab>(window);
    QPushButton* license = nullptr;
    for (QPushButton* b : about->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Лицензия")) license = b;
    ASSERT_NE(license, nullptr);
    // Counts visible top-level windows by title, adding 1 for a match and 0 otherwise. The result
    // is compared with the count before the clicks, so windows already open do not disturb the
    // check.
    const auto viewers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == QStringLiteral("Лицензия");
        return n;
    };
    const int before = viewers();
    license->click();
    license->click();
    EXPECT_EQ(viewers(), before + 2);
    // The viewers are separate top-level windows, so they are closed here by hand and do not stay
    // visible for later tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Лицензия")) w->close();
}

// The typed date, 25.12.2024, is one day before the eighteenth birthday of the person born on
// 26.12.2006. The ages themselves are not read back; the test checks the success box and that one
// result file exists.
TEST(DatesTab, PassesItsEntriesToTheRun) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* dates = tab_of<DatesTab>(window);
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->action()->text().toStdString(), "4) Обработать");
    EXPECT_TRUE(dates->date_entry()->text().isEmpty());
    EXPECT_TRUE(dates->column_entry()->text().isEmpty());

    const std::string book =
        testing::WorkbookFixture()
            .sheet("Лист1",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Дата рождения</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>26.12.2006</t></is></c></row>)")
            .save("рождения.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка дат");
    QDir().mkpath(folder);
    dates->set_file(QString::fromStdString(book));
    dates->set_folder(folder);
    dates->date_entry()->setText(QStringLiteral("25.12.2024"));
    dates->column_entry()->setText(QStringLiteral("Дата рождения"));
    dates->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    // The space in the header "Дата рождения" becomes an underscore in the file name, so the
    // pattern has "Дата_рождения".
    EXPECT_EQ(
        QDir(folder)
            .entryList({QStringLiteral("Результат обработки колонки Дата_рождения от *.xlsx")})
            .size(),
        1);
}

// A locale is process-wide state, so the switch shows after the press even though nothing was
// selected. Dates must be in Russian while numbers stay in "C", because a Russian numeric locale
// would write 1,5 instead of 1.5.
TEST(DatesTab, SwitchesTheProcessToRussianOnWindowsKeepingTheDecimalPoint) {
#ifndef Q_OS_WIN
    GTEST_SKIP() << "the process locale is switched on Windows only";
#else
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* dates = tab_of<DatesTab>(window);
    ASSERT_NE(dates, nullptr);
    dates->action()->click();
    wait_until_idle(window.runner());
    // With a null locale, setlocale only reports the current name. The result is copied into a
    // string at once, as a later setlocale call may overwrite the buffer it points to.
    const std::string time_locale = std::setlocale(LC_TIME, nullptr);
    const std::string numbers_locale = std::setlocale(LC_NUMERIC, nullptr);
    // The plain locale is put back before the checks, so later tests do not inherit the switch
    // even when a check here fails.
    std::setlocale(LC_ALL, "C");
    // Only the beginning is compared, since Windows adds the country and code page to the language
    // name.
    EXPECT_EQ(time_locale.rfind("Russian", 0), 0u) << time_locale;
    EXPECT_EQ(numbers_locale, "C");
#endif
}

// The button ids 0, 1 and 2 stand for variants А, Б and В, with А chosen at first. The test goes
// through a refused choice of the parameter file under А, a full merge under Б, and a run under В
// that lacks its parameter file.
TEST(UnionTab, RefusesTheParameterFileOutsideVariantVAndRunsTheMerge) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<UnionTab>(window);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->variant()->checkedId(), 0);
    EXPECT_EQ(tab->skip_rows_entry()->text().toStdString(), "");
    tab->params_button()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{"error: Выберите вариант слияния В и попробуйте снова "}));

    const std::string reference =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Школа</t></is></c></row>)")
            .save("эталон.xlsx");
    // No data files are put into this folder by the test. The merge is still expected to finish
    // and to write both the common table and the error list.
    const QString data = QString::fromStdString(testing::test_folder() + "/данные слияния");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка слияния");
    QDir().mkpath(data);
    QDir().mkpath(folder);
    tab->set_reference(QString::fromStdString(reference));
    tab->set_data_folder(data);
    tab->set_end_folder(folder);
    tab->skip_rows_entry()->setText(QStringLiteral("1"));
    tab->variant()->button(1)->setChecked(true);
    tab->action()->click();
    wait_until_idle(window.runner());
    // Boxes pile up over the whole test, so only the latest one is looked at.
    EXPECT_EQ(presenter.boxes.back(), "info: Создание общей таблицы успешно завершено!!!");
    EXPECT_EQ(QDir(folder)
                  .entryList({QStringLiteral("Слияние по варианту Б Общая таблица от *.xlsx")})
                  .size(),
              1);
    EXPECT_EQ(
        QDir(folder).entryList({QStringLiteral("Слияние по варианту Б Ошибки от *.xlsx")}).size(),
        1);

    // Variant В without a parameter file is a selection never made.
    tab->variant()->button(2)->setChecked(true);
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(
        presenter.boxes.back(),
        "error: Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы");
}

// Both sides of the join use the same book, and the parameters pair column 1 with column 1, so the
// sheet names are the only thing that changes between the failing and the succeeding run.
TEST(JoinTab, RunsTheJoinWithItsSelectionsAndSheetNames) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* join = tab_of<JoinTab>(window);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->action()->text().toStdString(), "7) Произвести слияние\nтаблиц");

    const std::string parameters =
        testing::WorkbookFixture()
            .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Первая</t></is></c>
            <c r="B1" t="inlineStr"><is><t>Вторая</t></is></c></row>
            <row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c></row>)")
            .save("параметры слияния.xlsx");
    const std::string table =
        testing::WorkbookFixture()
            .sheet("Клиенты", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Иванов</t></is></c></row>)")
            .save("клиенты.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка слияния");
    QDir().mkpath(folder);
    join->set_parameters(QString::fromStdString(parameters));
    join->set_first_file(QString::fromStdString(table));
    join->set_second_file(QString::fromStdString(table));
    join->set_folder(folder);
    join->first_sheet_entry()->setText(QStringLiteral("Клиенты"));
    join->second_sheet_entry()->setText(QStringLiteral("Клиенты "));  // passed as typed
    join->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(
        presenter.boxes,
        (std::vector<std::string>{
            "error: Во втором файле нет листа с таким названием!\nПроверьте написание названия листа"}));
    // The error is removed so that the next comparison covers the second run alone. The files and
    // the folder stay selected, and only the sheet name is corrected.
    presenter.boxes.clear();
    join->second_sheet_entry()->setText(QStringLiteral("Клиенты"));
    join->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    // No name filter is used here, so any other file in this folder would change the count of six.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6);
}

// The caption is tested in both forms directly. The tab's own caption is then compared with the
// form that fits the machine running the test, so the test holds with and without a converter.
TEST(DocumentsTab, PdfOnlyOptionSaysOnlyWindowsOnlyWithoutAConverter) {
    EXPECT_EQ(pdf_only_caption(true).toStdString(),
              "Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы.");
    EXPECT_EQ(
        pdf_only_caption(false).toStdString(),
        "Поставьте галочку, если вам нужно чтобы создавались ТОЛЬКО pdf файлы. Работает только в Windows!");
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* documents = tab_of<DocumentsTab>(window);
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->pdf_only_option()->text(),
              pdf_only_caption(docs::find_pdf_converter() != nullptr));
}

// Skipped when the translation file is absent, as that depends on the Qt installation. When it is
// there, loading must succeed, and a text that belongs to Qt rather than to this program shows
// that the translation is in use.
TEST(Translation, QtsOwnTextsAreRussian) {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's Russian translation is not installed";
    ASSERT_TRUE(load_qt_translation());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Отмена");
}

}  // namespace
}  // namespace sornela::app

// A main of its own is needed because widgets cannot be created without a QApplication, which has
// to exist before the tests run.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The folders the dialogs remember go to a settings file of this run only.
    const QTemporaryDir settings;
    // The path and the names are set before any test runs, because QSettings objects created
    // earlier would not follow a changed path. The temporary folder is removed when main returns,
    // after the last test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("SornelaTests"));
    QCoreApplication::setApplicationName(QStringLiteral("app_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
