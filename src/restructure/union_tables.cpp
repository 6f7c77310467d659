/*
 * Merges the workbooks of a folder into a reference workbook held in memory, then saves the result
 * together with a second workbook that lists the files left out. union_tables drives a run: it
 * reads the settings, opens the reference, lets MergeRun take the files one by one and saves last.
 * MergeRun pairs a file's sheets with reference sheets by the rule of the chosen variant, checks
 * columns and free rows, and only then appends. A file that does not match gets a row in
 * MergeErrorList and the run goes on, while a wrong setting or an overflowing sheet throws
 * OperationStop, which ends the run before the results are saved.
 */
#include "restructure/union_tables.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "restructure/merge_room.h"
#include "restructure/merged_workbook.h"
#include "run/operation_kit.h"
#include "tables/conversions.h"
#include "tables/folder_walk.h"
#include "tables/read_sheet.h"
#include "tables/text_convert.h"
#include "tables/workbook.h"
#include "tables/xlsx/cell_references.h"

namespace sornela {

namespace {

using merging::MergedWorkbook;

const char* const kChooseFiles =
    "Выберите папку с файлами,эталонный файл и папку куда будут генерироваться файлы";
const char* const kChooseVariantV = "Выберите вариант слияния В и попробуйте снова ";
const char* const kSkipNotWholeNumber =
    "Введите целое число в поле для ввода количества пропускаемых строк!!!";
const char* const kReferenceUnreadable =
    "Не удалось обработать эталонный файл. Возможно файл поврежден";
// Names in braces inside these texts are places that fill_in replaces by key, so a place and the
// key at its call must be spelled alike.
const char* const kParamsSheetsMissing =
    "Не совпадают следующие названия листов в файле параметров и в эталонном файле\n{names}!";
const char* const kCloseFiles =
    "Закройте файл выбранный эталонным или файлы из обрабатываемой папки";
const char* const kChooseParams =
    "Выберите файл с параметрами!\nЕсли вы выбрали файл с параметрами, а ошибка повторяется,то перенесите папку \nс файлами которые вы хотите обработать в корень диска. Проблема может быть в \n в слишком длинном пути к обрабатываемым файлам или конечной папке";
const char* const kDone = "Создание общей таблицы успешно завершено!!!";
const char* const kBadParamsRow =
    "В файле с параметрами слияния в строке {row} должны быть название листа (колонка A) и целое число строк заголовка, которые нужно пропустить (колонка B)";
const char* const kNoSheetListed =
    "В файле с параметрами слияния не указано ни одного листа.\n"
    "В каждой строке должны быть название листа (колонка A) и число строк заголовка (колонка B).\n"
    "Слияние остановлено, файлы не созданы.";
const char* const kListedSheetNotInReference =
    "Лист «{sheet}» файла {file} указан в файле с параметрами слияния, но его нет в эталонном файле.\nСлияние остановлено, файлы не созданы.";
const char* const kNoRoomForFileColumn =
    "На листе «{sheet}» эталонного файла нет места для колонки «Файл откуда взяты данные»:\n"
    "заполнена последняя колонка листа, а на листе может быть не больше 16384 колонок.\n"
    "Слияние остановлено, файлы не созданы.";
const char* const kSheetUnreadable =
    "Не удалось прочитать лист «{sheet}» файла {file}. Возможно файл поврежден.\nСлияние остановлено, файлы не созданы.";
const char* const kSheetFull =
    "Данные не помещаются на лист «{sheet}» общей таблицы: на листе может быть не больше 1048576 строк и 16384 колонок.\nСлияние остановлено, файлы не созданы.";
const char* const kUnexpected =
    "При слиянии файлов возникла непредвиденная ошибка.\nПодробности записаны в файл error.log";

// Both names take the variant's letter and the same time stamp, which is what shows that a merged
// workbook and an error list belong to one run.
const char* const kMergedName = "Слияние по варианту {v} Общая таблица от {time}";
const char* const kErrorsName = "Слияние по варианту {v} Ошибки от {time}";

// The merge error list.
const char* const kErrorHeaders[] = {"Название файла", "Наименование листа", "Тип ошибки",
                                     "Описание ошибки"};
// Paired by position with kErrorHeaders. A further column needs an entry in both arrays, a higher
// loop bound in the MergeErrorList constructor and a value in add.
constexpr double kErrorWidths[] = {40, 30, 55, 100};
const char* const kFileNotProcessed = "Не удалось обработать файл";
const char* const kOpenFailed = "При открытии файла возникла ошибка";
const char* const kCheckFile =
    "Проверьте указанный файл на целостность и соответствие содержимого эталонному файлу";
const char* const kColumnCountDiffers = "Количество колонок отличается от эталонного";
const char* const kColumnCountDescription = "Ожидалось {expected} колонок, а в листе {actual}";
const char* const kSheetNamesDiffer = "Названия листов отличаются от эталонных";
const char* const kSheetNamesDescription = "Отличаются следующие названия листов {names}";
const char* const kSheetsDoNotFit = "Не совпадает количество или название листов в файле";
const char* const kSheetsDescription = "Листы, которые есть в файле: {sheets}";

const SaveFailureTexts kSaveTexts{kCloseFiles, kUnexpected, kChooseParams};

// How often the rows of a sheet being merged look whether the run was asked to stop.
constexpr std::size_t kCancelCheckRows = 1000;

const char* variant_letter(MergeVariant variant) {
    switch (variant) {
        case MergeVariant::ByNames:
            return "А";
        case MergeVariant::ByOrder:
            return "Б";
        case MergeVariant::ByListedNames:
            return "В";
    }
    // Reached only by a value outside the three enumerators; the result names then carry no
    // letter.
    return "";
}

// A text in single quotes as the lists of names show it; one holding a single quote is put in
// double quotes instead.
std::string quoted_name(const std::string& name) {
    // With both kinds of quote in the name, single quotes win and the inner ones are escaped:
    // a'b"c becomes 'a\'b"c', while it's becomes "it's" without a backslash.
    const bool single = name.find('\'') != std::string::npos;
    const char quote = single && name.find('"') == std::string::npos ? '"' : '\'';
    std::string out(1, quote);
    for (char c : name) {
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
    return out + quote;
}

// Names in braces and single quotes: {'Лист2', 'Лист3'}.
std::string names_in_braces(const std::vector<std::string>& names) {
    std::string out = "{";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + quoted_name(names[i]);
    return out + "}";
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    return out;
}

// Compares the names exactly, so a different letter case or a trailing space makes two sheet names
// differ.
bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class MergeErrorList {
  public:
    MergeErrorList() : sheet_(*workbook_.sheet(ResultWorkbook::kDefaultSheet)) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            sheet_.set(0, c, Value(kErrorHeaders[c]));
            sheet_.set_column_width(c, kErrorWidths[c]);
        }
    }

