/*
 * Reads a zip package into a list of parts, checks that its main part is declared as a Word
 * document, and writes the list back out as a zip. A part is either stored, with a link to its
 * archive entry and text that is filled in on first read, or replaced, with text only and no link.
 * Reading, replacing and copying parts keep to these two states, and saving uses the link to
 * decide whether the old compressed bytes can be reused. Read failures of the package layer come
 * out of loading and reading as DocumentError.
 */
#include "documents/docx_package.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "files/atomic_file.h"
#include "files/error_log.h"
#include "package/archive.h"
#include "package/read_failure.h"
#include "package/relationships.h"
#include "package/xml_reader.h"
#include "package/zip_writer.h"

namespace sornela::docs {

namespace {

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A document the package layer refuses; a refusal by one of the bounds is logged with its rule.
[[noreturn]] void refuse(const std::string& source, const package::ReadFailure& failure) {
    // Logged before the throw because DocumentError carries only the text: a caller can no longer
    // tell a broken bound from a damaged file.
    if (dynamic_cast<const package::LimitExceeded*>(&failure) != nullptr)
        log_record("WARNING", __FILE__, __func__, __LINE__,
                   "document refused: " + source + ": " + failure.what());
    throw DocumentError(failure.what());
}

// What a Word document's main part is declared as: a document or a template, with or without
// macros.
constexpr std::string_view kWordMainContentTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.ms-word.document.macroenabled.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.template.macroenabledtemplate.main+xml"};

// The content type the package declares for a part (in lower case): its override, else the
// default for its extension; empty when neither is declared.
std::string declared_content_type(const package::Archive& archive, const std::string& part) {
    const std::string types = "[Content_Types].xml";
    // An empty type matches none of the Word types, so main_document_part refuses such a package.
    if (!archive.contains(types)) return {};
    const std::string xml = archive.read(types);
    // Override entries write part names with a leading slash, archive entries without:
    // "word/document.xml" is looked up as "/word/document.xml".
    const std::string name = lower("/" + part);
    const std::size_t dot = name.rfind('.');
    // A last dot that stands before a slash belongs to a folder: "/a.b/doc" has no extension,
    // "/word/document.xml" has "xml".
    const std::string extension =
        dot == std::string::npos || name.find('/', dot) != std::string::npos ? ""
                                                                             : name.substr(dot + 1);
    std::string by_default;
    package::XmlReader reader(xml);
    for (auto e = reader.next(); e != package::XmlReader::Event::End; e = reader.next()) {
        if (e != package::XmlReader::Event::StartElement) continue;
        // An override settles the type at once, while a default is only remembered, since an
        // override for the part may still follow it.
        if (reader.name() == "Override" && lower(std::string(reader.attribute("PartName"))) == name)
            return lower(std::string(reader.attribute("ContentType")));
        if (reader.name() == "Default" && !extension.empty() &&
            lower(std::string(reader.attribute("Extension"))) == extension)
            by_default = lower(std::string(reader.attribute("ContentType")));
    }
    return by_default;
}

// The main document part named by the package relationships; a package whose main part is no
// Word document (a workbook or a presentation renamed .docx, a zip of anything else) is refused.
std::string main_document_part(const package::Archive& archive) {
    auto part = package::office_document_part(archive);
    if (!part || !archive.contains(*part)) throw DocumentError("not a Word document: no main part");
    const std::string type = declared_content_type(archive, *part);
    // The declared type arrives in lower case and is compared exactly, so entries of the list must
    // be lower case too.
    if (std::find(std::begin(kWordMainContentTypes), std::end(kWordMainContentTypes), type) ==
        std::end(kWordMainContentTypes))
        throw DocumentError("not a Word document: the main part " + *part + " is \"" + type + "\"");
    return *part;
}

}  // namespace

DocxPackage DocxPackage::from_bytes(std::string bytes) {
    try {
        // Shared, because each stored part keeps the archive alive, also after it is copied into
        // another package.
        auto archive = std::make_shared<const package::Archive>(
            package::Archive::open_bytes(std::move(bytes)));
        DocxPackage package;
        package.source_ = "(in memory)";
        package.main_part_ = main_document_part(*archive);
        // Parts are only listed here: each is inflated when it is first read.
        for (const std::string& name : archive->names()) {
            if (name.empty() || name.back() == '/') continue;  // folder entries
            package.parts_.push_back(
                {name, lower(name), nullptr, archive, name, archive->info(name).size});
        }
        return package;
    } catch (const package::ReadFailure& e) {
        refuse("(in memory)", e);
    }
}

DocxPackage DocxPackage::open(const std::string& path) {
    QFile file(QString::fromUtf8(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) throw DocumentError("cannot open " + path);
    // Checked before reading, so that an oversized file is never loaded into memory.
    if (static_cast<std::size_t>(file.size()) > package::kMaxPackageFileBytes)
        refuse(path,
               package::LimitExceeded("the file is larger than the size bound of a package file"));
    const QByteArray data = file.readAll();
    DocxPackage package =
        from_bytes(std::string(data.constData(), static_cast<std::size_t>(data.size())));
    package.source_ = path;
    return package;
}

std::vector<std::string> DocxPackage::part_names() const {
    std::vector<std::string> names;
    for (const Part& p : parts_) names.push_back(p.name);
    return names;
}

// Null when there is no such part. The pointer lasts only until a part is added, as that can move
// the whole vector.
DocxPackage::Part* DocxPackage::find(const std::string& name) {
    const std::string key = lower(name);
    for (Part& p : parts_)
        if (p.key == key) return &p;
    return nullptr;
}

const DocxPackage::Part* DocxPackage::find(const std::string& name) const {
    return const_cast<DocxPackage*>(this)->find(name);
}

const DocxPackage::Part& DocxPackage::existing(const std::string& name) const {
    const Part* p = find(name);
    if (p == nullptr) throw DocumentError("missing part: " + name);
    return *p;
}

bool DocxPackage::has_part(const std::string& name) const { return find(name) != nullptr; }

// The reference survives the adding of other parts, since the text is held through a shared
// pointer, but replacing this part can free it.
const std::string& DocxPackage::part(const std::string& name, std::size_t max_bytes) const {
    const Part& p = existing(name);
    // No content means the part is still stored, so origin and stored_name are both set here.
    if (!p.content) {
        try {
            p.content =
                std::make_shared<const std::string>(p.origin->read(*p.stored_name, max_bytes));
        } catch (const package::ReadFailure& e) {
            refuse(source_, e);
        }
    } else if (p.content->size() > max_bytes) {
        // The bound holds for text already in memory too: a part of 5000 bytes read earlier is
        // refused when asked for with a bound of 4096.
        refuse(source_, package::LimitExceeded("part " + name + " is larger than its bound"));
    }
    return *p.content;
}

std::uint64_t DocxPackage::part_size(const std::string& name) const {
    const Part& p = existing(name);
    return p.content ? p.content->size() : p.size;
}

void DocxPackage::set_part(const std::string& name, std::string content) {
    // Taken first, because the string is moved away on the next line.
    const std::uint64_t size = content.size();
    auto shared = std::make_shared<const std::string>(std::move(content));
    if (Part* p = find(name)) {
        p->content = std::move(shared);
        // Without dropping the link, deflated would save the old archive entry instead of the new
        // content.
        p->origin.reset();
        p->stored_name.reset();
        p->size = size;
    } else {
        parts_.push_back({name, lower(name), std::move(shared), nullptr, std::nullopt, size});
    }
}

void DocxPackage::copy_part_from(const DocxPackage& source, const std::string& name,
                                 const std::string& target) {
    // Copied by value first: if source is this same package, adding the part could move the vector
    // and leave a reference dangling.
    Part copy = source.existing(name);
    // Only name and key change. stored_name still names the entry in the source archive, so
    // "image1.png" taken over as "image7.png" is still read from "image1.png".
    copy.name = target;
    copy.key = lower(target);
    if (Part* p = find(target))
        *p = std::move(copy);
    else
        parts_.push_back(std::move(copy));
}

package::DeflatedPart DocxPackage::deflated(const Part& p) const {
    // Parts read and not changed are copied as stored, without compressing them again.
    if (p.stored_name && p.origin)
        if (auto stored = p.origin->deflated_as_stored(*p.stored_name)) return std::move(*stored);
    // Reached for replaced parts and for entries the archive does not hand out as stored. It can
    // throw, which save turns into an error text.
    return package::deflate_part(part(p.name));
}

std::optional<SaveError> DocxPackage::save(const std::string& path) const {
    return save_atomically(path, [&](const std::string& temporary) -> std::optional<std::string> {
        package::ZipWriter zip(temporary);
        try {
            // Entries are written in list order: parts as the archive listed them, then added
            // ones. Each is compressed just before it is written.
            for (const Part& p : parts_) zip.add(p.name, deflated(p));
        } catch (const std::exception& e) {
            // The result of closing is dropped here, since the exception tells the actual cause.
            zip.close();
            return std::string(e.what());
        }
        return zip.close();
    });
}

}  // namespace sornela::docs
