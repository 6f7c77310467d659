/*
 * Collects the values at fixed cell addresses from many filled-in workbooks and writes them out as
 * time-stamped result workbooks. A run lists the files, chooses the layout from the number of
 * workbooks, turns the parameter table into indicators, reads the files and then saves the errors,
 * the check table and the totals or text counts. The stages are tied together by position: the
 * i-th indicator, the i-th value of a form and the i-th total belong to each other, so none of
 * these lists may be filtered or reordered alone. Trouble with the whole request stops the run
 * through OperationStop, while trouble with one address or one file becomes a row of the errors
 * workbook. Files may be read at the same time, but their values are added in walk order, which
 * keeps sums and rows the same from run to run.
 */
#include "stats/extract_data_from_xlsx.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <unordered_map>

#include "run/operation_kit.h"
#include "stats/report_forms.h"
#include "stats/result_files.h"
#include "tables/folder_walk.h"
#include "tables/ordered_work.h"
#include "tables/read_sheet.h"
#include "tables/result_workbook.h"
#include "tables/sheet_rules.h"
#include "tables/workbook.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

namespace {

const char* const kChooseFiles =
    "Выберите параметры ,папку или файл с данными и папку куда будут генерироваться файлы";
const char* const kNotFile = "В выбранной папке отсутствуют файлы Excel (xlsx))";
const char* const kParamsUnreadable =
    "Не удалось обработать файл с параметрами. Возможно файл поврежден";
const char* const kNotCorrectParams =
    "Не найдено ни одного корректного адреса ячейки. Адрес ячейки должен выглядить так A5, AB14 и т.п.";
const char* const kGeneralError = kSeeErrorLogMessage;

// The words in braces are keys for fill_in, so a key changed in a pattern must be changed at its
// call too.
const char* const kBadAddress =
    "Ошибка в написании адреса ячейки- {address} . Правильный формат написания 1,2,3 буквы латинского алфавита потом число. Например AZ10";
const char* const kWrongExtension =
    "Неверное расширение файла! Обрабатываются только файлы с расширением XLSX!";
const char* const kSheetMissing =
    "Среди листов {sheets} не найден лист {sheet}. Название листа из которого вы хотите получить данные должно быть на 2 строке файла параметров в ячейке B2";
const char* const kCellUnreadable =
    "При извлечении данных показателя {name} из ячейки {address} возникла ошибка. Проверьте правильность написания адреса ячейки. Правильный адрес это A2,F1211";
const char* const kCellFailed =
    "При извлечении данных показателя {name} из ячейки {address} возникла неопределенная ошибка";

const char* const kSomeErrors =
    "В некоторых файлах обнаружены ошибки!\nОбработано файлов:  {count} из {total}\n Необработанные файлы указаны в файле {folder}/{errors}";
const char* const kDone =
    "Обработка файлов успешно завершена!\nОбработано файлов:  {count} из {total}";
const char* const kNoneProcessed =
    "Обработано {count} из {total} файлов.\n Причины необработки файлов указаны в файле {folder}/{errors}";

const char* const kIndicatorColumn = "Наименование показателя";
const char* const kIndicatorValueColumn = "Значение показателя";
const char* const kCountIndicatorColumn = "Название показателя";
const char* const kVariantColumn = "Вариант показателя";
const char* const kCountColumn = "Количество";
const char* const kResultSheet = "Sheet1";

//! An indicator and where each form holds it.
struct Indicator {
    std::string name;
    std::string address;
    //! The cell, 0-based; nothing when the address is no single cell of the grid.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> cell;
    //! The address names a range rather than one cell.
    bool range = false;
};

// With a single workbook the sheet name stays empty and is not used, because every sheet is then
// read.
struct Parameters {
    std::string sheet;  //!< the sheet read in every workbook (several workbooks only)
    std::vector<std::pair<std::string, std::string>> named_addresses;
};

// ---- Parameters ------------------------------------------------------------------------------

// Names and addresses in parameter order; a repeated name keeps its first place and its last
// address.
std::vector<std::pair<std::string, std::string>> named_addresses_of(Table rows) {
    rows.drop_incomplete_rows();
    std::vector<std::pair<std::string, std::string>> named;
    // Maps a name to its index in the list, which stays valid because the list only grows. Rows
    // (A, B2), (C, B3), (A, B9) give (A, B9), (C, B3).
    std::unordered_map<std::string, std::size_t> place;
    for (std::size_t r = 0; r < rows.row_count(); ++r) {
        const std::string name = cell_of(rows, 0, r).to_text();
        // A table of one column gives empty addresses, which check_range later turns into error
        // rows.
        std::string address =
            rows.column_count() > 1 ? cell_of(rows, 1, r).to_text() : std::string();
        // The size is taken before the append, so it is the index the new entry will get. For a
        // known name emplace changes nothing and returns the earlier index.
        const auto [it, added] = place.emplace(name, named.size());
        if (added)
            named.emplace_back(name, std::move(address));
        else
            named[it->second].second = std::move(address);
    }
    return named;
}

// The layout must be known first, since it decides how the parameter file is laid out. With
// several workbooks the file is read twice: once for the sheet name, once for the indicators below
// it. With one workbook only the second reading takes place.
Parameters read_parameters(const std::string& file_params, FormLayout layout) {
    ReadOptions indicators;
    indicators.mode = ReadMode::Typed;
    Parameters parameters;
    if (layout == FormLayout::ManyWorkbooks) {
        ReadOptions sheet_row;
        sheet_row.mode = ReadMode::Typed;
        sheet_row.columns = ColumnSpan{0, 1};
        // One row is enough to reach the sheet name in the second of the two columns asked for.
        sheet_row.row_limit = 1;
        auto head = read_sheet(file_params, sheet_row);
        if (!head)
            throw OperationStop{unreadable_message(head.error(), file_params, kParamsUnreadable)};
        // An empty B2 names no sheet: every workbook then reports the sheet it lacks.
        const Value& sheet = head->row_count() > 0 ? cell_of(*head, 1, 0) : Value();
        parameters.sheet = sheet.is_missing() ? std::string() : sheet.to_text();
        // Moves the second reading past the row of the sheet name, which would otherwise be taken
        // for an indicator.
        indicators.skip_rows = 1;
    }
    auto rows = read_sheet(file_params, indicators);
    if (!rows)
        throw OperationStop{unreadable_message(rows.error(), file_params, kParamsUnreadable)};
    parameters.named_addresses = named_addresses_of(std::move(*rows));
    return parameters;
}

// Tries the address as a single cell first and looks for a range only when that fails. The result
// is kept even when neither fits, so that take_indicators can report it for every form.
Indicator indicator_of(const std::string& name, const std::string& address) {
    Indicator indicator{name, address, std::nullopt, false};
    std::uint32_t row = 0, column = 0;
    if (xlsx::parse_cell_reference(address, row, column)) {
        // Row first, column second, the order in which take_indicators passes them on: A5 becomes
        // row 4, column 0.
        indicator.cell = std::pair{row, column};
        return indicator;
    }
    const std::size_t colon = address.find(':');
    std::uint32_t last_row = 0, last_column = 0;
    // Both halves have to parse, as A5 and B7 do in A5:B7. The parsed numbers are then dropped,
    // because the flag serves only to choose the error text.
    indicator.range = colon != std::string::npos &&
                      xlsx::parse_cell_reference(address.substr(0, colon), row, column) &&
                      xlsx::parse_cell_reference(address.substr(colon + 1), last_row, last_column);
    return indicator;
}

//! The indicators with a valid address; a row in the errors table for each other one.
std::vector<Indicator> check_range(
    const std::vector<std::pair<std::string, std::string>>& named_addresses,
    std::vector<ErrorRow>& errors) {
    // This test is loose on purpose of order: a5 and ABCD5 are turned down here and give one error
    // row for the run, while A5:B7 passes, as it starts with a letter and a digit, and gives a
    // problem in every form read.
    std::vector<Indicator> valid;
    for (const auto& [name, address] : named_addresses) {
        // Column letters and a digit at the start; the rest is looked at when the cell is read.
        if (column_letters(address))
            valid.push_back(indicator_of(name, address));
        else
            errors.push_back({kParametersFileRow, "", fill_in(kBadAddress, "address", address)});
    }
    return valid;
}

// ---- Contributions ---------------------------------------------------------------------------

//! What one cell value adds to its indicator: a number in sum mode, a text in text-count mode.
Value check_data(const Value& value, bool count_text) {
    // The ";" closes each text so that piece_counts can split the joined string again. A missing
    // cell adds nothing at all, not even the ";", and so is not counted. In sum mode anything that
    // is not a number adds 0.
    if (count_text) return value.is_missing() ? Value(std::string()) : Value(value.to_text() + ";");
    return value.is_number() ? value : Value(0);
}

//! The running total of one indicator: whole numbers while every contribution is whole, the
//! texts one after another in text-count mode.
class Accumulator {
  public:
    void add(const Value& contribution) {
        if (contribution.is_text()) {
            // Text leaves the number total at 0. The mode is fixed for a run, so an accumulator's
            // user reads either the text or the total, not both.
            text_ += contribution.text();
        } else if (contribution.kind() == ValueKind::Whole && total_.kind() == ValueKind::Whole &&
                   !overflows(total_.whole(), contribution.whole())) {
            // Whole numbers are added as integers, which stays exact for large sums. 2 and 3 give
            // a whole 5; a further 0.5 takes the branch below and gives 5.5.
            total_ = Value(total_.whole() + contribution.whole());
        } else {
            // Also taken when the integer sum would not fit, so that the addition never overflows
            // a signed integer, which is undefined behaviour in C++.
            total_ = Value(total_.number() + contribution.number());
        }
    }
    const Value& total() const { return total_; }
    const std::string& text() const { return text_; }

