/*
 * Reads the workbook part and its relationships into a list of sheets with their part names, the
 * date system, and the parts for styles and shared strings. Relationships are read first, because
 * each sheet element names its part only by a relationship id that is looked up in the map built
 * from them. A package without a workbook part, or a sheet whose id leads nowhere, ends the
 * reading with a ReadFailure.
 */
#include "tables/xlsx/package.h"

#include <unordered_map>

#include "package/archive.h"
#include "package/read_failure.h"
#include "package/relationships.h"
#include "package/utf8.h"
#include "package/xml_reader.h"

namespace sornela::xlsx {

using package::Archive;
using package::ReadFailure;
using package::XmlReader;

namespace {

bool is_true(std::string_view flag) { return flag == "1" || flag == "true"; }

}  // namespace

PackageInfo read_package_info(const Archive& archive) {
    const auto workbook_part = package::office_document_part(archive);
    if (!workbook_part) throw ReadFailure("the package holds no workbook");
    std::unordered_map<std::string, std::string> sheet_parts;  // by relationship id
    PackageInfo info;
    for (package::Relationship& rel : package::read_relationships(archive, *workbook_part)) {
        // External targets lie outside the package, so a sheet that refers to one is reported
        // below as having no part.
        if (rel.external) continue;
        if (rel.is("sharedStrings")) info.shared_strings_part = rel.target;
        if (rel.is("styles")) info.styles_part = rel.target;
        // The id and target are moved out here, so the copies of the target above must come first.
        // If an id repeats, the first entry stays.
        sheet_parts.emplace(std::move(rel.id), std::move(rel.target));
    }
    const std::string xml = archive.read(*workbook_part);
    XmlReader reader(xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e != XmlReader::Event::StartElement) continue;
        // Extensions carry elements of the same local name deeper down (x15:workbookPr).
        if (reader.name() == "workbookPr" && reader.depth() == 2) {
            info.date1904 = is_true(reader.attribute("date1904"));
        } else if (reader.name() == "sheet" && reader.depth() == 3) {
            SheetEntry sheet;
            sheet.name = package::valid_utf8(reader.attribute("name"));
            // A sheet without a state is visible; every state other than "visible" counts as
            // hidden, "veryHidden" included.
            sheet.hidden =
                !reader.attribute("state").empty() && reader.attribute("state") != "visible";
            const auto part = sheet_parts.find(std::string(reader.attribute("id")));
            if (part == sheet_parts.end()) throw ReadFailure("sheet without a part: " + sheet.name);
            sheet.part = part->second;
            info.sheets.push_back(std::move(sheet));
        }
    }
    return info;
}

}  // namespace sornela::xlsx
