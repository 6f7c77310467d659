/*
 * Builds small workbooks and templates on disk and answers the choice dialogs, so that a test can
 * click a tab's real selection steps without a person. The usual path is to make the files, put
 * their paths in a Dialogs object, click the steps found by caption, and then use wait_for until
 * the background reading has reached the widgets. Everything is inline because the header may be
 * included in several sources.
 */
#pragma once

// Workbooks, templates and answered dialogs for the tests of the entries that offer names, and
// for the screenshots of them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <string>
#include <utility>

#include "app/choice_steps.h"
#include "app/tab_helpers.h"
#include "support/docx_fixture.h"
#include "support/workbook_fixture.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela::app {

// cell("A1", "ФИО") gives <c r="A1" t="inlineStr"><is><t>ФИО</t></is></c>. The text goes into the
// XML as it is, so it must not hold characters such as & or <.
inline std::string cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// One header row and one person, with the same rows on both sheets, "Лист1" and "Sheet2".
inline QString people_book(const std::string& name) {
    const std::string data = "<row r=\"1\">" + cell("A1", "ФИО") + cell("B1", "Дата рождения") +
                             cell("C1", "СНИЛС") + "</row><row r=\"2\">" +
                             cell("A2", "Иванов Иван") + cell("B2", "01.02.1990") +
                             cell("C2", "123") + "</row>";
    return QString::fromStdString(
        testing::WorkbookFixture().sheet("Лист1", data).sheet("Sheet2", data).save(name));
}

inline QString saved_template(const std::string& body) {
    const QString path = QString::fromStdString(testing::fresh_folder("шаблоны пикеров")) +
                         QStringLiteral("/Шаблон.docx");
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = testing::docx_bytes(testing::paragraph(body));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Makes up to 500 rounds: each waits at most 10 ms for the thread pool and then processes events,
// so that results posted to this thread reach the widgets. With an idle pool a round takes almost
// no time. The last call of done() gives the result, so a timeout returns false.
inline bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        QThreadPool::globalInstance()->waitForDone(10);
        QApplication::processEvents();
    }
    return done();
}

// Answers every dialog with the given paths in turn.
class Dialogs {
  public:
    // Installs the answers and keeps the previous dialog function. The function holds `this`, so
    // the object must outlive the clicks. A click beyond the last answer gets an empty string.
    explicit Dialogs(QStringList answers)
        : before_(set_choice_dialog([answers, this](QWidget*, Choice, const QString&) mutable {
              return answers.value(next_++);
          })) {}
    // Puts the previous function back, which is why tests keep the object in a small block around
    // the clicks.
    ~Dialogs() { set_choice_dialog(before_); }

  private:
    int next_ = 0;
    ChoiceDialog before_;
};

//! The button of a selection step, by its caption.
inline QPushButton* step(QWidget* tab, const QString& caption) {
    return button_captioned(tab, caption);
}

// A header row of `count` columns "Колонка 1", "Колонка 2"…
inline QString many_columns_book(const std::string& name, int count) {
    // Column 0 becomes A1 "Колонка 1" and column 199 becomes GR1 "Колонка 200". There are no data
    // rows.
    std::string header = "<row r=\"1\">";
    for (int c = 0; c < count; ++c)
        header += cell(xlsx::column_letters(static_cast<std::uint32_t>(c)) + "1",
                       "Колонка " + std::to_string(c + 1));
    header += "</row>";
    return QString::fromStdString(testing::WorkbookFixture().sheet("Лист1", header).save(name));
}

// A separate template "Акт раздельный.docx" and, when given, a summary "Список.docx".
inline QString batch_templates(const std::string& separate, const std::string& summary = "") {
    const QString folder = QString::fromStdString(testing::fresh_folder("пакетные шаблоны"));
    for (const auto& [name, body] : {std::pair{QStringLiteral("Акт раздельный.docx"), separate},
                                     std::pair{QStringLiteral("Список.docx"), summary}}) {
        // An empty body means no such file, which is how the summary is left out by default.
        if (body.empty()) continue;
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = testing::docx_bytes(testing::paragraph(body));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    return folder;
}

}  // namespace sornela::app