  private:
    // The limit is moved by b instead of adding a and b, so the test itself cannot overflow. With
    // a one below the maximum and b equal to 2, a is greater than the maximum minus 2 and the
    // answer is true.
    static bool overflows(std::int64_t a, std::int64_t b) {
        return (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) ||
               (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b);
    }

    // Starts as a whole 0, which lets the first whole contribution take the integer branch. An
    // indicator that received no number reports 0.
    Value total_{0};
    std::string text_;
};

// ---- Reading the forms -----------------------------------------------------------------------

//! One form's values, one per indicator; nothing where reading the indicator failed.
struct FormValues {
    std::string label;
    // Has the same length as the list of indicators. An entry without a value is left out of the
    // total and shows as an empty cell in the check table.
    std::vector<std::optional<Value>> values;
};

//! What one file gave.
struct FileOutcome {
    // Says that the sheets were loaded, not that every indicator was found: a processed file can
    // still have problems.
    bool processed = false;
    std::vector<FormValues> forms;
    std::vector<std::string> problems;
};

// Appends exactly one entry per indicator on both paths, because add_outcome looks values up by
// the indicator's index.
FormValues take_indicators(const std::string& label, const SheetCells& cells,
                           const std::vector<Indicator>& indicators,
                           std::vector<std::string>& problems) {
    FormValues form{label, {}};
    form.values.reserve(indicators.size());
    for (const Indicator& indicator : indicators) {
        if (indicator.cell) {
            form.values.emplace_back(cells.at(indicator.cell->first, indicator.cell->second));
            continue;
        }
        // A5:B7 gets the first text, an address that is neither a cell nor a range the second. The
        // problem is recorded per form, so a workbook with three sheets gives three rows for one
        // such address.
        const char* pattern = indicator.range ? kCellFailed : kCellUnreadable;
        problems.push_back(
            fill_in(fill_in(pattern, "name", indicator.name), "address", indicator.address));
        form.values.emplace_back(std::nullopt);
    }
    return form;
}

// Two sheets named A and B come out as ['A', 'B'], and no sheets as [].
std::string sheet_list(const std::vector<std::string>& names) {
    std::string list = "[";
    for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", '" : "'") + names[i] + "'";
    return list + "]";
}

