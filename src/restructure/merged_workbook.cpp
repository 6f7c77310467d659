/*
 * Opens a reference workbook, shifts its columns one to the right to free the first, takes
 * appended rows and saves the result as a new package. The archive stays as it was opened:
 * rewritten parts are collected beside it by name, and each worksheet has an editor holding its
 * changed document. Opening prepares the sheets first, then moves the references to them in other
 * parts, and finally measures the stored cells. Saving walks the archive's entries and puts the
 * changed contents in place of the old, copying the rest.
 */
#include "restructure/merged_workbook.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <pugixml.hpp>

#include "files/atomic_file.h"
#include "package/archive.h"
#include "package/read_failure.h"
#include "package/relationships.h"
#include "package/zip_writer.h"
#include "restructure/part_xml.h"
#include "restructure/sheet_editor.h"
#include "tables/text_convert.h"
#include "tables/workbook.h"
#include "tables/xlsx/package.h"
#include "tables/xlsx/sheet_cells.h"

namespace sornela::merging {

using package::ReadFailure;

namespace {

// ---- Parts beside the sheets ---------------------------------------------------------------

void move_vml_columns(std::string& vml, const std::string& tag) {
    // Handles only a bare tag without attributes, raising the number inside it by one: 4 becomes
    // 5.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    // The search goes on from just past the start of the tag handled last, so no number is raised
    // twice.
    for (std::size_t at = vml.find(open); at != std::string::npos; at = vml.find(open, at + 1)) {
        const std::size_t start = at + open.size(), end = vml.find(close, start);
        if (end == std::string::npos) return;
        std::uint32_t column = 0;
        const auto [stop, ec] = std::from_chars(vml.data() + start, vml.data() + end, column);
        // Left unchanged are an empty text, one with anything but digits, such as a space, and a
        // number that would reach kMaxColumns.
        if (ec != std::errc() || stop != vml.data() + end || column + 1 >= xlsx::kMaxColumns)
            continue;
        vml.replace(start, end - start, std::to_string(column + 1));
    }
}

}  // namespace

// Built in open as an aggregate, so the order of the fields matters there.
struct MergedWorkbook::State {
    package::Archive archive;
    struct Sheet {
        std::string name;
        std::string part;
        // Width of the sheet as stored, without the column that is freed in front; 0 until measure
        // runs.
        std::size_t column_count = 0;
        std::unique_ptr<SheetEditor> editor;  // none for chart sheets: kept as they are
    };
    std::vector<Sheet> sheets;
    std::map<std::string, std::string> edited;  // other parts rewritten, by part name
    bool macro_enabled = false;

    void edit_part(const std::string& part,
                   const std::function<void(pugi::xml_document&)>& change) {
        // A part can be reached from several places, such as two sheets, and a second pass would
        // shift it by two columns. A target that the archive lacks is passed over.
        if (edited.count(part) || !archive.contains(part)) return;
        pugi::xml_document document = load_part(archive.read(part), part);
        change(document);
        edited[part] = serialised(document);
    }

    void prepare_sheet(Sheet& sheet) {
        pugi::xml_document document = load_part(archive.read(sheet.part), sheet.part);
        if (named(document.document_element(), "worksheet")) {
            // Read before the next statement moves the document into the editor.
            const std::string prefix = namespace_prefix(document);
            sheet.editor = std::make_unique<SheetEditor>(std::move(document), prefix);
            try {
                sheet.editor->prepare();
            } catch (const LastColumnTaken&) {
                // The editor does not know the sheet's name, so the failure is raised again with
                // it.
                throw NoRoomForColumn{sheet.name};
            }
        }
        // Done for chart sheets too: they get no editor, but the formulas of their charts point
        // into worksheets that have moved.
        move_related_parts(sheet.part);
    }

    // Tables, comments, drawings and the charts in them point into the sheets too.
    void move_related_parts(const std::string& sheet_part) {
        for (const package::Relationship& rel : package::read_relationships(archive, sheet_part)) {
            // An external target is not a part of this package, so there is nothing to rewrite.
            if (rel.external) continue;
            if (rel.is("table") || rel.is("comments") || rel.is("threadedComment")) {
                edit_part(rel.target, [](pugi::xml_document& d) {
                    for_each_element(d.document_element(),
                                     [](pugi::xml_node n) { shift_attribute_ranges(n, "ref"); });
                });
            } else if (rel.is("drawing")) {
                edit_part(rel.target, [](pugi::xml_document& d) {
                    for_each_element(d.document_element(), move_anchor_column);
                });
                // Charts hang on the drawing's own relationships, not on the sheet's, so they are
                // looked up from there.
                move_chart_formulas(rel.target);
            } else if (rel.is("vmlDrawing") && !edited.count(rel.target) &&
                       archive.contains(rel.target)) {
                // Changed as plain text rather than as a parsed document, so it bypasses edit_part
                // and needs the same two guards in the condition above.
                std::string vml = archive.read(rel.target);
                move_vml_columns(vml, "x:Column");
                edited[rel.target] = std::move(vml);
            }
        }
    }

