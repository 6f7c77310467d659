#include "stats/counting_report.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <variant>

#include "run/operation_kit.h"
#include "stats/report_forms.h"
#include "stats/result_files.h"
#include "tables/conversions.h"
#include "tables/folder_walk.h"
#include "tables/ordered_work.h"
#include "tables/read_sheet.h"
#include "tables/sheet_set_writers.h"
#include "tables/text_convert.h"
#include "tables/workbook.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kSameFolder = "Выберите разные папки в качестве исходной и конечной";
const char* const kChooseFiles =
    "Выберите файл с параметрами , папку с отчетами и папку куда будет генерироваться результат";
const char* const kNotFile = "Не найдено ни одного файла Excel (xlsx).";
const char* const kParamsUnreadable =
    "Не удалось обработать файл с параметрами обработки отчетов!\nПроверьте файл на повреждения. Пересохраните в новом файле.";
const char* const kNotCorrectParams =
    "Не найдено ни одного корректного диапазона ячеек. Адрес ячейки должен выглядить так A5:C15, H20:H155 и т.п.";
const char* const kTooManyRanges =
    "В файле параметров больше 252 диапазонов.\nИтоги записываются на отдельные листы одного файла, а в файле Excel может быть не больше 252 таких листов. Разделите параметры на несколько файлов.";
const char* const kFileInUse =
    "Не удалось сохранить файл {name}.\nЗакройте файлы Excel в конечной папке, открытые в других программах, и повторите подсчет.";
const char* const kUnexpected =
    "При подсчете данных возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";
const char* const kDone = "Подсчет данных завершен!!!";

const char* const kBadRange =
    "Ошибка в написании диапазона- {range} . Правильный формат написания 1 или 2 буквы латинского алфавита потом число потом двоеточие потом одна или 2 буквы латинского алфавита потом число. Например F2:AZ10";
const char* const kBadRangeOneFile =
    "Ошибка в написании диапазона- {range} . Правильный формат написания 1,2,3 буквы латинского алфавита потом число потом двоеточие потом одна или 1,2,3 буквы латинского алфавита потом число. Например F2:AZ10,XFD5:XFD7";
const char* const kOldFormat =
    "Программа обрабатывает файлы с разрешением xlsx, xlsm. XLS и ODS файлы не обрабатываются !";
const char* const kRangeTooLarge =
    "Диапазон {range} слишком большой: в нем больше 100000 ячеек. Укажите диапазон, который занимает таблица отчета";
const char* const kTooManyColumns =
    "Для диапазона {range} указано количество колонок {n}, а на листе xlsx не больше 16384 колонок";
const char* const kNoRoomBesideRange =
    "Для диапазона {range} указано количество колонок {n}, а к ним на листах результата\n"
    "добавляются колонки с номером строки и названием листа или файла.\n"
    "На листе xlsx не больше 16384 колонок: укажите диапазон не шире {widest} колонок.";
const char* const kMissingSheets = "В файле отсутствуют указанные листы :{missing}";
const char* const kOutOfBounds =
    "Указанный диапазон {range} превышает допустимые для листа xlsx значения. Допустимые значения от 1 до 1048576";
const char* const kOutOfBoundsOnSheet =
    "Указанный для листа {sheet} диапазон {range} превышает допустимые для листа xlsx значения. Допустимые значения от 1 до 1048576";
const char* const kWidthMismatch =
    "Указанный диапазон {range} не совпадает с количество обрабатываемых колонок. В параметрах отчета указано количество обрабатываемых колонок равное {n}, а указанный диапазон занимает {w}";
const char* const kWidthMismatchOnSheet =
    "Указанный для листа {sheet} диапазон {range} не совпадает с количество обрабатываемых колонок. В параметрах отчета указано количество обрабатываемых колонок равное {n}, а указанный диапазон занимает {w}";

const char* const kRowNumberColumn = "Номер строки";
const char* const kErrorsSheet = "Ошибки";
const std::vector<std::string> kSpareSheets{"Sheet", "Sheet1", "Для подсчета"};

//! Cells a range may hold: far more than any report form, far fewer than a mistyped range
//! such as "A5:Z1048576", whose values would be kept for every report.
constexpr std::uint64_t kMaxRangeCells = 100'000;

//! Reasons of refused parameter rows shown in the box of a run that has no range left; the
//! errors workbook is not written then, so the box is the only place that tells them.
constexpr std::size_t kShownRangeProblems = 5;

//! A range as written, 1-based and inclusive, its corners put in order. Rows beyond the sheet
//! are kept as written so that they can be reported.
struct CellRange {
    std::uint64_t top, left, bottom, right;

