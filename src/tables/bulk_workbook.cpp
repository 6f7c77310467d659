/*
 * Writes an .xlsx package as a stream: rows become XML in one shared buffer that is passed to the
 * zip writer in portions, so no sheet is built up whole in memory. Cells name their texts by
 * TextPool number, and the first use of a text gives it a shared-string index. Sheets go out one
 * after another; the parts that depend on them follow when the workbook is closed. A refused sheet
 * or cell does not stop the writing, but the first such failure is kept and makes closing discard
 * the file.
 */
#include "tables/bulk_workbook.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "package/zip_writer.h"

namespace sornela {

namespace {

using namespace std::string_view_literals;

// Shared-string indexes count up from 0, so the largest number is free to mean that no cell has
// used the text yet.
constexpr std::uint32_t kNotListed = 0xFFFFFFFF;
// The size is tested between rows, so the buffer can exceed it by the length of one row.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxCellCharacters = 32767;
constexpr std::size_t kMaxSheetNameCharacters = 31;

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Copies without a closing zero and without a bounds check: the caller provides the room and goes
// on from the returned end.
char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

void append_number(std::string& out, std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// "A", "B", …, "Z", "AA", … for 0-based columns.
std::string column_letters(std::uint32_t column) {
    std::string letters;
    // Letters have no zero digit, hence the n - 1. Column 27 starts as n = 28: 27 % 26 = 1 gives
    // "B", then n = 1 gives "A" in front, so "AB".
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_x" + four hex digits + "_" is how a cell text writes a character XML cannot hold, so such
// a sequence in the text itself gets its "_" written that way too.
bool looks_like_escape(std::string_view text, std::size_t at) {
    // The length is tested first, as the sequence takes seven characters and the tests after it
    // read up to at + 6.
    if (at + 7 > text.size() || text[at + 1] != 'x' || text[at + 6] != '_') return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at + 2),
                       text.begin() + static_cast<std::ptrdiff_t>(at + 6), is_hex_digit);
}

// One byte fills only the last two of the four digits: 0x0D becomes "_x000D_".
void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "_x00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    out += '_';
}

// A text cut to what a cell holds, at a character boundary.
std::string_view cell_sized(std::string_view text) {
    // A text never has more characters than bytes, so one this short needs no counting.
    if (text.size() <= kMaxCellCharacters) return text;
    std::size_t end = 0, characters = 0;
    // Each turn takes one lead byte with the UTF-8 continuation bytes (10xxxxxx) after it, so the
    // cut never splits a character.
    while (end < text.size() && characters < kMaxCellCharacters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return text.substr(0, end);
}

// Element text: markup characters as entities, control characters (and carriage returns, which
// XML readers turn into line feeds) as "_xHHHH_".
void append_element_text(std::string& out, std::string_view text) {
    // A text with nothing to replace is appended in one piece. An underscore sends it to the
    // slower loop, since it may open something that looks like an escape.
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '&' || c == '<' || c == '>' || c == '_' || byte < 0x20 || byte == 0x7F;
    });
    if (plain) {
        out += text;
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // Only the underscore that opens a lookalike is replaced: the text "a_x000D_b" goes out as
        // "a_x005F_x000D_b" and is read back as it was. Tabs and line feeds stay as they are.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '_' && looks_like_escape(text, i))
            out += "_x005F_";
        else if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F)
            append_hex_escape(out, byte);
        else
            out += c;
    }
}

// Attributes are written between double quotes here, so a quote in the text would end the value
// early.
void append_attribute_text(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
}

bool is_edge_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void append_string_item(std::string& out, std::string_view text) {
    text = cell_sized(text);
    // Without the attribute, spreadsheet programs may drop spaces at the ends. The test follows
    // the cut, because the cut can leave a space last.
    const bool keep_spaces =
        !text.empty() && (is_edge_space(text.front()) || is_edge_space(text.back()));
    out += keep_spaces ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    append_element_text(out, text);
    out += "</t></si>";
}

