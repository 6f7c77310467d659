/*
 * Turns the stored cells of one workbook sheet into a Table, or hands its columns over one at a
 * time. A reading opens the workbook, takes the sheet's cells, and lets table_shape settle the
 * data rows, the column range and the names. build_columns then lays the cells out as full
 * columns, and apply_mode converts the values of each and picks its kind. Large tables are built
 * by two threads that read the same parsed sheet and names but fill separate columns. Failures
 * travel as a ReadError inside ReadResult, and running out of memory while building is turned into
 * one too.
 */
#include "tables/read_sheet.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <new>
#include <thread>

#include "tables/workbook.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela {

using xlsx::ParsedSheet;
using xlsx::StoredCell;
using xlsx::StoredKind;

namespace {

struct Extent {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
};

// Trailing rows without values and right-edge columns without values do not exist.
Extent extent_of(const std::vector<StoredCell>& cells) {
    Extent extent;
    for (const StoredCell& c : cells) {
        // Positions are 0-based, so the extent is one past the largest index: a lone cell at row
        // 4, column 2 gives 5 rows and 3 columns. No cells give 0 and 0.
        extent.rows = std::max(extent.rows, c.row + 1);
        extent.columns = std::max<std::uint32_t>(extent.columns, c.column + 1u);
    }
    return extent;
}

// A cell as a table holds it: errors are missing.
Value table_value(const ParsedSheet& sheet, const StoredCell& cell) {
    return cell.kind == StoredKind::Error ? Value() : sheet.value(cell);
}

// A header cell that is empty or holds an error is named after its 0-based sheet column, so a
// blank third column becomes "Unnamed: 2".
Value header_name(const Value& value, std::uint32_t position) {
    if (value.is_missing()) return Value("Unnamed: " + std::to_string(position));
    return value;
}

// Left to right, a name seen before gets ".1", ".2", ...; a suffixed name that is itself taken
// is suffixed again.
void make_names_unique(std::vector<Value>& names) {
    // Kind and text together form the key, so the number 1 and the text "1" are different names
    // and both stay as they are.
    std::map<std::pair<int, std::string>, std::size_t> counts;
    auto key = [](const Value& v) { return std::pair{static_cast<int>(v.kind()), v.to_text()}; };
    for (Value& name : names) {
        std::size_t count = counts[key(name)];
        // Each count is the next suffix to try for that name. For "A", "A", "A.1" the second turns
        // into "A.1" and is counted under that name, so the third finds it taken and ends as
        // "A.1.1".
        while (count > 0) {
            counts[key(name)] = count + 1;
            name = Value(name.to_text() + "." + std::to_string(count));
            count = counts[key(name)];
        }
        counts[key(name)] = count + 1;
    }
}

// When ok is false the text is no number and `number` stays missing.
struct NumberText {
    bool ok = false;
    Value number;
};

// A text that reads entirely as a decimal number: "007", "-12", "12.5", "1e3".
NumberText read_decimal(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    bool fractional = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        fractional = true;
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." and a bare
    // sign do not.
    if (digits == 0) return {};
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        fractional = true;
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exponent_digits;
        if (exponent_digits == 0) return {};
    }
    // Anything left over refuses the text, white space included: "12 " is not a number here.
    if (i != n) return {};
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over. text[0]
    // exists, as at least one digit was found.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    if (!fractional) {
        std::int64_t whole = 0;
        auto [end, ec] = std::from_chars(begin, text.data() + n, whole);
        // A whole number too large for 64 bits, such as "9223372036854775808", falls through and
        // is read as a fractional one.
        if (ec == std::errc() && end == text.data() + n) return {true, Value(whole)};
    }
    double value = 0;
    std::from_chars(begin, text.data() + n, value);
    return {true, Value(value)};
}

// Missing values stay missing, so an empty cell does not turn into a text here.
void to_text_values(std::vector<Value>& values) {
    for (Value& v : values)
        if (!v.is_missing() && !v.is_text()) v = Value(v.to_text());
}

