/*
 * Builds, as strings, the XML parts that tie a workbook package together: the content type of each
 * part, the links from the package to the workbook and from the workbook to its sheets, styles and
 * shared texts, and the document properties. Each function returns one whole part and keeps no
 * state, so the order of calls does not matter. What binds them is the numbering: the sheet at
 * position i of the names, counted from 1, has file number i, sheetId i and relationship "rId{i}".
 * The names and the sheet count passed to the different functions therefore have to describe the
 * same sheets in the same order.
 */
#include "tables/xlsx/writer_parts.h"

#include <QDateTime>
#include <QString>

#include "package/xml_escape.h"
#include "tables/xlsx/writer_xml.h"

namespace sornela::xlsx {

// The name is relative to the package root and has no leading slash; content_types puts the slash
// in front, and workbook_relationships spells the same file relative to xl/. A change of the
// pattern has to be made in both places.
std::string sheet_part_name(std::size_t number) {
    return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

// The two defaults go by file extension, and an override gives a single part its own type. With 2
// sheets, 1 drawing and 3 charts the loops declare sheet1, sheet2, drawing1 and chart1 to chart3;
// a count of 0 declares nothing of that kind.
std::string content_types(std::size_t sheets, std::size_t drawings, std::size_t charts) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (std::size_t i = 1; i <= sheets; ++i) {
        xml += "<Override PartName=\"/";
        xml += sheet_part_name(i);
        xml +=
            "\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    for (std::size_t i = 1; i <= drawings; ++i) {
        xml += "<Override PartName=\"/xl/drawings/drawing";
        append_number(xml, i);
        xml += ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    }
    for (std::size_t i = 1; i <= charts; ++i) {
        xml += "<Override PartName=\"/xl/charts/chart";
        append_number(xml, i);
        xml +=
            ".xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>";
    }
    // The shared strings are declared whatever the counts are, just as workbook_relationships
    // links them for every workbook.
    xml +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
    return xml;
}

// The targets are relative to the package root. These ids form a set of their own, so "rId1" here
// is the workbook and does not clash with the "rId1" of the first sheet in workbook_relationships.
std::string package_relationships() {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    return xml;
}

// The number of sheets is written twice, as the count beside the "Worksheets" heading and as the
// size of the list of titles. Both come from names.size() and have to equal the number of entries
// the loop writes: three names give 3, 3 and three entries.
std::string application_properties(const std::vector<std::string>& names) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
        "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" "
        "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
        "<vt:variant><vt:i4>";
    append_number(xml, names.size());
    xml += "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"";
    append_number(xml, names.size());
    xml += "\" baseType=\"lpstr\">";
    for (const std::string& name : names) {
        xml += "<vt:lpstr>";
        package::append_office_text(xml, name);
        xml += "</vt:lpstr>";
    }
    xml +=
        "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
        "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
        "<AppVersion>12.0000</AppVersion></Properties>";
    return xml;
}

// The clock is read once, so the creation and modification times are the same even if a second
// passes while the part is built. The "Z" in the format is a literal that marks UTC, which holds
// because the time is taken in UTC.
std::string core_properties() {
    const std::string now = QDateTime::currentDateTimeUtc()
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                                .toStdString();
    std::string xml = kXmlDeclaration;
    xml +=
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    xml += now;
    xml += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    xml += now;
    xml += "</dcterms:modified></cp:coreProperties>";
    return xml;
}

// The order of the names is the order of the tabs. The first name gets sheetId 1 and "rId1", which
// workbook_relationships resolves to worksheets/sheet1.xml.
std::string workbook_part(const std::vector<std::string>& names) {
    std::string xml = kXmlDeclaration;
    xml += "<workbook xmlns=\"";
    xml += kMainNamespace;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipsNamespace;
    xml +=
        "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" "
        "rupBuild=\"4505\"/><workbookPr defaultThemeVersion=\"124226\"/><bookViews>"
        "<workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" "
        "windowHeight=\"9660\"/></bookViews><sheets>";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name stands inside a double-quoted attribute, so double quotes in it have to be
        // escaped as well; an unescaped one would end the attribute early.
        xml += "<sheet name=\"";
        package::append_escaped(xml, names[i], package::QuoteEscapes::Double);
        xml += "\" sheetId=\"";
        append_number(xml, i + 1);
        xml += "\" r:id=\"rId";
        append_number(xml, i + 1);
        xml += "\"/>";
    }
    // fullCalcOnLoad asks the spreadsheet program to recalculate the formulas when it opens the
    // workbook.
    xml += "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return xml;
}

// The sheets take the first ids because workbook_part refers to them as "rId1" onwards; styles and
// shared strings follow. Two sheets give rId1 and rId2 for the sheets, rId3 for the styles and
// rId4 for the shared strings.
std::string workbook_relationships(std::size_t sheets) {
    std::string xml = kXmlDeclaration;
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Appends straight to xml, so the entries stand in the order of the calls. The target is
    // written unescaped, which suits the fixed names passed below; it is relative to the folder of
    // the workbook part, hence no "xl/".
    const auto relationship = [&](std::size_t id, const char* type, const std::string& target) {
        xml += "<Relationship Id=\"rId";
        append_number(xml, id);
        xml += "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        xml += type;
        xml += "\" Target=\"";
        xml += target;
        xml += "\"/>";
    };
    for (std::size_t i = 1; i <= sheets; ++i)
        relationship(i, "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
    relationship(sheets + 1, "styles", "styles.xml");
    relationship(sheets + 2, "sharedStrings", "sharedStrings.xml");
    xml += "</Relationships>";
    return xml;
}

}  // namespace sornela::xlsx