    void add(const std::string& label, const std::string& sheet, const std::string& kind,
             const std::string& description) {
        // Rows count from 0, so the row count is also the index of the next free row: with just
        // the headers written it is 1, and the first error goes there.
        const std::uint32_t row = sheet_.row_count();
        sheet_.set(row, 0, Value(label));
        // Faults of a whole workbook come with an empty sheet name; their cell is left unset
        // instead of being given an empty text.
        if (!sheet.empty()) sheet_.set(row, 1, Value(sheet));
        sheet_.set(row, 2, Value(kind));
        sheet_.set(row, 3, Value(description));
    }

    const ResultWorkbook& workbook() const { return workbook_; }

  private:
    // Must stay declared before sheet_, which the constructor binds to a sheet inside this
    // workbook. For the same reason a member-wise copy of the list would go on writing to the
    // sheet of the original.
    ResultWorkbook workbook_;
    ResultSheet& sheet_;
};

//! A sheet of the merge parameter workbook with the header rows it skips.
struct ListedSheet {
    std::string name;
    std::size_t skip_rows;
};

// Zero is accepted and means that data starts at the first row. Text that is no whole number and a
// negative number end the run with the same message.
std::size_t skip_rows_of(const std::string& entry) {
    const auto number = read_whole_number(entry);
    if (!number || *number < 0) throw OperationStop{kSkipNotWholeNumber};
    return static_cast<std::size_t>(*number);
}

// Turns a cell of column B into a row count, whichever way the number was stored. Nothing comes
// back for a negative, broken, missing or other value, and read_merge_params then stops the run
// naming the row.
std::optional<std::size_t> listed_skip_rows(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Whole:
            if (value.whole() >= 0) return static_cast<std::size_t>(value.whole());
            return std::nullopt;
        case ValueKind::Fractional: {
            const double v = value.fractional();
            // 2.0 gives 2, while 2.5, infinity and NaN give nothing. The bound lies just under
            // 2^53 (about 9.007e15), below which a double holds whole numbers exactly, so the cast
            // neither overflows nor loses digits.
            if (std::isfinite(v) && v >= 0 && v == std::floor(v) && v < 9e15)
                return static_cast<std::size_t>(v);
            return std::nullopt;
        }
        case ValueKind::Text: {
            const auto number = read_whole_number(value.text());
            if (number && *number >= 0) return static_cast<std::size_t>(*number);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Every row names a sheet (column A, as text) and its header rows (column B); a name given
// twice keeps its first place and its last number. Blank rows are passed over; a workbook that
// names no sheet at all would merge nothing.
std::vector<ListedSheet> read_merge_params(const std::string& params_file) {
    ReadOptions options;
    options.mode = ReadMode::Typed;
    // Without a header the first row is read as data, which keeps index r and the row number told
    // to the user just one apart.
    options.header = false;
    auto read = read_sheet(params_file, options);
    if (!read) throw OperationStop{unreadable_message(read.error(), params_file, kChooseParams)};
    Table& table = *read;
    // A sheet with fewer columns than asked for yields a default Value instead of an access past
    // the last column. The table is captured by reference, so calls made after column_to_text see
    // the converted texts.
    const auto cell = [&table](std::size_t column, std::size_t row) {
        return column < table.column_count() ? table.column(column)[row] : Value();
    };
    // Which names are blank is noted before column_to_text rewrites column A, so the later tests
    // do not depend on what the conversion makes of a blank cell. The conversion itself is what
    // lets text() be called on a name typed as a number, such as 2024.
    std::vector<bool> unnamed;
    for (std::size_t r = 0; r < table.row_count(); ++r) unnamed.push_back(cell(0, r).is_missing());
    if (table.column_count() > 0) table.column_to_text(0);

    std::vector<ListedSheet> listed;
    std::unordered_map<std::string, std::size_t> place;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        const Value skip_cell = cell(1, r);
        // Passed over only when both cells are blank. A name without a number, or a number without
        // a name, stops the run: at r = 2 the message speaks of row 3.
        if (unnamed[r] && skip_cell.is_missing()) continue;
        const auto skip = listed_skip_rows(skip_cell);
        if (unnamed[r] || !skip)
            throw OperationStop{fill_in(kBadParamsRow, "row", std::to_string(r + 1))};
        const std::string name = cell(0, r).text();
        // emplace leaves an existing entry alone and returns it, so its stored index leads back to
        // the first mention. Rows (X, 1), (Y, 2), (X, 5) give X with 5 and then Y with 2.
        const auto [at, added] = place.emplace(name, listed.size());
        if (added)
            listed.push_back({name, *skip});
        else
            listed[at->second].skip_rows = *skip;
    }
    if (listed.empty()) throw OperationStop{kNoSheetListed};
    return listed;
}

// The box with an empty title that lists the parameter sheets the reference lacks; the run
// goes on.
void report_sheets_missing_from_reference(Reporter& reporter,
                                          const std::vector<ListedSheet>& listed,
                                          const MergedWorkbook& reference) {
    std::vector<std::string> missing;
    // This message does not end the run. The stop comes in sheet_pairs, at the first data file
    // that holds all the listed sheets while the reference lacks one of them.
    for (const ListedSheet& sheet : listed)
        if (!reference.find_sheet(sheet.name)) missing.push_back(sheet.name);
    if (!missing.empty())
        reporter.error("", fill_in(kParamsSheetsMissing, "names", names_in_braces(missing)));
}

//! A reference sheet and the data file's sheet whose rows it takes.
struct SheetPair {
    // An index into the reference's sheet names, also used for its column count, free rows and
    // appending. The file's sheet goes by name, and under ByOrder that name may differ from the
    // one at this index.
    std::size_t reference_sheet;
    std::string file_sheet;
    std::size_t skip_rows;
};

//! One run: the prepared reference, the variant's settings and the error list.
class MergeRun {
  public:
    // The reference is borrowed, not owned: it collects the rows during the run, and union_tables
    // goes on to set widths in it and save it afterwards. Its sheet names are taken once here.
    MergeRun(Reporter& reporter, MergeVariant variant, std::size_t skip_rows,
             MergedWorkbook& reference, std::vector<ListedSheet> listed, std::string data_folder)
        : reporter_(reporter),
          variant_(variant),
          skip_rows_(skip_rows),
          reference_(reference),
          reference_names_(reference.sheet_names()),
          listed_(std::move(listed)),
          data_folder_(std::move(data_folder)) {}

    void merge_all(const std::vector<std::string>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            stop_if_cancelled(reporter_);
            merge_file(files[i]);
            // The total is one more than the number of files; union_tables reports that last step
            // after saving.
            reporter_.progress(i + 1, files.size() + 1);
        }
    }

    const MergeErrorList& errors() const { return errors_; }

  private:
    // The checks all come before the first append, so a file that ends up in the error list has
    // added no rows to the reference. From the first append on, a failure ends the whole run.
    void merge_file(const std::string& path) {
        const std::string label = workbook_label(path);
        auto workbook = Workbook::open(path);
        if (!workbook) {
            // A workbook that cannot be opened costs one error row, and merge_all goes on with the
            // next file.
            errors_.add(label, kFileNotProcessed, kOpenFailed,
                        unreadable_message(workbook.error(), path, kCheckFile));
            return;
        }
        const auto pairs = sheet_pairs(label, path, workbook->sheet_names());
        if (!pairs) return;
        // Three outcomes: nothing when a sheet could not be read, which is listed here; false when
        // column counts differ, which columns_fit has already listed; true when the file may be
        // merged.
        const auto fits = columns_fit(label, *workbook, *pairs);
        if (!fits) {
            errors_.add(label, kFileNotProcessed, kOpenFailed, kCheckFile);
            return;
        }
        if (!*fits) return;
        refuse_rows_beyond_sheets(*workbook, *pairs);
        for (const SheetPair& pair : *pairs) append_sheet(label, path, *workbook, pair);
    }

    // The sheet check of the variant; a file that fails it gets its error row and no pairs.
    std::optional<std::vector<SheetPair>> sheet_pairs(const std::string& label,
                                                      const std::string& path,
                                                      const std::vector<std::string>& names) {
        // Pairs stay empty-handed on failure: an empty optional tells merge_file that the error
        // row is already written and the file is to be left out.
        std::vector<SheetPair> pairs;
        switch (variant_) {
            case MergeVariant::ByNames: {
                std::vector<std::string> unknown;
                for (const std::string& name : names)
                    if (!contains(reference_names_, name)) unknown.push_back(name);
                // Just the reference's sheets have to be present. With Лист1 and Лист2 in the
                // reference, a file that also has Лист3 passes, and its third sheet is ignored
                // because the pairs are built from the reference names.
                const bool all_present =
                    std::all_of(reference_names_.begin(), reference_names_.end(),
                                [&](const std::string& n) { return contains(names, n); });
                // Equal counts point to renamed sheets, so the unknown names are listed: Лист1 and
                // Лист3 against Лист1 and Лист2 report {'Лист3'}. With a different count the
                // file's whole sheet list is reported instead.
                if (!all_present && names.size() == reference_names_.size()) {
                    errors_.add(label, "", kSheetNamesDiffer,
                                fill_in(kSheetNamesDescription, "names", names_in_braces(unknown)));
                    return std::nullopt;
                }
                if (!all_present) return sheets_do_not_fit(label, names);
                for (std::size_t i = 0; i < reference_names_.size(); ++i)
                    pairs.push_back({i, reference_names_[i], skip_rows_});
                return pairs;
            }
            case MergeVariant::ByOrder:
                // Names are not compared here, just the count; the first sheet goes to the first,
                // the second to the second and so on.
                if (names.size() != reference_names_.size()) return sheets_do_not_fit(label, names);
                for (std::size_t i = 0; i < names.size(); ++i)
                    pairs.push_back({i, names[i], skip_rows_});
                return pairs;
            case MergeVariant::ByListedNames:
                // The file is checked against the whole list before the reference is consulted. A
                // file that lacks a listed sheet therefore gets an error row and does not stop the
                // run, even if the reference lacks a listed sheet too.
                for (const ListedSheet& sheet : listed_)
                    if (!contains(names, sheet.name)) return sheets_do_not_fit(label, names);
                for (const ListedSheet& sheet : listed_) {
                    const auto reference_sheet = reference_.find_sheet(sheet.name);
                    if (!reference_sheet)
                        throw stop_naming(kListedSheetNotInReference, sheet.name, path);
                    // The header rows come from the parameter workbook, sheet by sheet; skip_rows_
                    // is 0 in this variant and is not used.
                    pairs.push_back({*reference_sheet, sheet.name, sheet.skip_rows});
                }
                return pairs;
        }
        return std::nullopt;
    }

    // Returning nullopt_t lets sheet_pairs add the error row and leave with an empty result in one
    // return statement.
    std::nullopt_t sheets_do_not_fit(const std::string& label,
                                     const std::vector<std::string>& names) {
        errors_.add(label, "", kSheetsDoNotFit,
                    fill_in(kSheetsDescription, "sheets", joined(names)));
        return std::nullopt;
    }

    // Whether every file sheet has as many columns as its reference sheet, each mismatch listed;
    // nothing when a sheet cannot be read at all (a damaged file).
    std::optional<bool> columns_fit(const std::string& label, Workbook& workbook,
                                    const std::vector<SheetPair>& pairs) {
        // The loop goes on after a mismatch, so one pass lists all the sheets that differ. An
        // unreadable sheet ends it at once; rows already listed for earlier sheets stay, and
        // merge_file adds its own.
        bool fit = true;
        for (const SheetPair& pair : pairs) {
            auto cells = workbook.sheet(pair.file_sheet);
            if (!cells) return std::nullopt;
            const std::size_t columns = (*cells)->extent().second;
            const std::size_t expected = reference_.column_count(pair.reference_sheet);
            if (columns == expected) continue;
            fit = false;
            // The row names the reference sheet, not the file's own, which matters when sheets are
            // paired by order. Counts of 12 and 10 read as 12 expected and 10 found.
            errors_.add(
                label, reference_names_[pair.reference_sheet], kColumnCountDiffers,
                fill_in(fill_in(kColumnCountDescription, "expected", std::to_string(expected)),
                        "actual", std::to_string(columns)));
        }
        return fit;
    }

    // Rows that would run past the last row of a merged sheet stop the run before the file's
    // sheets are read as tables: a full sheet on top of a full reference would otherwise be read
    // whole only to be refused.
    void refuse_rows_beyond_sheets(Workbook& workbook, const std::vector<SheetPair>& pairs) const {
        for (const SheetPair& pair : pairs) {
            auto cells = workbook.sheet(pair.file_sheet);
            if (!cells) return;  // told when the sheet is read
            // Bounded before the narrowing cast: a skip count of 4294967296 would otherwise wrap
            // to 0 and count the sheet's header rows as data.
            const auto first_row =
                static_cast<std::uint32_t>(std::min<std::size_t>(pair.skip_rows, xlsx::kMaxRows));
            // Compares rows holding values, since append_sheet drops blank ones. A sheet that
            // fills the free rows exactly still passes.
            if ((*cells)->rows_with_values(first_row) > reference_.rows_free(pair.reference_sheet))
                throw OperationStop{
                    fill_in(kSheetFull, "sheet", reference_names_[pair.reference_sheet])};
        }
    }

    void append_sheet(const std::string& label, const std::string& path, Workbook& workbook,
                      const SheetPair& pair) {
        ReadOptions options;
        options.sheet = pair.file_sheet;
        // The header rows are removed by skip_rows, so the first row after them must be read as
        // data and not as column names.
        options.header = false;
        options.skip_rows = pair.skip_rows;
        auto read = read_sheet(workbook, options);
        // Earlier sheets of this file may already be in the reference, and passing over this one
        // would leave the file half merged. So the run stops instead of adding an error row.
        if (!read) throw stop_naming(kSheetUnreadable, pair.file_sheet, path);
        Table& table = *read;
        // Has to come before the loop, because the row numbers written below are positions in the
        // table without blanks.
        table.drop_blank_rows();
        for (std::size_t row = 0; row < table.row_count(); ++row) {
            // Row 0 passes the test too, so a sheet with rows checks at its start and then at rows
            // 1000, 2000 and so on.
            if (row % kCancelCheckRows == 0) stop_if_cancelled(reporter_);
            try {
                // The number counts the kept rows of this sheet from 1, not the rows of the source
                // sheet. With 3 rows skipped and source row 5 blank, source row 4 gets 1 and
                // source row 6 gets 2.
                reference_.append_row(pair.reference_sheet, label, table, row,
                                      static_cast<std::int64_t>(row + 1));
            } catch (const merging::SheetFull& full) {
                // The earlier check counted rows alone; a refusal by append_row itself ends here
                // with the same message. Rows appended so far exist in memory and are not saved.
                throw OperationStop{fill_in(kSheetFull, "sheet", full.sheet)};
            }
        }
    }

    OperationStop stop_naming(const char* message, const std::string& sheet,
                              const std::string& path) const {
        // The file is named by its path from the data folder, so 2023/a.xlsx inside that folder
        // appears in this form and not with its full path.
        const QString file = QDir(to_qstring(data_folder_)).relativeFilePath(to_qstring(path));
        return OperationStop{fill_in(fill_in(message, "sheet", sheet), "file", to_utf8(file))};
    }

    Reporter& reporter_;
    MergeVariant variant_;
    std::size_t skip_rows_;
    MergedWorkbook& reference_;
    std::vector<std::string> reference_names_;
    std::vector<ListedSheet> listed_;
    std::string data_folder_;
    MergeErrorList errors_;
};

// Opening fails in two told ways. The added first column pushes the others right, so a sheet whose
// last column holds a value has its own message; other standard exceptions are reported as an
// unreadable reference.
MergedWorkbook open_reference(const std::string& reference_file) {
    try {
        return MergedWorkbook::open(reference_file);
    } catch (const merging::NoRoomForColumn& full) {
        throw OperationStop{fill_in(kNoRoomForFileColumn, "sheet", full.sheet)};
    } catch (const std::exception&) {
        throw OperationStop{unreadable_file_message(reference_file, kReferenceUnreadable)};
    }
}

void save_results(const Reporter& reporter, MergeVariant variant, const MergedWorkbook& merged,
                  const MergeErrorList& errors, OutputFolder& output) {
    // Taken once for both names; a stamp per file could differ between the two.
    const std::string time = run_time_stamp();
    const auto stem = [&](const char* pattern) {
        return fill_in(fill_in(pattern, "v", variant_letter(variant)), "time", time);
    };
    // A reference with macros keeps them, and only opens under the name of such a workbook.
    const std::string merged_name =
        output.fresh_name(stem(kMergedName), merged.macro_enabled() ? "xlsm" : "xlsx");
    // The merged workbook writes itself to the path, so its outcome has to be checked here; the
    // error list goes through output.save, which is given the folder's texts already.
    stop_on_save_failure(merged.save(output.path(merged_name)), merged_name, output.texts());
    stop_if_cancelled(reporter);
    output.save(errors.workbook(), output.fresh_name(stem(kErrorsName), "xlsx"));
}

// An empty choice, a missing path and a path that leads to a file all count as no folder.
bool data_folder_exists(const std::string& data_folder) {
    return !data_folder.empty() && QFileInfo(to_qstring(data_folder)).isDir();
}

// The early overflow check and the merge both get their list here, so they select files by the
// same rule.
std::vector<std::string> data_files(const std::string& reference_file,
                                    const std::string& data_folder) {
    return workbooks_in_folder(data_folder,
                               to_utf8(QFileInfo(to_qstring(reference_file)).fileName()));
}

// Rows that certainly overflow a sheet of the reference stop the run before the reference is
// prepared for editing, which takes its sheets in whole.
void refuse_merge_beyond_sheets(const Reporter& reporter, const UnionRequest& request,
                                std::size_t skip_rows) {
    const std::string &reference_file = request.reference_file.value(),
                      &data_folder = request.data_folder.value();
    // No message here: union_tables reports a missing folder itself, after the reference and the
    // settings have been looked at.
    if (!data_folder_exists(data_folder)) return;
    // Knows two pairings, and ByListedNames would fall to ByOrder. union_tables therefore calls
    // this for the other two variants alone.
    const auto pairing = request.variant == MergeVariant::ByNames ? merging::SheetPairing::ByNames
                                                                  : merging::SheetPairing::ByOrder;
    const auto overflowed =
        merging::sheet_overflowed_by(reference_file, data_files(reference_file, data_folder),
                                     pairing, skip_rows, [&] { stop_if_cancelled(reporter); });
    if (overflowed) throw OperationStop{fill_in(kSheetFull, "sheet", *overflowed)};
}

void union_tables(Reporter& reporter, const UnionRequest& request) {
    const std::string &reference_file = request.reference_file.value(),
                      &data_folder = request.data_folder.value();
    const bool listed_variant = request.variant == MergeVariant::ByListedNames;
    // Variant В does not parse the entry at all, so a wrong number left in that field cannot stop
    // it.
    const std::size_t skip_rows = listed_variant ? 0 : skip_rows_of(request.skip_rows_entry);
    if (!listed_variant) refuse_merge_beyond_sheets(reporter, request, skip_rows);
    MergedWorkbook reference = open_reference(reference_file);
    std::vector<ListedSheet> listed;
    if (listed_variant) {
        // Checked here as well as in the operation's list of needed choices, because the value is
        // dereferenced right below.
        if (!request.params_file || request.params_file->empty())
            throw OperationStop{kChooseParams};
        listed = read_merge_params(*request.params_file);
        report_sheets_missing_from_reference(reporter, listed, reference);
    }
    if (!data_folder_exists(data_folder)) throw OperationStop{kMoveFilesMessage};
    OutputFolder output(reporter, request.output_folder.value(), kSaveTexts);

    const auto files = data_files(reference_file, data_folder);
    // The list is moved into the run and must not be read from the local variable after this.
    MergeRun run(reporter, request.variant, skip_rows, reference, std::move(listed), data_folder);
    run.merge_all(files);
    // Done after merge_all, when the appended texts are in, and before saving. Variants А and Б
    // set the widths of the first sheet alone, and the test for an empty list keeps index 0 valid.
    if (!listed_variant && !reference.sheet_names().empty()) reference.set_automatic_widths(0);
    stop_if_cancelled(reporter);
    save_results(reporter, request.variant, reference, run.errors(), output);
    // Fills the step that merge_all left open. For a folder without workbooks this is the only
    // report, 1 of 1.
    reporter.progress(files.size() + 1, files.size() + 1);
    reporter.success(kMessageTitle, kDone);
}

// Only variant В reads a merge parameter workbook.
bool reads_params_file(const UnionRequest& request) {
    return request.variant == MergeVariant::ByListedNames;
}

}  // namespace

