/*
 * Checks what a template reads and how that is set against the data it will be given. The first
 * tests save small .docx files and compare the names found, or the exact report on a tag that
 * cannot be parsed. Others compare names with columns directly, including the near matches offered
 * when only case, spaces or underscores differ. The batch tests write a folder of templates and a
 * workbook of constants and records, run the folder check, and look at what is missing, unused,
 * nearly matching or noted about the layout.
 */
#include "documents/template_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "documents/docx_package.h"
#include "documents/template_check.h"
#include "support/docx_fixture.h"
#include "support/recording_reporter.h"
#include "support/template_field_lookups.h"
#include "support/workbook_fixture.h"

namespace sornela::docs {
namespace {

using testing::docx_template_fields;
using testing::paragraph;
using testing::probable_column;
using Names = std::vector<std::string>;

// fields is compared with its order, which is that of first use: body first, then header, then
// footer, each name once.
struct FieldsCase {
    const char* name;
    std::string body;
    std::string header;
    std::string footer;
    Names fields;
};

// A {%tr tag stands for the table row around it, so it needs a real row; one cell is enough.
std::string table_row(const std::string& cell_paragraph) {
    return "<w:tbl><w:tr><w:tc>" + cell_paragraph + "</w:tc></w:tr></w:tbl>";
}

// The name is the same on each call, so a second template in the same folder replaces the first
// and has to be read before the next is saved. The file object closes when the function returns,
// so the bytes are on disk before the caller opens the path.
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
    // Binding decides what counts as a field. In the loop case строка is bound up to endfor, so
    // строка.Сумма gives nothing, but the same name after the loop is a field again. In the set
    // case Итого is listed because it is read once before the set; the reading after it adds
    // nothing. Both branches of a condition count, whichever would be taken.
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

// tag is the text as the report shows it, which can differ from the source: {%p if %} is shown as
// {% if %}, and entities as their characters.
struct BadTagCase {
    const char* name;
    std::string body;
    std::string header;
    std::string tag;
    // Counted from 1 within its own part, so the header case expects 1 although the body has a
    // paragraph as well.
    int paragraph;
    std::string message;  // where the tag stands
    std::string reason;   // what is wrong with it
};

TEST(TemplateFields, AnUnparseableTagIsNamedWithItsParagraph) {
    // A block that is never closed is reported at its opening tag, even when other paragraphs
    // follow, while a surplus end is reported at itself. In the entities case &amp;amp; is decoded
    // once and shown as &amp;, so the text appears as Word would show it and not decoded twice.
    const std::vector<BadTagCase> cases{
        {"space inside a name", paragraph("Первый") + paragraph("Выдана {{ Дата рождения }}"), "",
         "{{ Дата рождения }}", 2,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Дата рождения }}», абзац 2 (основной текст): «Выдана {{ Дата рождения }}»",
         "пробел внутри названия «Дата рождения»"},
        {"block never closed", paragraph("{% if Пол %}") + paragraph("{{ ФИО }}"), "",
         "{% if Пол %}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{% if Пол %}», абзац 1 (основной текст): «{% if Пол %}»",
         "нет {% endif %}"},
        {"end without its block", paragraph("{{ ФИО }}") + paragraph("итог {% endfor %}"), "",
         "{% endfor %}", 2,
         "Шаблон не удалось разобрать: ошибка в теге «{% endfor %}», абзац 2 (основной текст): «итог {% endfor %}»",
         "лишний {% endfor %}"},
        {"paragraph tag", paragraph("А") + paragraph("{%p if %}") + paragraph("Б"), "", "{% if %}",
         2,
         "Шаблон не удалось разобрать: ошибка в теге «{% if %}», абзац 2 (основной текст): «{% if %}»",
         "нет условия после if"},
        {"in the header", paragraph("{{ ФИО }}"), paragraph("{{ Организация | }}"),
         "{{ Организация | }}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Организация | }}», абзац 1 (верхний колонтитул): «{{ Организация | }}»",
         "нет названия фильтра после «|»"},
        {"loop never closed",
         paragraph("{% for r in Итог %}") + paragraph("{{ r.Имя }}") + paragraph("Конец"), "",
         "{% for r in Итог %}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{% for r in Итог %}», абзац 1 (основной текст): «{% for r in Итог %}»",
         "нет {% endfor %}"},
        {"one end too many", paragraph("{% if А %}да{% endif %}{% endif %}"), "", "{% endif %}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{% endif %}», абзац 1 (основной текст): «{% if А %}да{% endif %}{% endif %}»",
         "лишний {% endif %}"},
        {"entities are shown as the characters they stand for",
         paragraph("&quot;Итого&quot; &amp;amp; {{ Цена &lt; }}"), "", "{{ Цена < }}", 1,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Цена < }}», абзац 1 (основной текст): «\"Итого\" &amp; {{ Цена < }}»",
         "нет значения"},
        {"output never closed", paragraph("{{ ФИО }}") + paragraph("Итого {{ Сумма"), "",
         "{{ Сумма", 2,
         "Шаблон не удалось разобрать: ошибка в теге «{{ Сумма», абзац 2 (основной текст): «Итого {{ Сумма»",
         "незакрытый {{ (нет }})"},
    };
    QTemporaryDir dir;
    for (const BadTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block is used because the fields of the exception are examined, which EXPECT_THROW
        // does not allow. Reaching the line after the call means the tag was accepted, and that is
        // recorded as a failure; an exception of another type ends the test.
        try {
            docx_template_fields(saved_template(dir, c.body, c.header));
            ADD_FAILURE() << "parsed";
        } catch (const TemplateTagError& e) {
            EXPECT_EQ(e.tag, c.tag);
            EXPECT_EQ(e.paragraph, c.paragraph);
            EXPECT_EQ(e.reason, c.reason);
            // The text of the exception is the place and the reason joined by a fixed line, so
            // both halves are kept apart in the cases and put together here.
            EXPECT_EQ(std::string(e.what()), c.message + "\nЧто не так: " + c.reason);
        }
    }
}