    std::uint64_t width() const { return right - left + 1; }
    std::uint64_t height() const { return bottom - top + 1; }
    bool within_rows() const { return top >= 1 && bottom <= xlsx::kMaxRows; }
    bool too_large() const {
        return within_rows() &&
               (width() > xlsx::kMaxColumns || height() * width() > kMaxRangeCells);
    }
};

//! One range to sum, under its key.
struct RangeEntry {
    std::string key;
    std::string sheet;
    std::string range;
    std::int64_t columns = 0;
    CellRange cells{};
    std::vector<std::vector<double>> totals;  //!< empty until a sheet contributes
    std::vector<std::vector<Value>> check_rows;
};

// ---- Parameters ------------------------------------------------------------------------------

struct ParameterRow {
    std::string sheet, range;
    std::int64_t columns;
};

// Rows with enough values (all three with several reports, two of three with one) and a
// column count of at least 1; nothing when the workbook cannot be read.
ReadResult<std::vector<ParameterRow>> read_parameter_rows(const std::string& file_params,
                                                          FormLayout layout) {
    ReadOptions options;
    options.mode = ReadMode::Typed;
    options.columns = ColumnSpan{0, 2};
    const auto table = read_sheet(file_params, options);
    if (!table) return table.error();
    const std::size_t needed = layout == FormLayout::ManyWorkbooks ? 3 : 2;
    std::vector<ParameterRow> rows;
    for (std::size_t r = 0; r < table->row_count(); ++r) {
        std::size_t present = 0;
        for (std::size_t c = 0; c < 3; ++c) present += !cell_of(*table, c, r).is_missing();
        if (present < needed) continue;
        const std::int64_t columns = convert_to_int(cell_of(*table, 2, r));
        if (columns < 1) continue;
        rows.push_back({cell_of(*table, 0, r).to_text(), cell_of(*table, 1, r).to_text(), columns});
    }
    return rows;
}

// One corner: one to three upper-case Latin letters, then digits; the number saturates rather
// than overflow, as any row that long lies beyond the sheet anyway.
bool read_corner(std::string_view text, std::uint64_t& row, std::uint64_t& column) {
    const std::optional<std::size_t> letters = column_letters(text);
    if (!letters) return false;
    column = 0;
    for (std::size_t i = 0; i < *letters; ++i)
        column = column * 26 + static_cast<std::uint64_t>(text[i] - 'A' + 1);
    row = 0;
    for (std::size_t i = *letters; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        row = std::min<std::uint64_t>(row * 10 + static_cast<std::uint64_t>(text[i] - '0'),
                                      xlsx::kMaxRows + 1ULL);
    }
    return true;
}

//! The whole text is "A5:C15": one to three upper-case Latin letters, digits, a colon, one to
//! three upper-case Latin letters, digits.
std::optional<CellRange> parse_range(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    CellRange r{};
    if (!read_corner(std::string_view(text).substr(0, colon), r.top, r.left) ||
        !read_corner(std::string_view(text).substr(colon + 1), r.bottom, r.right))
        return std::nullopt;
    // Corners written the other way round still mean the same rectangle.
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    if (r.right < r.left) std::swap(r.left, r.right);
    return r;
}

// A later row with the same key takes the place of the earlier one.
void add_entry(std::vector<RangeEntry>& entries, RangeEntry entry) {
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const RangeEntry& e) { return e.key == entry.key; });
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// The rectangle a parameter row names, or the text of its row in the errors table.
std::variant<CellRange, std::string> checked_range(const ParameterRow& row,
                                                   const char* bad_format) {
    const auto cells = parse_range(row.range);
    if (!cells) return fill_in(bad_format, "range", row.range);
    if (cells->too_large()) return fill_in(kRangeTooLarge, "range", row.range);
    if (row.columns > static_cast<std::int64_t>(xlsx::kMaxColumns))
        return fill_in(fill_in(kTooManyColumns, "range", row.range), "n",
                       std::to_string(row.columns));
    return *cells;
}

//! The entries the parameter rows name; a row in the errors table for each refused one. Several
//! reports key their entries "{sheet}_{range}" with "-" for the colon, one report by the range.
std::vector<RangeEntry> check_ranges(const std::vector<ParameterRow>& rows, FormLayout layout,
                                     std::vector<ErrorRow>& errors) {
    const bool one = layout == FormLayout::OneWorkbook;
    std::vector<RangeEntry> entries;
    for (const ParameterRow& row : rows) {
        auto cells = checked_range(row, one ? kBadRangeOneFile : kBadRange);
        if (auto* problem = std::get_if<std::string>(&cells)) {
            errors.push_back({kParametersFileRow, one ? std::string() : "Строка " + row.sheet,
                              std::move(*problem)});
            continue;
        }
        std::string key = one ? row.range : row.sheet + "_" + replaced(row.range, ':', '-');
        add_entry(entries, {std::move(key),
                            row.sheet,
                            row.range,
                            row.columns,
                            std::get<CellRange>(cells),
                            {},
                            {}});
    }
    return entries;
}

