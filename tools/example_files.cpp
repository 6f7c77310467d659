// Makes the worked examples of the tabs from their readable sources: every "NAME.tsv" becomes the
// workbook "NAME.xlsx", every "NAME.docx.txt" the Word template "NAME.docx"; other files are
// copied as they are.
//
//     example_files SOURCE_FOLDER TARGET_FOLDER
//
// A sheet source holds one row per line, cells separated by tabs; a line "[Name]" starts a sheet
// of that name (without one the workbook has the single sheet "Лист1"). A cell of digits is a
// whole number, digits with a decimal point a fractional one, "YYYY-MM-DD" a date; a leading "'"
// keeps the rest as text, as in a spreadsheet. The first row of each sheet is bold.
//
// A template source holds one paragraph per line; a line starting with "# " is a bold, centred
// heading.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "package/xml_escape.h"
#include "package/zip_writer.h"
#include "tables/result_workbook.h"

namespace {

using sornela::ResultSheet;
using sornela::ResultWorkbook;
using sornela::Value;

const char* const kDefaultSheet = "Лист1";
const QString kSheetSource = QStringLiteral(".tsv");
const QString kTemplateSource = QStringLiteral(".docx.txt");

QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QStringList lines_of(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A cell as a spreadsheet would take it when typed.
Value cell_value(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^-?(0|[1-9][0-9]{0,14})$"));
    static const QRegularExpression fractional(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    static const QRegularExpression date(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    if (text.startsWith(QLatin1Char('\''))) return text.mid(1).toStdString();
    if (whole.match(text).hasMatch()) return static_cast<std::int64_t>(text.toLongLong());
    if (fractional.match(text).hasMatch()) return text.toDouble();
    if (const QRegularExpressionMatch parts = date.match(text); parts.hasMatch())
        return sornela::DateTime::from_parts(parts.captured(1).toInt(), parts.captured(2).toInt(),
                                             parts.captured(3).toInt());
    return text.toStdString();
}

// Widths that show the longest text of each column.
void fit_columns(ResultSheet& sheet, const std::map<std::uint32_t, int>& longest) {
    for (const auto& [column, length] : longest)
        sheet.set_column_width(column, std::min(60, length + 2));
}

bool make_workbook(const QString& source, const QString& target) {
    ResultWorkbook workbook;
    sornela::CellStyle heading;
    heading.bold = true;
    const int bold = workbook.add_style(heading);
    ResultSheet* sheet = nullptr;
    std::uint32_t row = 0;
    std::map<std::uint32_t, int> longest;
    const auto start_sheet = [&](const QString& name) {
        if (sheet) fit_columns(*sheet, longest);
        sheet = &workbook.create_sheet(name.toStdString());
        row = 0;
        longest.clear();
    };
    for (const QString& line : lines_of(read_text(source))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            start_sheet(line.mid(1, line.size() - 2));
            continue;
        }
        if (!sheet) start_sheet(QString::fromUtf8(kDefaultSheet));
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (std::uint32_t column = 0; column < cells.size(); ++column) {
            if (cells[column].isEmpty()) continue;
            sheet->set(row, column, cell_value(cells[column]));
            if (row == 0) sheet->set_style(row, column, bold);
            longest[column] = std::max(longest[column], static_cast<int>(cells[column].size()));
        }
        ++row;
    }
    if (sheet) fit_columns(*sheet, longest);
    workbook.remove_sheet(ResultWorkbook::kDefaultSheet);
    return !workbook.save(target.toStdString());
}

std::string paragraph_xml(const QString& line) {
    const bool heading = line.startsWith(QStringLiteral("# "));
    std::string text;
    sornela::package::append_office_text(text, (heading ? line.mid(2) : line).toStdString());
    std::string xml = "<w:p>";
    if (heading) xml += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    xml += "<w:r>";
    if (heading) xml += "<w:rPr><w:b/></w:rPr>";
    return xml + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
const char* const kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
const char* const kDocumentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "</Relationships>";
// An A4 page with margins of 2 cm, 1.5 cm at the right.
const char* const kSection =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" "
    "w:bottom=\"1134\" w:left=\"1134\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
    "</w:sectPr>";

bool make_template(const QString& source, const QString& target) {
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    for (const QString& line : lines_of(read_text(source))) document += paragraph_xml(line);
    document += std::string(kSection) + "</w:body></w:document>";

    sornela::package::ZipWriter zip(target.toStdString());
    using sornela::package::deflate_part;
    zip.add("[Content_Types].xml", deflate_part(kContentTypes));
    zip.add("_rels/.rels", deflate_part(kPackageRelationships));
    zip.add("word/document.xml", deflate_part(document));
    zip.add("word/_rels/document.xml.rels", deflate_part(kDocumentRelationships));
    return !zip.close();
}

// Makes the file of a source at `target`, the source's place in the target folder.
bool make_file(const QString& source, const QString& target) {
    if (target.endsWith(kTemplateSource))
        return make_template(source,
                             target.chopped(kTemplateSource.size()) + QStringLiteral(".docx"));
    if (target.endsWith(kSheetSource))
        return make_workbook(source, target.chopped(kSheetSource.size()) + QStringLiteral(".xlsx"));
    QFile::remove(target);
    return QFile::copy(source, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: example_files SOURCE_FOLDER TARGET_FOLDER\n", stderr);
        return 2;
    }
    const QDir source(QString::fromUtf8(argv[1]));
    const QDir target(QString::fromUtf8(argv[2]));
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = source.relativeFilePath(path);
        const QString made = target.filePath(relative);
        if (!QDir().mkpath(QFileInfo(made).path()) || !make_file(path, made)) {
            std::fprintf(stderr, "example_files: cannot make %s\n", made.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
