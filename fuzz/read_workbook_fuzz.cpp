// Feeds arbitrary bytes to the workbook reader: every sheet in every reading mode, and the
// cell-level access. Any outcome but a table or a read failure is a finding.
#include <cstdint>
#include <string>

#include "tables/read_sheet.h"
#include "tables/workbook.h"

using namespace sornela;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (FormulaReading formulas : {FormulaReading::SavedResults, FormulaReading::FormulaText}) {
        auto cells = Workbook::open_bytes(bytes, formulas);
        if (!cells) return 0;
        for (const std::string& name : cells->sheet_names()) (void)cells->range(name, "A1:D20");
    }
    const ReadMode modes[] = {ReadMode::Text, ReadMode::TextKeepBlanks, ReadMode::Typed,
                              ReadMode::TypedKeepBlanks};
    for (ReadMode mode : modes) {
        auto workbook = Workbook::open_bytes(bytes);
        if (!workbook) return 0;
        const std::vector<std::string> names = workbook->sheet_names();
        for (const std::string& name : names) {
            ReadOptions options;
            options.sheet = name;
            options.mode = mode;
            const auto table = read_sheet(*workbook, options);
            if (table)
                for (const Column& c : table->columns())
                    for (const Value& v : c.values()) (void)v.to_text();
        }
    }
    return 0;
}