//! What a run takes from every form, and how.
struct Extraction {
    FormLayout layout;
    Parameters parameters;
    std::vector<Indicator> indicators;
    bool count_text;
};

// Each failure on the way to the loaded sheets returns with one problem, no forms and the
// processed flag unset, so a workbook that cannot be read adds nothing to the totals.
FileOutcome read_file(const WalkedFile& file, const Extraction& extraction) {
    const std::string& sheet = extraction.parameters.sheet;
    FileOutcome outcome;
    auto book = Workbook::open(file.path);
    if (!book) {
        outcome.problems.push_back(
            unreadable_message(book.error(), file.path, kUnreadableFileMessage));
        return outcome;
    }
    const std::vector<std::string>& names = book->sheet_names();
    // Starts as all sheets in workbook order, which is what a single workbook needs; with several
    // it is narrowed to the one named sheet.
    std::vector<std::string> wanted = names;
    if (extraction.layout == FormLayout::ManyWorkbooks) {
        if (std::find(names.begin(), names.end(), sheet) == names.end()) {
            outcome.problems.push_back(
                fill_in(fill_in(kSheetMissing, "sheets", sheet_list(names)), "sheet", sheet));
            return outcome;
        }
        wanted = {sheet};
    }
    // The loaded sheets come in the order of the wanted names, so the same index serves both
    // below. They are reached through pointers obtained from the local book, hence the values are
    // taken before this function returns.
    const auto sheets = load_sheets(*book, wanted);
    if (!sheets) {
        outcome.problems.push_back(kUnreadableFileMessage);
        return outcome;
    }
    // Set before the indicators are read, so a bad address lowers no file count; it shows up in
    // the number of problems instead.
    outcome.processed = true;
    const std::string label = file_label(file.name);
    for (std::size_t s = 0; s < wanted.size(); ++s) {
        // Sheets tell the forms of one workbook apart; among several workbooks the sheet is the
        // same everywhere, so the file's label is used.
        const std::string& form_label =
            extraction.layout == FormLayout::OneWorkbook ? wanted[s] : label;
        outcome.forms.push_back(
            take_indicators(form_label, *(*sheets)[s], extraction.indicators, outcome.problems));
    }
    return outcome;
}