// The box of a run with no correct range: why each refused row was refused (the first few).
std::string no_correct_range_message(const std::vector<ErrorRow>& problems) {
    std::string message = kNotCorrectParams;
    for (std::size_t i = 0; i < problems.size() && i < kShownRangeProblems; ++i)
        message += "\n" + problems[i].description;
    if (problems.size() > kShownRangeProblems) message += "\n…";
    return message;
}

// ---- Summing ---------------------------------------------------------------------------------

//! The values of a range, row by row; columns beyond the grid hold nothing.
std::vector<std::vector<Value>> range_values(const SheetCells& sheet, const CellRange& range) {
    std::vector<std::vector<Value>> rows(range.height());
    for (std::uint64_t r = 0; r < range.height(); ++r) {
        rows[r].reserve(range.width());
        for (std::uint64_t c = range.left; c <= range.right; ++c)
            rows[r].push_back(c > xlsx::kMaxColumns
                                  ? Value()
                                  : sheet.at(static_cast<std::uint32_t>(range.top + r - 1),
                                             static_cast<std::uint32_t>(c - 1)));
    }
    return rows;
}

std::string filled_range_text(const char* pattern, const RangeEntry& entry,
                              const std::string& sheet) {
    std::string text = fill_in(fill_in(pattern, "range", entry.range), "sheet", sheet);
    return fill_in(fill_in(text, "n", std::to_string(entry.columns)), "w",
                   std::to_string(entry.cells.width()));
}

//! One range as one sheet holds it.
struct RangeTaken {
    std::size_t entry;
    std::string sheet;
    std::vector<std::vector<Value>> values;
};

//! What one file gives, in the order it is met: rows of the errors table and ranges to add.
using FileSteps = std::vector<std::variant<ErrorRow, RangeTaken>>;

//! One sheet's range, or the reason why the sheet cannot give it.
std::variant<ErrorRow, RangeTaken> take_range(FormLayout layout,
                                              const std::vector<RangeEntry>& entries, std::size_t e,
                                              const std::string& label,
                                              const std::string& sheet_name,
                                              const SheetCells& sheet) {
    const RangeEntry& entry = entries[e];
    const bool one = layout == FormLayout::OneWorkbook;
    if (!entry.cells.within_rows())
        return ErrorRow{
            label, sheet_name,
            filled_range_text(one ? kOutOfBounds : kOutOfBoundsOnSheet, entry, sheet_name)};
    if (entry.cells.width() != static_cast<std::uint64_t>(entry.columns))
        return ErrorRow{
            label, sheet_name,
            filled_range_text(one ? kWidthMismatch : kWidthMismatchOnSheet, entry, sheet_name)};
    return RangeTaken{e, sheet_name, range_values(sheet, entry.cells)};
}

std::vector<std::string> named_sheets(const std::vector<RangeEntry>& entries) {
    std::vector<std::string> names;
    for (const RangeEntry& e : entries)
        if (std::find(names.begin(), names.end(), e.sheet) == names.end()) names.push_back(e.sheet);
    return names;
}

bool ends_with(const std::string& text, const char* end) {
    const std::string_view tail(end);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

//! Reads the ranges of one file of the walk. Only reads the entries, so that several files can
//! be read at once.
FileSteps read_file(const WalkedFile& file, FormLayout layout,
                    const std::vector<RangeEntry>& entries) {
    if (ends_with(file.name, ".xls") || ends_with(file.name, ".ods"))
        return {ErrorRow{file.name, "", kOldFormat}};
    if (!is_workbook_file(file.name)) return {};
    auto book = Workbook::open(file.path);
    if (!book)
        return {ErrorRow{file.name, "",
                         unreadable_message(book.error(), file.path, kUnreadableFileMessage)}};
    const std::vector<std::string>& present = book->sheet_names();
    std::vector<std::string> wanted = present;
    if (layout == FormLayout::ManyWorkbooks) {
        std::string missing;
        for (const std::string& name : named_sheets(entries))
            if (std::find(present.begin(), present.end(), name) == present.end())
                missing += (missing.empty() ? "" : ";") + name;
        if (!missing.empty())
            return {ErrorRow{file.name, "", fill_in(kMissingSheets, "missing", missing)}};
        wanted = named_sheets(entries);
    }
    // Every sheet is parsed before any is summed: a damaged one leaves the file out as a whole.
    const auto sheets = load_sheets(*book, wanted);
    if (!sheets) return {ErrorRow{file.name, "", kUnreadableFileMessage}};
    const std::string label = file_label(file.name);
    FileSteps steps;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        for (std::size_t s = 0; s < wanted.size(); ++s) {
            if (layout == FormLayout::ManyWorkbooks && wanted[s] != entries[e].sheet) continue;
            steps.push_back(take_range(layout, entries, e, label, wanted[s], *(*sheets)[s]));
        }
    }
    return steps;
}