    void move_chart_formulas(const std::string& drawing_part) {
        for (const package::Relationship& rel :
             package::read_relationships(archive, drawing_part)) {
            if (rel.external || !rel.is("chart")) continue;
            edit_part(rel.target, [](pugi::xml_document& d) {
                for_each_element(d.document_element(), [](pugi::xml_node n) {
                    // Only formula elements are shifted; the other contents of the chart stay as
                    // they are.
                    if (named(n, "f")) shift_text_formula(n);
                });
            });
        }
    }

    // Defined names (print areas and titles among them) and the calculation chain.
    void move_workbook_references(const std::string& workbook_part) {
        edit_part(workbook_part, [](pugi::xml_document& d) {
            for_each_element(d.document_element(), [](pugi::xml_node n) {
                if (named(n, "definedName")) shift_text_formula(n);
            });
        });
        for (const package::Relationship& rel :
             package::read_relationships(archive, workbook_part)) {
            // The chain lists formula cells by address, so it has to follow them to their new
            // columns.
            if (rel.external || !rel.is("calcChain")) continue;
            edit_part(rel.target, [](pugi::xml_document& d) {
                for_each_element(d.document_element(), [](pugi::xml_node n) {
                    if (named(n, "c")) shift_attribute_cell(n, "r");
                });
            });
        }
    }

    // Column counts and the texts of the reference as stored, read the way every workbook is read.
    void measure(std::string bytes) {
        // Reads the bytes of the file as opened, not the edited documents, so the columns met here
        // are those before the shift.
        auto workbook = Workbook::open_bytes(std::move(bytes));
        if (!workbook) throw ReadFailure(workbook.error().detail);
        for (auto& sheet : sheets) {
            auto cells = workbook->take_sheet(sheet.name);
            if (!cells) throw ReadFailure(cells.error().detail);
            for (const xlsx::CellEntry& cell : *cells) {
                // Columns count from 0, so a cell in column 4 makes the width 5. Cells holding an
                // error count towards the width, but not as texts.
                sheet.column_count = std::max<std::size_t>(sheet.column_count, cell.column + 1);
                // The editor's document is already shifted, so a text stored in column 0 is
                // counted under column 1.
                if (sheet.editor && !cell.error && cell.value.is_text())
                    sheet.editor->count_text(cell.column + 1, cell.value.text());
            }
        }
    }

    // Saved under ".xlsx", a template would not open; ".xlsx" or ".xlsm" then by the macros.
    void read_content_types() {
        const std::string name = "[Content_Types].xml";
        std::string types = archive.read(name);
        // The searched ending is common to macro workbooks and macro templates, so the answer does
        // not depend on the replacement below.
        macro_enabled = types.find("macroEnabled.main+xml") != std::string::npos;
        bool changed = false;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"spreadsheetml.template.main+xml",
                                                  "spreadsheetml.sheet.main+xml"},
              {"ms-excel.template.macroEnabled.main+xml",
               "ms-excel.sheet.macroEnabled.main+xml"}}) {
            // Goes on after the inserted text, which is not searched again.
            for (std::size_t at = types.find(from); at != std::string::npos;
                 at = types.find(from, at + to.size())) {
                types.replace(at, from.size(), to);
                changed = true;
            }
        }
        // When nothing was replaced, no entry is made and save copies the part as stored.
        if (changed) edited[name] = std::move(types);
    }
};

// The constructor, moves and destructor are defined here, where State is complete, as unique_ptr
// needs that to delete it. A moved-from workbook has no state left and may only be destroyed or
// assigned to.
MergedWorkbook::MergedWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
MergedWorkbook::MergedWorkbook(MergedWorkbook&&) noexcept = default;
MergedWorkbook& MergedWorkbook::operator=(MergedWorkbook&&) noexcept = default;
MergedWorkbook::~MergedWorkbook() = default;