// ---- Results ---------------------------------------------------------------------------------

//! A workbook of one sheet "Sheet1": the header row bold, centred and bordered, then the rows.
ResultWorkbook direct_export(const std::vector<std::string>& header,
                             const std::vector<std::vector<Value>>& rows) {
    ResultWorkbook workbook;
    ResultSheet& sheet = workbook.sheets().front();
    sheet.set_name(kResultSheet);
    const int style = workbook.add_style(header_style());
    for (std::uint32_t c = 0; c < header.size(); ++c) {
        sheet.set(0, c, Value(header[c]));
        sheet.set_style(0, c, style);
    }
    // Data starts at row 1 because the header takes row 0.
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < rows[r].size(); ++c) sheet.set(r + 1, c, rows[r][c]);
    // Comes after the cells are filled. A caller that adds rows later, as count_text_value does,
    // has to call it again.
    set_automatic_widths(sheet);
    return workbook;
}

//! The same for a table, its column names as the header.
ResultWorkbook direct_export(const Table& table) {
    std::vector<std::string> header;
    // The table is held by columns and the export wants rows, so every row exists up front and
    // each column appends one value to each of them.
    std::vector<std::vector<Value>> rows(table.row_count());
    for (const Column& column : table.columns()) {
        header.push_back(column.name().to_text());
        for (std::size_t r = 0; r < rows.size(); ++r) rows[r].push_back(column[r]);
    }
    return direct_export(header, rows);
}

