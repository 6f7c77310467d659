#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <atomic>

#include "app/entry_menu.h"
#include "app/join_tab.h"
#include "app/list_tab.h"
#include "app/main_window.h"
#include "app/operation_runner.h"
#include "app/split_tab.h"
#include "app/window_size.h"
#include "support/workbook_fixture.h"

namespace sornela::app {
namespace {

class RecordingPresenter : public MessagePresenter {
public:
    void present(BoxKind kind, const QString& title, const QString& text) override {
        const char* names[] = {"error", "info", "warning"};
        boxes.push_back(std::string(names[static_cast<int>(kind)]) + ": " + text.toStdString());
        titles.push_back(title.toStdString());
    }
    std::vector<std::string> boxes;
    std::vector<std::string> titles;
};

void wait_until_idle(OperationRunner& runner) {
    QElapsedTimer timer;
    timer.start();
    while (runner.running() && timer.elapsed() < 30000) QTest::qWait(10);
    ASSERT_FALSE(runner.running());
}

struct GeometryCase {
    int screen_width, screen_height;
    WindowGeometry expected;
};

class WindowSize : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(WindowSize, FollowsTheScreen) {
    EXPECT_EQ(window_geometry(GetParam().screen_width, GetParam().screen_height), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowSize,
    ::testing::Values(GeometryCase{1920, 1080, {336, 108, 1248, 864}},
                      GeometryCase{1366, 768, {102, 77, 1161, 614}}, GeometryCase{800, 600, {0, 60, 800, 480}},
                      GeometryCase{1919, 1080, {240, 108, 1439, 864}},
                      GeometryCase{3840, 2160, {998, 216, 1843, 1728}},
                      GeometryCase{2560, 1440, {525, 144, 1510, 1152}},
                      GeometryCase{1600, 900, {200, 90, 1200, 720}}, GeometryCase{1280, 1024, {96, 102, 1088, 819}},
                      GeometryCase{1024, 768, {77, 77, 870, 614}}));

TEST(MainWindow, FourteenTabsInOrder) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    EXPECT_EQ(window.windowTitle().toStdString(), "Сорнела Обработка таблиц и создание документов ver 1.62");
    std::vector<std::string> captions;
    for (int i = 0; i < window.notebook()->count(); ++i) captions.push_back(window.notebook()->tabText(i).toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Обработка\nсписка", "Разделение\n таблицы", "Создание\nдокументов",
                            "Пакетное создание\nдокументов", "Обработка\nдат рождения", "Подсчет\nданных",
                            "Слияние\n2 таблиц", "Извлечение\nданных", "Обработка\nотчетов", "Слияние\nфайлов",
                            "Склонение ФИО\nпо падежам", "Разница\n2 таблиц", "Сводные\nтаблицы", "О ПРОГРАММЕ"}));
}

TEST(MainWindow, EntryFieldsShareTheContextMenuAndCtrlA) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = qobject_cast<SplitTab*>(window.notebook()->widget(1));
    ASSERT_NE(split, nullptr);
    QLineEdit* field = split->column_entry();
    EXPECT_EQ(field->text().toStdString(), "0");
    QMenu* menu = window.entry_menu().menu_for(field);
    std::vector<std::string> items;
    for (QAction* action : menu->actions()) items.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Вырезать", "Копировать", "Вставить", "---", "Выбрать все"}));
    EXPECT_FALSE(menu->isTearOffEnabled());

    field->setText(QStringLiteral("12"));
    field->deselect();
    menu->actions().back()->trigger();
    EXPECT_EQ(field->selectedText().toStdString(), "12");

    window.show();
    field->setFocus();
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(120);
    EXPECT_EQ(field->selectedText().toStdString(), "12");
}

TEST(MainWindow, ActionWithoutSelectionsShowsTheChooseMessage) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = qobject_cast<SplitTab*>(window.notebook()->widget(1));
    split->column_entry()->setText(QStringLiteral("1"));
    split->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{
                                   "error: Выберите файлы с данными и папку куда будет генерироваться файл"}));
    EXPECT_EQ(presenter.titles, (std::vector<std::string>{"Сорнела Обработка таблиц и создание документов"}));
}

struct ChooseCase {
    int tab;
    std::string action;
    std::string message;
};

class OperationTabs : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(OperationTabs, AskForTheirSelections) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QPushButton* action = nullptr;
    for (QPushButton* b : window.notebook()->widget(GetParam().tab)->findChildren<QPushButton*>(QStringLiteral("action")))
        action = b;
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), GetParam().action);
    action->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, OperationTabs,
    ::testing::Values(ChooseCase{0, "3) Выполнить обработку",
                                 "error: Выберите файл с данными и папку куда будет генерироваться файл"},
                      ChooseCase{2, "6) Создать документ(ы)",
                                 "error: Выберите шаблон,файл с данными и папку куда будут генерироваться файлы"},
                      ChooseCase{3, "5) Создать документ(ы)",
                                 "error: Выберите папку с шаблонами,файл с данными и папку куда будут генерироваться файлы"}));

