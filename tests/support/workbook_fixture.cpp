/*
 * Builds workbook packages for tests and keeps the files of each test in a temporary folder of its
 * own. The fixture's setters just record sheets, replaced parts and removed parts; parts() turns
 * that record into XML, bytes() zips the result and save() writes it to disk. The helpers that
 * create files or folders get their place from test_folder(), so the same file name in two tests
 * does not clash. The rest lists folders, forges the start of an old binary workbook and spells
 * out messages that tests compare with.
 */
#include "support/workbook_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "package/xml_escape.h"

namespace sornela::testing {

const char* const WorkbookFixture::kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="4"><numFmt numFmtId="164" formatCode="dd\.mm\.yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="0000"/><numFmt numFmtId="166" formatCode="[h]:mm:ss"/><numFmt numFmtId="167" formatCode="[$-419]mmm\ yy;@"/></numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>
<borders count="1"><border/></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="8"><xf numFmtId="0" xfId="0"/><xf numFmtId="14" xfId="0"/><xf numFmtId="20" xfId="0"/><xf numFmtId="164" xfId="0"/><xf numFmtId="165" xfId="0"/><xf numFmtId="166" xfId="0"/><xf numFmtId="10" xfId="0"/><xf numFmtId="167" xfId="0"/></cellXfs>
</styleSheet>)";

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" +
           target + "\"/>";
}

}  // namespace

// Double quotes are escaped as well, since parts() puts sheet names into attributes delimited by
// them.
std::string escape_xml(const std::string& text) {
    std::string out;
    package::append_escaped(out, text, package::QuoteEscapes::Double);
    return out;
}

// Item order is the numbering: a cell of type "s" refers to strings[0] as 0. Without
// xml:space="preserve" spaces at the ends of a text could be dropped by a reader.
std::string shared_strings_xml(const std::vector<std::string>& strings) {
    std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + kMain + "\">";
    for (const std::string& s : strings)
        xml += "<si><t xml:space=\"preserve\">" + escape_xml(s) + "</t></si>";
    return xml + "</sst>";
}

// The order of calls numbers the sheets, the first becoming sheet1.xml. The data and the XML after
// it go into the part unescaped, so they must be well-formed already; the name is plain text and
// is escaped in parts().
WorkbookFixture& WorkbookFixture::sheet(const std::string& name, const std::string& sheet_data,
                                        const std::string& after, bool hidden) {
    sheets_.push_back({name, sheet_data, after, hidden});
    return *this;
}

// Stored as an override, which is also what makes parts() add the relationship to the shared
// strings.
WorkbookFixture& WorkbookFixture::shared_strings(const std::vector<std::string>& strings) {
    return part("xl/sharedStrings.xml", shared_strings_xml(strings));
}

// Takes effect through the generated workbook.xml, so it is lost when part() replaces that part.
WorkbookFixture& WorkbookFixture::date1904() {
    date1904_ = true;
    return *this;
}

// A second call for the same name replaces the first content.
WorkbookFixture& WorkbookFixture::part(const std::string& name, const std::string& content) {
    overrides_[name] = content;
    return *this;
}

// Removal wins over part() whatever the order of the calls. Relationships that point to the part
// stay, which gives a package with a dangling target.
WorkbookFixture& WorkbookFixture::without_part(const std::string& name) {
    removed_.push_back(name);
    return *this;
}

std::map<std::string, std::string> WorkbookFixture::parts() const {
    std::map<std::string, std::string> parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
        "relationships+xml\"/></Types>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
        "openxmlformats.org/package/2006/relationships\">" +
        relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>";
    std::string workbook =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kMain +
        "\" xmlns:r=\"" + kRelNs + "\"><workbookPr" + (date1904_ ? " date1904=\"1\"" : "") +
        "/><sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
        "openxmlformats.org/package/2006/relationships\">" +
        relationship("rIdStyles", "styles", "styles.xml");
    // Looks at the overrides alone: after shared_strings() and without_part() for the same part
    // the relationship is still written.
    if (overrides_.count("xl/sharedStrings.xml"))
        rels += relationship("rIdStrings", "sharedStrings", "sharedStrings.xml");
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const Sheet& s = sheets_[i];
        // One number ties the pieces together: the third sheet gets sheetId 3, relationship rId3
        // and the part sheet3.xml. The ids rIdStyles and rIdStrings cannot collide with these.
        const std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + escape_xml(s.name) + "\" sheetId=\"" + n + "\"" +
                    (s.hidden ? " state=\"hidden\"" : "") + " r:id=\"rId" + n + "\"/>";
        rels += relationship("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
        parts["xl/worksheets/sheet" + n + ".xml"] =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
            "\" xmlns:r=\"" + kRelNs + "\"><sheetData>" + s.data + "</sheetData>" + s.after +
            "</worksheet>";
    }
    parts["xl/workbook.xml"] = workbook + "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    parts["xl/styles.xml"] = kStyles;
    // Overrides come after the generated parts so that they replace them, and removals come last
    // so that they also drop an override.
    for (const auto& [name, content] : overrides_) parts[name] = content;
    for (const std::string& name : removed_) parts.erase(name);
    return parts;
}

