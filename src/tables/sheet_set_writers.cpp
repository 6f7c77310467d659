/*
 * Turns an ordered set of named tables into a new workbook in memory. One writer has its own loop;
 * the others share `write_sheet_set` and differ in their WriterRules and an optional highlight
 * step. Each filled sheet gets its rows first and its widths afterwards, with any removal of the
 * label-name row in between and highlighting last, because the later steps work on the cells as
 * they then stand. The default sheet's name is reserved before the first table is named, as the
 * workbook already contains that sheet.
 */
#include "tables/sheet_set_writers.h"

#include <algorithm>
#include <functional>

namespace sornela {

namespace {

// Initialised by position at the call sites, so the order of the two flags matters. No `width_cap`
// leaves the widths uncapped.
struct WriterRules {
    bool shorten_names;
    bool remove_label_name_row;
    std::optional<double> width_cap;
};

void remove_label_name_row(ResultSheet& sheet, const Table& table, std::uint32_t header_rows) {
    const auto& labels = table.labels();
    // The label-name row follows the headers directly, so `header_rows` is its index. It goes only
    // when a single label level has no name, that is, when it would show nothing; a named level or
    // several levels keep it.
    if (labels.size() == 1 && !labels.front().name) sheet.delete_rows(header_rows, 1);
}

void highlight_rows_where(ResultWorkbook& workbook, ResultSheet& sheet, std::uint32_t first_cells,
                          const std::function<bool(const std::vector<ResultCell>&)>& wanted) {
    // The test sees all rows of the sheet, headers included. A matching row is styled across its
    // first `first_cells` columns, whatever those cells hold.
    const int style = workbook.add_style(highlight_style());
    for (std::uint32_t r = 0; r < sheet.row_count(); ++r) {
        if (!wanted(sheet.rows()[r])) continue;
        for (std::uint32_t c = 0; c < first_cells; ++c) sheet.set_style(r, c, style);
    }
}

bool text_form_contains(const std::vector<ResultCell>& row, std::size_t column, const char* word) {
    // Rows may be shorter than the table is wide, hence the bound check. The word may stand
    // anywhere in the text and its letter case counts: "Итого: 5" contains "Итого", "итого" does
    // not.
    return column < row.size() && !row[column].value.is_missing() &&
           row[column].value.to_text().find(word) != std::string::npos;
}

// The steps the writers with shortened or given names share; `highlight` runs per sheet.
std::optional<ResultWorkbook> write_sheet_set(
    const SheetSet& tables, bool write_labels, const WriterRules& rules,
    const std::function<void(ResultWorkbook&, ResultSheet&, const Table&)>& highlight) {
    if (tables.size() > kMaxResultSheets) return std::nullopt;
    ResultWorkbook workbook;
    UniqueNames names({ResultWorkbook::kDefaultSheet});
    for (std::size_t p = 0; p < tables.size(); ++p) {
        const auto& [given, table] = tables[p];
        // Uniqueness is settled on the shortened form, since different given names can shorten to
        // the same text.
        const std::string name =
            rules.shorten_names ? names.take(shortened_sheet_name(given), p) : names.take(given, p);
        // Inserting at `p` keeps the tables in order and pushes the default sheet behind them; it
        // stays in the returned workbook.
        ResultSheet& sheet = workbook.create_sheet(name, p);
        const std::uint32_t header_rows = table_to_rows(sheet, table, write_labels);
        // Rows have to be removed before highlighting, which addresses them by index. Without
        // written labels there is no such row, and deleting would take the first data row.
        if (write_labels && rules.remove_label_name_row)
            remove_label_name_row(sheet, table, header_rows);
        set_automatic_widths(sheet, rules.width_cap);
        if (highlight) highlight(workbook, *workbook.sheet(name), table);
    }
    return workbook;
}

}  // namespace

ResultWorkbook workbook_of_tables(const SheetSet& tables, bool write_labels) {
    ResultWorkbook workbook;
    UniqueNames names({ResultWorkbook::kDefaultSheet});
    std::size_t written = 0;
    for (std::size_t p = 0; p < tables.size(); ++p) {
        const auto& [given, table] = tables[p];
        // `written` counts the filled tables only. For A (filled), B (empty), C (filled), A goes
        // to 0, B to 1 and C to 1 as well, giving A, C, B. Several empty tables end up in reverse
        // order.
        ResultSheet& sheet = workbook.create_sheet(names.take(given, p), written);
        if (table.row_count() == 0) continue;  // an empty sheet, and the next goes before it
        table_to_rows(sheet, table, write_labels);
        set_automatic_widths(sheet);
        ++written;
    }
    // One table is enough to make two sheets; with no tables the default sheet stays, so the
    // workbook keeps a sheet.
    if (workbook.sheets().size() >= 2) workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    return workbook;
}

std::optional<ResultWorkbook> workbook_with_totals_highlighted(const SheetSet& tables,
                                                               bool write_labels) {
    return write_sheet_set(tables, write_labels, {true, true, std::nullopt},
                           [](ResultWorkbook& workbook, ResultSheet& sheet, const Table& table) {
                               // The extra column makes room for one label column: a table of
                               // three columns is styled in cells 0 to 3.
                               highlight_rows_where(
                                   workbook, sheet,
                                   static_cast<std::uint32_t>(table.column_count() + 1),
                                   [](const std::vector<ResultCell>& row) {
                                       return text_form_contains(row, 0, "Итого");
                                   });
                           });
}

std::optional<ResultWorkbook> workbook_with_errors_highlighted(const SheetSet& tables,
                                                               bool write_labels) {
    return write_sheet_set(tables, write_labels, {true, true, 40.0},
                           [](ResultWorkbook& workbook, ResultSheet& sheet, const Table& table) {
                               const std::size_t c = table.column_count();
                               highlight_rows_where(
                                   workbook, sheet, static_cast<std::uint32_t>(c),
                                   [c](const std::vector<ResultCell>& row) {
                                       // With four columns, cells 1 to 3 are searched and cells 0
                                       // to 3 styled. A table of one column has nothing to search
                                       // and is not highlighted.
                                       for (std::size_t col = 1; col < c; ++col)
                                           if (text_form_contains(row, col, "Ошибка")) return true;
                                       return false;
                                   });
                           });
}

std::optional<ResultWorkbook> workbook_of_list_findings(const SheetSet& tables, bool write_labels) {
    return write_sheet_set(tables, write_labels, {false, true, 60.0}, nullptr);
}

ResultWorkbook& remove_sheets(ResultWorkbook& workbook, const std::vector<std::string>& names) {
    for (const std::string& name : names) workbook.remove_sheet(name);
    return workbook;
}

}  // namespace sornela