// Typed mode: one kind for the whole column from its non-missing cells.
ColumnKind type_column(std::vector<Value>& values) {
    // The flags start true and cells can only clear them. A column without any value therefore
    // keeps `numeric` and ends as Numeric with all its values missing.
    bool numeric = true, dates = true, booleans = true, all_whole = true, any_missing = false;
    for (const Value& v : values) {
        switch (v.kind()) {
            case ValueKind::Missing:
                any_missing = true;
                break;
            case ValueKind::Whole:
                dates = booleans = false;
                break;
            case ValueKind::Fractional:
                dates = booleans = false;
                all_whole = false;
                break;
            case ValueKind::DateTime:
                numeric = booleans = false;
                break;
            case ValueKind::Boolean:
                numeric = dates = false;
                break;
            case ValueKind::Text: {
                dates = booleans = false;
                // Once another cell has ruled numbers out, the text need not be parsed, as
                // all_whole matters only for a numeric column.
                if (!numeric) break;
                const NumberText number = read_decimal(v.text());
                numeric = number.ok;
                all_whole = all_whole && number.ok && number.number.kind() == ValueKind::Whole;
                break;
            }
            default:
                numeric = dates = booleans = false;
                break;
        }
    }
    if (numeric) {
        // One missing cell makes the whole column fractional: 1, "2" gives whole 1 and 2, but 1,
        // "2" and a gap gives 1.0, 2.0 and missing.
        const bool whole = all_whole && !any_missing;
        for (Value& v : values) {
            // Texts are parsed before the widening below, so that a whole number read from text is
            // widened as well. Each text is known to parse, or `numeric` would be false.
            if (v.is_text()) v = read_decimal(v.text()).number;
            if (!whole && v.kind() == ValueKind::Whole) v = Value(static_cast<double>(v.whole()));
        }
        return ColumnKind::Numeric;
    }
    // Some cell has a value here, since an empty column has returned as Numeric. Gaps are allowed
    // among dates, but a Boolean column with a gap becomes Mixed.
    if (dates) return ColumnKind::DateTime;
    if (booleans && !any_missing) return ColumnKind::Boolean;
    return ColumnKind::Mixed;
}

// Nothing is converted, so the kinds must match exactly: whole beside fractional numbers gives
// Mixed, and so does a number column with a blank, which is the empty text in this mode. A column
// of texts only, or one without rows, is Mixed too.
ColumnKind kind_as_stored(const std::vector<Value>& values) {
    std::optional<ValueKind> only;
    for (const Value& v : values) {
        if (!only)
            only = v.kind();
        else if (*only != v.kind())
            return ColumnKind::Mixed;
    }
    if (only == ValueKind::Whole || only == ValueKind::Fractional) return ColumnKind::Numeric;
    if (only == ValueKind::DateTime) return ColumnKind::DateTime;
    if (only == ValueKind::Boolean) return ColumnKind::Boolean;
    return ColumnKind::Mixed;
}

// Converts the values in place and returns the kind that goes with them, so it has to run before
// the values are moved into a Column.
ColumnKind apply_mode(std::vector<Value>& values, const ReadOptions& options, const Value& name) {
    switch (options.mode) {
        case ReadMode::Text:
        case ReadMode::TextKeepBlanks:
            to_text_values(values);
            return ColumnKind::Unspecified;
        case ReadMode::Typed:
            return type_column(values);
        case ReadMode::TypedWithTextColumns: {
            const auto& names = options.text_columns;
            // The names compared are the final ones, after suffixes: the second of two columns
            // headed "A" is listed as "A.1". Without a header the names are column numbers, listed
            // as "0", "1" and so on.
            if (std::find(names.begin(), names.end(), name.to_text()) != names.end()) {
                to_text_values(values);
                return ColumnKind::Unspecified;
            }
            return type_column(values);
        }
        case ReadMode::TypedKeepBlanks:
            return kind_as_stored(values);
    }
    return ColumnKind::Unspecified;
}

