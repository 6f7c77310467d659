/*
 * Lays a Table out as cells of a ResultSheet and derives the widths, sheet names and styles that
 * go with it. Column names of several levels become several header rows, and multi-level names and
 * labels are written only where they change, so a run of equal parts shows once. Widths are
 * measured from the cells already on the sheet, so they have to be set after the rows are written.
 */
#include "tables/sheet_rules.h"

#include <QString>
#include <algorithm>

#include "files/result_names.h"
#include "package/utf8.h"
#include "tables/text_pool.h"
#include "tables/unicode_text.h"

namespace sornela {

namespace {

// Besides what a file name cannot hold, a sheet name made from a value loses these.
constexpr std::string_view kSheetNameAlsoReplaced = "[]'+() ";

// Writes the parts of a level only where they differ from the previous position's part at
// that level or where a higher level differs.
template <class PartAt>
std::vector<bool> shown_parts(std::size_t count, std::size_t level, PartAt part_at) {
    // Position 0 is shown at any level. For the parts (A, x), (A, y), (B, y), level 0 shows
    // positions 0 and 2, while level 1 shows all three: the second y stands under a new A.
    std::vector<bool> shown(count, true);
    for (std::size_t i = 1; i < count; ++i) {
        bool same = true;
        for (std::size_t l = 0; l <= level && same; ++l) same = part_at(i, l) == part_at(i - 1, l);
        shown[i] = !same;
    }
    return shown;
}

// Rows can differ in length, so the longest one decides; a sheet without rows gives 0.
std::uint32_t used_columns(const ResultSheet& sheet) {
    std::size_t width = 0;
    for (const auto& row : sheet.rows()) width = std::max(width, row.size());
    return static_cast<std::uint32_t>(width);
}

}  // namespace

CellStyle highlight_style() {
    CellStyle style;
    style.font_color = 0x000000;
    style.fill_color = 0xFFA500;
    return style;
}

CellStyle header_style() {
    CellStyle style;
    style.bold = true;
    style.border = true;
    style.horizontal = CellStyle::Align::Center;
    return style;
}

std::string shortened_sheet_name(const std::string& name, std::size_t length) {
    // A character no sheet name holds becomes "_", as the forbidden ones do.
    std::u32string chars = package::xml_characters(name, U'_');
    // The cut counts code points, not bytes, so a multi-byte character is never split. Values that
    // agree in their first `length` characters come out equal here; making them unique is left to
    // the caller.
    if (chars.size() > length) chars.resize(length);
    return replace_forbidden_in_file_name(QString::fromStdU32String(chars).toStdString(), '_',
                                          kSheetNameAlsoReplaced);
}

std::uint32_t table_to_rows(ResultSheet& sheet, const Table& table, bool write_labels) {
    // Also the column offset of the data: 0 when labels are not written, so the first data column
    // then lands in column A.
    const std::size_t label_levels = write_labels ? table.labels().size() : 0;
    std::size_t name_levels = 1;
    for (const Column& c : table.columns())
        name_levels = std::max(name_levels, c.name_levels().size());
    // A column with fewer name levels than the deepest one gives a default Value for the levels it
    // lacks.
    const auto name_part = [&](std::size_t column, std::size_t level) -> Value {
        const auto& levels = table.column(column).name_levels();
        return level < levels.size() ? levels[level] : Value();
    };

    std::uint32_t row = 0;
    for (std::size_t level = 0; level < name_levels; ++level, ++row) {
        // With a single level each name is written, even one equal to its left neighbour.
        const std::vector<bool> shown = name_levels == 1
                                            ? std::vector<bool>(table.column_count(), true)
                                            : shown_parts(table.column_count(), level, name_part);
        for (std::size_t c = 0; c < table.column_count(); ++c)
            if (shown[c])
                sheet.set(row, static_cast<std::uint32_t>(label_levels + c), name_part(c, level));
    }
    // Taken before the label-name row, so it is also that row's index. With two name levels and
    // labels, rows 0 and 1 are headers, row 2 holds the label names and the data starts at row 3.
    const std::uint32_t header_rows = row;
    if (write_labels) {
        for (std::size_t l = 0; l < label_levels; ++l) {
            const auto& name = table.labels()[l].name;
            sheet.set(row, static_cast<std::uint32_t>(l), name ? *name : Value());
        }
        ++row;
    }
    const auto label_part = [&](std::size_t r, std::size_t level) -> const Value& {
        return table.labels()[level].values[r];
    };
    // As with the names, a single label level is written in full, and only several levels have
    // their repeats left out.
    std::vector<std::vector<bool>> labels_shown;
    for (std::size_t l = 0; l < label_levels; ++l)
        labels_shown.push_back(label_levels == 1 ? std::vector<bool>(table.row_count(), true)
                                                 : shown_parts(table.row_count(), l, label_part));
    for (std::size_t r = 0; r < table.row_count(); ++r, ++row) {
        for (std::size_t l = 0; l < label_levels; ++l)
            if (labels_shown[l][r]) sheet.set(row, static_cast<std::uint32_t>(l), label_part(r, l));
        for (std::size_t c = 0; c < table.column_count(); ++c)
            sheet.set(row, static_cast<std::uint32_t>(label_levels + c), table.column(c)[r]);
    }
    return header_rows;
}

void set_automatic_widths(ResultSheet& sheet, std::optional<double> cap) {
    std::vector<std::size_t> longest(used_columns(sheet), 0);
    SharedTextMemo<std::size_t> lengths;  // of the long texts that many cells show
    for (const auto& row : sheet.rows())
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Only text is measured, header text included; a column that holds none ends up with
            // width 2. With a cap of 40, a text of 38 characters just reaches it and longer ones
            // gain nothing.
            const Value& value = row[c].value;
            if (!value.is_text()) continue;
            longest[c] =
                std::max(longest[c], lengths.get(value, [&] { return text_length(value.text()); }));
        }
    for (std::size_t c = 0; c < longest.size(); ++c) {
        double width = static_cast<double>(longest[c] + 2);
        if (cap && width > *cap) width = *cap;
        sheet.set_column_width(static_cast<std::uint32_t>(c), width);
    }
}

}  // namespace sornela
