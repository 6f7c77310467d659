#include "restructure/union_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <pugixml.hpp>

#include "package/archive.h"
#include "restructure/merged_workbook.h"
#include "support/recording_reporter.h"
#include "support/saved_look.h"
#include "support/workbook_fixture.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"

namespace sornela {
namespace {

using testing::files_in;
using testing::RecordingReporter;
using testing::WorkbookFixture;
using Grid = std::vector<std::vector<std::string>>;
using Boxes = std::vector<std::string>;

const std::string kDone = "info: Создание общей таблицы успешно завершено!!!";
const std::string kHeader = "Файл откуда взяты данные";
const std::vector<std::string> kErrorHeader{"text:Название файла", "text:Наименование листа",
                                            "text:Тип ошибки", "text:Описание ошибки"};

// ---- Workbooks of the cases ----------------------------------------------------------------

// A cell "n:5" is the number 5, "f:A1*2|10" a formula with its saved result, "" no cell, any
// other text an inline text.
std::string cell_xml(const std::string& ref, const std::string& cell) {
    if (cell.rfind("n:", 0) == 0) return "<c r=\"" + ref + "\"><v>" + cell.substr(2) + "</v></c>";
    if (cell.rfind("f:", 0) == 0) {
        const std::size_t bar = cell.find('|');
        return "<c r=\"" + ref + "\"><f>" + testing::escape_xml(cell.substr(2, bar - 2)) +
               "</f><v>" + cell.substr(bar + 1) + "</v></c>";
    }
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           testing::escape_xml(cell) + "</t></is></c>";
}

std::string column_name(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

std::string sheet_xml(const Grid& rows) {
    std::string xml;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        std::string cells;
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) cells += cell_xml(column_name(c) + number, rows[r][c]);
        if (!cells.empty()) xml += "<row r=\"" + number + "\">" + cells + "</row>";
    }
    return xml;
}

using Sheets = std::vector<std::pair<std::string, Grid>>;

WorkbookFixture book(const Sheets& sheets) {
    WorkbookFixture fixture;
    for (const auto& [name, rows] : sheets) fixture.sheet(name, sheet_xml(rows));
    return fixture;
}

std::string put(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

const Grid kForm{{"Школа", "Ученики"}};

// The reference «эталон.xlsx» with the two sheets «Лист1» and «Лист2» of the form.
std::string two_sheet_reference() {
    return put(testing::test_folder() + "/эталон.xlsx",
               book({{"Лист1", kForm}, {"Лист2", kForm}}).bytes());
}

// ---- Runs and their results ----------------------------------------------------------------

struct MergeRun {
    Boxes boxes;
    std::vector<std::string> titles;
    std::string folder;
};

MergeRun merge(MergeVariant variant, const std::string& skip, const std::string& reference,
               const std::string& data, const std::optional<std::string>& params = std::nullopt) {
    RecordingReporter reporter;
    MergeRun run{{}, {}, testing::fresh_folder("результат")};
    union_tables(reporter, variant, skip, reference, data, run.folder, params);
    run.boxes = reporter.boxes;
    run.titles = reporter.titles;
    return run;
}

std::string result_file(const MergeRun& run, const std::string& kind) {
    for (const std::string& name : files_in(run.folder))
        if (name.find(kind) != std::string::npos) return run.folder + "/" + name;
    ADD_FAILURE() << "no result file with " << kind;
    return "";
}

std::string merged_file(const MergeRun& run) { return result_file(run, "Общая таблица"); }
std::string errors_file(const MergeRun& run) { return result_file(run, "Ошибки"); }

// A sheet read back cell by cell: "kind:text" per cell, rows up to the last with a value.
Grid cells_of(const std::string& path, const std::string& sheet) {
    const auto table = testing::read_back(path, sheet, ReadMode::TypedKeepBlanks);
    EXPECT_TRUE(table.ok()) << path << " " << sheet;
    Grid grid;
    for (std::size_t r = 0; table && r < table->row_count(); ++r) {
        auto& row = grid.emplace_back();
        for (const Column& c : table->columns())
            row.push_back(c[r].is_text() && c[r].text().empty()
                              ? ""
                              : std::string(value_kind_name(c[r].kind())) + ":" + c[r].to_text());
        while (!row.empty() && row.back().empty()) row.pop_back();
    }
    return grid;
}

Grid error_rows(const MergeRun& run) {
    Grid rows = cells_of(errors_file(run), "Sheet");
    EXPECT_FALSE(rows.empty());
    if (!rows.empty()) {
        EXPECT_EQ(rows.front(), kErrorHeader);
        rows.erase(rows.begin());
    }
    return rows;
}

std::vector<std::string> sheet_names(const std::string& path) {
    const auto names = list_sheet_names(path);
    return names ? *names : std::vector<std::string>{};
}

std::string part_of(const std::string& path, const std::string& part) {
    return package::Archive::open_file(path).read(part);
}

// ---- Variants and sheet checks -------------------------------------------------------------

TEST(UnionTables, VariantAMergesBySheetNamesAndListsFilesThatDoNotFit) {
    const std::string reference = two_sheet_reference();
    const std::string data = testing::fresh_folder("данные");
    put(data + "/Школа 1.xlsx",
        book({{"Лист2", {{"Школа", "Ученики"}, {"№1", "n:5"}}},
              {"Лист1", {{"Школа", "Ученики"}, {"№1", "n:7"}, {"№1 филиал", "n:2.5"}}},
              {"Итоги", {{"x", "y", "z"}}}})
            .bytes());
    put(data + "/Школа 2.xlsx", book({{"Лист1", kForm}, {"Лист3", kForm}}).bytes());
    put(data + "/Школа 3.xlsx", book({{"Лист1", kForm}}).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, " 1 ", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(run.titles, std::vector<std::string>{kMessageTitle});
    const std::string merged = merged_file(run);
    EXPECT_EQ(sheet_names(merged), (std::vector<std::string>{"Лист1", "Лист2"}));
    EXPECT_EQ(cells_of(merged, "Лист1"),
              (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                    {"text:Школа 1", "text:№1", "text:7", "int:1"},
                    {"text:Школа 1", "text:№1 филиал", "text:2.5", "int:2"}}));
    EXPECT_EQ(cells_of(merged, "Лист2"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:Школа 1", "text:№1", "text:5", "int:1"}}));
    EXPECT_EQ(error_rows(run),
              (Grid{{"text:Школа 2", "", "text:Названия листов отличаются от эталонных",
                     "text:Отличаются следующие названия листов {'Лист3'}"},
                    {"text:Школа 3", "", "text:Не совпадает количество или название листов в файле",
                     "text:Листы, которые есть в файле: Лист1"}}));
}

TEST(UnionTables, VariantBPairsSheetsByPosition) {
    const std::string reference = two_sheet_reference();
    const std::string data = testing::fresh_folder("данные");
    put(data + "/a.xlsx",
        book({{"Первый", {{"h", "h"}, {"a1", "n:1"}}}, {"Второй", {{"h", "h"}, {"a2", "n:2"}}}})
            .bytes());
    put(data + "/b.xlsx", book({{"Лист1", kForm}, {"Лист2", kForm}, {"Лист3", kForm}}).bytes());
    put(data + "/c.xlsx", book({{"Лист1", {{"h", "h"}, {"c1", "n:3", "лишняя"}}},
                                {"Лист2", {{"h", "h"}, {"c2", "n:4"}}}})
                              .bytes());

    const MergeRun run = merge(MergeVariant::ByOrder, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string merged = merged_file(run);
    EXPECT_NE(merged.find("Слияние по варианту Б Общая таблица от "), std::string::npos);
    EXPECT_EQ(cells_of(merged, "Лист1"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:a", "text:a1", "text:1", "int:1"}}));
    EXPECT_EQ(cells_of(merged, "Лист2"), (Grid{{"text:" + kHeader, "text:Школа", "text:Ученики"},
                                               {"text:a", "text:a2", "text:2", "int:1"}}));
    // A wider first sheet is named by the reference's sheet; no sheet of that file is merged.
    EXPECT_EQ(error_rows(run),
              (Grid{{"text:b", "", "text:Не совпадает количество или название листов в файле",
                     "text:Листы, которые есть в файле: Лист1,Лист2,Лист3"},
                    {"text:c", "text:Лист1", "text:Количество колонок отличается от эталонного",
                     "text:Ожидалось 2 колонок, а в листе 3"}}));
}

TEST(UnionTables, SkippedHeaderRowsAndBlankRowsAreNotAppended) {
    const std::string reference =
        put(testing::test_folder() + "/форма.xlsx", book({{"Лист1", {{"Ф", "И", "О"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/отчет.xlsx",
        book({{"Лист1",
               {{"Шапка"}, {"Ф", "И", "О"}, {"1", "", "n:5"}, {"2"}, {}, {"", "4"}, {"5"}}}})
            .bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "2", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(cells_of(merged_file(run), "Лист1"),
              (Grid{{"text:" + kHeader, "text:Ф", "text:И", "text:О"},
                    {"text:отчет", "text:1", "", "text:5", "int:1"},
                    {"text:отчет", "text:2", "", "", "int:2"},
                    {"text:отчет", "", "text:4", "", "int:3"},
                    {"text:отчет", "text:5", "", "", "int:4"}}));
    EXPECT_EQ(error_rows(run), Grid{});
}

TEST(UnionTables, WalksTheFolderOwnFilesFirstAndLabelsFilesByName) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    const Sheets one_row{{"Лист1", {{"h"}, {"x"}}}};
    put(data + "/подпапка/Школа 5 .xlsx", book(one_row).bytes());
    put(data + "/подпапка/~$Школа 5.xlsx", book(one_row).bytes());
    put(data + "/подпапка/эталон.xlsx", book(one_row).bytes());
    put(data + "/подпапка/глубже/г.xlsm", book(one_row).bytes());
    put(data + "/ШКОЛА.XLSX", book(one_row).bytes());
    put(data + "/я.xlsx", book(one_row).bytes());
    put(data + "/папка.xlsx/внутри.xlsx", book(one_row).bytes());
    put(data + "/б.xlsx.xlsx", book(one_row).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    Grid labels;
    for (const auto& row : cells_of(merged_file(run), "Лист1")) labels.push_back({row.front()});
    EXPECT_EQ(labels, (Grid{{"text:" + kHeader},
                            {"text:б.xlsx"},
                            {"text:я"},
                            {"text:внутри"},
                            {"text:Школа 5"},
                            {"text:г"}}));
}

TEST(UnionTables, AFolderWithOnlyTheReferenceGivesThePreparedReferenceAndAnEmptyErrorList) {
    const std::string data = testing::fresh_folder("данные");
    const std::string reference = put(
        data + "/эталон.xlsx", book({{"Лист1", {{"Имя", "n:2024"}, {"Иванов", "n:1"}}}}).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "0", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    EXPECT_EQ(cells_of(merged_file(run), "Лист1"),
              (Grid{{"text:" + kHeader, "text:Имя", "int:2024"}, {"", "text:Иванов", "int:1"}}));
    EXPECT_EQ(error_rows(run), Grid{});
    EXPECT_EQ(files_in(run.folder).size(), 2u);
}

TEST(UnionTables, ADamagedFileIsListedAndTheRunGoesOn) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Лист1", {{"h"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/битый.xlsx", "not a workbook");
    put(data + "/битый лист.xlsx",
        WorkbookFixture().sheet("Лист1", "<row r=\"1\"><c r=\"A1\"><v>1</v>").bytes());
    put(data + "/целый.xlsx", book({{"Лист1", {{"h"}, {"ok"}}}}).bytes());

    const MergeRun run = merge(MergeVariant::ByNames, "1", reference, data);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::vector<std::string> open_failed{
        "text:Не удалось обработать файл", "text:При открытии файла возникла ошибка",
        "text:Проверьте указанный файл на целостность и соответствие содержимого эталонному файлу"};
    Grid expected;
    for (const char* label : {"битый лист", "битый"}) {
        expected.push_back({std::string("text:") + label});
        expected.back().insert(expected.back().end(), open_failed.begin(), open_failed.end());
    }
    EXPECT_EQ(error_rows(run), expected);
    EXPECT_EQ(cells_of(merged_file(run), "Лист1").size(), 2u);
}

// ---- Variant В and its parameter workbook --------------------------------------------------

std::string params_book(const Grid& rows) {
    return put(testing::test_folder() + "/параметры.xlsx", book({{"Параметры", rows}}).bytes());
}

TEST(UnionTables, VariantVMergesTheListedSheetsEachWithItsOwnSkip) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx",
            book({{"Свод", {{"a"}}}, {"2024", {{"b"}}}, {"Прочее", {{"c"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/ф.xlsx", book({{"2024", {{"b"}, {"b"}, {"b1"}}},
                                {"Свод", {{"a"}, {"a1"}, {"a2"}}},
                                {"Прочее", {{"c"}, {"c1"}}}})
                              .bytes());
    put(data + "/без свода.xlsx", book({{"2024", {{"b"}}}}).bytes());
    // «2024» comes first, with the number of its last row; a number names the sheet by its text.
    const std::string params =
        params_book({{"n:2024", "n:0"}, {"Свод", "n:1"}, {}, {"n:2024", "n:2"}});

    const MergeRun run = merge(MergeVariant::ByListedNames, "не число", reference, data, params);
    EXPECT_EQ(run.boxes, Boxes{kDone});
    const std::string merged = merged_file(run);
    EXPECT_NE(merged.find("Слияние по варианту В Общая таблица от "), std::string::npos);
    EXPECT_EQ(cells_of(merged, "Свод"), (Grid{{"text:" + kHeader, "text:a"},
                                              {"text:ф", "text:a1", "int:1"},
                                              {"text:ф", "text:a2", "int:2"}}));
    EXPECT_EQ(cells_of(merged, "2024"),
              (Grid{{"text:" + kHeader, "text:b"}, {"text:ф", "text:b1", "int:1"}}));
    EXPECT_EQ(cells_of(merged, "Прочее"), (Grid{{"text:" + kHeader, "text:c"}}));
    EXPECT_EQ(error_rows(run), (Grid{{"text:без свода", "",
                                      "text:Не совпадает количество или название листов в файле",
                                      "text:Листы, которые есть в файле: 2024"}}));
}

TEST(UnionTables, VariantVNamesParameterSheetsTheReferenceLacksInABoxWithoutTitle) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string data = testing::fresh_folder("данные");
    put(data + "/без листа.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string params = params_book({{"Свод", "n:1"}, {"Лишний", "n:1"}});

    MergeRun run = merge(MergeVariant::ByListedNames, "", reference, data, params);
    EXPECT_EQ(run.boxes, (Boxes{"error: Не совпадают следующие названия листов в файле параметров "
                                "и в эталонном файле\n{'Лишний'}!",
                                kDone}));
    EXPECT_EQ(run.titles, (std::vector<std::string>{"", kMessageTitle}));

    // A data file that has the sheet stops the run: there is no reference sheet to take its rows.
    put(data + "/с листом.xlsx", book({{"Свод", {{"a"}}}, {"Лишний", {{"a"}}}}).bytes());
    run = merge(MergeVariant::ByListedNames, "", reference, data, params);
    EXPECT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(
        run.boxes.back(),
        "error: Лист «Лишний» файла с листом.xlsx указан в файле с параметрами слияния, но его "
        "нет в эталонном файле.\nСлияние остановлено, файлы не созданы.");
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

struct ParamsCase {
    std::string name;
    std::optional<Grid> rows;  // none: the dialog was cancelled
    std::string box;
};

class BadParams : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(BadParams, EndTheRunWithTheirMessageAndWriteNothing) {
    const std::string reference =
        put(testing::test_folder() + "/эталон.xlsx", book({{"Свод", {{"a"}}}}).bytes());
    const std::string params = GetParam().rows ? params_book(*GetParam().rows) : "";
    const MergeRun run =
        merge(MergeVariant::ByListedNames, "", reference, testing::fresh_folder("данные"), params);
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

const std::string kChooseParams =
    "error: Выберите файл с параметрами!\nЕсли вы выбрали файл с параметрами, а ошибка "
    "повторяется,то перенесите "
    "папку \nс файлами которые вы хотите обработать в корень диска. Проблема может быть в \n в "
    "слишком длинном пути "
    "к обрабатываемым файлам или конечной папке";
std::string bad_row(int row) {
    return "error: В файле с параметрами слияния в строке " + std::to_string(row) +
           " должны быть название листа (колонка A) и целое число строк заголовка, которые нужно "
           "пропустить "
           "(колонка B)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadParams,
    ::testing::Values(ParamsCase{"Cancelled", std::nullopt, kChooseParams},
                      ParamsCase{"NoNumber", Grid{{"Свод", "n:1"}, {"Свод"}}, bad_row(2)},
                      ParamsCase{"Word", Grid{{"Свод", "две"}}, bad_row(1)},
                      ParamsCase{"Negative", Grid{{"Свод", "n:-1"}}, bad_row(1)},
                      ParamsCase{"Fraction", Grid{{"Свод", "n:1.5"}}, bad_row(1)},
                      ParamsCase{"NoName", Grid{{"", "n:1"}}, bad_row(1)}),
    [](const auto& test) { return test.param.name; });

// ---- Failures of the run -------------------------------------------------------------------

struct FailureCase {
    std::string name;
    std::string skip;
    bool damaged_reference;
    std::string box;
};

class RunFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunFailures, ShowTheirMessageAndWriteNothing) {
    const std::string reference = GetParam().damaged_reference
                                      ? put(testing::test_folder() + "/эталон.xlsx", "PK broken")
                                      : two_sheet_reference();
    const MergeRun run =
        merge(MergeVariant::ByNames, GetParam().skip, reference, testing::fresh_folder("данные"));
    EXPECT_EQ(run.boxes, Boxes{GetParam().box});
    EXPECT_EQ(run.titles, std::vector<std::string>{kMessageTitle});
    EXPECT_EQ(files_in(run.folder), std::vector<std::string>{});
}

const std::string kSkipMessage =
    "error: Введите целое число в поле для ввода количества пропускаемых строк!!!";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailures,
    ::testing::Values(FailureCase{"Word", "две", false, kSkipMessage},
                      FailureCase{"Empty", "", false, kSkipMessage},
                      FailureCase{"Fraction", "1.5", false, kSkipMessage},
                      FailureCase{"Negative", "-1", false, kSkipMessage},
                      FailureCase{
                          "DamagedReference", "1", true,
                          "error: Не удалось обработать эталонный файл. Возможно файл поврежден"}),
    [](const auto& test) { return test.param.name; });

TEST(UnionTables, AMissingOutputOrDataFolderIsReported) {
    const std::string reference = two_sheet_reference();
    RecordingReporter reporter;
    union_tables(reporter, MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"),
                 testing::test_folder() + "/нет такой папки", std::nullopt);
    union_tables(reporter, MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"),
                 "", std::nullopt);
    union_tables(reporter, MergeVariant::ByNames, "1", reference,
                 testing::test_folder() + "/нет данных", testing::fresh_folder("результат"),
                 std::nullopt);
    EXPECT_EQ(reporter.boxes,
              (Boxes{kChooseParams, kChooseParams, std::string("error: ") + kMoveFilesMessage}));
    EXPECT_EQ(files_in(testing::test_folder() + "/результат"), std::vector<std::string>{});
}

TEST(UnionTables, SelectionsNeverMadeAreAskedFor) {
    const std::string chosen = "x";
    const std::string message =
        "error: Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы";
    RecordingReporter reporter;
    merge_tables(reporter, MergeVariant::ByNames, "1", std::nullopt, chosen, chosen, std::nullopt);
    merge_tables(reporter, MergeVariant::ByOrder, "1", chosen, std::nullopt, chosen, std::nullopt);
    merge_tables(reporter, MergeVariant::ByNames, "1", chosen, chosen, std::nullopt, std::nullopt);
    merge_tables(reporter, MergeVariant::ByListedNames, "1", chosen, chosen, chosen, std::nullopt);
    EXPECT_EQ(reporter.boxes, Boxes(4, message));
    EXPECT_FALSE(params_file_choice_allowed(reporter, MergeVariant::ByNames));
    EXPECT_TRUE(params_file_choice_allowed(reporter, MergeVariant::ByListedNames));
    EXPECT_EQ(reporter.boxes.back(), "error: Выберите вариант слияния В и попробуйте снова ");
    EXPECT_EQ(reporter.boxes.size(), 5u);
}

TEST(UnionTables, BothResultsCarryTheVariantAndOneTimeStamp) {
    const std::string reference = two_sheet_reference();
    const MergeRun run =
        merge(MergeVariant::ByNames, "1", reference, testing::fresh_folder("данные"));
    const auto files = files_in(run.folder);
    ASSERT_EQ(files.size(), 2u);
    const QRegularExpression pattern(QStringLiteral(
        "^Слияние по варианту А (Общая таблица|Ошибки) от (\\d\\d_\\d\\d_\\d\\d)\\.xlsx$"));
    const auto first = pattern.match(QString::fromStdString(files[0]));
    const auto second = pattern.match(QString::fromStdString(files[1]));
    ASSERT_TRUE(first.hasMatch() && second.hasMatch()) << files[0] << " " << files[1];
    EXPECT_EQ(first.captured(2), second.captured(2));
    EXPECT_EQ(testing::saved_look(errors_file(run), 1).widths,
              (std::map<std::uint32_t, double>{{0, 40}, {1, 30}, {2, 55}, {3, 100}}));
}

}  // namespace
}  // namespace sornela