//! Adds one sheet's range to the entry's totals and check list.
void add_range(FormLayout layout, RangeEntry& entry, const std::string& label,
               const RangeTaken& taken) {
    const bool one = layout == FormLayout::OneWorkbook;
    if (entry.totals.empty())
        entry.totals.assign(taken.values.size(), std::vector<double>(entry.cells.width(), 0.0));
    for (std::size_t r = 0; r < taken.values.size(); ++r) {
        const std::vector<Value>& row = taken.values[r];
        std::vector<Value>& check = entry.check_rows.emplace_back();
        check.reserve(row.size() + 2);
        check.push_back(Value("Строка " + std::to_string(r + 1)));
        check.push_back(Value(one ? taken.sheet : label));
        for (std::size_t c = 0; c < row.size(); ++c) {
            const Value number = number_or_zero(row[c]);
            entry.totals[r][c] += number.number();
            check.push_back(one ? number : row[c]);
        }
    }
}

// ---- Results ---------------------------------------------------------------------------------

std::vector<Value> numbered(const char* word, std::size_t count) {
    std::vector<Value> names;
    for (std::size_t i = 1; i <= count; ++i)
        names.push_back(Value(std::string(word) + " " + std::to_string(i)));
    return names;
}

Table totals_table(const RangeEntry& entry) {
    const auto columns = static_cast<std::size_t>(entry.columns);
    const std::vector<Value> names = numbered("Колонка", columns);
    std::vector<Column> table_columns;
    for (std::size_t c = 0; c < columns; ++c) {
        std::vector<Value> values;
        for (const auto& row : entry.totals) values.push_back(Value(row[c]));
        table_columns.emplace_back(names[c], std::move(values));
    }
    return Table(std::move(table_columns),
                 {LabelLevel{std::nullopt, numbered("Строка", entry.totals.size())}});
}

Table check_table(const RangeEntry& entry, FormLayout layout) {
    std::vector<Value> names{Value(kRowNumberColumn), Value(form_column(layout))};
    for (Value& name : numbered("Колонка", static_cast<std::size_t>(entry.columns)))
        names.push_back(std::move(name));
    std::vector<Column> columns;
    for (std::size_t c = 0; c < names.size(); ++c) {
        std::vector<Value> values;
        values.reserve(entry.check_rows.size());
        for (const auto& row : entry.check_rows) values.push_back(row[c]);
        columns.emplace_back(names[c], std::move(values));
    }
    return Table(std::move(columns));
}

ResultWorkbook written(const SheetSet& sheets, bool write_labels) {
    auto workbook = workbook_with_totals_highlighted(sheets, write_labels);
    if (!workbook) throw OperationStop{kTooManyRanges};
    remove_sheets(*workbook, kSpareSheets);
    return std::move(*workbook);
}

// ---- The run ---------------------------------------------------------------------------------

//! Columns the check lists put before the values of a range: the row and the sheet or file.
constexpr std::int64_t kCheckLabelColumns = 2;

// Every range's columns go on result sheets beside their labels.
void refuse_ranges_without_room(const std::vector<RangeEntry>& entries) {
    constexpr std::int64_t kWidest = std::int64_t{xlsx::kMaxColumns} - kCheckLabelColumns;
    for (const RangeEntry& entry : entries) {
        if (entry.columns <= kWidest) continue;
        const std::string text = fill_in(kNoRoomBesideRange, "range", entry.range);
        throw OperationStop{fill_in(fill_in(text, "n", std::to_string(entry.columns)), "widest",
                                    std::to_string(kWidest))};
    }
}

const SaveFailureTexts kSaveTexts{kFileInUse, kUnexpected};

// The results a run writes, "{stem} HH_mm_ss.xlsx"; a walk through the reports leaves them out.
const char* const kTotalsStem = "Итог подсчета";
const char* const kChecksStem = "Данные для проверки подсчета";
const char* const kErrorsStem = "Ошибки при подсчете";
const std::vector<std::string> kResultStems{kTotalsStem, kChecksStem, kErrorsStem};