//! The pieces of one indicator's texts by how often they occur, most frequent first; equal
//! counts keep the order in which the pieces first occurred.
std::vector<std::pair<std::string, std::int64_t>> piece_counts(const std::string& texts) {
    // The joined text "x;y;x;" gives x 2 and y 1. A cell holding "x;y" arrives as "x;y;" and
    // counts once for each piece.
    std::vector<std::pair<std::string, std::int64_t>> counts;
    std::unordered_map<std::string, std::size_t> place;
    // The text after the last ";" is not a piece: every contribution ends with ";".
    for (std::size_t start = 0, end = texts.find(';'); end != std::string::npos;
         start = end + 1, end = texts.find(';', start)) {
        std::string piece = texts.substr(start, end - start);
        const auto [it, added] = place.emplace(piece, counts.size());
        // The map has already copied the piece as its key, so it can be moved here. A new piece
        // starts at 0 because the next line adds one for new and known pieces alike.
        if (added) counts.emplace_back(std::move(piece), 0);
        ++counts[it->second].second;
    }
    // The indexes in the map no longer match after sorting, so counting must be finished by now.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}

//! The text counts: indicator, piece and count a row, the indicator's cell merged down over its
//! rows. Indicators without any text are left out.
ResultWorkbook count_text_value(const std::vector<Indicator>& indicators,
                                const std::vector<Accumulator>& totals) {
    // Exporting with no rows gives just the styled header; the loop then fills the sheet from row
    // 1.
    ResultWorkbook workbook =
        direct_export({kCountIndicatorColumn, kVariantColumn, kCountColumn}, {});
    ResultSheet& sheet = workbook.sheets().front();
    const int label_style = workbook.add_style(header_style());
    std::uint32_t row = 1;
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        const auto counts = piece_counts(totals[i].text());
        if (counts.empty()) continue;
        const std::uint32_t first = row;
        for (const auto& [piece, count] : counts) {
            // The name goes only into the top cell of the block, which is the one a merged range
            // shows.
            if (row == first) sheet.set(row, 0, Value(indicators[i].name));
            // An empty piece comes from a cell whose text was present but empty; it is still
            // counted and appears with a blank variant.
            sheet.set(row, 1, piece.empty() ? Value() : Value(piece));
            sheet.set(row, 2, Value(count));
            sheet.set_style(row, 0, label_style);
            sheet.set_style(row, 1, label_style);
            ++row;
        }
        // Three pieces starting at row 1 leave the row counter at 4, so rows 1 to 3 are merged. A
        // single row is left alone, as one cell is no range to merge.
        if (row - first > 1) sheet.merge({first, 0, row - 1, 0});
    }
    set_automatic_widths(sheet);
    return workbook;
}

// Keeps a row for every indicator, also where the total is 0, unlike the text counts.
ResultWorkbook totals_workbook(const std::vector<Indicator>& indicators,
                               const std::vector<Accumulator>& totals) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t i = 0; i < indicators.size(); ++i)
        rows.push_back({Value(indicators[i].name), totals[i].total()});
    return direct_export({kIndicatorColumn, kIndicatorValueColumn}, rows);
}

// One row per form in walk order: the label, then the values in indicator order, matching the
// header built from the same list.
ResultWorkbook check_workbook(FormLayout layout, const std::vector<Indicator>& indicators,
                              const std::vector<FormValues>& forms) {
    std::vector<std::string> header{form_column(layout)};
    for (const Indicator& indicator : indicators) header.push_back(indicator.name);
    std::vector<std::vector<Value>> rows;
    rows.reserve(forms.size());
    for (const FormValues& form : forms) {
        std::vector<Value>& row = rows.emplace_back();
        row.push_back(Value(form.label));
        for (const auto& value : form.values) row.push_back(value.value_or(Value()));
    }
    return direct_export(header, rows);
}

// ---- The run ---------------------------------------------------------------------------------

const SaveFailureTexts kSaveTexts{kGeneralError, kGeneralError};

