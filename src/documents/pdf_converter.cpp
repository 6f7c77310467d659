#include "documents/pdf_converter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "documents/document_saving.h"
#include "documents/docx_package.h"
#include "package/read_failure.h"
#include "package/xml_reader.h"

namespace sornela::docs {

namespace {

// Files per start of the converter: keeps command lines short on every system.
constexpr std::size_t kFilesPerStart = 200;
constexpr int kStartMs = 120'000;
constexpr int kPerFileMs = 10'000;

std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_hyperlink(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return type.substr(slash == std::string_view::npos ? 0 : slash + 1) == "hyperlink";
}

// The relationships part without its external targets other than hyperlinks; nothing when it
// has none.
std::optional<std::string> without_external_targets(const std::string& rels,
                                                    const std::string& name) {
    try {
        package::check_well_formed(rels);
    } catch (const package::ReadFailure& e) {
        throw DocumentError("damaged part: " + name + ": " + e.what());
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(rels.data(), rels.size(), pugi::parse_default))
        throw DocumentError("damaged part: " + name);
    std::vector<pugi::xml_node> dropped;
    for (pugi::xml_node r : doc.document_element().children()) {
        if (local_name(r.name()) != "Relationship") continue;
        const bool external = std::string_view(r.attribute("TargetMode").value()) == "External";
        if (external && !is_hyperlink(r.attribute("Type").value())) dropped.push_back(r);
    }
    if (dropped.empty()) return std::nullopt;
    for (pugi::xml_node r : dropped) doc.document_element().remove_child(r);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

QString find_office() {
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
#if defined(Q_OS_WIN)
    for (const QString& candidate :
         {QStringLiteral("C:/Program Files/LibreOffice/program/soffice.exe"),
          QStringLiteral("C:/Program Files (x86)/LibreOffice/program/soffice.exe")})
        if (QFile::exists(candidate)) return candidate;
#endif
    return {};
}

//! LibreOffice without a window: the files of a batch are copied under short names into a
//! scratch folder, converted in one start, and the PDFs moved to their places.
class OfficeConverter : public PdfConverter {
  public:
    explicit OfficeConverter(QString program) : program_(std::move(program)) {}

    void convert(const std::vector<PdfJob>& jobs) override {
        for (std::size_t first = 0; first < jobs.size(); first += kFilesPerStart)
            convert_batch(jobs, first, std::min(jobs.size(), first + kFilesPerStart));
    }

  private:
    void convert_batch(const std::vector<PdfJob>& jobs, std::size_t first, std::size_t last) {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw DocumentSaveError(SaveErrorKind::General, "no temporary folder for PDF");
        QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(profile_.path()).toString(),
                              QStringLiteral("--headless"),
                              QStringLiteral("--norestore"),
                              QStringLiteral("--convert-to"),
                              QStringLiteral("pdf"),
                              QStringLiteral("--outdir"),
                              scratch.path()};
        for (std::size_t i = first; i < last; ++i) {
            const QString copy = scratch.filePath(QString::number(i) + QStringLiteral(".docx"));
            write_converter_copy(jobs[i].docx, copy.toStdString());
            arguments << copy;
        }
        QProcess office;
        office.start(program_, arguments);
        const int timeout = kStartMs + kPerFileMs * static_cast<int>(last - first);
        if (!office.waitForFinished(timeout)) {
            office.kill();
            office.waitForFinished();
            throw DocumentSaveError(SaveErrorKind::General, "the PDF converter did not finish");
        }
        for (std::size_t i = first; i < last; ++i)
            place(scratch.filePath(QString::number(i) + QStringLiteral(".pdf")), jobs[i]);
    }

    static void place(const QString& made, const PdfJob& job) {
        const QString target = QString::fromUtf8(job.pdf);
        if (!QFile::exists(made))
            throw DocumentSaveError(SaveErrorKind::General, "no PDF made for " + job.docx);
        if (QFile::exists(target) && !QFile::remove(target))
            throw DocumentSaveError(SaveErrorKind::AccessDenied, "cannot replace " + job.pdf);
        if (!QFile::rename(made, target) && !(QFile::copy(made, target)))
            throw DocumentSaveError(QDir(QFileInfo(target).absolutePath()).exists()
                                        ? SaveErrorKind::AccessDenied
                                        : SaveErrorKind::PathNotFound,
                                    "cannot write " + job.pdf);
    }

    QString program_;
    QTemporaryDir profile_;  // a profile of its own: never disturbs a running office window
};

}  // namespace

void write_converter_copy(const std::string& docx, const std::string& copy) {
    DocxPackage document = DocxPackage::open(docx);
    for (const std::string& name : document.part_names()) {
        const QString lowered = QString::fromUtf8(name).toLower();
        if (!lowered.endsWith(QStringLiteral(".rels"))) continue;
        if (auto kept = without_external_targets(document.part(name), name))
            document.set_part(name, std::move(*kept));
    }
    if (const auto failure = document.save(copy))
        throw DocumentSaveError(failure->kind, failure->detail);
}

std::unique_ptr<PdfConverter> find_pdf_converter() {
    const QString program = find_office();
    if (program.isEmpty()) return nullptr;
    return std::make_unique<OfficeConverter>(program);
}

}  // namespace sornela::docs