std::string color_text(std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The leading pair is the opacity, fully opaque; six digits follow from the highest: 0x1F4E79
    // gives "FF1F4E79".
    std::string text = "FF";
    for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 0xF];
    return text;
}

std::string_view alignment_name(CellStyle::Align align) {
    switch (align) {
        case CellStyle::Align::Left:
            return "left";
        case CellStyle::Align::Center:
            return "center";
        case CellStyle::Align::Right:
            return "right";
        case CellStyle::Align::General:
            break;
    }
    return "general";
}

// One font and fill of its own per style; border 1 is thin on all sides.
std::string styles_xml(const std::vector<CellStyle>& styles) {
    std::string fonts = "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    std::string fills =
        "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill>";
    // Format 0 is the plain one for cells without a style, so style i becomes format i + 1 and
    // uses font i + 1. SheetRows::cell_start adds the same 1.
    std::string formats =
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // Spreadsheet programs reserve fills 0 and 1 for the two patterns above, so the first colour
    // gets number 2.
    std::size_t fill_count = 2;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const CellStyle& style = styles[i];
        fonts += "<font>";
        if (style.bold) fonts += "<b/>";
        fonts += "<sz val=\"11\"/>";
        if (style.font_color) fonts += "<color rgb=\"" + color_text(*style.font_color) + "\"/>";
        fonts += "<name val=\"Calibri\"/><family val=\"2\"/></font>";
        // A style without a colour points at fill 0, which is no fill, and adds nothing to the
        // list.
        std::size_t fill = 0;
        if (style.fill_color) {
            fills += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" +
                     color_text(*style.fill_color) +
                     "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
            fill = fill_count++;
        }
        formats += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(i + 1) + "\" fillId=\"" +
                   std::to_string(fill) + "\" borderId=\"" + (style.border ? "1" : "0") +
                   "\" xfId=\"0\" applyFont=\"1\"";
        if (style.fill_color) formats += " applyFill=\"1\"";
        if (style.border) formats += " applyBorder=\"1\"";
        const bool aligned =
            style.horizontal != CellStyle::Align::General || style.vertical_center || style.wrap;
        // Without alignment settings the element closes itself; otherwise it stays open to hold an
        // alignment child.
        if (!aligned) {
            formats += "/>";
            continue;
        }
        formats += " applyAlignment=\"1\"><alignment";
        if (style.horizontal != CellStyle::Align::General)
            formats += " horizontal=\"" + std::string(alignment_name(style.horizontal)) + "\"";
        if (style.vertical_center) formats += " vertical=\"center\"";
        if (style.wrap) formats += " wrapText=\"1\"";
        formats += "/></xf>";
    }
    const std::string thin =
        "<left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color "
        "auto=\"1\"/></right>"
        "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color "
        "auto=\"1\"/></bottom>";
    std::string xml(kXmlDeclaration);
    xml += "<styleSheet xmlns=\"" + std::string(kMainNamespace) + "\">";
    xml += "<fonts count=\"" + std::to_string(styles.size() + 1) + "\">" + fonts + "</fonts>";
    xml += "<fills count=\"" + std::to_string(fill_count) + "\">" + fills + "</fills>";
    xml +=
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border>" +
        thin + "<diagonal/></border></borders>";
    xml +=
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>";
    // The counts of fonts and formats include the default entry in front of the styles.
    xml += "<cellXfs count=\"" + std::to_string(styles.size() + 1) + "\">" + formats + "</cellXfs>";
    xml +=
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles>";
    xml += "</styleSheet>";
    return xml;
}

std::string workbook_xml(const std::vector<std::string>& sheet_names) {
    std::string xml(kXmlDeclaration);
    xml += "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
           std::string(kRelationshipsNamespace) +
           "\"><bookViews><workbookView/></bookViews><sheets>";
    // The relationship ids must agree with workbook_relationships_xml: the first sheet is rId1
    // there and leads to sheet1.xml.
    for (std::size_t i = 0; i < sheet_names.size(); ++i) {
        xml += "<sheet name=\"";
        append_attribute_text(xml, sheet_names[i]);
        xml += "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) +
               "\"/>";
    }
    xml += "</sheets></workbook>";
    return xml;
}