// The results a run writes, "{stem} HH_mm_ss.xlsx"; a walk through the forms leaves them out.
const char* const kErrorsStem = "Ошибки";
const char* const kCheckStem = "Проверка вычисления";
const char* const kTextCountsStem = "Подсчет текстовых значений";
const char* const kTotalsStem = "Итоговые значения";
// Every stem that run_extraction saves under must be listed here; otherwise a result lying among
// the forms would be read as a form by a later run.
const std::vector<std::string> kResultStems{kErrorsStem, kCheckStem, kTextCountsStem, kTotalsStem};

//! What the walk through the forms gave, in the order of the walk.
struct WalkResult {
    std::vector<Accumulator> totals;  //!< one per indicator
    std::vector<FormValues> forms;
    std::vector<ErrorRow> errors;
    std::size_t processed = 0;  //!< files whose forms were read
    // Counts problems met in files only. Addresses rejected by check_range go into the errors
    // table but not into this number.
    std::size_t problems = 0;
};

// What the walk makes of one file; only reads its arguments, so that several files can be read
// at once. Lock files, and in a single workbook's folder every other file, are passed over.
FileOutcome outcome_of(const WalkedFile& file, const Extraction& extraction) {
    // Tested before the extension, because the lock file Excel puts beside an open workbook
    // carries the same extension and would otherwise be opened as a form.
    if (is_lock_file(file.name)) return {};
    if (!has_workbook_extension(file.name)) {
        FileOutcome outcome;
        if (extraction.layout == FormLayout::ManyWorkbooks)
            outcome.problems.push_back(kWrongExtension);
        return outcome;
    }
    return read_file(file, extraction);
}

// Adds what one file gave to the walk's result.
void add_outcome(WalkResult& walk, const Extraction& extraction, const std::string& file_name,
                 FileOutcome& outcome) {
    for (std::string& problem : outcome.problems)
        walk.errors.push_back({file_name, "", std::move(problem)});
    walk.problems += outcome.problems.size();
    // The flag adds 0 or 1.
    walk.processed += outcome.processed;
    for (FormValues& form : outcome.forms) {
        for (std::size_t i = 0; i < extraction.indicators.size(); ++i)
            if (form.values[i])
                walk.totals[i].add(check_data(*form.values[i], extraction.count_text));
        // Moved only after its values have been added, since the loop above still reads them.
        walk.forms.push_back(std::move(form));
    }
}

WalkResult walk_forms(Reporter& reporter, const std::vector<WalkedFile>& files,
                      const Extraction& extraction) {
    WalkResult walk;
    // Sized before the walk, because add_outcome reaches the totals by index.
    walk.totals.resize(extraction.indicators.size());
    // Files are read a few at a time; their values are added in the order of the walk.
    in_order_on_threads<FileOutcome>(
        files.size(), [&](std::size_t f) { return outcome_of(files[f], extraction); },
        [&](std::size_t f, FileOutcome& outcome) {
            // Cancellation is looked at once per file, before its values are added.
            stop_if_cancelled(reporter);
            add_outcome(walk, extraction, files[f].name, outcome);
            // Counts every file of the walk, skipped ones included, so it can differ from the
            // number of workbooks in the closing message.
            reporter.progress(f + 1, files.size());
        });
    return walk;
}

