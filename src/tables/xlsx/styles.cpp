/*
 * Works out from the styles XML whether the numbers of a cell format are plain numbers, date-times
 * or times of day. Each format's number format id is resolved while the XML is read, first against
 * the codes declared there and then against the built-in ids. The result is a list indexed by cell
 * format, which the sheet parser asks for each cell's kind before it converts the stored number.
 */
#include "tables/xlsx/styles.h"

#include <cctype>
#include <charconv>
#include <string>
#include <unordered_map>

#include "package/read_failure.h"
#include "package/xml_reader.h"

namespace sornela::xlsx {

using package::ReadFailure;
using package::XmlReader;

namespace {

int to_int(std::string_view text) {
    // from_chars leaves the value alone when it fails, so a missing or unreadable id stays -1,
    // which lies in no built-in range.
    int value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "[h]", "[mm]", "[ss]": elapsed hours, minutes or seconds.
bool is_elapsed_bracket(std::string_view inside) {
    if (inside.empty()) return false;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(inside.front())));
    if (first != 'h' && first != 'm' && first != 's') return false;
    // The first letter is not enough: the colour in "[Magenta]" starts with m too, but its second
    // letter rules it out.
    for (char c : inside)
        if (std::tolower(static_cast<unsigned char>(c)) != first) return false;
    return true;
}

// The letters of the code that act as format tokens, lower-cased: quoted text, escaped
// characters, fill and padding characters, colours and locales are left out.
std::string format_letters(std::string_view code) {
    std::string letters;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            // With no closing quote the rest of the code counts as quoted, and the loop ends.
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            const std::string_view inside =
                code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1);
            if (is_elapsed_bracket(inside))
                letters +=
                    static_cast<char>(std::tolower(static_cast<unsigned char>(inside.front())));
            i = end == std::string_view::npos ? code.size() : end;
        } else if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
            // Left in, the M of the marker would pass for a month or minute.
            i += 4;
        } else if (code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p") {
            i += 2;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return letters;
}

}  // namespace

NumberKind classify_format_code(std::string_view code) {
    if (code == "General" || code == "@") return NumberKind::Plain;
    const std::string letters = format_letters(code);
    const bool has_date = letters.find_first_of("dy") != std::string::npos;
    const bool has_time = letters.find_first_of("hs") != std::string::npos;
    const bool has_month_or_minute = letters.find('m') != std::string::npos;
    // An m alone is ambiguous: "mmm" is a month and gives DateTime, while "[h]:mm" leaves "hmm",
    // where the h makes it minutes and the kind TimeOfDay. A day or year decides for DateTime
    // whatever else is there.
    if (has_date || (has_month_or_minute && !has_time)) return NumberKind::DateTime;
    if (has_time) return NumberKind::TimeOfDay;
    return NumberKind::Plain;
}

NumberKind classify_builtin_format(int id) {
    // Id 22 stands apart from the run 14 to 17 because it shows a date together with a time.
    if ((id >= 14 && id <= 17) || id == 22) return NumberKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberKind::TimeOfDay;
    return NumberKind::Plain;
}

// A cell that names no format asks for index 0, so that index must work even when the list is
// empty; other indexes past the end throw.
NumberKind CellFormats::kind(std::size_t style_index) const {
    if (style_index < kinds_.size()) return kinds_[style_index];
    // A workbook without styles uses the default format for every cell.
    if (kinds_.empty() && style_index == 0) return NumberKind::Plain;
    throw ReadFailure("cell format index out of range");
}

CellFormats parse_styles(std::string_view xml) {
    std::unordered_map<int, NumberKind> custom;
    std::vector<NumberKind> kinds;
    XmlReader reader(xml);
    bool in_cell_xfs = false;
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e == XmlReader::Event::EndElement && reader.name() == "cellXfs") in_cell_xfs = false;
        if (e != XmlReader::Event::StartElement) continue;
        if (reader.name() == "numFmt") {
            const int id = to_int(reader.attribute("numFmtId"));
            custom[id] = classify_format_code(reader.attribute("formatCode"));
        } else if (reader.name() == "cellXfs") {
            // Only the xf elements in here are counted: those of cellStyleXfs would shift the
            // indexes that cells use.
            in_cell_xfs = true;
        } else if (in_cell_xfs && reader.name() == "xf") {
            const int id = to_int(reader.attribute("numFmtId"));
            const auto found = custom.find(id);
            // A declared code wins over the built-in meaning of its id. The lookup happens at
            // once, so numFmt elements must come before cellXfs; an id such as 164 not yet
            // declared would come out Plain.
            kinds.push_back(found != custom.end() ? found->second : classify_builtin_format(id));
        }
    }
    return CellFormats(std::move(kinds));
}

}  // namespace sornela::xlsx