std::string workbook_relationships_xml(std::size_t sheet_count) {
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string xml(kXmlDeclaration);
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 1; i <= sheet_count; ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + type +
               "worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    // Styles and shared strings take the ids after the last sheet, rId4 and rId5 in a workbook of
    // three sheets, so they cannot clash with a sheet.
    xml += "<Relationship Id=\"rId" + std::to_string(sheet_count + 1) + "\" Type=\"" + type +
           "styles\" Target=\"styles.xml\"/>";
    xml += "<Relationship Id=\"rId" + std::to_string(sheet_count + 2) + "\" Type=\"" + type +
           "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    xml += "</Relationships>";
    return xml;
}

std::string package_relationships_xml() {
    std::string xml(kXmlDeclaration);
    xml +=
        "<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    return xml;
}

std::string content_types_xml(std::size_t sheet_count) {
    const std::string office = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    std::string xml(kXmlDeclaration);
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // The default for "xml" does not tell what a part is, so each part gets its own type. This
    // list has to match the parts that State::finish and add_sheet write.
    xml += "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + office + "sheet.main+xml\"/>";
    for (std::size_t i = 1; i <= sheet_count; ++i)
        xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
               ".xml\" ContentType=\"" + office + "worksheet+xml\"/>";
    xml += "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + office + "styles+xml\"/>";
    xml += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + office +
           "sharedStrings+xml\"/>";
    xml += "</Types>";
    return xml;
}

// Spreadsheet programs treat "Data" and "data" as the same sheet name, so names are compared in
// lower case.
QString name_key(const std::string& name) { return QString::fromUtf8(name).toLower(); }

// A name a workbook accepts: 1 to 31 characters, none of []:*?/\, no apostrophe at either end.
bool acceptable_sheet_name(const std::string& name) {
    const QString text = QString::fromUtf8(name);
    if (text.isEmpty() || text.size() > static_cast<qsizetype>(kMaxSheetNameCharacters))
        return false;
    if (text.startsWith(QLatin1Char('\'')) || text.endsWith(QLatin1Char('\''))) return false;
    // The forbidden characters are ASCII, which never occurs inside a multi-byte UTF-8 character,
    // so searching the bytes is enough.
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

}  // namespace

// ---- TextPool -------------------------------------------------------------------------------

TextPool::TextPool() : ends_{0}, slots_(1024, 0) { add(std::string_view()); }

// The table ends up with at least two slots per text, so adding that many texts does not rebuild
// it: for 1000 texts, 1024 slots become 2048. ends_ needs one entry more because it begins with 0.
void TextPool::reserve(std::size_t texts) {
    ends_.reserve(texts + 1);
    hashes_.reserve(texts);
    while (slots_.size() < 2 * texts) grow();
}

// Returns the number of an equal text or stores a new one, probing slot after slot from the hash.
// A slot holds the number plus 1, so that 0 can mean free. The mask works as a remainder because
// the slot count starts at 1024 and only doubles.
std::uint32_t TextPool::add(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>()(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t number = slots_[slot] - 1;
        // The kept hash is compared first, so the bytes are read only when the hashes agree.
        if (hashes_[number] == hash && this->text(number) == text) return number;
    }
    const auto number = static_cast<std::uint32_t>(hashes_.size());
    bytes_.append(text);
    ends_.push_back(bytes_.size());
    hashes_.push_back(hash);
    slots_[slot] = number + 1;
    // At least half of the slots stay free, which keeps the probing short and makes sure it ends
    // at a free slot.
    if (2 * hashes_.size() > slots_.size()) grow();
    return number;
}

