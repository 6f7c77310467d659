// Feeds arbitrary bytes to the parsers of the package's XML parts directly, past the archive
// checks that stop most mutations of whole workbooks: the first byte picks the part.
#include <cstdint>
#include <string>
#include <string_view>

#include "package/read_failure.h"
#include "package/utf8.h"
#include "package/xml_escape.h"
#include "package/xml_reader.h"
#include "tables/xlsx/shared_strings.h"
#include "tables/xlsx/sheet_cells.h"
#include "tables/xlsx/styles.h"

using namespace sornela::xlsx;
using sornela::package::ReadFailure;

namespace {

// Whatever a shared string holds, our writer spells it in XML characters only, and reading that
// back gives the same text.
void check_written_back(const std::string& text) {
    std::string spelt;
    sornela::package::append_office_text(spelt, text);
    if (!sornela::package::is_xml_text(spelt)) __builtin_trap();
    const auto read = parse_shared_strings("<sst><si><t>" + spelt + "</t></si></sst>");
    if (read.size() != 1 || read.front() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 4) {
            case 0:
                for (const std::string& text : parse_shared_strings(xml)) check_written_back(text);
                break;
            case 1:
                (void)parse_styles(xml);
                break;
            case 2:
                (void)classify_format_code(xml);
                break;
            default: {
                const auto strings = shared_string_values({"a", "б"});
                const CellFormats formats(std::vector<NumberKind>{
                    NumberKind::Plain, NumberKind::DateTime, NumberKind::TimeOfDay});
                (void)parse_sheet_cells(
                    xml, SheetContext{strings, formats, (data[0] & 4) != 0, (data[0] & 8) != 0});
            }
        }
    } catch (const ReadFailure&) {
    }
    return 0;
}
