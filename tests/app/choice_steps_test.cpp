// The selection steps as a user meets them: chosen paths shown and remembered, the folders the
// dialogs open in, files and folders dropped on a tab.
#include "app/choice_steps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolTip>
#include <QUrl>
#include <optional>

#include "app/dates_tab.h"
#include "app/declension_tab.h"
#include "app/documents_tab.h"
#include "app/join_tab.h"
#include "app/main_window.h"
#include "app/operation_runner.h"
#include "app/recording_presenter.h"
#include "app/split_tab.h"
#include "app/stat_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/union_tab.h"
#include "support/workbook_fixture.h"

namespace sornela::app {
namespace {

// The label beside a selection button.
QLabel* path_label_of(QPushButton* step) {
    for (QLabel* label : step->parentWidget()->findChildren<QLabel*>()) return label;
    return nullptr;
}

// Answers the selection dialogs in place of the user: the next answers in order (empty for a
// cancelled dialog), and keeps the folders the dialogs would have opened in.
class ScriptedDialog {
  public:
    explicit ScriptedDialog(std::vector<QString> answers) : answers_(std::move(answers)) {
        before_ = set_choice_dialog([this](QWidget*, Choice choice, const QString& start) {
            starts.push_back(start);
            choices.push_back(choice);
            if (answers_.empty()) return QString();
            QString answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
    }
    ~ScriptedDialog() { set_choice_dialog(before_); }

    std::vector<QString> starts;
    std::vector<Choice> choices;

  private:
    std::vector<QString> answers_;
    ChoiceDialog before_;
};

std::string one_column_book(const std::string& file_name) {
    return testing::WorkbookFixture()
        .sheet("Лист1", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Пол</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>М</t></is></c></row>)")
        .save(file_name);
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

    const QString book = QString::fromStdString(one_column_book("выбранный.xlsx"));
    const QString folder = QString::fromStdString(testing::fresh_folder("выбранная папка"));
    {
        // Cancelled before anything was chosen: the slot stays unset, the tab asks for it.
        ScriptedDialog dialog({QString(), QString()});
        file_step->click();
        folder_step->click();
    }
    split->column_entry()->setText(QStringLiteral("1"));
    EXPECT_EQ(boxes_after_press(window, presenter, split->action()),
              (std::vector<std::string>{
                  "error: Выберите файлы с данными и папку куда будет генерироваться файл"}));

    {
        ScriptedDialog dialog({book, folder, QString(), QString()});
        file_step->click();
        folder_step->click();
        file_step->click();  // cancelled: the earlier choices stay
        folder_step->click();
    }
    EXPECT_EQ(file_label->toolTip(), QDir::toNativeSeparators(book));
    // The label shows the path as the system writes it (backslashes on Windows), cut in the middle.
    EXPECT_TRUE(QDir::toNativeSeparators(book).endsWith(
        file_label->text().section(QStringLiteral("…"), -1)));
    presenter.boxes.clear();
    split->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Разделение таблицы завершено!"}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.xlsx")}).size(), 1);
}

TEST(ChoiceSteps, DialogsOpenInTheFolderLastUsedForTheStepAcrossRuns) {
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
        ScriptedDialog dialog({book, QString(), results});
        file_step->click();
        folder_step->click();  // no memory yet: beside the chosen file
        folder_step->click();
        EXPECT_EQ(dialog.choices,
                  (std::vector<Choice>{Choice::Workbook, Choice::Folder, Choice::Folder}));
        EXPECT_EQ(dialog.starts[1], books);
        EXPECT_EQ(dialog.starts[2], books);
    }
    // The next start of the program remembers each step's folder.
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    QWidget* stat = tab_of<StatTab>(window);
    ScriptedDialog dialog({QString(), QString()});
    button_captioned(stat, QStringLiteral("1) Выберите файл с данными"))->click();
    button_captioned(stat, QStringLiteral("2) Выберите конечную папку"))->click();
    EXPECT_EQ(dialog.starts, (std::vector<QString>{books, results}));
    // A step never used on another tab opens where the last data file was chosen.
    button_captioned(tab_of<DeclensionTab>(window), QStringLiteral("1) Выберите файл с данными"))
        ->click();
    EXPECT_EQ(dialog.starts.back(), books);
}