TEST(TemplateFields, AFileThatIsNoTemplateFailsAsADocument) {
    QTemporaryDir dir;
    // A path without a file is a failure of the document, not of a tag, so callers can tell the
    // two apart by type.
    EXPECT_THROW(docx_template_fields(dir.filePath(QStringLiteral("нет.docx")).toStdString()),
                 DocumentError);
}

TEST(TemplateFields, FieldsAreSetAgainstTheColumns) {
    // Only an exact name counts as found. ФИО and Должность match; "ФИО " with its trailing space
    // is a different column and is reported as unused, while дата_рождения and снилс are missing
    // although a similar column exists.
    const FieldCheck check =
        check_fields({"ФИО", "дата_рождения", "Должность", "Отдел", "снилс"},
                     {"ФИО ", "Дата рождения", "Должность", "Телефон", "ФИО", "СНИЛС"});
    EXPECT_EQ(check.missing, (Names{"дата_рождения", "Отдел", "снилс"}));
    EXPECT_EQ(check.unused, (Names{"ФИО ", "Дата рождения", "Телефон", "СНИЛС"}));
    // Отдел is missing without a similar column, so there are two near matches for three missing
    // fields. ASSERT guards the indexing below.
    ASSERT_EQ(check.near.size(), 2u);
    EXPECT_EQ(check.near[0].field, "дата_рождения");
    EXPECT_EQ(check.near[0].column, "Дата рождения");
    // A tag cannot hold the space: the column is to be renamed to the field.
    EXPECT_EQ(check.near[0].rename_to, "дата_рождения");
    EXPECT_EQ(check.near[1].column, "СНИЛС");
    // Empty because СНИЛС is already a name a tag can read: the column needs no new name, only the
    // spelling in the tag differs.
    EXPECT_EQ(check.near[1].rename_to, "");
}

