/*
 * Opens an xlsx workbook and reads its sheets on demand, returning failures as results instead of
 * letting standard exceptions out. Opening reads the package information and the styles; sheets
 * and shared strings wait until a sheet is asked for. Sheets read through sheet(), and so through
 * range() and cell(), are cached, while the take functions hand cells over and leave nothing
 * cached. first_rows() trims a cached sheet or reads just enough of the package without caching
 * it. The loaders throw, so the public methods run them inside guarded().
 */
#include "tables/workbook.h"

#include <QFile>
#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "files/error_log.h"
#include "package/archive.h"
#include "package/read_failure.h"
#include "tables/xlsx/package.h"
#include "tables/xlsx/shared_strings.h"
#include "tables/xlsx/sheet_cells.h"
#include "tables/xlsx/styles.h"

namespace sornela {

using xlsx::CellEntry;
using xlsx::ParsedSheet;
using xlsx::StoredCell;

SheetCells::SheetCells(ParsedSheet cells) : cells_(std::move(cells)) {}

std::pair<std::uint32_t, std::uint32_t> SheetCells::extent() const {
    // Cells are sorted by row and then column, so the last cell gives the row count, but the
    // widest row may be anywhere and needs a full scan. Cells of every kind count here, missing
    // and error ones included.
    std::uint32_t columns = 0;
    for (const StoredCell& cell : cells_.cells())
        columns = std::max<std::uint32_t>(columns, cell.column + 1u);
    const std::uint32_t rows = cells_.empty() ? 0 : cells_.cells().back().row + 1;  // sorted
    return {rows, columns};
}

Value SheetCells::at(std::uint32_t row, std::uint32_t column) const {
    const std::vector<StoredCell>& cells = cells_.cells();
    // Binary search on (row, column) relies on the sorted order. It finds the first cell not
    // before the wanted one, which may be a later cell; hence the check below, and a missing value
    // where nothing is stored.
    const auto found = std::lower_bound(
        cells.begin(), cells.end(), std::pair{row, column},
        [](const StoredCell& cell, const std::pair<std::uint32_t, std::uint32_t>& wanted) {
            return cell.row != wanted.first ? cell.row < wanted.first : cell.column < wanted.second;
        });
    if (found == cells.end() || found->row != row || found->column != column) return {};
    return cells_.value(*found);
}

std::uint32_t SheetCells::rows_with_values(std::uint32_t first_row) const {
    std::uint32_t rows = 0;
    std::optional<std::uint32_t> last_counted;
    for (const StoredCell& cell : cells_.cells()) {  // sorted by row
        if (cell.row < first_row || cell.row == last_counted) continue;
        // Such a cell is passed over without marking its row, so a later cell in the same row can
        // still count it. A row holding nothing but missing and error cells is not counted.
        if (cell.kind == xlsx::StoredKind::Missing || cell.kind == xlsx::StoredKind::Error)
            continue;
        ++rows;
        last_counted = cell.row;
    }
    return rows;
}

// Leaves this object without its cells, so the caller must drop it; take_stored_cells erases it
// from the cache.
ParsedSheet SheetCells::release() { return std::move(cells_); }

ParsedSheet SheetCells::first_rows(std::uint32_t last_row) const {
    // Works on a copy so that the cached sheet keeps all its rows.
    ParsedSheet rows = cells_;
    rows.keep_rows_to(last_row);
    return rows;
}

// Lives behind a unique_ptr, so moving the workbook leaves its address, and pointers to cached
// sheets, unchanged. It is built as an aggregate in open_bytes_checked, so the order of members
// there must match the order here.
struct Workbook::State {
    package::Archive archive;
    xlsx::PackageInfo info;
    std::vector<std::string> names;
    xlsx::CellFormats formats;
    std::shared_ptr<const xlsx::SharedStringValues> shared_strings;
    //! Why the shared strings could not be read; every later sheet fails the same way at once.
    std::optional<std::string> shared_strings_failure;
    // A map keeps its elements in place when others are inserted, which lets sheet() hand out
    // pointers into it.
    std::map<std::string, SheetCells> sheets;
    FormulaReading formulas;