// All checks that reject the request come before the first save, so a run stopped by them leaves
// no result workbook.
void run_extraction(Reporter& reporter, bool count_text, const std::string& file_params,
                    const std::string& path_to_files, const std::string& path_to_end_folder) {
    const std::vector<WalkedFile> files =
        walk_without_results(path_to_files, path_to_end_folder, kResultStems);
    const std::size_t total = count_workbooks(files);
    // Taken once, so that all workbooks of a run carry the same time in their names.
    const std::string time = run_time_stamp();
    if (total == 0) throw OperationStop{kNotFile};
    Extraction extraction{form_layout(total), {}, {}, count_text};
    extraction.parameters = read_parameters(file_params, extraction.layout);
    std::vector<ErrorRow> errors;
    extraction.indicators = check_range(extraction.parameters.named_addresses, errors);
    // Stops only when no address is left. With two good addresses out of three the run goes on and
    // reports the third.
    if (extraction.indicators.empty()) throw OperationStop{kNotCorrectParams};
    OutputFolder output(reporter, path_to_end_folder, kSaveTexts);

    WalkResult walk = walk_forms(reporter, files, extraction);
    // Puts the rows about the parameter file ahead of those about the forms. The moved list is not
    // read again; the number of problems was counted separately.
    errors.insert(errors.end(), std::make_move_iterator(walk.errors.begin()),
                  std::make_move_iterator(walk.errors.end()));
    const std::vector<Indicator>& indicators = extraction.indicators;

    // The name is kept because the closing messages quote it. This workbook is saved even when
    // there are no errors.
    const std::string errors_file = output.fresh_name(kErrorsStem + (" " + time), "xlsx");
    output.save(direct_export(errors_table(errors, ErrorColumns::FileAndDescription)), errors_file);
    stop_if_cancelled(reporter);
    output.save(check_workbook(extraction.layout, indicators, walk.forms),
                output.fresh_name(kCheckStem + (" " + time), "xlsx"));
    // Serves all three closing texts. kDone has no place for the folder or the errors file, so
    // those two keys have nothing to fill there.
    const auto fill_counts = [&](const char* pattern) {
        std::string text = fill_in(fill_in(pattern, "count", std::to_string(walk.processed)),
                                   "total", std::to_string(total));
        return fill_in(fill_in(text, "folder", path_to_end_folder), "errors", errors_file);
    };
    // The errors and check workbooks are already saved at this point; only the totals or text
    // counts are left out, as no form was read.
    if (walk.processed == 0) {
        reporter.warning(kMessageTitle, fill_counts(kNoneProcessed));
        return;
    }
    stop_if_cancelled(reporter);
    if (count_text)
        output.save(count_text_value(indicators, walk.totals),
                    output.fresh_name(kTextCountsStem + (" " + time), "xlsx"));
    else
        output.save(totals_workbook(indicators, walk.totals),
                    output.fresh_name(kTotalsStem + (" " + time), "xlsx"));
    reporter.success(kMessageTitle, fill_counts(walk.problems > 0 ? kSomeErrors : kDone));
}

void extract_data_from_hard_xlsx(Reporter& reporter, const ExtractionRequest& request) {
    run_extraction(reporter, request.count_text, request.params_file.value(),
                   request.data_folder.value(), request.output_folder.value());
}

}  // namespace

// The description is built on the first call and shared by later ones. The arguments stand in the
// order of the request's fields, which is the order of the command line.
const Operation<ExtractionRequest>& extract_data_from_hard_xlsx_operation() {
    using R = ExtractionRequest;
    static const Operation<R> operation{
        "extract_data_from_hard_xlsx",
        "Gathers values from fixed cells of many forms; \"hard\" means workbooks of a free "
        "layout.",
        {flag_argument("FLAG", &R::count_text), file_argument("PARAMS", &R::params_file),
         folder_argument("DATA_FOLDER", &R::data_folder),
         folder_argument("OUT_FOLDER", &R::output_folder)},
        {{{&R::params_file}, {&R::data_folder}, {&R::output_folder}}, kChooseFiles},
        kGeneralError,
        {__FILE__, "extract_data_from_hard_xlsx", __LINE__},
        extract_data_from_hard_xlsx,
        {SORNELA_MESSAGE(kParamsUnreadable), SORNELA_MESSAGE(kUnreadableFileMessage),
         SORNELA_MESSAGE(kGeneralError), SORNELA_MESSAGE(kNotFile),
         SORNELA_MESSAGE(kNotCorrectParams), SORNELA_MESSAGE(kNoneProcessed),
         SORNELA_MESSAGE(kSomeErrors), SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseFiles)},
    };
    return operation;
}

}  // namespace sornela