TEST(TemplateFields, OnlyNamesATagCanReadAreFieldNames) {
    for (const char* name : {"ФИО", "Дата_рождения", "_x", "№", "Поле2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_field_name(name));
    }
    // Each name breaks one rule: a space inside or at the end, a digit in front, a comma, a word
    // of the template language, or no characters at all.
    for (const char* name : {"Дата рождения", "ФИО ", "2Поле", "Сумма,руб", "and", "true", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(is_field_name(name));
    }
}

TEST(TemplateFields, MembersOfTheRecordsOfALoopOverAFieldAreRead) {
    QTemporaryDir dir;
    // Members are recorded only for a loop with one variable over a field. The pairs loop and the
    // loop over a literal list give none, and loop.index is no member of a record.
    const TemplateReads reads = docx_template_reads(saved_template(
        dir,
        paragraph("{% for r in Итог %}{{ r.Отдел }} {{ r['Телефон'] }} {{ loop.index }} "
                  "{{ r.Отдел | upper }}{% endfor %}") +
            paragraph("{% for x in Список %}{% if x.Имя %}{{ Номер }}{% endif %}{% endfor %}") +
            paragraph("{% for k, v in Пары %}{{ k.a }}{% endfor %}{% for y in [1] %}{{ y.b }}"
                      "{% endfor %}"),
        "", paragraph("{% for q in Итог %}{{ q.Стаж }}{{ q.Отдел }}{% endfor %}")));
    EXPECT_EQ(reads.fields, (Names{"Итог", "Список", "Номер", "Пары"}));
    std::vector<std::string> members;
    for (const LoopMember& m : reads.members) members.push_back(m.source + ":" + m.written());
    // One entry per source and member, in the form first written. r['Телефон'] is written as
    // r.Телефон, and q.Отдел is absent because Отдел of Итог was already read through r.
    EXPECT_EQ(members, (Names{"Итог:r.Отдел", "Итог:r.Телефон", "Список:x.Имя", "Итог:q.Стаж"}));
}

// ---- The check of a batch template folder -----------------------------------------------------

std::string cell(const std::string& ref, const std::string& text) {
    // The text goes into the XML unescaped, so it must not contain markup characters. Inline
    // strings spare the workbook a table of shared strings.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A row of cells from column A on.
std::string sheet_row(int number, const Names& texts) {
    std::string row = "<row r=\"" + std::to_string(number) + "\">";
    // An empty text leaves its cell out but still takes its column: {"a", "", "b"} in row 1 gives
    // A1 and C1. One letter is made per column, so a row can have at most 26.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            row +=
                cell(std::string(1, static_cast<char>('A' + i)) + std::to_string(number), texts[i]);
    return row + "</row>";
}

std::string rows(const std::vector<Names>& table) {
    std::string xml;
    // Sheet rows count from 1, the vector from 0.
    for (std::size_t i = 0; i < table.size(); ++i)
        xml += sheet_row(static_cast<int>(i + 1), table[i]);
    return xml;
}

// The order of the sheets matters, as constants are read from the first one. The data is the same
// for all batch tests, so their cases differ only in constants and templates. An empty list of
// constants leaves a sheet without rows.
std::string batch_book(const std::vector<Names>& constants, const std::string& file_name) {
    const std::vector<Names> data{{"ФИО", "Дата рождения", "Отдел", "Стаж"},
                                  {"Иванов", "01.02.1990", "Кадры", "5"}};
    return testing::WorkbookFixture()
        .sheet("Константы", rows(constants))
        .sheet("Данные", rows(data))
        .save(file_name);
}

// Takes file names and the text of a single paragraph for each. A name may contain a subfolder,
// which is created before the file is opened. A fresh folder is asked for on each call, so
// templates of an earlier test are not checked along.
std::string template_folder(const std::vector<std::pair<QString, std::string>>& templates) {
    const QString folder = QString::fromStdString(testing::fresh_folder("шаблоны проверки"));
    for (const auto& [name, body] : templates) {
        QDir(folder).mkpath(QFileInfo(QDir(folder).filePath(name)).path());
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = testing::docx_bytes(paragraph(body));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    return folder.toStdString();
}

// The first row is the heading and is not read as a constant. ИНН in capitals and the space in
// "Адрес банка" are there for the near matches: the templates below write инн and Адрес_банка.
const std::vector<Names> kGoodConstants{{"Название", "Значение"},
                                        {"Организация", "ООО Ромашка"},
                                        {"ИНН", "7700000000"},
                                        {"Адрес банка", "Москва"}};

TEST(BatchTemplateCheck, EachKindOfTemplateIsSetAgainstWhatItIsGiven) {
    // The first template is made once per record, the second is a summary over Итог. ФИО and
    // Директор occur in both on purpose: one is found in the first template only, the other in
    // neither.
    const std::string folder = template_folder(
        {{QStringLiteral("Акт раздельный.docx"),
          "{{ ФИО }} {{ Дата_рождения }} {{ Директор }} {{ инн }} {{ Адрес_банка }} "
          "{{ Организация }} {{ Итог }}"},
         {QStringLiteral("Список.docx"),
          "{{ Организация }} {{ ФИО }} {{ Директор }} {% for r in Итог %}{{ r.Отдел }} "
          "{{ r.Телефон }} {{ r.ИНН }}{% endfor %}"}});
    testing::RecordingReporter reporter;
    const auto check =
        check_batch_templates(reporter, folder, batch_book(kGoodConstants, "Пакет.xlsx"));
    ASSERT_TRUE(check.has_value()) << (reporter.boxes.empty() ? "" : reporter.boxes[0]);
    EXPECT_TRUE(reporter.boxes.empty());
    // A record template has no "Итог"; a summary has no columns of its own but reads them (and
    // the constants) from the records of "Итог".
    EXPECT_EQ(check->missing, (Names{"Дата_рождения", "Директор", "инн", "Адрес_банка", "Итог",
                                     "ФИО", "r.Телефон"}));
    // "Отдел" is read only inside the loop, "Дата рождения" never reaches a template.
    EXPECT_EQ(check->unused, (Names{"Стаж"}));
    EXPECT_EQ(check->templates_of.at("Директор"), (Names{"Акт раздельный.docx", "Список.docx"}));
    // Only the summary is named: ФИО is a column, which a template made per record can read
    // directly.
    EXPECT_EQ(check->templates_of.at("ФИО"), (Names{"Список.docx"}));
    EXPECT_EQ(check->templates_of.at("r.Телефон"), (Names{"Список.docx"}));

    // Each near match is flattened into one string that spells out its flags, so a failure shows
    // the whole match and not just one differing field.
    std::vector<std::string> near;
    for (const NearColumn& n : check->near)
        near.push_back(n.field + " → " + n.column + (n.constant ? " константа" : "") +
                       (n.rename_to.empty() ? "" : " переименовать в " + n.rename_to) +
                       (n.only_in_records ? " в записях" : ""));
    // ФИО is listed against a column of the same name because the name is right but the place is
    // wrong: the summary can reach it only through the records of Итог. Директор and r.Телефон
    // have no similar name and do not appear.
    EXPECT_EQ(near, (Names{"Дата_рождения → Дата рождения переименовать в Дата_рождения",
                           "инн → ИНН константа",
                           "Адрес_банка → Адрес банка константа переименовать в Адрес_банка",
                           "ФИО → ФИО в записях"}));
    EXPECT_TRUE(check->notes.empty());
}

TEST(BatchTemplateCheck, WithSubfoldersTheTemplatesBesideThemAreLeftAndSaidSo) {
    const std::string folder = template_folder(
        {{QStringLiteral("Акт раздельный.docx"), "{{ Директор }}"},
         {QStringLiteral("Отделы/Приказ раздельный.docx"), "{{ ФИО }} {{ Должность }}"}});
    testing::RecordingReporter reporter;
    const auto check =
        check_batch_templates(reporter, folder, batch_book(kGoodConstants, "Подпапки.xlsx"));
    ASSERT_TRUE(check.has_value());
    // Директор is read only by the template beside the subfolder. As that template is left out,
    // the name is not missing here, which shows that the file is skipped and not merely mentioned.
    EXPECT_EQ(check->missing, (Names{"Должность"}));
    // Templates in subfolders are named by their path relative to the chosen folder, with a
    // forward slash.
    EXPECT_EQ(check->templates_of.at("Должность"), (Names{"Отделы/Приказ раздельный.docx"}));
    EXPECT_EQ(
        check->notes,
        (Names{
            "Шаблоны в самой папке с шаблонами не обрабатываются, когда в ней есть подпапки: «Акт раздельный.docx»"}));
}

// One layout of the constants sheet and the complete note it should bring.
struct LayoutCase {
    const char* name;
    std::vector<Names> constants;
    std::string note;  // empty: the sheet looks as it is read
};

TEST(BatchTemplateCheck, AConstantsSheetLaidOutOtherwiseIsExplained) {
    // The closing explanation shared by the notes. It is put at the end of each one, so a change
    // of wording is made here once.
    const std::string how =
        "Константы читаются с первого листа: название в колонке A, значение в колонке B, начиная со второй строки (первая строка — заголовок).";
    // Several findings are joined into one note. In the row layout, columns beyond B are filled
    // and Организация stands in the heading row. With only a heading row there is nothing left in
    // column A from the second row on, so both facts are stated; with ИНН below it, only the
    // misplaced constant is. A sheet without constants is accepted silently, since a batch need
    // not have any.
    const std::vector<LayoutCase> cases{
        {"names and values under a heading", kGoodConstants, ""},
        {"no constants at all", {}, ""},
        {"constants across a row, values under them",
         {{"Организация", "ИНН", "Директор"}, {"ООО Ромашка", "7700000000", "Петров"}},
         "На листе с константами заполнены колонки правее B. Константа «Организация» стоит в первой строке листа с константами и не читается. " +
             how},
        {"names without values",
         {{"Название", "Значение"}, {"Организация"}, {"ИНН"}},
         "На листе с константами нет значений в колонке B. " + how},
        {"only a heading row that is a constant",
         {{"Организация", "ООО Ромашка"}},
         "На листе с константами нет названий в колонке A. Константа «Организация» стоит в первой строке листа с константами и не читается. " +
             how},
        {"the first constant in the heading row",
         {{"Организация", "ООО Ромашка"}, {"ИНН", "7700000000"}},
         "Константа «Организация» стоит в первой строке листа с константами и не читается. " + how},
    };
    // The template reads Организация, the constant whose place in the sheet the cases vary. The
    // folder is shared by the cases, as only the workbook changes.
    const std::string folder =
        template_folder({{QStringLiteral("Письмо раздельный.docx"), "{{ Организация }}"}});
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingReporter reporter;
        const auto check =
            check_batch_templates(reporter, folder, batch_book(c.constants, "Раскладка.xlsx"));
        ASSERT_TRUE(check.has_value());
        // The whole list is compared, so a good layout must give no note and a poor one exactly
        // one, not a note per finding.
        EXPECT_EQ(check->notes, c.note.empty() ? Names{} : Names{c.note});
    }
}

TEST(TemplateFields, AProbableColumnIsNamedOnlyWhenItIsTheOnlyOne) {
    // The column comes back as it is written in the sheet, spaces included, although case and
    // outer spaces are ignored in the comparison.
    EXPECT_EQ(probable_column("фио", {"Номер", " ФИО "}), std::optional<std::string>(" ФИО "));
    // An underscore in the field matches a run of spaces in the column, here two.
    EXPECT_EQ(probable_column("Дата_рождения", {"ДАТА  РОЖДЕНИЯ"}),
              std::optional<std::string>("ДАТА  РОЖДЕНИЯ"));
    // Two columns fit equally well, so none is offered instead of an arbitrary one.
    EXPECT_EQ(probable_column("фио", {"ФИО", "Фио"}), std::nullopt);
    // The comparison is of whole names: a shared beginning does not make a column probable.
    EXPECT_EQ(probable_column("Имя", {"Имена"}), std::nullopt);
}

}  // namespace
}  // namespace sornela::docs
