#include "documents/template_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "documents/docx_package.h"
#include "support/docx_fixture.h"

namespace sornela::docs {
namespace {

using testing::paragraph;
using Names = std::vector<std::string>;

struct FieldsCase {
    const char* name;
    std::string body;
    std::string header;
    std::string footer;
    Names fields;
};

std::string table_row(const std::string& cell_paragraph) {
    return "<w:tbl><w:tr><w:tc>" + cell_paragraph + "</w:tc></w:tr></w:tbl>";
}

std::string saved_template(const QTemporaryDir& dir, const std::string& body,
                           const std::string& header = "", const std::string& footer = "") {
    const std::string path = dir.filePath(QStringLiteral("Шаблон.docx")).toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = testing::docx_bytes(body, header, footer);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

TEST(TemplateFields, NamesReadFromTheRowInOrderOfFirstUse) {
    const std::vector<FieldsCase> cases{
        {"outputs",
         paragraph("{{ ФИО }} родился {{Дата_рождения}}, {{ ФИО }}"),
         "",
         "",
         {"ФИО", "Дата_рождения"}},
        {"conditions and their branches",
         paragraph(
             "{% if Пол == 'м' %}{{ Обращение }}{% elif Возраст > 18 %}Г{% else %}{{ Имя }}{% endif %}"),
         "",
         "",
         {"Пол", "Обращение", "Возраст", "Имя"}},
        {"loop variable and loop are bound, the source is a field",
         paragraph(
             "{% for строка in Итог %}{{ строка.Сумма }} {{ loop.index }} {{ Номер }}{% endfor %}{{ строка }}"),
         "",
         "",
         {"Итог", "Номер", "строка"}},
        {"pairs loop binds both names",
         paragraph("{% for ключ, значение in Пары %}{{ ключ }}={{ значение }}{% endfor %}"),
         "",
         "",
         {"Пары"}},
        {"filters are no fields, their arguments are",
         paragraph("{{ ФИО | upper }} {{ Сумма | default(Запасное) }} {{ range(3) | length }}"),
         "",
         "",
         {"ФИО", "Сумма", "Запасное"}},
        {"set binds after its value is read",
         paragraph("{{ Итого }}{% set Итого = Цена * Количество %}{{ Итого }}"),
         "",
         "",
         {"Итого", "Цена", "Количество"}},
        {"set inside a loop stays in the loop",
         paragraph("{% for x in Список %}{% set Метка = x %}{% endfor %}{{ Метка }}"),
         "",
         "",
         {"Список", "Метка"}},
        {"tests and conditional expressions",
         paragraph("{{ Отчество if Отчество is defined else '' }}{% if not Флаг %}{% endif %}"),
         "",
         "",
         {"Отчество", "Флаг"}},
        {"indexes read both sides",
         paragraph("{{ Таблица[Ключ] }} {{ [Первый, 2] }}"),
         "",
         "",
         {"Таблица", "Ключ", "Первый"}},
        {"headers and footers after the body",
         paragraph("{{ ФИО }}"),
         paragraph("{{ Организация }} {{ ФИО }}"),
         paragraph("стр. {{ Номер_страницы }}"),
         {"ФИО", "Организация", "Номер_страницы"}},
        {"row and paragraph tags",
         table_row(paragraph("{%tr for r in Строки %}")) + paragraph("{{ r.Имя }}") +
             table_row(paragraph("{%tr endfor %}")) + paragraph("{%p if Подпись %}") +
             paragraph("{{ Руководитель }}") + paragraph("{%p endif %}"),
         "",
         "",
         {"Строки", "Подпись", "Руководитель"}},
        {"comments and plain braces",
         paragraph("{# {{ Скрыто }} #}{ фигурные } {{ Имя }}"),
         "",
         "",
         {"Имя"}},
        {"no tags", paragraph("Просто текст"), "", "", {}},
    };
    QTemporaryDir dir;
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(docx_template_fields(saved_template(dir, c.body, c.header, c.footer)), c.fields);
    }
}

struct BadTagCase {
    const char* name;
    std::string body;
    std::string header;
    std::string tag;
    int paragraph;
    std::string message;
};

TEST(TemplateFields, AnUnparseableTagIsNamedWithItsParagraph) {
    const std::vector<BadTagCase> cases{
        {"space inside a name", paragraph("Первый") + paragraph("Выдана {{ Дата рождения }}"), "",
         "{{ Дата рождения }}", 2,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Дата рождения }}», абзац 2 (основной текст): «Выдана {{ Дата рождения }}»"},
        {"block never closed", paragraph("{% if Пол %}") + paragraph("{{ ФИО }}"), "",
         "{% if Пол %}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{% if Пол %}», абзац 1 (основной текст): «{% if Пол %}»"},
        {"end without its block", paragraph("{{ ФИО }}") + paragraph("итог {% endfor %}"), "",
         "{% endfor %}", 2,
         "Шаблон не удалось разобрать: ошибка в теге «{% endfor %}», абзац 2 (основной текст): «итог {% endfor %}»"},
        {"paragraph tag", paragraph("А") + paragraph("{%p if %}") + paragraph("Б"), "", "{% if %}",
         2,
         "Шаблон не удалось разобрать: ошибка в теге «{% if %}», абзац 2 (основной текст): «{% if %}»"},
        {"in the header", paragraph("{{ ФИО }}"), paragraph("{{ Организация | }}"),
         "{{ Организация | }}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Организация | }}», абзац 1 (верхний колонтитул): «{{ Организация | }}»"},
    };
    QTemporaryDir dir;
    for (const BadTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            docx_template_fields(saved_template(dir, c.body, c.header));
            ADD_FAILURE() << "parsed";
        } catch (const TemplateTagError& e) {
            EXPECT_EQ(e.tag, c.tag);
            EXPECT_EQ(e.paragraph, c.paragraph);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(TemplateFields, AFileThatIsNoTemplateFailsAsADocument) {
    QTemporaryDir dir;
    EXPECT_THROW(docx_template_fields(dir.filePath(QStringLiteral("нет.docx")).toStdString()),
                 DocumentError);
}

TEST(TemplateFields, FieldsAreSetAgainstTheColumns) {
    const FieldCheck check = check_fields({"ФИО", "дата_рождения", "Должность", "Отдел"},
                                          {"ФИО ", "Дата рождения", "Должность", "Телефон", "ФИО"});
    EXPECT_EQ(check.missing, (Names{"дата_рождения", "Отдел"}));
    EXPECT_EQ(check.unused, (Names{"ФИО ", "Дата рождения", "Телефон"}));
    ASSERT_EQ(check.near.size(), 1u);
    EXPECT_EQ(check.near[0].field, "дата_рождения");
    EXPECT_EQ(check.near[0].column, "Дата рождения");
}

TEST(TemplateFields, AProbableColumnIsNamedOnlyWhenItIsTheOnlyOne) {
    EXPECT_EQ(probable_column("фио", {"Номер", " ФИО "}), std::optional<std::string>(" ФИО "));
    EXPECT_EQ(probable_column("Дата_рождения", {"ДАТА  РОЖДЕНИЯ"}),
              std::optional<std::string>("ДАТА  РОЖДЕНИЯ"));
    EXPECT_EQ(probable_column("фио", {"ФИО", "Фио"}), std::nullopt);
    EXPECT_EQ(probable_column("Имя", {"Имена"}), std::nullopt);
}

}  // namespace
}  // namespace sornela::docs