// Goes through a scratch file in the test folder, which is read back and deleted, so the caller
// gets bytes and no file stays behind. A libzip failure is thrown as an exception.
std::string zip_parts(const std::vector<std::pair<std::string, std::string>>& parts) {
    const std::string path = test_folder() + "/zip-in-progress.zip";
    QFile::remove(QString::fromStdString(path));
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open");
    for (const auto& [name, content] : parts) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it and
        // reads it as late as zip_close. The loop therefore binds to the caller's strings by
        // reference; a copy made per pass would be gone by then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // The entries were merely queued until here; this call compresses and writes them, so the file
    // may be read only afterwards.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll();
    file.close();
    file.remove();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string WorkbookFixture::bytes() const {
    // The map yields names in byte order, which puts "[Content_Types].xml" before "_rels/.rels"
    // and both before the "xl/" parts.
    std::vector<std::pair<std::string, std::string>> ordered;
    for (const auto& [name, content] : parts()) ordered.emplace_back(name, content);
    return zip_parts(ordered);
}

std::string WorkbookFixture::save(const std::string& file_name) const {
    return write_file(file_name, bytes());
}

std::string test_folder() {
    // Static, so the whole program run shares one root, which is deleted with its content when the
    // program ends.
    static QTemporaryDir folder;
    if (!folder.isValid()) throw std::runtime_error("no temporary folder");
    // Null while no test is running, as in the set-up of a whole suite; such files go to "global".
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    // Parameterized tests have slashes in their names, which would make nested folders:
    // "Files/Read.Works/0" becomes "Files_Read.Works_0".
    std::replace(name.begin(), name.end(), '/', '_');
    const QString path = folder.path() + QStringLiteral("/") + QString::fromStdString(name);
    // Does nothing to a folder that exists, so files from earlier calls in the same test are kept.
    QDir().mkpath(path);
    return path.toStdString();
}

// Replaces an existing file. The QFile closes as the function returns, so the bytes have left its
// buffer when the caller opens the path. Folders within file_name must exist beforehand.
std::string write_file(const std::string& file_name, const std::string& bytes) {
    const std::string path = test_folder() + "/" + file_name;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("write");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

std::string fresh_folder(const std::string& name) {
    const std::string folder = test_folder() + "/" + name;
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

std::string fresh_folder_for_environment([[maybe_unused]] const std::string& name,
                                         [[maybe_unused]] const std::string& ascii_name) {
#if defined(Q_OS_WIN)
    return fresh_folder(ascii_name);
#else
    return fresh_folder(name);
#endif
}

#if defined(Q_OS_WIN)
// Qt's listing on Windows decodes each name as UTF-16 that may begin with a byte-order mark, so a
// name that begins with U+FFFE comes back byte-swapped: the names as the system keeps them.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<QString> found;
    std::error_code error;
    // With an error code, opening a missing folder gives an empty range and no exception.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(QString::fromStdString(folder).toStdWString()), error)) {
        if (!entry.is_regular_file()) continue;
        const std::wstring name = entry.path().filename().wstring();
        // wchar_t has 16 bits on Windows, as QChar does, so the units are taken over one for one
        // with an explicit length and nothing is decoded.
        found.emplace_back(reinterpret_cast<const QChar*>(name.data()),
                           static_cast<qsizetype>(name.size()));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const QString& name : found) names.push_back(name.toStdString());
    return names;
}
#else
// Hidden is needed for names with a leading dot, such as the ".~" temporary files that tests
// search for. A missing folder gives an empty list.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}
#endif

std::vector<std::string> workbooks_below(const std::string& folder) {
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(folder),
                    {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files.push_back(it.next().toStdString());
    // The iterator promises no order, so the sort is what makes the list comparable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string column_letters(std::size_t column) {
    std::string letters;
    // Letters count from 1 with no zero digit, hence n - 1 in both steps. Column 27 starts as n =
    // 28: 27 % 26 gives "B", then n = 27 / 26 = 1 gives "A" in front, so "AB".
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string text_grid_xml(const Grid& rows) {
    std::string xml;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // The cell is skipped but its column is still counted: "a", "", "c" in the first row
            // give A1 and C1. A row of empty texts still gets its row element.
            if (rows[r][c].empty()) continue;
            xml += "<c r=\"" + column_letters(c) + row +
                   "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escape_xml(rows[r][c]) +
                   "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml;
}

std::string text_grid_book(const Grid& rows, const std::string& sheet,
                           const std::string& file_name) {
    return WorkbookFixture().sheet(sheet, text_grid_xml(rows)).save(file_name);
}

namespace {

// Lowest byte first: 0x003E with width 2 is stored as 3E 00. The string must already reach at +
// width.
void put_le(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A directory entry: the name in UTF-16 with its ending null, its length in bytes, its type.
std::string directory_entry(const std::string& name, std::uint8_t type) {
    std::string entry(128, '\0');
    // A zero byte after each character makes UTF-16 out of ASCII names; other characters would
    // come out wrong. The name field ends at byte 64, so 31 characters and the null are the limit.
    // "Root Entry" has 10 characters and gets the length 22.
    for (std::size_t i = 0; i < name.size(); ++i) entry[2 * i] = name[i];
    put_le(entry, 64, static_cast<std::uint32_t>(2 * (name.size() + 1)), 2);
    entry[66] = static_cast<char>(type);
    put_le(entry, 68, 0xFFFFFFFF, 4);  // no left sibling
    put_le(entry, 72, 0xFFFFFFFF, 4);  // no right sibling
    put_le(entry, 76, 0xFFFFFFFF, 4);  // no child
    return entry;
}

}  // namespace

std::string compound_file_bytes(const std::vector<std::string>& stream_names) {
    std::string header(512, '\0');
    header.replace(0, 8, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put_le(header, 24, 0x003E, 2);  // minor version
    put_le(header, 26, 0x0003, 2);  // major version 3: 512-byte sectors
    put_le(header, 28, 0xFFFE, 2);  // little-endian
    put_le(header, 30, 9, 2);       // sector size 2^9
    put_le(header, 32, 6, 2);       // mini sector size 2^6
    put_le(header, 48, 0, 4);       // the directory starts in sector 0
    put_le(header, 56, 4096, 4);    // mini stream cutoff
    // Type 5 marks the root storage and type 2 a stream.
    std::string directory = directory_entry("Root Entry", 5);
    for (const std::string& name : stream_names) directory += directory_entry(name, 2);
    // Pads to whole sectors of 512 bytes: the root and two streams take 3 * 128 = 384 bytes and
    // grow to 512, while the root and four streams take 640 and grow to 1024.
    directory.resize((directory.size() + 511) / 512 * 512, '\0');
    return header + directory;
}

std::string legacy_workbook(const std::string& file_name) {
    return write_file(file_name, compound_file_bytes({"Workbook", "\x05SummaryInformation"}));
}

std::string legacy_workbook_message(const std::string& path) {
    // Names the file without its folder, and has no "error: " prefix, unlike the box texts below.
    return "Файл " + QFileInfo(QString::fromStdString(path)).fileName().toStdString() +
           " сохранен в старом формате .xls, который программа не читает.\nОткройте его в табличном редакторе, сохраните в формате .xlsx и повторите обработку.";
}

std::string cancelled_box(const std::string& folder) {
    // The folder appears with the separators of the platform, so backslashes on Windows.
    return "info: Операция отменена. Готовые файлы сохранены в папке\n" +
           QDir::toNativeSeparators(QString::fromStdString(folder)).toStdString();
}

std::vector<std::string> temporary_files_below(const std::string& folder) {
    std::vector<std::string> found;
    // The leading dot hides these files on Unix, so without Hidden they would go unnoticed. The
    // result is not sorted.
    QDirIterator it(QString::fromStdString(folder), {QStringLiteral(".~*.tmp")},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found.push_back(it.next().toStdString());
    return found;
}

std::string password_protected_box(const std::string& path) {
    return "error: Файл " + QFileInfo(QString::fromStdString(path)).fileName().toStdString() +
           " защищен паролем.\nСнимите пароль с файла и повторите обработку.";
}

}  // namespace sornela::testing
