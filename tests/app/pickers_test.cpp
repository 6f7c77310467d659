// The tabs know the chosen table: column and sheet pickers, column numbers resolved, a preview,
// and the template check with its question before generating.
#include "app/pickers.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <functional>

#include "app/batch_tab.h"
#include "app/choice_steps.h"
#include "app/diff_tab.h"
#include "app/documents_tab.h"
#include "app/main_window.h"
#include "app/recording_presenter.h"
#include "app/split_tab.h"
#include "app/svod_tab.h"
#include "app/tab_helpers.h"
#include "app/template_check_panel.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"

namespace sornela::app {
namespace {

using testing::WorkbookFixture;

std::string cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QString people_book(const std::string& name) {
    const std::string data = "<row r=\"1\">" + cell("A1", "ФИО") + cell("B1", "Дата рождения") +
                             cell("C1", "СНИЛС") + "</row><row r=\"2\">" +
                             cell("A2", "Иванов Иван") + cell("B2", "01.02.1990") +
                             cell("C2", "123") + "</row>";
    return QString::fromStdString(
        WorkbookFixture().sheet("Лист1", data).sheet("Sheet2", data).save(name));
}

QString saved_template(const std::string& body) {
    const QString path = QString::fromStdString(testing::fresh_folder("шаблоны пикеров")) +
                         QStringLiteral("/Шаблон.docx");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = testing::docx_bytes(testing::paragraph(body));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        QThreadPool::globalInstance()->waitForDone(10);
        QApplication::processEvents();
    }
    return done();
}

// Answers every dialog with the given paths in turn.
class Dialogs {
  public:
    explicit Dialogs(QStringList answers)
        : before_(set_choice_dialog([answers, this](QWidget*, Choice, const QString&) mutable {
              return answers.value(next_++);
          })) {}
    ~Dialogs() { set_choice_dialog(before_); }