    ParsedSheet load_sheet(const xlsx::SheetEntry& entry);
    ParsedSheet load_first_rows(const xlsx::SheetEntry& entry, std::uint32_t last_row);
    const xlsx::SheetEntry* find_entry(const std::string& name) const;
};

namespace {

ReadError read_failure(const std::string& detail) {
    return ReadError{ReadErrorKind::ReadFailure, detail};
}

// Runs a reading step; every failure, hostile input and exhausted memory included, becomes a
// read failure.
template <class F>
auto guarded(F&& step) -> ReadResult<decltype(step())> {
    // std::bad_alloc derives from std::exception, so its handler must come before the general one
    // to give the plain "out of memory" detail.
    try {
        return step();
    } catch (const package::LimitExceeded& e) {
        // The user sees only that the file may be damaged; the log tells which bound refused it.
        log_record("WARNING", __FILE__, __func__, __LINE__,
                   std::string("workbook refused: ") + e.what());
        return read_failure(e.what());
    } catch (const package::ReadFailure& e) {
        return read_failure(e.what());
    } catch (const std::bad_alloc&) {
        return read_failure("out of memory");
    } catch (const std::exception& e) {
        return read_failure(e.what());
    }
}

// A stream name as a compound file's directory holds it: UTF-16, here without its ending null.
QByteArray directory_name(std::string_view name) {
    // Each ASCII character becomes its byte followed by a zero byte, which is UTF-16 in
    // little-endian order; names outside ASCII would not be converted correctly.
    QByteArray utf16;
    for (char c : name) utf16.append(c).append('\0');
    return utf16;
}

}  // namespace

std::optional<std::string> compound_file_detail(const std::string& path) {
    if (path.empty()) return std::nullopt;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    static const QByteArray kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A file shorter than eight bytes yields a shorter array, which also compares unequal and ends
    // the look.
    if (file.read(8) != kCompoundFile) return std::nullopt;
    constexpr qint64 kLongestLook = qint64{64} << 20;
    // Reading goes on after the signature and stops at 64 MiB, which bounds the memory used; a
    // stream name beyond that point is not found.
    const QByteArray bytes = file.read(kLongestLook);
    // An encrypted workbook is a compound file holding an "EncryptionInfo" stream; an old binary
    // workbook one holding a "Workbook" stream ("Book" in the oldest versions).
    static const QByteArray kEncryptionInfo = directory_name("EncryptionInfo");
    // The whole names, ending null included, so that no longer name is taken for them.
    static const QByteArray kWorkbook = directory_name("Workbook").append(2, '\0');
    static const QByteArray kBook = directory_name("Book").append(2, '\0');
    // Encryption is tested first, so a file in which both kinds of name occur is reported as
    // password protected.
    if (bytes.contains(kEncryptionInfo)) return kPasswordProtectedDetail;
    if (bytes.contains(kWorkbook) || bytes.contains(kBook)) return kLegacyBinaryWorkbookDetail;
    return std::nullopt;
}

// The shared strings are inflated and parsed on a second thread while this one inflates the
// sheet: both parts are usually the largest of the package.
ParsedSheet Workbook::State::load_sheet(const xlsx::SheetEntry& entry) {
    // A failure of the shared strings recorded by an earlier sheet is repeated here without
    // inflating anything again.
    if (shared_strings_failure) throw package::ReadFailure(*shared_strings_failure);
    std::exception_ptr shared_failure;
    std::thread shared_reader;
    if (!shared_strings) {
        if (info.shared_strings_part.empty()) {
            shared_strings = xlsx::shared_string_values({});
        } else {
            shared_reader = std::thread([this, &shared_failure] {
                try {
                    // The second thread opens its own archive so that it does not read through the
                    // one this thread is using for the sheet.
                    const package::Archive second = archive.reopen();
                    shared_strings =
                        xlsx::parse_shared_string_values(second.read(info.shared_strings_part));
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it is
                    // carried over to the calling thread, which looks at it only after the join.
                    shared_failure = std::current_exception();
                }
            });
        }
    }
    std::string xml;
    std::exception_ptr sheet_failure;
    // A failure here must wait too: leaving now would destroy a joinable thread, which calls
    // std::terminate, while that thread still refers to shared_failure on this stack.
    try {
        xml = archive.read(entry.part);
    } catch (...) {
        sheet_failure = std::current_exception();
    }
    if (shared_reader.joinable()) shared_reader.join();
    if (shared_failure) {
        // A shared-string failure takes precedence over one from the sheet and is remembered for
        // later sheets. When the sheet alone failed, the strings already read stay available to
        // the others.
        shared_strings.reset();
        try {
            std::rethrow_exception(shared_failure);
        } catch (const std::exception& e) {
            shared_strings_failure = e.what();
            throw;
        }
    }
    if (sheet_failure) std::rethrow_exception(sheet_failure);

    const xlsx::SheetContext context{shared_strings, formats, info.date1904,
                                     formulas == FormulaReading::FormulaText};
    return xlsx::parse_sheet_part(std::move(xml), context);
}

// Names are compared exactly and the first match wins. The result points into info.sheets and is
// null for an unknown name.
const xlsx::SheetEntry* Workbook::State::find_entry(const std::string& name) const {
    const auto entry = std::find_if(info.sheets.begin(), info.sheets.end(),
                                    [&](const xlsx::SheetEntry& s) { return s.name == name; });
    return entry == info.sheets.end() ? nullptr : &*entry;
}

namespace {

//! The first piece of a part inflated for reading its beginning; each later piece doubles what
//! was read.
constexpr std::size_t kFirstPieceBytes = 64 * 1024;

void read_next_piece(package::PartStream& stream, std::string& xml) {
    // Pieces of 64, 64, 128 and 256 KiB bring the text to 64, 128, 256 and 512 KiB. Since parsing
    // restarts from the beginning each time, doubling keeps the total work in proportion to the
    // final size.
    stream.read_more(xml, std::max(kFirstPieceBytes, xml.size()));
}

}  // namespace

// The sheet is inflated piece by piece and parsed from its start until the rows wanted are
// whole; the shared strings likewise, as far as those rows refer to them.
ParsedSheet Workbook::State::load_first_rows(const xlsx::SheetEntry& entry,
                                             std::uint32_t last_row) {
    if (shared_strings_failure) throw package::ReadFailure(*shared_strings_failure);
    package::PartStream sheet_stream = archive.stream(entry.part);
    std::string sheet_xml;
    read_next_piece(sheet_stream, sheet_xml);
    auto first_strings = xlsx::shared_string_values({});
    std::optional<package::PartStream> shared_stream;
    std::string shared_xml;
    // Partial reading applies only if no earlier sheet has loaded the strings and the package has
    // a part for them. The first attempt then runs with an empty list, so nothing is inflated for
    // rows that use no shared strings.
    bool strings_partial = !shared_strings && !info.shared_strings_part.empty();
    if (strings_partial) shared_stream.emplace(archive.stream(info.shared_strings_part));
    while (true) {
        const xlsx::SheetContext context{shared_strings ? shared_strings : first_strings, formats,
                                         info.date1904, formulas == FormulaReading::FormulaText,
                                         strings_partial};
        try {
            return xlsx::parse_sheet_rows(sheet_xml, context, last_row);
        } catch (const xlsx::SharedStringsShort&) {
            // Only the strings grow here; the sheet text is kept and parsed again. An exception
            // thrown while reading in either handler leaves the function, as handlers of the same
            // try do not catch it.
            read_next_piece(*shared_stream, shared_xml);
            // Must be settled after the read and before parsing: text that is still cut off needs
            // the parser for a beginning, while a finished part can be parsed as a whole.
            strings_partial = !shared_stream->finished();
            first_strings = xlsx::shared_string_values(
                strings_partial ? xlsx::parse_first_shared_strings(shared_xml)
                                : xlsx::parse_shared_strings(shared_xml));
        } catch (const package::ReadFailure&) {
            // While input remains, a parse failure may only mean that the text was cut in
            // mid-element, so more is read and tried. After the last piece the failure is final.
            if (sheet_stream.finished()) throw;  // the whole sheet is as broken as this
            read_next_piece(sheet_stream, sheet_xml);
        }
    }
}

Workbook::Workbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
Workbook::~Workbook() = default;

ReadResult<Workbook> Workbook::open(const std::string& path, FormulaReading formulas,
                                    FileAccess access) {
    auto result = guarded([&] {
        return open_bytes_checked(access == FileAccess::Mapped ? package::Archive::map_file(path)
                                                               : package::Archive::open_file(path),
                                  formulas);
    });
    if (result) return result;
    // The file is looked at again only after opening failed, so a readable workbook pays nothing
    // for it. A recognised compound file replaces the archive's error with a more telling one;
    // otherwise the first error stands.
    if (const auto detail = compound_file_detail(path)) return read_failure(*detail);
    return result;
}

ReadResult<Workbook> Workbook::open_bytes(std::string bytes, FormulaReading formulas) {
    return guarded([&] {
        return open_bytes_checked(package::Archive::open_bytes(std::move(bytes)), formulas);
    });
}

// Lets exceptions through, so callers wrap it in guarded(). Unreadable styles make the whole
// opening fail, whereas a package without a styles part keeps default formats.
Workbook Workbook::open_bytes_checked(package::Archive archive, FormulaReading formulas) {
    auto state =
        std::make_unique<State>(State{std::move(archive), {}, {}, {}, {}, {}, {}, formulas});
    state->info = xlsx::read_package_info(state->archive);
    for (const xlsx::SheetEntry& s : state->info.sheets) state->names.push_back(s.name);
    if (!state->info.styles_part.empty())
        state->formats = xlsx::parse_styles(state->archive.read(state->info.styles_part));
    return Workbook(std::move(state));
}

const std::vector<std::string>& Workbook::sheet_names() const { return state_->names; }

ReadResult<const SheetCells*> Workbook::sheet(const std::string& name) {
    const auto cached = state_->sheets.find(name);
    if (cached != state_->sheets.end()) return &cached->second;
    const xlsx::SheetEntry* entry = state_->find_entry(name);
    if (entry == nullptr) return ReadError{ReadErrorKind::SheetNotFound, name};
    // The return type is spelled out because deduction would give a pointer to non-const and thus
    // a different ReadResult type. The pointer stays valid until the sheet is taken or the
    // workbook's state is destroyed. A failed load inserts nothing.
    return guarded([&]() -> const SheetCells* {
        return &state_->sheets.emplace(name, SheetCells(state_->load_sheet(*entry))).first->second;
    });
}

ReadResult<std::vector<CellEntry>> Workbook::take_sheet(const std::string& name) {
    auto cells = take_stored_cells(name);
    if (!cells) return cells.error();
    return cells->entries();
}

ReadResult<ParsedSheet> Workbook::take_stored_cells(const std::string& name) {
    const auto cached = state_->sheets.find(name);
    if (cached != state_->sheets.end()) {
        // The cells are moved out before the entry is erased. This ends any pointer sheet() gave
        // for the name, and a later request reads the sheet from the package again.
        ParsedSheet cells = cached->second.release();
        state_->sheets.erase(cached);
        return cells;
    }
    const xlsx::SheetEntry* entry = state_->find_entry(name);
    if (entry == nullptr) return ReadError{ReadErrorKind::SheetNotFound, name};
    return guarded([&] { return state_->load_sheet(*entry); });
}

ReadResult<ParsedSheet> Workbook::first_rows(const std::string& name, std::uint32_t last_row) {
    const auto cached = state_->sheets.find(name);
    if (cached != state_->sheets.end()) return cached->second.first_rows(last_row);
    const xlsx::SheetEntry* entry = state_->find_entry(name);
    if (entry == nullptr) return ReadError{ReadErrorKind::SheetNotFound, name};
    return guarded([&] { return state_->load_first_rows(*entry, last_row); });
}

ReadResult<Value> Workbook::cell(const std::string& sheet_name, const std::string& address) {
    auto cells = range(sheet_name, address);
    if (!cells) return cells.error();
    // An address such as "A1:A1" passes, since it spans one cell; a wider range is refused.
    if (cells->size() != 1 || cells->front().size() != 1)
        return read_failure("not a single cell: " + address);
    return cells->front().front();
}

ReadResult<std::vector<std::vector<Value>>> Workbook::range(const std::string& sheet_name,
                                                            const std::string& address) {
    const std::size_t colon = address.find(':');
    const std::string first = address.substr(0, colon);
    // Without a colon the single reference serves as both corners, giving a range of one cell.
    const std::string last = colon == std::string::npos ? first : address.substr(colon + 1);
    std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
    if (!xlsx::parse_cell_reference(first, top, left) ||
        !xlsx::parse_cell_reference(last, bottom, right))
        return read_failure("not a cell address: " + address);
    // Corners may come in any order: "B3:A1" is read as "A1:B3". The subtraction below is unsigned
    // and depends on this.
    if (bottom < top) std::swap(top, bottom);
    if (right < left) std::swap(left, right);
    constexpr std::uint64_t kMaxRangeCells = 10'000'000;
    // Both ends are included, so "A1:B3" counts 3 * 2 = 6 cells. The product is taken in 64 bits
    // to avoid wrapping, and the check comes before the sheet is loaded or any row allocated.
    if (std::uint64_t{bottom - top + 1} * (right - left + 1) > kMaxRangeCells)
        return read_failure("range too large: " + address);
    auto cells = sheet(sheet_name);
    if (!cells) return cells.error();
    std::vector<std::vector<Value>> rows;
    for (std::uint32_t r = top; r <= bottom; ++r) {
        std::vector<Value>& row = rows.emplace_back();
        // Cells that are not stored come back as missing values, so all rows have the same width
        // even past the sheet's extent.
        for (std::uint32_t c = left; c <= right; ++c) row.push_back((*cells)->at(r, c));
    }
    return rows;
}

}  // namespace sornela