TEST(MainWindow, CancelledDialogCountsAsChosen) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* split = qobject_cast<SplitTab*>(window.notebook()->widget(1));
    split->set_file(QString());
    split->set_folder(QString());
    split->column_entry()->setText(QStringLiteral("1"));
    split->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"error: Не удалось обработать файл. Возможно файл поврежден"}));
}

TEST(MainWindow, SplitRunsOffTheGuiThreadWithProgress) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    const std::string book = testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Ж</t></is></c></row>)")
        .save("пол.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder());
    auto* split = qobject_cast<SplitTab*>(window.notebook()->widget(1));
    split->set_file(QString::fromStdString(book));
    split->set_folder(folder);
    split->column_entry()->setText(QStringLiteral("1"));
    QSignalSpy progress(&window.runner(), &OperationRunner::progressed);
    split->action()->click();
    EXPECT_FALSE(split->action()->isEnabled());
    wait_until_idle(window.runner());
    EXPECT_TRUE(split->action()->isEnabled());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Разделение таблицы завершено!"}));
    EXPECT_GE(progress.count(), 2);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Вариант А один файл *.xlsx")}).size(), 1);
}

TEST(ListTab, PassesItsOptionsToTheRun) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    const std::string book = testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>Иванoв</t></is></c></row>
            <row r="3"><c r="A3" t="inlineStr"><is><t>Иванoв</t></is></c></row>)")
        .save("список.xlsx");
    const QString folder = QString::fromStdString(testing::test_folder() + "/вкладка списка");
    QDir().mkpath(folder);
    auto* list = qobject_cast<ListTab*>(window.notebook()->widget(0));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->duplicates_option()->isChecked());
    list->set_file(QString::fromStdString(book));
    list->set_folder(folder);
    list->mixing_option()->setChecked(true);
    list->many_duplicates_option()->setChecked(true);
    list->columns_entry()->setText(QStringLiteral("1"));
    list->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    const QDir out(folder);
    EXPECT_EQ(out.entryList({QStringLiteral("Дубликаты в каждой колонке *.xlsx")}).size(), 0);
    EXPECT_EQ(out.entryList({QStringLiteral("Смешения русских и английских букв в словах *.xlsx")}).size(), 1);
    EXPECT_EQ(out.entryList({QStringLiteral("Дубли по нескольким колонкам *.xlsx")}).size(), 1);
    EXPECT_TRUE(out.exists(QStringLiteral("Ошибки список.xlsx")));
}

TEST(OperationRunner, OneOperationAtATimeAndBoxesInOrder) {
    RecordingPresenter presenter;
    OperationRunner runner(presenter);
    std::atomic<bool> release{false};
    EXPECT_TRUE(runner.run([&](Reporter& reporter) {
        while (!release) QThread::msleep(5);
        reporter.warning("t", "первое");
        reporter.error("t", "второе");
        throw std::runtime_error("сбой");
    }));
    EXPECT_FALSE(runner.run([](Reporter&) {}));
    release = true;
    wait_until_idle(runner);
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{
                                   "warning: первое", "error: второе",
                                   "error: Возникла непредвиденная ошибка.\nПодробности записаны в файл error.log"}));
}

TEST(AboutTab, EveryPressOpensAnotherViewer) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* about = window.notebook()->widget(13);
    QPushButton* license = nullptr;
    for (QPushButton* b : about->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Лицензия")) license = b;
    ASSERT_NE(license, nullptr);
    const auto viewers = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && w->windowTitle() == QStringLiteral("Лицензия");
        return n;
    };
    const int before = viewers();
    license->click();
    license->click();
    EXPECT_EQ(viewers(), before + 2);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Лицензия")) w->close();
}

TEST(JoinTab, RunsTheJoinWithItsSelectionsAndSheetNames) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* join = qobject_cast<JoinTab*>(window.notebook()->widget(6));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->action()->text().toStdString(), "7) Произвести слияние\nтаблиц");
    join->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{
                                   "error: Выберите файлы с данными и папку куда будет генерироваться файл"}));
    presenter.boxes.clear();

    const std::string parameters = testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Первая</t></is></c>
            <c r="B1" t="inlineStr"><is><t>Вторая</t></is></c></row>
            <row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c></row>)")
        .save("параметры слияния.xlsx");
    const std::string table = testing::WorkbookFixture()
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
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{
                                   "error: Во втором файле нет листа с таким названием!\nПроверьте написание "
                                   "названия листа"}));
    presenter.boxes.clear();
    join->second_sheet_entry()->setText(QStringLiteral("Клиенты"));
    join->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Данные успешно обработаны"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6);
}

}  // namespace
}  // namespace sornela::app

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