void run_counting(Reporter& reporter, const std::string& file_params,
                  const std::string& path_folder_report, const std::string& path_end_folder) {
    const std::string time = run_time_stamp();
    const std::vector<WalkedFile> files =
        walk_without_results(path_folder_report, path_end_folder, kResultStems);
    const std::size_t reports = count_workbooks(files);
    if (reports == 0) throw OperationStop{kNotFile};
    const FormLayout layout = form_layout(reports);

    const auto rows = read_parameter_rows(file_params, layout);
    if (!rows) {
        reporter.error(kMessageTitle,
                       unreadable_message(rows.error(), file_params, kParamsUnreadable));
        throw OperationStop{kChooseFiles};
    }
    std::vector<ErrorRow> errors;
    std::vector<RangeEntry> entries = check_ranges(*rows, layout, errors);
    if (entries.empty()) throw OperationStop{no_correct_range_message(errors)};
    if (entries.size() > kMaxResultSheets) throw OperationStop{kTooManyRanges};
    refuse_ranges_without_room(entries);
    OutputFolder output(reporter, path_end_folder, kSaveTexts);

    // Files are read a few at a time; their ranges are added in the order of the walk.
    const std::vector<RangeEntry>& specs = entries;
    in_order_on_threads<FileSteps>(
        files.size(), [&](std::size_t f) { return read_file(files[f], layout, specs); },
        [&](std::size_t f, FileSteps& steps) {
            stop_if_cancelled(reporter);
            const std::string label = file_label(files[f].name);
            for (auto& step : steps) {
                if (auto* error = std::get_if<ErrorRow>(&step))
                    errors.push_back(std::move(*error));
                else
                    add_range(layout, entries[std::get<RangeTaken>(step).entry], label,
                              std::get<RangeTaken>(step));
            }
            reporter.progress(f + 1, files.size());
        });

    SheetSet totals, checks;
    for (const RangeEntry& entry : entries) {
        totals.emplace_back(entry.key, totals_table(entry));
        checks.emplace_back(entry.key, check_table(entry, layout));
    }
    stop_if_cancelled(reporter);
    output.save(written(totals, true), output.fresh_name(kTotalsStem + (" " + time), "xlsx"));
    stop_if_cancelled(reporter);
    output.save(written(checks, false), output.fresh_name(kChecksStem + (" " + time), "xlsx"));
    stop_if_cancelled(reporter);
    output.save(
        written({{kErrorsSheet, errors_table(errors, ErrorColumns::FileSheetAndDescription)}},
                false),
        output.fresh_name(kErrorsStem + (" " + time), "xlsx"));
    reporter.success(kMessageTitle, kDone);
}

// The same folder, also when written differently ("папка" and "папка/").
bool same_folder(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const QString first = QFileInfo(to_qstring(a)).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(to_qstring(b)).canonicalFilePath();
}

void counting_table_report(Reporter& reporter, const ReportRequest& request) {
    run_counting(reporter, request.params_file.value(), request.report_folder.value(),
                 request.output_folder.value());
}

// The tab refuses one folder chosen for the reports and the results before anything else.
bool processing_counting_report(Reporter& reporter, const ReportRequest& request) {
    if (!request.report_folder || !request.output_folder ||
        !same_folder(*request.report_folder, *request.output_folder))
        return true;
    reporter.error(kMessageTitle, kSameFolder);
    return false;
}

}  // namespace

const Operation<ReportRequest>& counting_table_report_operation() {
    using R = ReportRequest;
    static const Operation<R> operation{
        "counting_table_report",
        "Adds up tabular reports cell by cell.",
        {file_argument("PARAMS", &R::params_file),
         folder_argument("REPORT_FOLDER", &R::report_folder),
         folder_argument("OUT_FOLDER", &R::output_folder)},
        {{{&R::params_file}, {&R::report_folder}, {&R::output_folder}}, kChooseFiles},
        kUnexpected,
        {__FILE__, "counting_table_report", __LINE__},
        counting_table_report,
        {SORNELA_MESSAGE(kUnreadableFileMessage), SORNELA_MESSAGE(kTooManyRanges),
         SORNELA_MESSAGE(kNoRoomBesideRange), SORNELA_MESSAGE(kFileInUse),
         SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kNotFile),
         SORNELA_MESSAGE(kParamsUnreadable), SORNELA_MESSAGE(kChooseFiles), SORNELA_MESSAGE(kDone),
         SORNELA_MESSAGE(kSameFolder), SORNELA_MESSAGE(kNotCorrectParams)},
        processing_counting_report,
    };
    return operation;
}

}  // namespace sornela