//! Tables at least this large are built half the columns on each of two threads.
constexpr std::uint64_t kSplitTableCells = 200'000;

//! The sheet rows that become data rows, [first, end), and the sheet column of the first one.
struct DataRows {
    std::uint32_t first;
    std::uint64_t end;
    std::uint32_t first_column;
};

// The table columns [from, to) of the column range, their cells moved out of `cells`.
std::vector<Column> build_columns(const ParsedSheet& sheet, const DataRows& rows,
                                  const std::vector<Value>& names, std::uint32_t from,
                                  std::uint32_t to, const ReadOptions& options) {
    // In the modes keeping blanks an empty cell is the empty text, while an error stays missing.
    const bool keep_blanks =
        options.mode == ReadMode::TextKeepBlanks || options.mode == ReadMode::TypedKeepBlanks;
    const Value empty_cell = keep_blanks ? Value(std::string()) : Value();
    const std::size_t row_count = static_cast<std::size_t>(rows.end - rows.first);
    // Every place starts as an empty cell, because a cell the sheet does not store is not visited
    // below. A stored error overwrites the fill with a missing value.
    std::vector<std::vector<Value>> values(to - from, std::vector<Value>(row_count, empty_cell));
    const std::uint32_t first = rows.first_column + from;
    const std::uint32_t last = rows.first_column + to;  // past the end
    for (const StoredCell& cell : sheet.cells()) {
        // Skips the rows above the data, the header among them, and those past the row limit.
        if (cell.row < rows.first || cell.row >= rows.end) continue;
        if (cell.column < first || cell.column >= last) continue;
        // Both indexes are relative: for columns C:D with data from row 1, the cell at row 3,
        // column 3 lands in values[1][2].
        values[cell.column - first][cell.row - rows.first] = table_value(sheet, cell);
    }
    std::vector<Column> columns;
    columns.reserve(to - from);
    for (std::uint32_t i = 0; i < to - from; ++i) {
        // Names are looked up by sheet column, not by place in the column range.
        const Value& name = names[first + i];
        const ColumnKind kind = apply_mode(values[i], options, name);
        columns.emplace_back(name, std::move(values[i]), kind);
    }
    return columns;
}

// Each half of the columns takes only its own cells, so the halves are built at once.
std::vector<Column> build_columns_in_two_halves(const ParsedSheet& sheet, const DataRows& rows,
                                                const std::vector<Value>& names,
                                                std::uint32_t width, const ReadOptions& options) {
    // An odd width gives the right half one more: 7 columns split into [0, 3) and [3, 7). The
    // caller passes a width above 1, so neither half is empty.
    const std::uint32_t middle = width / 2;
    std::vector<Column> right;
    std::exception_ptr right_failure;
    std::thread right_builder([&] {
        try {
            right = build_columns(sheet, rows, names, middle, width, options);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept for
            // the calling thread.
            right_failure = std::current_exception();
        }
    });
    std::vector<Column> left;
    std::exception_ptr left_failure;
    try {
        left = build_columns(sheet, rows, names, 0, middle, options);
    } catch (...) {
        // Held back until after the join, since destroying a thread that is still joinable ends
        // the program.
        left_failure = std::current_exception();
    }
    // `right` and `right_failure` belong to the other thread until this returns. If both halves
    // failed, the left failure is the one reported.
    right_builder.join();
    if (left_failure) std::rethrow_exception(left_failure);
    if (right_failure) std::rethrow_exception(right_failure);
    left.insert(left.end(), std::make_move_iterator(right.begin()),
                std::make_move_iterator(right.end()));
    return left;
}

//! What a reading takes from a sheet before its columns are built: the data rows, the width
//! of the column range and the names of the sheet's columns.
struct TableShape {
    DataRows rows;
    std::uint32_t width;
    // One name per sheet column, including columns outside the column range.
    std::vector<Value> names;
};

