#include "documents/pdf_converter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "documents/document_saving.h"

namespace sornela::docs {

namespace {

// Files per start of the converter: keeps command lines short on every system.
constexpr std::size_t kFilesPerStart = 200;
constexpr int kStartMs = 120'000;
constexpr int kPerFileMs = 10'000;

QString find_office() {
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
#if defined(Q_OS_WIN)
    for (const QString& candidate : {QStringLiteral("C:/Program Files/LibreOffice/program/soffice.exe"),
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
        if (!scratch.isValid()) throw DocumentSaveError(SaveErrorKind::General, "no temporary folder for PDF");
        QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile_.path()).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                              scratch.path()};
        for (std::size_t i = first; i < last; ++i) {
            const QString copy = scratch.filePath(QString::number(i) + QStringLiteral(".docx"));
            if (!QFile::copy(QString::fromUtf8(jobs[i].docx), copy))
                throw DocumentSaveError(SaveErrorKind::PathNotFound, "cannot read " + jobs[i].docx);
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
        for (std::size_t i = first; i < last; ++i) place(scratch.filePath(QString::number(i) + QStringLiteral(".pdf")), jobs[i]);
    }

    static void place(const QString& made, const PdfJob& job) {
        const QString target = QString::fromUtf8(job.pdf);
        if (!QFile::exists(made)) throw DocumentSaveError(SaveErrorKind::General, "no PDF made for " + job.docx);
        if (QFile::exists(target) && !QFile::remove(target))
            throw DocumentSaveError(SaveErrorKind::AccessDenied, "cannot replace " + job.pdf);
        if (!QFile::rename(made, target) && !(QFile::copy(made, target)))
            throw DocumentSaveError(QDir(QFileInfo(target).absolutePath()).exists() ? SaveErrorKind::AccessDenied
                                                                                     : SaveErrorKind::PathNotFound,
                                    "cannot write " + job.pdf);
    }

    QString program_;
    QTemporaryDir profile_;  // a profile of its own: never disturbs a running office window
};

}  // namespace

std::unique_ptr<PdfConverter> find_pdf_converter() {
    const QString program = find_office();
    if (program.isEmpty()) return nullptr;
    return std::make_unique<OfficeConverter>(program);
}

}  // namespace sornela::docs
