#include "tables/xlsx/package.h"

#include <unordered_map>

#include "tables/xlsx/archive.h"
#include "tables/xlsx/read_failure.h"
#include "tables/xlsx/xml_reader.h"

namespace sornela::xlsx {

namespace {

struct Relationship {
    std::string type;
    std::string target;
};

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string rels_part_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Relationships of a part by id; internal targets resolved, external ones left out.
std::unordered_map<std::string, Relationship> read_relationships(const Archive& archive,
                                                                 std::string_view part) {
    std::unordered_map<std::string, Relationship> result;
    const std::string rels_part = rels_part_of(part);
    if (!archive.contains(rels_part)) return result;
    const std::string xml = archive.read(rels_part);
    XmlReader reader(xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e != XmlReader::Event::StartElement || reader.name() != "Relationship") continue;
        if (reader.attribute("TargetMode") == "External") continue;
        std::string id(reader.attribute("Id"));
        std::string type(reader.attribute("Type"));
        std::string target = resolve_target(part, reader.attribute("Target"));
        result.emplace(std::move(id), Relationship{std::move(type), std::move(target)});
    }
    return result;
}

std::string office_document_part(const Archive& archive) {
    for (const auto& [id, rel] : read_relationships(archive, ""))
        if (ends_with(rel.type, "/officeDocument")) return rel.target;
    throw ReadFailure("the package holds no workbook");
}

bool is_true(std::string_view flag) { return flag == "1" || flag == "true"; }

}  // namespace

std::string resolve_target(std::string_view source_part, std::string_view target) {
    std::vector<std::string_view> segments;
    auto push_path = [&segments](std::string_view path) {
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view segment = path.substr(0, slash);
            path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
            if (segment.empty() || segment == ".") continue;
            if (segment == "..") {
                if (segments.empty()) throw ReadFailure("relationship target outside the package");
                segments.pop_back();
            } else {
                segments.push_back(segment);
            }
        }
    };
    if (target.empty()) throw ReadFailure("empty relationship target");
    if (target.front() != '/') {
        const std::size_t slash = source_part.rfind('/');
        if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
    }
    push_path(target);
    std::string out;
    for (std::string_view s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    if (out.empty()) throw ReadFailure("empty relationship target");
    return out;
}

PackageInfo read_package_info(const Archive& archive) {
    const std::string workbook_part = office_document_part(archive);
    const auto relationships = read_relationships(archive, workbook_part);
    PackageInfo info;
    for (const auto& [id, rel] : relationships) {
        if (ends_with(rel.type, "/sharedStrings")) info.shared_strings_part = rel.target;
        if (ends_with(rel.type, "/styles")) info.styles_part = rel.target;
    }
    const std::string xml = archive.read(workbook_part);
    XmlReader reader(xml);
    for (auto e = reader.next(); e != XmlReader::Event::End; e = reader.next()) {
        if (e != XmlReader::Event::StartElement) continue;
        // Extensions carry elements of the same local name deeper down (x15:workbookPr).
        if (reader.name() == "workbookPr" && reader.depth() == 2) {
            info.date1904 = is_true(reader.attribute("date1904"));
        } else if (reader.name() == "sheet" && reader.depth() == 3) {
            SheetEntry sheet;
            sheet.name = reader.attribute("name");
            sheet.hidden = !reader.attribute("state").empty() && reader.attribute("state") != "visible";
            const auto rel = relationships.find(std::string(reader.attribute("id")));
            if (rel == relationships.end()) throw ReadFailure("sheet without a part: " + sheet.name);
            sheet.part = rel->second.target;
            info.sheets.push_back(std::move(sheet));
        }
    }
    return info;
}

}  // namespace sornela::xlsx