// Nothing for a sheet with no rows after the skipped ones, a read failure for one too large.
ReadResult<std::optional<TableShape>> table_shape(const ParsedSheet& sheet,
                                                  const ReadOptions& options) {
    const Extent extent = extent_of(sheet.cells());
    // Past this check skip_rows is below a 32-bit row count, so the cast below loses nothing.
    if (options.skip_rows >= extent.rows) return std::optional<TableShape>();
    const std::uint32_t header_row = static_cast<std::uint32_t>(options.skip_rows);
    const std::uint32_t first_data_row = header_row + (options.header ? 1 : 0);
    // With skip_rows 2 and a header, row 2 holds the names and data starts at row 3. A sheet
    // ending at its header has no data rows, and the comparison keeps the unsigned subtraction
    // from wrapping.
    std::uint64_t data_rows = extent.rows > first_data_row ? extent.rows - first_data_row : 0;
    if (options.row_limit) data_rows = std::min<std::uint64_t>(data_rows, *options.row_limit);

    std::uint32_t first_column = 0, last_column = extent.columns;  // [first, last)
    // The span is inclusive and may reach past the sheet: B:F on a sheet of four columns becomes
    // [1, 4), and F:H there gives width 0.
    if (options.columns) {
        first_column = std::min(options.columns->first, extent.columns);
        last_column = std::min(options.columns->last + 1, extent.columns);
    }
    const std::uint32_t width = last_column > first_column ? last_column - first_column : 0;
    // Checked before any column is allocated, since build_columns makes a value for every place,
    // stored or not. The row limit and the column span count, so a narrower reading of a huge
    // sheet can pass.
    if (data_rows * width > kMaxTableCells)
        return ReadError{ReadErrorKind::ReadFailure, "sheet too large"};

    std::vector<Value> names(extent.columns);
    if (!options.header)
        for (std::uint32_t c = 0; c < extent.columns; ++c) names[c] = Value(std::int64_t{c});
    if (options.header) {
        for (const StoredCell& cell : sheet.cells()) {  // sorted by row
            if (cell.row > header_row) break;
            if (cell.row == header_row) names[cell.column] = table_value(sheet, cell);
        }
        // Blank names are filled in before duplicates are resolved, as a real header may already
        // read "Unnamed: 2". Suffixes count all sheet columns: with "A" in both A and B, reading
        // only B:B still names it "A.1".
        for (std::uint32_t c = 0; c < extent.columns; ++c) names[c] = header_name(names[c], c);
        make_names_unique(names);
    }

    const DataRows rows{first_data_row, first_data_row + data_rows, first_column};
    return std::optional<TableShape>(TableShape{rows, width, std::move(names)});
}

std::size_t row_count(const DataRows& rows) {
    return static_cast<std::size_t>(rows.end - rows.first);
}

ReadResult<Table> build_table(const ParsedSheet& sheet, const ReadOptions& options) {
    auto shape = table_shape(sheet, options);
    if (!shape) return shape.error();
    if (!*shape) return Table();
    const auto& [rows, width, names] = **shape;
    // A single column cannot be divided, however long it is.
    std::vector<Column> table_columns =
        width * row_count(rows) >= kSplitTableCells && width > 1
            ? build_columns_in_two_halves(sheet, rows, names, width, options)
            : build_columns(sheet, rows, names, 0, width, options);
    // With no columns there is nothing to carry the row count, so the table gets row labels 0, 1,
    // 2, ... instead.
    if (table_columns.empty()) {
        LabelLevel labels;
        for (std::size_t r = 0; r < row_count(rows); ++r)
            labels.values.emplace_back(static_cast<std::int64_t>(r));
        return Table({}, {std::move(labels)});
    }
    return Table(std::move(table_columns));
}

// One column at a time: only the column being handed over is held as values.
ReadResult<std::size_t> hand_over_columns(const ParsedSheet& sheet, const ReadOptions& options,
                                          const std::function<void(Column)>& take) {
    auto shape = table_shape(sheet, options);
    if (!shape) return shape.error();
    if (!*shape) return std::size_t{0};
    const auto& [rows, width, names] = **shape;
    // Each column is a separate pass over all stored cells, which costs time but keeps just one
    // column's values in memory. A range of width 1 yields exactly one column, so front() is
    // valid.
    for (std::uint32_t c = 0; c < width; ++c)
        take(std::move(build_columns(sheet, rows, names, c, c + 1, options).front()));
    return row_count(rows);
}