// Twice the slots; the kept hashes place every text again.
void TextPool::grow() {
    std::vector<std::uint32_t> wider(2 * slots_.size(), 0);
    const std::size_t mask = wider.size() - 1;
    // The kept texts are all different, so each one takes the first free slot without being
    // compared.
    for (std::size_t number = 0; number < hashes_.size(); ++number) {
        std::size_t slot = hashes_[number] & mask;
        while (wider[slot] != 0) slot = (slot + 1) & mask;
        wider[slot] = static_cast<std::uint32_t>(number + 1);
    }
    slots_ = std::move(wider);
}

// ---- SheetRows ------------------------------------------------------------------------------

//! What the rows of every sheet of a workbook write into.
struct SheetRows::Sink {
    package::ZipWriter& zip;
    const TextPool& texts;
    std::vector<std::uint32_t> listed;  // the shared-string index of each pool text, or kNotListed
    std::vector<std::uint32_t> list_order;  // pool numbers in shared-string order
    // Counts the cells that show a text, repeats included: three cells with two different texts
    // give 3 here and 2 entries in list_order.
    std::uint64_t references = 0;
    std::vector<std::string> letters;  // column letters made so far
    // Shared by the sheets and then by the shared strings; each of them starts by assigning it
    // afresh.
    std::string buffer;
    std::optional<std::string> failure;

    // The returned reference holds only until a wider column is asked for, as the list may then
    // move in memory.
    const std::string& letters_of(std::uint32_t column) {
        while (letters.size() <= column)
            letters.push_back(column_letters(static_cast<std::uint32_t>(letters.size())));
        return letters[column];
    }

    // Gives indexes in the order of first use: the pool texts 7, 3, 7 get 0, 1, 0, and list_order
    // becomes 7, 3. Texts that no cell shows never reach the file.
    std::uint32_t listed_index(std::uint32_t text) {
        std::uint32_t& index = listed[text];
        if (index == kNotListed) {
            index = static_cast<std::uint32_t>(list_order.size());
            list_order.push_back(text);
        }
        ++references;
        return index;
    }

    // Later failures often follow from the first, so only that one is kept; finish() reports it.
    void fail(const std::string& what) {
        if (!failure) failure = what;
    }
};

// A cell's opening, "<c r=\"B7\" s=\"2\"", put together in `cell`; the end of it. Nothing for a
// cell beyond the sheet's limits.
char* SheetRows::cell_start(char* cell, std::uint32_t column, int style) {
    // Columns count from 0 and rows from 1, hence ">=" here and ">" for the row.
    if (column >= kMaxSheetColumns) {
        sink_.fail("a sheet beyond " + std::to_string(kMaxSheetColumns) + " columns");
        return nullptr;
    }
    // The first cell opens the row, so a row without cells leaves nothing in the file. Its number
    // is converted once and reused by the row's other cells.
    if (!row_open_) {
        if (row_ > kMaxSheetRows) {
            sink_.fail("a sheet beyond " + std::to_string(kMaxSheetRows) + " rows");
            return nullptr;
        }
        row_digits_length_ = static_cast<std::size_t>(
            std::to_chars(row_digits_, row_digits_ + sizeof row_digits_, row_).ptr - row_digits_);
        sink_.buffer += "<row r=\""sv;
        sink_.buffer.append(row_digits_, row_digits_length_);
        sink_.buffer += "\">"sv;
        row_open_ = true;
    }
    const std::string& letters = sink_.letters_of(column);
    char* at = put(cell, "<c r=\""sv);
    at = put(at, letters);
    at = put(at, std::string_view(row_digits_, row_digits_length_));
    *at++ = '"';
    // A negative style means none, and the cell then falls back to format 0.
    if (style >= 0) {
        at = put(at, " s=\""sv);
        at = std::to_chars(at, at + 12, style + 1).ptr;
        *at++ = '"';
    }
    return at;
}

