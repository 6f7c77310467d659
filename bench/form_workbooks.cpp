/*
 * Generates the input folders for the extraction and report benchmarks: many small workbooks
 * spread over district folders, some files that are not workbooks, and a parameter workbook saying
 * which cells to read. Both writers create the folders first, then build and save one workbook at
 * a time from a single random generator with a fixed seed, so the same count gives the same
 * values. The parameter workbooks repeat cell positions that the form and report builders use, so
 * a change of layout has to be made in both places. A failed save or open ends the run with an
 * exception.
 */
#include "form_workbooks.h"

#include <QDir>
#include <QFile>
#include <random>
#include <stdexcept>

#include "tables/result_workbook.h"

namespace sornela::bench {

namespace {

constexpr int kDistricts = 10;
constexpr int kIndicators = 20;

// The order is tied to answer(), which picks the kind by position: 8 whole numbers, 2 fractional
// ones, 9 "Да"/"Нет" answers and the date last.
const char* const kQuestions[kIndicators] = {
    "Количество учащихся", "Количество педагогов",     "Количество классов",
    "Число кружков",       "Участники олимпиад",       "Призеры олимпиад",
    "Выпускники",          "Поступившие в вузы",       "Площадь здания, кв. м",
    "Бюджет, тыс. руб.",   "Есть спортивный зал",      "Есть бассейн",
    "Есть столовая",       "Есть медицинский кабинет", "Есть библиотека",
    "Доступная среда",     "Работает продленка",       "Есть психолог",
    "Проведен ремонт",     "Дата заполнения"};

// A text followed by a number: "Раздел 2".
std::string numbered(const char* text, long long number) {
    std::string out = text;
    out += std::to_string(number);
    return out;
}

std::string district_folder(const std::string& folder, int form) {
    // Form 13 gives district 3, hence "/Район 4/Поселки"; form 10 falls back to "/Район 1", which
    // has no subfolder.
    const int district = form % kDistricts;
    std::string path = folder + numbered("/Район ", district + 1);
    if (district % 2 == 1) path += "/Поселки";
    return path;
}

void save(const ResultWorkbook& workbook, const std::string& path) {
    if (auto failure = workbook.save(path))
        throw std::runtime_error("cannot write " + path + ": " + failure->detail);
}

// The answer of question `q` on form `form`: numbers first, then "Да"/"Нет", last a date.
Value answer(int q, std::mt19937& random) {
    std::uniform_int_distribution<int> number(0, 1000), yes(0, 1);
    if (q < 8) return Value(std::int64_t{number(random)});
    if (q < 10) return Value(number(random) * 1.25);
    if (q < kIndicators - 1) return Value(yes(random) ? "Да" : "Нет");
    // The remainder keeps the day between 1 and 28: a draw of 57 gives 1 + 1, the 2nd of May.
    return Value(DateTime::from_parts(2024, 5, 1 + number(random) % 28));
}

ResultWorkbook form_workbook(int form, std::mt19937& random) {
    ResultWorkbook workbook;
    ResultSheet& sheet = workbook.sheets().front();
    sheet.set_name("Анкета");
    CellStyle title;
    title.bold = true;
    title.horizontal = CellStyle::Align::Center;
    const int title_style = workbook.add_style(title);
    sheet.set(0, 0, Value(numbered("Мониторинг образовательной организации № ", form + 1)));
    sheet.set_style(0, 0, title_style);
    // First row and column, then last row and column, counted from zero: this is A1:F2.
    sheet.merge({0, 0, 1, 5});
    sheet.set(2, 0, Value("Наименование организации"));
    sheet.set(2, 2, Value(numbered("Школа № ", form + 1)));
    sheet.merge({2, 2, 2, 5});
    for (int q = 0; q < kIndicators; ++q) {
        // Questions take every other row, and the row between holds the remark. Question 0 is
        // answered in D5 and question 19 in D43, the addresses write_extraction_forms() lists.
        const auto row = static_cast<std::uint32_t>(4 + 2 * q);
        sheet.set(row, 0, Value(std::to_string(q + 1) + ". " + kQuestions[q]));
        sheet.merge({row, 0, row, 2});
        sheet.set(row, 3, answer(q, random));
        sheet.set(row, 4, Value(numbered("Примечание к вопросу ", q + 1)));
        sheet.set(row + 1, 0, Value("Пояснение заполняющего"));
    }
    sheet.set_column_width(0, 40);
    return workbook;
}

void make_folders(const std::string& folder) {
    QDir().mkpath(QString::fromStdString(folder));
    // Ten forms are enough to reach each folder, as the path depends only on the remainder by
    // kDistricts. mkpath also creates the parents, so "Район 2" appears along with its "Поселки".
    for (int f = 0; f < kDistricts; ++f)
        QDir().mkpath(QString::fromStdString(district_folder(folder, f)));
}

void write_text(const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

ResultWorkbook report_workbook(std::mt19937& random) {
    ResultWorkbook workbook;
    std::uniform_int_distribution<int> number(0, 500);
    for (int s = 1; s <= 3; ++s) {
        const std::string name = numbered("Раздел ", s);
        // A new workbook already has one sheet, so the first section renames it and only the other
        // two are created.
        ResultSheet& sheet = s == 1 ? workbook.sheets().front() : workbook.create_sheet(name);
        sheet.set_name(name);
        sheet.set(0, 0, Value(numbered("Показатели раздела ", s)));
        for (std::uint32_t c = 1; c <= 10; ++c) sheet.set(1, c, Value(numbered("Графа ", c)));
        // Rows 2 to 21 and columns 1 to 10, counted from zero, are B3:K22, the range named in the
        // report parameters.
        for (std::uint32_t r = 2; r < 22; ++r) {
            sheet.set(r, 0, Value(numbered("Строка ", r - 1)));
            for (std::uint32_t c = 1; c <= 10; ++c)
                sheet.set(r, c, Value(std::int64_t{number(random)}));
        }
    }
    return workbook;
}

}  // namespace

void write_extraction_forms(const std::string& folder, const std::string& params_path, int count) {
    make_folders(folder);
    std::mt19937 random(20261215);
    for (int f = 0; f < count; ++f)
        save(form_workbook(f, random),
             district_folder(folder, f) + numbered("/Школа ", f + 1) + ".xlsx");
    // The name imitates an Office lock file and ends in .xlsx although the content is plain text,
    // so it cannot be read as a workbook.
    write_text(folder + "/~$Школа 1.xlsx", "lock");
    write_text(folder + "/Район 1/Пояснения.txt", "Формы заполняются до 1 июня");

    ResultWorkbook params;
    ResultSheet& sheet = params.sheets().front();
    sheet.set(0, 0, Value("Показатель"));
    sheet.set(0, 1, Value("Адрес ячейки"));
    // The row under the header names the sheet; the indicators start in the row after it.
    sheet.set(1, 0, Value("Лист"));
    sheet.set(1, 1, Value("Анкета"));
    for (int q = 0; q < kIndicators; ++q) {
        sheet.set(static_cast<std::uint32_t>(2 + q), 0, Value(kQuestions[q]));
        // The row number counts from 1, hence 5 where form_workbook() has 4: question 3 is in D11.
        sheet.set(static_cast<std::uint32_t>(2 + q), 1, Value(numbered("D", 5 + 2 * q)));
    }
    save(params, params_path);
}

void write_report_workbooks(const std::string& folder, const std::string& params_path, int count) {
    make_folders(folder);
    std::mt19937 random(20261215);
    for (int f = 0; f < count; ++f)
        save(report_workbook(random),
             district_folder(folder, f) + numbered("/Отчет ", f + 1) + ".xlsx");
    // Plain text under the .xls extension, placed among the real reports.
    write_text(folder + "/Район 1/Отчет за прошлый год.xls", "old format");

    ResultWorkbook params;
    ResultSheet& sheet = params.sheets().front();
    sheet.set(0, 0, Value("Лист"));
    sheet.set(0, 1, Value("Диапазон"));
    sheet.set(0, 2, Value("Количество колонок"));
    for (std::uint32_t s = 1; s <= 3; ++s) {
        sheet.set(s, 0, Value(numbered("Раздел ", s)));
        sheet.set(s, 1, Value("B3:K22"));
        // Must equal the width of the range: B to K is ten columns.
        sheet.set(s, 2, Value(std::int64_t{10}));
    }
    save(params, params_path);
}

}  // namespace sornela::bench