namespace {

std::string read_file_bytes(const std::string& path) {
    QFile file(to_qstring(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) throw ReadFailure("cannot open " + path);
    // Checked before reading, so that a file over the limit is not loaded into memory.
    if (static_cast<std::size_t>(file.size()) > package::kMaxPackageFileBytes)
        throw ReadFailure("file too large");
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// A part written anew, deflated a slice at a time: the appended rows are not copied once more.
void add_part_in_pieces(package::ZipWriter& zip, const std::string& name,
                        const std::vector<std::string_view>& pieces) {
    // Slices of 4 MiB: a piece of 10 MiB goes through as 4, 4 and 2. The deflated text is written
    // out and cleared after each, so it does not pile up.
    constexpr std::size_t kSliceBytes = std::size_t{4} << 20;
    package::PartDeflater deflater;
    std::string deflated;
    zip.begin(name);
    for (const std::string_view piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += kSliceBytes) {
            deflater.add(piece.substr(at, kSliceBytes), deflated);
            zip.append(deflated);
            deflated.clear();
        }
    }
    // Brings out what the deflater still holds. The checksum and size are complete only now, which
    // is why they are given at the end of the entry and not at its start.
    deflater.finish(deflated);
    zip.append(deflated);
    zip.end(deflater.crc(), deflater.size());
}

// A part that needs no change keeps its deflated bytes; one stored otherwise is deflated anew.
void copy_part(package::ZipWriter& zip, const package::Archive& origin, const std::string& name) {
    std::optional<package::StoredEntry> stored = origin.read_stored(name);
    if (stored && stored->deflated) {
        zip.add(name, package::DeflatedPart{std::move(stored->bytes), stored->crc, stored->size});
        return;
    }
    // Bytes stored without deflating are the content itself; when no stored entry is given, the
    // part is read the usual way.
    zip.add(name, package::deflate_part(stored ? stored->bytes : origin.read(name)));
}

}  // namespace

MergedWorkbook MergedWorkbook::open(const std::string& path) {
    std::string bytes = read_file_bytes(path);
    auto state = std::make_unique<State>(State{package::Archive::open_bytes(bytes), {}, {}, false});
    const auto workbook_part = package::office_document_part(state->archive);
    if (!workbook_part) throw ReadFailure("the package holds no workbook");
    for (const xlsx::SheetEntry& entry : xlsx::read_package_info(state->archive).sheets)
        state->sheets.push_back({entry.name, entry.part, 0, nullptr});
    // A Word document lists no sheets either; a workbook without any would not open when saved.
    if (state->sheets.empty()) throw ReadFailure("the package holds no sheets");
    // The sheets come before measure, which counts texts in the editors made here. The bytes are
    // given away in that last step, so nothing may use them after it.
    for (auto& sheet : state->sheets) state->prepare_sheet(sheet);
    state->move_workbook_references(*workbook_part);
    state->read_content_types();
    state->measure(std::move(bytes));
    return MergedWorkbook(std::move(state));
}

std::vector<std::string> MergedWorkbook::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& sheet : state_->sheets) names.push_back(sheet.name);
    return names;
}

std::optional<std::size_t> MergedWorkbook::find_sheet(const std::string& name) const {
    // Names are compared exactly, case included, and the first match wins.
    for (std::size_t i = 0; i < state_->sheets.size(); ++i)
        if (state_->sheets[i].name == name) return i;
    return std::nullopt;
}

std::size_t MergedWorkbook::column_count(std::size_t sheet) const {
    // The index is not checked; it must be a position in sheet_names, as find_sheet returns.
    return state_->sheets[sheet].column_count;
}

std::uint32_t MergedWorkbook::rows_free(std::size_t sheet) const {
    // A chart sheet takes no rows: what is appended to it is passed over.
    const auto& editor = state_->sheets[sheet].editor;
    return editor ? editor->rows_free() : xlsx::kMaxRows;
}

void MergedWorkbook::append_row(std::size_t sheet, const std::string& label, const Table& table,
                                std::size_t row, std::int64_t number) {
    // A chart sheet has no cells to take rows; the sheets paired with it have no columns either.
    State::Sheet& target = state_->sheets[sheet];
    if (target.editor) target.editor->append(label, table, row, number, target.name);
}

void MergedWorkbook::set_automatic_widths(std::size_t sheet) {
    // Does nothing for a chart sheet, which has no editor.
    if (auto& editor = state_->sheets[sheet].editor) editor->set_automatic_widths();
}

bool MergedWorkbook::macro_enabled() const { return state_->macro_enabled; }

std::optional<SaveError> MergedWorkbook::save(const std::string& path) const {
    const package::Archive& origin = state_->archive;
    // New contents by entry index: part names match without regard to case.
    std::map<std::int64_t, PartText> changed;
    for (const auto& [part, content] : state_->edited)
        if (const auto index = origin.index_of(part)) changed[*index] = PartText{content};
    // Put in after the other parts, so an editor's content wins if both name the same entry.
    for (const auto& sheet : state_->sheets)
        if (const auto index = origin.index_of(sheet.part); index && sheet.editor)
            changed[*index] = sheet.editor->serialise();
    return save_atomically(path, [&](const std::string& temporary) -> std::optional<std::string> {
        // Failures leave this callback as a returned text, so exceptions are turned into one here.
        try {
            package::ZipWriter zip(temporary);
            const std::vector<std::string> names = origin.names();
            // Stops at the writer's first failure and leaves the outcome to close.
            for (std::size_t i = 0; i < names.size() && !zip.failure(); ++i) {
                const std::string& name = names[i];
                // Folder entries are left out, and a name stored twice is written once.
                const std::int64_t index = static_cast<std::int64_t>(i);
                // The entry kept for a repeated name is the one that index_of finds, which is also
                // the key used for the changed contents.
                if (name.empty() || name.back() == '/' || origin.index_of(name) != index) continue;
                const auto content = changed.find(index);
                // The pieces are views, so the map has to live until the part is written.
                if (content != changed.end())
                    add_part_in_pieces(zip, name, content->second.pieces());
                else
                    copy_part(zip, origin, name);
            }
            return zip.close();
        } catch (const std::exception& failure) {
            return failure.what();
        }
    });
}

}  // namespace sornela::merging