// Cells go out in the order of the calls, and the format wants them from left to right, so callers
// must pass rising columns within a row.
void SheetRows::text(std::uint32_t column, std::uint32_t text, int style) {
    if (text == TextPool::kEmpty && style < 0) return;
    char cell[kCellBytes];
    char* at = cell_start(cell, column, style);
    if (at == nullptr) return;
    // A styled cell without text is still written, so that its fill or border shows.
    if (text == TextPool::kEmpty) {
        at = put(at, "/>"sv);
    } else {
        at = put(at, " t=\"s\"><v>"sv);
        // The index is asked for only after cell_start has accepted the cell, so a refused cell is
        // not counted as a reference.
        at = std::to_chars(at, at + 12, sink_.listed_index(text)).ptr;
        at = put(at, "</v></c>"sv);
    }
    sink_.buffer.append(cell, at);
}

void SheetRows::whole(std::uint32_t column, std::int64_t number, int style) {
    char cell[kCellBytes];
    char* at = cell_start(cell, column, style);
    if (at == nullptr) return;
    // Without a type attribute the value is read as a number. The longest one, the lowest 64-bit
    // number, takes 20 characters of the 24 allowed.
    at = put(at, "><v>"sv);
    at = std::to_chars(at, at + 24, number).ptr;
    at = put(at, "</v></c>"sv);
    sink_.buffer.append(cell, at);
}

void SheetRows::end_row() {
    if (row_open_) sink_.buffer += "</row>";
    row_open_ = false;
    // The number rises for a row without cells too; the next written row carries its own number,
    // so the gap shows as an empty row.
    ++row_;
    flush_if_full();
}

void SheetRows::flush_if_full() {
    if (sink_.buffer.size() < kFlushBytes) return;
    sink_.zip.write(sink_.buffer);
    sink_.buffer.clear();
}

// ---- BulkWorkbook ---------------------------------------------------------------------------

struct BulkWorkbook::State {
    // The pool must be complete by now and outlive the workbook: `listed` gets one entry per text
    // here and does not grow later. If the file already has a problem, the zip writer gets an
    // empty path.
    State(const std::string& path, const TextPool& texts)
        : file(std::make_unique<PendingFile>(path)),
          zip(file->problem() ? std::string() : file->temporary_path()),
          sink{zip, texts, std::vector<std::uint32_t>(texts.size(), kNotListed), {}, 0, {},
               {},  {}} {}

    // The order of these members matters: the zip writer takes its path from the file, and the
    // sink refers to the zip writer.
    std::unique_ptr<PendingFile> file;
    package::ZipWriter zip;
    SheetRows::Sink sink;
    std::vector<std::string> sheet_names;
    std::vector<QString> name_keys;
    std::vector<CellStyle> styles;
    bool closed = false;

    void put_part(const std::string& name, std::string_view xml) {
        zip.begin_entry(name);
        zip.write(xml);
        zip.end_entry();
    }

    // Runs after the last sheet, because the indexes and both counts are final only then. Items
    // are written in list_order, so the place of each one equals the index its cells hold.
    void put_shared_strings() {
        std::string& out = sink.buffer;
        out.assign(kXmlDeclaration);
        out += "<sst xmlns=\"" + std::string(kMainNamespace) + "\" count=\"";
        append_number(out, sink.references);
        out += "\" uniqueCount=\"";
        append_number(out, sink.list_order.size());
        out += "\">";
        zip.begin_entry("xl/sharedStrings.xml");
        for (const std::uint32_t text : sink.list_order) {
            append_string_item(out, sink.texts.text(text));
            // Tested after each item, so a large pool goes out in portions as the rows do.
            if (out.size() >= kFlushBytes) {
                zip.write(out);
                out.clear();
            }
        }
        out += "</sst>";
        zip.write(out);
        out.clear();
        zip.end_entry();
    }

