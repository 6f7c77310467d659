/*
 * Holds the helpers that runs over filled-in forms share: choosing the layout and its column
 * title, building the errors table, and reading parameter cells, addresses and sheets. They work
 * from their arguments and keep nothing between calls except one constant empty value.
 */
#include "stats/report_forms.h"

namespace sornela {

FormLayout form_layout(std::size_t workbooks) {
    return workbooks == 1 ? FormLayout::OneWorkbook : FormLayout::ManyWorkbooks;
}

const char* form_column(FormLayout layout) {
    return layout == FormLayout::OneWorkbook ? kSheetColumn : kFileColumn;
}

Table errors_table(const std::vector<ErrorRow>& errors, ErrorColumns columns) {
    std::vector<Value> files, sheets, descriptions;
    for (const ErrorRow& e : errors) {
        files.push_back(Value(e.file));
        sheets.push_back(e.sheet.empty() ? Value() : Value(e.sheet));
        descriptions.push_back(Value(e.description));
    }
    std::vector<Column> table{Column(Value(kFileColumn), std::move(files))};
    if (columns == ErrorColumns::FileSheetAndDescription)
        table.emplace_back(Value(kSheetColumn), std::move(sheets));
    table.emplace_back(Value(kDescriptionColumn), std::move(descriptions));
    return Table(std::move(table));
}

const Value& cell_of(const Table& table, std::size_t column, std::size_t row) {
    // Static because a reference to it is returned. The row is not tested, so callers must keep it
    // below the row count.
    static const Value kMissing;
    return column < table.column_count() ? table.column(column)[row] : kMissing;
}

std::optional<std::size_t> column_letters(std::string_view address) {
    std::size_t letters = 0;
    while (letters < address.size() && address[letters] >= 'A' && address[letters] <= 'Z')
        ++letters;
    // AB14 gives 2, while ab1, AB and ABCD1 give nothing. A5:B7 gives 1, as nothing after the
    // first digit is examined.
    const bool digit_follows =
        letters < address.size() && address[letters] >= '0' && address[letters] <= '9';
    if (letters < 1 || letters > 3 || !digit_follows) return std::nullopt;
    return letters;
}

std::optional<std::vector<const SheetCells*>> load_sheets(Workbook& book,
                                                          const std::vector<std::string>& names) {
    std::vector<const SheetCells*> sheets;
    for (const std::string& name : names) {
        auto cells = book.sheet(name);
        // The pointers gathered so far are dropped, so the caller gets all sheets or none.
        if (!cells) return std::nullopt;
        sheets.push_back(*cells);
    }
    return sheets;
}

}  // namespace sornela
