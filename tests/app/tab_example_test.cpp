/*
 * Tests the ready-made examples that a tab copies into the user's documents folder and fills its
 * steps from. The fixture points the examples at a temporary folder, so a press on the example
 * button gives a copied folder, a status line and filled entries; the parameterised test then
 * presses the tab's actions and compares the folder's files before and after. The later tests work
 * without a window: they read a command's manifest, resolve its paths and run the operation
 * through its descriptor. The documents folder and the question handler are replaced before the
 * window is built and put back after it is destroyed.
 */
#include "app/tab_example.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/tab_helpers.h"
#include "app/template_check_panel.h"
#include "operations/registry.h"
#include "support/recording_reporter.h"

namespace sornela::app {
namespace {

// Every file under a folder, by its path relative to the folder.
QSet<QString> files_under(const QString& folder) {
    QSet<QString> files;
    // Hidden files count too, so a stray one is noticed by the tests that compare whole sets.
    // Folders are not listed, so an empty folder leaves no trace in the result.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) files.insert(QDir(folder).relativeFilePath(walk.next()));
    return files;
}

QString text_of(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

// A window whose copies of the examples go to a temporary documents folder.
class ExampleWindow : public ::testing::Test {
  protected:
    // The window is built last, so it already meets the temporary documents folder and the
    // scripted asker.
    void SetUp() override {
        ASSERT_TRUE(documents.isValid());
        // The setter hands back the value it replaces; TearDown needs it to undo the change for
        // the tests that follow.
        earlier_documents = set_examples_documents(documents.path());
        // A template whose fields are all columns asks nothing; any question is an error here.
        earlier_asker = set_question_asker([this](QWidget*, const QString& text) {
            // The question is kept and answered with false, so a test fails on a visible text
            // instead of hanging on a dialog.
            questions.push_back(text.toStdString());
            return false;
        });
        window = std::make_unique<MainWindow>(&presenter);
    }
    void TearDown() override {
        // The window goes first, while the asker that captures this fixture and the temporary
        // folder are still in place.
        window.reset();
        set_examples_documents(earlier_documents);
        set_question_asker(earlier_asker);
    }

    // Finds the tab by its exact caption, line breaks included, and brings it to the front. The
    // result is null when no tab has the caption.
    QWidget* tab(const std::string& caption) {
        QWidget* found = tab_captioned(*window, text_of(caption));
        window->notebook()->setCurrentWidget(found);
        return found;
    }
    // The page must hold a button with the object name "example". The status is read straight
    // after the click, before any later event can replace it.
    QString press_example(QWidget* page) {
        page->findChild<QPushButton*>(QStringLiteral("example"))->click();
        return window->status_text();
    }
    // Built from the temporary folder itself and not from examples_root(), so the tests compare
    // the program's path with one worked out separately.
    QString root() const {
        return QDir(documents.path()).filePath(QString::fromUtf8(kExamplesFolder));
    }

    QTemporaryDir documents;
    QString earlier_documents;
    QuestionAsker earlier_asker;
    RecordingPresenter presenter;
    std::vector<std::string> questions;
    // Declared after the presenter it points to, so even without TearDown it would be destroyed
    // before it.
    std::unique_ptr<MainWindow> window;
};

// The two texts differ in their line breaks: the caption "Разделение\n таблицы" belongs to the
// folder "Разделение таблицы".
struct TabCase {
    const char* caption;  // the tab's caption, as in the notebook
    const char* folder;   // the folder its example is copied into
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class EveryTab : public ExampleWindow, public ::testing::WithParamInterface<TabCase> {};

// Copies the example, then presses the tab's actions with nothing filled in by hand, so the
// manifest alone must be enough for a run.
TEST_P(EveryTab, ExampleRunsIntoItsFolderWithoutAnErrorBox) {
    QWidget* page = tab(GetParam().caption);
    ASSERT_NE(page, nullptr);
    const QString folder = QDir(root()).filePath(text_of(GetParam().folder));

    const QString status = press_example(page);
    ASSERT_TRUE(QFileInfo(folder).isDir()) << status.toStdString();
    // Only the start is compared, which leaves the status free to say more after the folder's
    // name.
    EXPECT_TRUE(status.startsWith(QStringLiteral("Пример скопирован в папку «") +
                                  QDir::toNativeSeparators(folder) + QStringLiteral("»")))
        << status.toStdString();
    EXPECT_TRUE(presenter.boxes.empty()) << "nothing runs by itself";

    // Each action of the tab (the statistics tab has two) makes its result in the folder.
    const auto actions = page->findChildren<QPushButton*>(QStringLiteral("action"));
    // With an empty list the loop below would pass without having run anything.
    ASSERT_FALSE(actions.isEmpty());
    for (QPushButton* action : actions) {
        // Taken anew for each action, because the actions share one folder: the second must add a
        // file of its own and cannot pass on the first one's result.
        const QSet<QString> before = files_under(folder);
        // boxes_after_press returns all boxes kept so far, so those of the previous action have to
        // go first.
        presenter.boxes.clear();
        const std::vector<std::string> boxes = boxes_after_press(*window, presenter, action);
        ASSERT_FALSE(boxes.empty()) << action->text().toStdString();
        // rfind with position 0 matches at the start alone: "error: x" gives 0, while "info:
        // error: x" gives npos and passes.
        for (const std::string& box : boxes) EXPECT_NE(box.rfind("error:", 0), 0u) << box;
        // Warnings may come earlier, but the last box has to be an information box.
        EXPECT_EQ(boxes.back().rfind("info:", 0), 0u) << boxes.back();
        // The streamed front() is evaluated only when the check fails, that is when there is a
        // question to show.
        EXPECT_TRUE(questions.empty()) << questions.front();
        // The difference is by name, so a result that merely overwrote a copied file would not
        // count.
        EXPECT_FALSE((files_under(folder) - before).isEmpty())
            << "no result of " << action->text().toStdString();
    }
    // Nothing was written outside the example's folder.
    for (const QString& file : files_under(documents.path()))
        EXPECT_TRUE(QDir(documents.path()).filePath(file).startsWith(folder + QLatin1Char('/')))
            << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, EveryTab,
    ::testing::Values(TabCase{"Обработка\nсписка", "Обработка списка"},
                      TabCase{"Разделение\n таблицы", "Разделение таблицы"},
                      TabCase{"Создание\nдокументов", "Создание документов"},
                      TabCase{"Пакетное создание\nдокументов", "Пакетное создание документов"},
                      TabCase{"Обработка\nдат рождения", "Обработка дат рождения"},
                      TabCase{"Подсчет\nданных", "Подсчет данных"},
                      TabCase{"Слияние\n2 таблиц", "Слияние 2 таблиц"},
                      TabCase{"Извлечение\nданных", "Извлечение данных"},
                      TabCase{"Обработка\nотчетов", "Обработка отчетов"},
                      TabCase{"Слияние\nфайлов", "Слияние файлов"},
                      TabCase{"Склонение ФИО\nпо падежам", "Склонение ФИО по падежам"},
                      TabCase{"Разница\n2 таблиц", "Разница 2 таблиц"},
                      TabCase{"Сводные\nтаблицы", "Сводные таблицы"}));

TEST_F(ExampleWindow, EveryOperationTabHasTheButton) {
    const QTabWidget* notebook = window->notebook();
    int with_button = 0;
    for (int i = 0; i < notebook->count(); ++i)
        if (notebook->widget(i)->findChild<QPushButton*>(QStringLiteral("example"))) ++with_button;
    // The button is counted per tab, so the one tab without it must account for the whole
    // difference.
    EXPECT_EQ(with_button, notebook->count() - 1) << "every tab but the About tab";
}

TEST_F(ExampleWindow, ASecondPressMakesAFreshCopy) {
    QWidget* page = tab("Разделение\n таблицы");
    const QString first = QDir(root()).filePath(QStringLiteral("Разделение таблицы"));
    press_example(page);
    // The user's own file in the first copy stays as it is.
    QFile mine(QDir(first).filePath(QStringLiteral("Заявки по отделам.xlsx")));
    // Truncate drops the example's content, which leaves exactly the text written next.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("changed");
    mine.close();

    const QString status = press_example(page);
    const QString second = first + QStringLiteral(" (2)");
    EXPECT_TRUE(status.contains(QDir::toNativeSeparators(second))) << status.toStdString();
    // The second copy must hold the example's one workbook and nothing else, in particular nothing
    // carried over from the first folder.
    EXPECT_EQ(files_under(second), (QSet<QString>{QStringLiteral("Заявки по отделам.xlsx")}));
    // Seven bytes is the length of "changed": neither press has written over the user's file.
    EXPECT_EQ(QFileInfo(QDir(first).filePath(QStringLiteral("Заявки по отделам.xlsx"))).size(), 7);
    press_example(page);
    EXPECT_TRUE(QFileInfo(first + QStringLiteral(" (3)")).isDir());
    // Three presses, three folders: the plain name, " (2)" and " (3)".
    EXPECT_EQ(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(ExampleWindow, AFolderThatCannotBeMadeIsSaidAndNothingIsFilled) {
    // The documents "folder" is a file: nothing can be made under it.
    const QString file = QDir(documents.path()).filePath(QStringLiteral("file"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    // The returned folder is dropped on purpose: the fixture already holds the value TearDown
    // restores.
    set_examples_documents(file);
    QWidget* page = tab("Разделение\n таблицы");
    const QString status = press_example(page);
    EXPECT_EQ(status, QStringLiteral("Не удалось скопировать пример в папку «") +
                          QDir::toNativeSeparators(examples_root()) + QStringLiteral("»."));
    // The entry still shows "0", so the failed copy has not led to filling the steps.
    EXPECT_EQ(page->findChild<QLineEdit*>()->text(), QStringLiteral("0"));
    EXPECT_EQ(files_under(documents.path()), (QSet<QString>{QStringLiteral("file")}));
}

TEST_F(ExampleWindow, TheButtonFillsTheStepsFromTheManifest) {
    QWidget* page = tab("Сводные\nтаблицы");
    press_example(page);
    // Empty entries are skipped, so the comparison covers what the press filled, in the order
    // findChildren meets the entries.
    QStringList entries;
    for (QLineEdit* entry : page->findChildren<QLineEdit*>())
        if (!entry->text().isEmpty()) entries << entry->text();
    // Read from the example's source folder, not from the copy. Items 1, 3 and 4 are the ones that
    // land in line entries.
    const QStringList manifest =
        *example_arguments(example_source(QStringLiteral("generate_svod_for_columns")));
    // The sheet, the groups and the targets as the manifest has them.
    EXPECT_EQ(entries, (QStringList{manifest[1], manifest[3], manifest[4]}));
}

// The document preview is no tab of its own: it is opened from the two document tabs, whose
// examples it shows.
bool has_own_example(const RegisteredOperation& operation) {
    // A std::string on one side makes this a comparison of the text, not of pointers.
    return operation.command() != std::string("preview_document");
}

TEST(Examples, EveryCommandHasOneWhoseArgumentsFitItsDescriptor) {
    for (const RegisteredOperation& operation : registered_operations()) {
        if (!has_own_example(operation)) continue;
        const QString command = QString::fromStdString(operation.command());
        const QString source = example_source(command);
        ASSERT_FALSE(source.isEmpty()) << operation.command();
        const std::optional<QStringList> arguments = example_arguments(source);
        ASSERT_TRUE(arguments) << operation.command();
        EXPECT_TRUE(arguments_fit(command, *arguments)) << operation.command();
        // The optional last argument may be left out of a manifest, so the loop stops at the
        // shorter list: five given of six described means indexes 0 to 4.
        const auto given =
            std::min(static_cast<std::size_t>(arguments->size()), operation.arguments().size());
        // Every path it names is among the example's files.
        const QStringList made = arguments_in(command, *arguments, source);
        for (std::size_t i = 0; i < given; ++i) {
            // The paths are resolved against the source folder itself, so the check needs no copy.
            const QFileInfo path(made[static_cast<int>(i)]);
            const ArgumentKind kind = operation.arguments()[i].kind;
            if (kind == ArgumentKind::File) {
                EXPECT_TRUE(path.isFile()) << operation.command() << " " << i;
            } else if (kind == ArgumentKind::Folder) {
                EXPECT_TRUE(path.isDir()) << operation.command() << " " << i;
            }
        }
    }
}

// Each command's own example, run as the command line runs it, makes its results in the copy.
TEST(Examples, EveryCommandsExampleRunsThroughItsDescriptor) {
    for (const RegisteredOperation& operation : registered_operations()) {
        if (!has_own_example(operation)) continue;
        const QString command = QString::fromStdString(operation.command());
        // A new folder for each command, removed at the end of its round, so the results of two
        // commands cannot mix.
        QTemporaryDir copy;
        const QString source = example_source(command);
        ASSERT_TRUE(copy_example(source, copy.path())) << operation.command();
        // Taken after the copying, so that the copied files do not pass for results.
        const QSet<QString> copied = files_under(copy.path());
        std::vector<std::string> texts;
        for (const QString& argument :
             arguments_in(command, *example_arguments(source), copy.path()))
            texts.push_back(argument.toStdString());

        testing::RecordingReporter reporter;
        ASSERT_TRUE(operation.run(reporter, texts)) << operation.command();
        ASSERT_FALSE(reporter.boxes.empty()) << operation.command();
        for (const std::string& box : reporter.boxes)
            EXPECT_NE(box.rfind("error:", 0), 0u) << operation.command() << ": " << box;
        // Exactly one success with a folder is expected, and that folder is the copy's own path.
        EXPECT_EQ(reporter.success_folders, std::vector<std::string>{copy.path().toStdString()})
            << operation.command();
        EXPECT_FALSE((files_under(copy.path()) - copied).isEmpty()) << operation.command();
    }
}

TEST(Examples, AManifestFitsWhenItHasTheCommandsArguments) {
    const QStringList four{QStringLiteral("a.xlsx"), QStringLiteral("3"), QStringLiteral("0"),
                           QStringLiteral("OUT")};
    EXPECT_TRUE(arguments_fit(QStringLiteral("split_table"), four));
    // One argument short, then one too many: both must be refused.
    EXPECT_FALSE(arguments_fit(QStringLiteral("split_table"), four.mid(0, 3)));
    EXPECT_FALSE(arguments_fit(QStringLiteral("split_table"), four + four.mid(0, 1)));
    // The merge's parameter workbook is its optional last argument.
    const QStringList five = four.mid(1, 2) + four;
    // The six items are "3", "0", "a.xlsx", "3", "0", "OUT"; mid(0, 5) drops "OUT", and the next
    // check puts "p.xlsx" in its place as a sixth.
    EXPECT_TRUE(arguments_fit(QStringLiteral("union_tables"), five.mid(0, 5)));
    EXPECT_TRUE(
        arguments_fit(QStringLiteral("union_tables"), five.mid(0, 5) << QStringLiteral("p.xlsx")));
    EXPECT_FALSE(arguments_fit(QStringLiteral("no_such_command"), four));
}

TEST(Examples, PathsOfTheManifestLandInTheCopy) {
    const QStringList made =
        arguments_in(QStringLiteral("union_tables"),
                     {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("Эталон.xlsx"),
                      QStringLiteral("Данные"), QStringLiteral("OUT")},
                     QStringLiteral("/docs/Слияние файлов"));
    // Numbers stay as they are, the file and folder names are put under the copy, and "OUT"
    // becomes the copy's folder itself.
    EXPECT_EQ(made, (QStringList{QStringLiteral("0"), QStringLiteral("1"),
                                 QStringLiteral("/docs/Слияние файлов/Эталон.xlsx"),
                                 QStringLiteral("/docs/Слияние файлов/Данные"),
                                 QStringLiteral("/docs/Слияние файлов")}));
}

TEST(Examples, FolderNamesAreOneLineAndSafe) {
    // The line break and the space after it shrink to one space.
    EXPECT_EQ(example_folder_name(QStringLiteral("Разделение\n таблицы")),
              QStringLiteral("Разделение таблицы"));
    // The colon, the slash and the question mark each turn into an underscore, while the space
    // stays.
    EXPECT_EQ(example_folder_name(QStringLiteral("Отчеты: 2/3?")), QStringLiteral("Отчеты_ 2_3_"));
}

TEST(Examples, AManifestThatIsNoListOfTextsIsRefused) {
    QTemporaryDir folder;
    QFile manifest(QDir(folder.path()).filePath(QString::fromUtf8(kExampleManifest)));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // The list is valid JSON, but its second item is a number, which is enough to refuse the whole
    // manifest.
    manifest.write(R"({"arguments": ["a", 2]})");
    manifest.close();
    EXPECT_FALSE(example_arguments(folder.path()));
    // A folder that does not exist gives the same empty result as a bad manifest.
    EXPECT_FALSE(example_arguments(QDir(folder.path()).filePath(QStringLiteral("none"))));
}

}  // namespace
}  // namespace sornela::app