    std::optional<std::string> finish() {
        closed = true;
        // A workbook needs at least one sheet. This comes before the parts below, which take their
        // sheet list from sheet_names.
        if (sheet_names.empty()) add_empty_sheet();
        put_shared_strings();
        put_part("xl/styles.xml", styles_xml(styles));
        put_part("xl/workbook.xml", workbook_xml(sheet_names));
        put_part("xl/_rels/workbook.xml.rels", workbook_relationships_xml(sheet_names.size()));
        put_part("_rels/.rels", package_relationships_xml());
        put_part("[Content_Types].xml", content_types_xml(sheet_names.size()));
        // A failure of the zip writer comes before a refused sheet or cell, and either one makes
        // the caller discard the file.
        if (auto failure = zip.finish()) return failure;
        return sink.failure;
    }

    void add_empty_sheet() {
        sheet_names.push_back(ResultWorkbook::kDefaultSheet);
        put_part("xl/worksheets/sheet1.xml", std::string(kXmlDeclaration) + "<worksheet xmlns=\"" +
                                                 std::string(kMainNamespace) +
                                                 "\"><sheetData/></worksheet>");
    }
};

BulkWorkbook::BulkWorkbook(const std::string& path, const TextPool& texts)
    : state_(std::make_unique<State>(path, texts)) {}

// Defined here because State is a complete type only in this file, and destroying the pointer to
// it needs that.
BulkWorkbook::~BulkWorkbook() = default;

// Equal styles share one number. Styles are written on closing, so new ones can be added between
// sheets or while a sheet is being filled.
int BulkWorkbook::add_style(const CellStyle& style) {
    auto& styles = state_->styles;
    const auto found = std::find(styles.begin(), styles.end(), style);
    if (found != styles.end()) return static_cast<int>(found - styles.begin());
    styles.push_back(style);
    return static_cast<int>(styles.size() - 1);
}

void BulkWorkbook::add_sheet(const std::string& name, const std::function<void(SheetRows&)>& fill) {
    State& s = *state_;
    // Nothing is recorded here: a problem with the file is returned by close_pending().
    if (s.file->problem() || s.closed) return;
    const QString key = name_key(name);
    // A refused sheet is never filled, and the refusal makes the whole workbook fail on closing,
    // not just that sheet.
    if (!acceptable_sheet_name(name) ||
        std::find(s.name_keys.begin(), s.name_keys.end(), key) != s.name_keys.end())
        return s.sink.fail("sheet name refused: " + name);
    // The name is added before the entry is opened, so that the size of the list is this sheet's
    // number, counted from 1.
    s.sheet_names.push_back(name);
    s.name_keys.push_back(key);
    s.zip.begin_entry("xl/worksheets/sheet" + std::to_string(s.sheet_names.size()) + ".xml");
    std::string& out = s.sink.buffer;
    out.assign(kXmlDeclaration);
    out += "<worksheet xmlns=\"" + std::string(kMainNamespace) + "\"><sheetData>";
    SheetRows rows(s.sink);
    // The rows write into the same buffer as `out` and may flush it on the way. `fill` must end
    // its last row, or the closing tags would land inside an open row.
    fill(rows);
    out += "</sheetData></worksheet>";
    s.zip.write(out);
    out.clear();
    s.zip.end_entry();
}

WrittenFile BulkWorkbook::close_pending() {
    State& s = *state_;
    // Tested before the file is used, since a successful close has moved it away and left a null
    // pointer.
    if (s.closed || !s.file)
        return SaveError{SaveErrorKind::General, "the workbook was closed before"};
    if (s.file->problem()) return *s.file->problem();
    // The package is finished in the temporary file; the caller who receives the pending file
    // decides when to commit it.
    if (auto failure = s.finish()) return s.file->discard(*failure);
    return std::move(s.file);
}

std::optional<SaveError> BulkWorkbook::close() {
    WrittenFile written = close_pending();
    if (auto* failure = std::get_if<SaveError>(&written)) return *failure;
    // Reached only with a complete package, so an incomplete one is never committed to the target.
    return std::get<std::unique_ptr<PendingFile>>(written)->commit();
}

}  // namespace sornela
