/*
 * Reads the charts of a saved workbook by following relationships from part to part. saved_charts
 * goes from the workbook through sheet and drawing to each chart, with related_part turning an id
 * into a part name, parsed loading that part and chart_of picking out what tests compare. A part
 * that is absent or not XML is recorded as a test failure and the walk goes on with what could be
 * loaded.
 */
#include "support/saved_charts.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "package/archive.h"

namespace sornela::testing {

namespace {

pugi::xml_document parsed(const package::Archive& archive, const std::string& name) {
    pugi::xml_document document;
    if (!archive.contains(name)) {
        ADD_FAILURE() << "no part " << name;
        return document;
    }
    // EXPECT_TRUE and ADD_FAILURE do not stop the test, so callers still get a document; lookups
    // in an empty one give null nodes and empty strings.
    EXPECT_TRUE(document.load_string(archive.read(name).c_str())) << name;
    return document;
}

// The part a relationship of a part points to, its target taken relative to the part's folder.
std::string related_part(const package::Archive& archive, const std::string& part,
                         const std::string& id) {
    const auto slash = part.rfind('/');
    std::string folder = part.substr(0, slash);
    const std::string relationships = folder + "/_rels/" + part.substr(slash + 1) + ".rels";
    const pugi::xml_document document = parsed(archive, relationships);
    std::string target = document.document_element()
                             .find_child_by_attribute("Relationship", "Id", id.c_str())
                             .attribute("Target")
                             .value();
    // Each "../" drops one folder. From xl/worksheets/sheet1.xml, the target
    // ../drawings/drawing1.xml shortens the folder to xl and gives xl/drawings/drawing1.xml.
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        folder = folder.substr(0, folder.rfind('/'));
    }
    return folder + "/" + target;
}

SavedChart chart_of(const pugi::xml_document& document) {
    SavedChart chart;
    const pugi::xml_node bar_chart = document.select_node("//c:barChart").node();
    // Without a c:barChart the node is null, so direction and categories stay empty and no series
    // are added.
    chart.direction = bar_chart.child("c:barDir").attribute("val").value();
    // A title may be split over several runs; their texts are joined with nothing between them.
    for (const pugi::xpath_node& t : document.select_nodes("//c:title//a:t"))
        chart.title += t.node().text().get();
    chart.categories = bar_chart.select_node("c:ser/c:cat//c:f").node().text().get();
    for (pugi::xml_node series : bar_chart.children("c:ser")) {
        // Both lists grow once per series, with an empty string where a formula is absent, so the
        // same index means the same series in each.
        chart.series.push_back(series.select_node("c:val//c:f").node().text().get());
        chart.names.push_back(series.select_node("c:tx//c:f").node().text().get());
    }
    return chart;
}

}  // namespace

std::map<std::string, std::vector<SavedChart>> saved_charts(const std::string& path) {
    const auto archive = package::Archive::open_file(path);
    std::map<std::string, std::vector<SavedChart>> charts;
    const std::string workbook = "xl/workbook.xml";
    const pugi::xml_document book = parsed(archive, workbook);
    for (pugi::xml_node sheet : book.document_element().child("sheets").children("sheet")) {
        const std::string sheet_part =
            related_part(archive, workbook, sheet.attribute("r:id").value());
        const pugi::xml_document sheet_xml = parsed(archive, sheet_part);
        const pugi::xml_node drawing = sheet_xml.document_element().child("drawing");
        // A sheet without a drawing gets no key in the map, and neither does one whose drawing
        // holds no chart, since the key is made only when a chart is added.
        if (!drawing) continue;
        const std::string drawing_part =
            related_part(archive, sheet_part, drawing.attribute("r:id").value());
        const pugi::xml_document drawing_xml = parsed(archive, drawing_part);
        // The query selects the attributes themselves, hence frame.attribute() below. They point
        // into drawing_xml, which must outlive the loop.
        for (const pugi::xpath_node& frame : drawing_xml.select_nodes("//c:chart/@r:id")) {
            const std::string chart_part =
                related_part(archive, drawing_part, frame.attribute().value());
            charts[sheet.attribute("name").value()].push_back(
                chart_of(parsed(archive, chart_part)));
        }
    }
    return charts;
}

}  // namespace sornela::testing