  private:
    int next_ = 0;
    ChoiceDialog before_;
};

QPushButton* step(QWidget* tab, const QString& caption) {
    for (auto* button : tab->findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

NamePicker* picker_of(QLineEdit* entry) { return entry->findChild<NamePicker*>(); }

QStringList menu_texts(const NamePicker& picker) {
    QStringList texts;
    for (QAction* action : picker.menu()->actions()) texts << action->text();
    return texts;
}

TEST(Pickers, TheColumnEntryOffersTheHeadersAndInsertsThemExactly) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    {
        Dialogs dialogs({people_book("Люди.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    NamePicker* picker = tab->name_column_picker();
    ASSERT_TRUE(wait_for([&] { return !picker->names().isEmpty(); }));
    const QStringList headers{QStringLiteral("ФИО"), QStringLiteral("Дата рождения"),
                              QStringLiteral("СНИЛС")};
    EXPECT_EQ(picker->names(), headers);
    EXPECT_EQ(menu_texts(*picker), headers);

    // Completion sets letter case aside and inserts the header as it is written.
    QCompleter* completer = tab->name_column_entry()->completer();
    ASSERT_EQ(completer, picker->completer());
    completer->setCompletionPrefix(QStringLiteral("дата"));
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("Дата рождения"));
    picker->menu()->actions()[1]->trigger();
    EXPECT_EQ(tab->name_column_entry()->text(), QStringLiteral("Дата рождения"));
    EXPECT_FALSE(picker->mismatched());
    EXPECT_TRUE(tab->name_column_entry()->styleSheet().isEmpty());

    // A name off by a space and letter case shows, naming the closest header.
    tab->name_column_entry()->setText(QStringLiteral("фио "));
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
    const Case cases[] = {
        {"2,3", ColumnNumbering::FromOne, "2 → Дата рождения, 3 → СНИЛС"},
        {"0", ColumnNumbering::FromOne, "0 → такой колонки нет (в таблице колонок: 3)"},
        {"0, 4", ColumnNumbering::ZeroCountsAsOne,
         "0 → ФИО, 4 → такой колонки нет (в таблице колонок: 3)"},
        {"1.2", ColumnNumbering::FromOne, "1 → ФИО, 2 → Дата рождения"},
        {"", ColumnNumbering::FromOne, ""},
    };
    for (const Case& c : cases) {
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
    svod->groups_entry()->setText(QStringLiteral("0,3"));
    const auto hints = svod->findChildren<ColumnNumbersHint*>();
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0]->text(), QStringLiteral("0 → ФИО, 3 → СНИЛС"));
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
    EXPECT_TRUE(second->names().isEmpty());
    diff->first_sheet_entry()->setText(QStringLiteral("лист1"));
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
    EXPECT_FALSE(preview->isEnabled());
    {
        Dialogs dialogs({people_book("Просмотр.xlsx")});
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    ASSERT_TRUE(wait_for([&] { return preview->isEnabled(); }));
    preview->click();
    QTableWidget* table = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (auto* dialog : window.findChildren<QDialog*>())
            if ((table = dialog->findChild<QTableWidget*>()) != nullptr) return true;
        return false;
    }));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("B · 2\nДата рождения"));
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Иванов Иван"));
}

TEST(TemplateCheck, MissingFieldsAreShownAndAskedAboutBeforeGenerating) {
    RecordingPresenter presenter;
    MainWindow window(&presenter);
    auto* tab = tab_of<DocumentsTab>(window);
    const QString folder = QString::fromStdString(testing::fresh_folder("документы проверки"));
    {
        Dialogs dialogs({saved_template("{{ ФИО }} {{ дата_рождения }} {{ Отдел }}"),
                         people_book("Проверка.xlsx"), folder});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
        step(tab, QStringLiteral("5) Выберите конечную папку"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "Поля шаблона, которых нет в таблице: дата_рождения (в таблице: «Дата рождения» — переименуйте колонку в «дата_рождения»), Отдел")))
        << panel->text().toStdString();
    EXPECT_TRUE(panel->text().contains(
        QStringLiteral("Колонки таблицы, не использованные в шаблоне: Дата рождения, СНИЛС")));

    std::vector<QString> questions;
    bool answer = false;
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
    EXPECT_FALSE(window.runner().running());
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    answer = true;
    tab->action()->click();
    wait_until_idle(window.runner());
    EXPECT_EQ(presenter.boxes, (std::vector<std::string>{"info: Создание документов завершено!"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    set_question_asker(before);
}

TEST(TemplateCheck, TheQuestionNamesThirtyFieldsAndCountsTheRest) {
    std::vector<std::string> missing;
    QStringList named;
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

// A separate template "Акт раздельный.docx" and, when given, a summary "Список.docx".
QString batch_templates(const std::string& separate, const std::string& summary = "") {
    const QString folder = QString::fromStdString(testing::fresh_folder("пакетные шаблоны"));
    for (const auto& [name, body] : {std::pair{QStringLiteral("Акт раздельный.docx"), separate},
                                     std::pair{QStringLiteral("Список.docx"), summary}}) {
        if (body.empty()) continue;
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = testing::docx_bytes(testing::paragraph(body));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    return folder;
}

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
    const QStringList usable{QStringLiteral("ФИО"), QStringLiteral("СНИЛС")};
    EXPECT_EQ(picker->names(), usable);
    EXPECT_EQ(menu_texts(*picker), usable);
    QLabel* note = tab->name_column_note();
    EXPECT_TRUE(note->isVisibleTo(tab));
    EXPECT_EQ(note->text(), QStringLiteral("Не подходят для имен файлов: «Дата рождения».\n") +
                                QString::fromUtf8(kUnusableNameColumn));
    EXPECT_TRUE(note->styleSheet().isEmpty());

    // The batch would refuse the column: marked before the run, with its reason.
    tab->name_column_entry()->setText(QStringLiteral("Дата рождения"));
    EXPECT_TRUE(picker->mismatched());
    EXPECT_TRUE(note->styleSheet().contains(QStringLiteral("color")));
    EXPECT_EQ(tab->name_column_entry()->toolTip(), QString::fromUtf8(kUnusableNameColumn));
    tab->name_column_entry()->setText(QStringLiteral("ФИО"));
    EXPECT_FALSE(picker->mismatched());
    EXPECT_TRUE(note->styleSheet().isEmpty());
}

TEST(BatchTab, ManyColumnsThatCannotNameFilesAreCountedBeyondTheFirstTen) {
    std::string header = "<row r=\"1\">" + cell("A1", "ФИО");
    for (int i = 1; i <= 12; ++i)
        header +=
            cell(std::string(1, static_cast<char>('A' + i)) + "1", "Поле " + std::to_string(i));
    header += "</row>";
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
        step(tab, QStringLiteral("1) Выберите папку с шаблонами"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "Поля шаблона, которых нет в таблице: Дата_рождения (в таблице: «Дата рождения» — переименуйте колонку в «Дата_рождения»; шаблон «Акт раздельный.docx»), ФИО (в итоговом шаблоне (в имени файла нет «раздельный» или «общий») колонки читаются в цикле по «Итог»; шаблон «Список.docx»)")))
        << panel->text().toStdString();
    // СНИЛС is read in the loop over "Итог" only.
    EXPECT_FALSE(panel->text().contains(QStringLiteral("Колонки таблицы, не использованные")))
        << panel->text().toStdString();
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
        Dialogs dialogs(
            {saved_template("{% if ФИО %}{{ ФИО }}"), people_book("Ошибка.xlsx"), folder});
        step(tab, QStringLiteral("1) Выберите шаблон документа"))->click();
        step(tab, QStringLiteral("2) Выберите файл с данными"))->click();
        step(tab, QStringLiteral("5) Выберите конечную папку"))->click();
    }
    TemplateCheckPanel* panel = tab->template_check();
    ASSERT_TRUE(wait_for([&] { return panel->isVisibleTo(tab) && !panel->checking(); }));
    EXPECT_TRUE(panel->text().contains(QStringLiteral(
        "ошибка в теге «{% if ФИО %}», абзац 1 (основной текст): «{% if ФИО %}{{ ФИО }}»<br>Что не так: нет {% endif %}")))
        << panel->text().toStdString();
}

TEST(Screenshots, PickersAndTheTemplateCheck) {
    const QString folder = qEnvironmentVariable("SORNELA_SCREENS");
    if (folder.isEmpty()) GTEST_SKIP() << "SORNELA_SCREENS names no folder";
    QDir().mkpath(folder);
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
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        window.resize(size);
        window.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
            QStringLiteral("%1x%2_pickers.png").arg(size.width()).arg(size.height()))));
    }
}

TEST(Screenshots, BatchTabGuidance) {
    const QString folder = qEnvironmentVariable("SORNELA_SCREENS");
    if (folder.isEmpty()) GTEST_SKIP() << "SORNELA_SCREENS names no folder";
    QDir().mkpath(folder);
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
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        window.resize(size);
        window.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
            QStringLiteral("%1x%2_batch.png").arg(size.width()).arg(size.height()))));
    }
}

}  // namespace
}  // namespace sornela::app