// The first dialog of a step never used: beside the tab's chosen data file, else where the last
// data file was chosen on any tab, else the home folder; never an output folder of another tab.
TEST(ChoiceSteps, AStepNeverUsedOpensBesideTheDataFiles) {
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
    EXPECT_EQ(dialog.starts.back(), other_data);
    // Once the tab has its own data file, its steps never used open beside it.
    button_captioned(svod, QStringLiteral("1) Выберите файл с данными"))->click();
    button_captioned(svod, QStringLiteral("5) Выберите конечную папку"))->click();
    EXPECT_EQ(dialog.starts.back(), data);
    EXPECT_EQ(dialog.starts[1], QDir::homePath());
}

void drop_on(QWidget* tab, const QStringList& paths, QPoint position = {1, 1}) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &enter);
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
    QDragMoveEvent move(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &move);
    EXPECT_EQ(enter.isAccepted(), move.isAccepted());
    EXPECT_EQ(enter.dropAction(), move.dropAction());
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
    drop_on(documents, {folder, book, docx});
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
    EXPECT_EQ(label(params_step)->text().toStdString(), "не выбран");
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));
    EXPECT_EQ(label(second_step)->toolTip(), QDir::toNativeSeparators(second));

    // Both data steps chosen: a workbook dropped beside the steps fills nothing and says why.
    const QString params = QString::fromStdString(one_column_book("параметры сброса.xlsx"));
    EXPECT_EQ(drag_answer(join, {params}), Qt::IgnoreAction);
    EXPECT_EQ(window.status_text().toStdString(),
              "Перетащите «параметры сброса.xlsx» на шаг, который он должен заполнить");
    drop_on(join, {params});
    EXPECT_EQ(label(params_step)->text().toStdString(), "не выбран");
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));

    // Aimed at a step, it goes there, whether the step is empty or chosen.
    EXPECT_EQ(drag_answer(join, {params}, center_of(params_step)), Qt::CopyAction);
    EXPECT_TRUE(window.status_text().isEmpty());
    drop_on(join, {params}, center_of(params_step));
    EXPECT_EQ(label(params_step)->toolTip(), QDir::toNativeSeparators(params));
    const QString replacement = QString::fromStdString(one_column_book("замена сброса.xlsx"));
    drop_on(join, {replacement}, center_of(second_step));
    EXPECT_EQ(label(second_step)->toolTip(), QDir::toNativeSeparators(replacement));
    EXPECT_EQ(label(first_step)->toolTip(), QDir::toNativeSeparators(first));

    // A kind the tab has no step for is refused outright.
    const QString docx = QString::fromStdString(testing::write_file("чужой шаблон.docx", "PK"));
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
    drop_on(tab, {first, second});
    QPushButton* first_step = button_captioned(tab, QString::fromUtf8(c.first_step));
    ASSERT_NE(first_step, nullptr);
    EXPECT_EQ(path_label_of(first_step)->toolTip(), QDir::toNativeSeparators(first));
    int chosen = 0;
    for (auto* label : tab->findChildren<PathLabel*>())
        chosen += label->text() != QString::fromUtf8(kNothingChosen);
    if (c.second_step) {
        QPushButton* second_step = button_captioned(tab, QString::fromUtf8(c.second_step));
        ASSERT_NE(second_step, nullptr);
        EXPECT_EQ(path_label_of(second_step)->toolTip(), QDir::toNativeSeparators(second));
        EXPECT_EQ(chosen, 2);
    } else {
        EXPECT_EQ(chosen, 1);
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
    merge->set_reference(QString::fromStdString(one_column_book("эталон варианта В.xlsx")));
    QPushButton* step = merge->params_button();
    const QPoint on_step = step->mapTo(merge, step->rect().center());
    drop_on(merge, {params}, on_step);
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes,
              (std::vector<std::string>{"error: Выберите вариант слияния В и попробуйте снова "}));
    EXPECT_EQ(path_label_of(step)->text().toStdString(), "не выбран");
    merge->variant()->button(2)->setChecked(true);
    drop_on(merge, {params}, on_step);
    EXPECT_EQ(path_label_of(step)->toolTip(), QDir::toNativeSeparators(params));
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
    EXPECT_EQ(label->text(), QDir::toNativeSeparators(path));
    EXPECT_TRUE(fully_shown(label));

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    ASSERT_FALSE(window.isActiveWindow());
    QTest::mouseMove(label, label->rect().center());
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QDir::toNativeSeparators(path));
    QToolTip::hideText();
}

}  // namespace
}  // namespace sornela::app