const Operation<UnionRequest>& union_tables_operation() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The slot for the parameter workbook is the one entered with a condition,
    // reads_params_file.
    static const Operation<UnionRequest> operation{
        "union_tables",
        "Merges the workbooks of a folder that share one structure.",
        {radio_argument("VARIANT", &UnionRequest::variant, 3),
         text_argument("SKIP_ROWS", &UnionRequest::skip_rows_entry, ArgumentKind::Number),
         file_argument("REFERENCE", &UnionRequest::reference_file),
         folder_argument("DATA_FOLDER", &UnionRequest::data_folder),
         folder_argument("OUTPUT_FOLDER", &UnionRequest::output_folder),
         // Taken in every variant, as the tab keeps it; only variant В reads it.
         file_argument("PARAMS", &UnionRequest::params_file, true)},
        {{{&UnionRequest::data_folder},
          {&UnionRequest::reference_file},
          {&UnionRequest::output_folder},
          {&UnionRequest::params_file, reads_params_file}},
         kChooseFiles},
        kUnexpected,
        {__FILE__, "union_tables", __LINE__},
        union_tables,
        {SORNELA_MESSAGE(kCloseFiles), SORNELA_MESSAGE(kUnexpected), SORNELA_MESSAGE(kChooseParams),
         SORNELA_MESSAGE(kSkipNotWholeNumber), SORNELA_MESSAGE(kBadParamsRow),
         SORNELA_MESSAGE(kNoSheetListed), SORNELA_MESSAGE(kParamsSheetsMissing),
         SORNELA_MESSAGE(kFileNotProcessed), SORNELA_MESSAGE(kOpenFailed),
         SORNELA_MESSAGE(kCheckFile), SORNELA_MESSAGE(kListedSheetNotInReference),
         SORNELA_MESSAGE(kSheetFull), SORNELA_MESSAGE(kSheetUnreadable),
         SORNELA_MESSAGE(kNoRoomForFileColumn), SORNELA_MESSAGE(kReferenceUnreadable),
         SORNELA_MESSAGE(kMoveFilesMessage), SORNELA_MESSAGE(kDone), SORNELA_MESSAGE(kChooseFiles),
         SORNELA_MESSAGE(kChooseVariantV)},
    };
    return operation;
}

// A false result means the user has already been told to pick variant В, so the caller needs no
// message of its own.
bool params_file_choice_allowed(Reporter& reporter, MergeVariant variant) {
    if (variant == MergeVariant::ByListedNames) return true;
    reporter.error(kMessageTitle, kChooseVariantV);
    return false;
}

}  // namespace sornela