// The last sheet row a reading with a row limit needs: skipped rows, header, the data rows.
std::uint32_t last_row_needed(const ReadOptions& options) {
    // The caller must have checked that row_limit is set. Skipping 2 rows with a header and a
    // limit of 10 needs 13 rows, so the last is row 12. A limit of 0 is read as 1.
    const std::uint64_t rows =
        options.skip_rows + (options.header ? 1 : 0) + std::max<std::size_t>(*options.row_limit, 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, xlsx::kMaxRows) - 1);
}

}  // namespace

ReadResult<Table> read_sheet(Workbook& workbook, const ReadOptions& options) {
    const std::vector<std::string>& names = workbook.sheet_names();
    if (!options.sheet && names.empty())
        return ReadError{ReadErrorKind::ReadFailure, "the workbook has no sheets"};
    const std::string& name = options.sheet ? *options.sheet : names.front();
    const bool first_rows_only = options.row_limit && options.stop_after_rows;
    auto cells = first_rows_only ? workbook.first_rows(name, last_row_needed(options))
                                 : workbook.take_stored_cells(name);
    if (!cells) return cells.error();
    // Only running out of memory becomes a ReadError; other exceptions go on to the caller.
    try {
        return build_table(*cells, options);
    } catch (const std::bad_alloc&) {
        return ReadError{ReadErrorKind::ReadFailure, "out of memory"};
    }
}

// stop_after_rows is not looked at here: a row limit still cuts the data rows, but the sheet's
// cells are taken whole.
ReadResult<std::size_t> read_sheet_columns(const std::string& path, const ReadOptions& options,
                                           const std::function<void(Column)>& take) {
    auto workbook = Workbook::open(path, FormulaReading::SavedResults, FileAccess::ReadWhole);
    if (!workbook) return workbook.error();
    const std::vector<std::string>& names = workbook->sheet_names();
    if (!options.sheet && names.empty())
        return ReadError{ReadErrorKind::ReadFailure, "the workbook has no sheets"};
    auto cells = workbook->take_stored_cells(options.sheet ? *options.sheet : names.front());
    if (!cells) return cells.error();
    // This covers `take` as well, so a std::bad_alloc thrown by the caller's function is reported
    // the same way. Columns handed over before a failure are not called back.
    try {
        return hand_over_columns(*cells, options, take);
    } catch (const std::bad_alloc&) {
        return ReadError{ReadErrorKind::ReadFailure, "out of memory"};
    }
}

ReadResult<Table> read_sheet(const std::string& path, const ReadOptions& options) {
    // A reading of the first rows touches only the beginning of the sheet's part.
    const FileAccess access =
        options.row_limit && options.stop_after_rows ? FileAccess::Mapped : FileAccess::ReadWhole;
    auto workbook = Workbook::open(path, FormulaReading::SavedResults, access);
    if (!workbook) return workbook.error();
    return read_sheet(*workbook, options);
}

ReadResult<std::vector<std::string>> list_sheet_names(const std::string& path) {
    // The names stand in the workbook part: the sheets themselves are not touched.
    auto workbook = Workbook::open(path, FormulaReading::SavedResults, FileAccess::Mapped);
    if (!workbook) return workbook.error();
    return workbook->sheet_names();
}

// "C:C" is a span of one column, while "C:A" and a text without a colon give nothing.
std::optional<ColumnSpan> parse_column_span(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    ColumnSpan span;
    if (!xlsx::parse_column_letters(text.substr(0, colon), span.first) ||
        !xlsx::parse_column_letters(text.substr(colon + 1), span.last) || span.last < span.first)
        return std::nullopt;
    return span;
}

}  // namespace sornela
