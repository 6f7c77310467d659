#include "restructure/merge_room.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "package/archive.h"
#include "tables/read_sheet.h"
#include "tables/workbook.h"
#include "tables/xlsx/cell_references.h"
#include "tables/xlsx/package.h"

namespace sornela::merging {

namespace {

//! Pieces in which a sheet part is inflated for counting its rows.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

bool ends_element_name(char c) {
    return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r';
}

// Start tags of rows in a text: "row" after "<" or after a namespace prefix's ":", its name ending
// there. The same letters in a text or a comment count too, which only loosens the count.
std::uint64_t row_tags_in(std::string_view text) {
    std::uint64_t rows = 0;
    for (std::size_t at = text.find("row"); at != std::string_view::npos;
         at = text.find("row", at + 1)) {
        if (at == 0 || at + 3 >= text.size()) continue;
        if ((text[at - 1] == '<' || text[at - 1] == ':') && ends_element_name(text[at + 3])) ++rows;
    }
    return rows;
}

// The rows of a sheet part at most: its row start tags, inflated a piece at a time. The last
// four characters of a piece are looked at again with the next one, so that a tag across the
// boundary is counted once.
std::uint64_t rows_of_part_at_most(const package::Archive& archive, const std::string& part) {
    package::PartStream stream = archive.stream(part);
    std::string text;
    std::uint64_t rows = 0;
    while (!stream.finished()) {
        stream.read_more(text, kPieceBytes);
        rows += row_tags_in(text);
        text.erase(0, text.size() - std::min<std::size_t>(text.size(), 4));
    }
    return rows;
}

//! A reference sheet as far as the count needs it.
struct SheetRoom {
    std::string name;
    //! The rows below the last one holding a value as the workbook is read: preparing the
    //! sheet for editing may find content further down (a formula without a saved result), never
    //! higher up, so the sheet takes at most these. A sheet without cells (a chart sheet among
    //! them, which takes no rows at all) is not counted as ever full.
    std::uint64_t rows_free;
    std::size_t columns;
};

// The rows that the sheets of a workbook hold at most, counted by their row tags; nothing for a
// file that does not open as a workbook package.
std::optional<std::uint64_t> rows_at_most(const std::string& path) {
    try {
        const package::Archive archive = package::Archive::map_file(path);
        std::uint64_t rows = 0;
        for (const xlsx::SheetEntry& sheet : xlsx::read_package_info(archive).sheets)
            if (archive.contains(sheet.part)) rows += rows_of_part_at_most(archive, sheet.part);
        return rows;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The rows that the files bring at most, all of them together.
std::uint64_t rows_brought_at_most(const std::vector<std::string>& files) {
    std::uint64_t rows = 0;
    for (const std::string& file : files) rows += rows_at_most(file).value_or(0);
    return rows;
}

// Nothing for a reference that the merge would report as unreadable or as having no room for
// the file column.
std::optional<std::vector<SheetRoom>> reference_rooms(const std::string& path) {
    auto workbook = Workbook::open(path, FormulaReading::SavedResults, FileAccess::Mapped);
    if (!workbook || workbook->sheet_names().empty()) return std::nullopt;
    std::vector<SheetRoom> rooms;
    for (const std::string& name : workbook->sheet_names()) {
        auto cells = workbook->take_stored_cells(name);
        if (!cells) return std::nullopt;
        std::uint32_t last_row = 0;
        std::size_t columns = 0;
        for (const xlsx::StoredCell& cell : cells->cells()) {
            columns = std::max<std::size_t>(columns, cell.column + 1u);
            if (cell.kind != xlsx::StoredKind::Missing) last_row = std::max(last_row, cell.row + 1);
        }
        if (columns == xlsx::kMaxColumns) return std::nullopt;
        const std::uint64_t rows_free =
            cells->empty() ? std::numeric_limits<std::uint64_t>::max() : xlsx::kMaxRows - last_row;
        rooms.push_back({name, rows_free, columns});
    }
    return rooms;
}

//! A reference sheet (by position) and the file's sheet that gives it rows.
struct Pair {
    std::size_t reference_sheet;
    std::string file_sheet;
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The pairs of a file whose sheets the variant accepts; none for a file the merge lists as not
// fitting.
std::vector<Pair> sheet_pairs(const std::vector<SheetRoom>& rooms,
                              const std::vector<std::string>& names, SheetPairing pairing) {
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (pairing == SheetPairing::ByNames && !contains(names, rooms[i].name)) return {};
        if (pairing == SheetPairing::ByOrder && names.size() != rooms.size()) return {};
        pairs.push_back({i, pairing == SheetPairing::ByNames ? rooms[i].name : names[i]});
    }
    return pairs;
}

//! What counting one file found.
enum class FileCount { Counted, Overflows, Unsure };

// Takes the file's rows from the rooms of its reference sheets, as appending them would; names
// the sheet it overflows. Rows are counted for all sheets before any is read as a table, as the
// merge does; a sheet whose table could not be read stops the merge with a message of its own,
// and the count is then unsure.
FileCount count_file(const std::string& path, std::vector<SheetRoom>& rooms, SheetPairing pairing,
                     std::size_t skip_rows, std::string& overflowed) {
    auto workbook = Workbook::open(path);
    if (!workbook) return FileCount::Counted;  // listed as not processed
    const std::vector<Pair> pairs = sheet_pairs(rooms, workbook->sheet_names(), pairing);
    std::vector<const SheetCells*> sheets;
    for (const Pair& pair : pairs) {
        auto cells = workbook->sheet(pair.file_sheet);
        if (!cells || (*cells)->extent().second != rooms[pair.reference_sheet].columns)
            return FileCount::Counted;  // listed as not fitting
        sheets.push_back(*cells);
    }
    const auto first_row =
        static_cast<std::uint32_t>(std::min<std::size_t>(skip_rows, xlsx::kMaxRows));
    std::vector<std::uint64_t> rows;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        rows.push_back(sheets[i]->rows_with_values(first_row));
        if (rows.back() > rooms[pairs[i].reference_sheet].rows_free) {
            overflowed = rooms[pairs[i].reference_sheet].name;
            return FileCount::Overflows;
        }
    }
    for (const SheetCells* sheet : sheets) {
        const auto [extent_rows, columns] = sheet->extent();
        const std::uint64_t table_rows = extent_rows > first_row ? extent_rows - first_row : 0;
        if (table_rows * columns > kMaxTableCells) return FileCount::Unsure;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i)
        rooms[pairs[i].reference_sheet].rows_free -= rows[i];
    return FileCount::Counted;
}

}  // namespace

std::optional<std::string> sheet_overflowed_by(const std::string& reference_file,
                                               const std::vector<std::string>& files,
                                               SheetPairing pairing, std::size_t skip_rows,
                                               const std::function<void()>& before_file) {
    const std::uint64_t rows_brought = rows_brought_at_most(files);
    if (rows_brought == 0) return std::nullopt;
    auto rooms = reference_rooms(reference_file);
    if (!rooms) return std::nullopt;
    const bool room_for_all = std::all_of(rooms->begin(), rooms->end(), [&](const SheetRoom& room) {
        return room.rows_free >= rows_brought;
    });
    if (room_for_all) return std::nullopt;
    std::string overflowed;
    for (const std::string& file : files) {
        before_file();
        switch (count_file(file, *rooms, pairing, skip_rows, overflowed)) {
            case FileCount::Counted:
                continue;
            case FileCount::Overflows:
                return overflowed;
            case FileCount::Unsure:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace sornela::merging
