#include "documents/pdf_converter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "documents/document_saving.h"
#include "documents/docx_package.h"
#include "files/atomic_file.h"
#include "package/read_failure.h"
#include "package/xml_reader.h"
#include "run/operation_kit.h"

#if defined(Q_OS_UNIX)
#include <signal.h>
#include <unistd.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>

#include "documents/word_converter.h"
#endif

namespace sornela::docs {

namespace {

// Files per start of the converter: keeps command lines short on every system.
constexpr std::size_t kFilesPerStart = 200;
constexpr int kStartMs = 120'000;
constexpr int kPerFileMs = 10'000;
// How often a running conversion looks for finished PDFs and for the user's cancel.
constexpr int kPollMs = 100;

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

#if defined(Q_OS_WIN)
// Where the office's installer says it put the program: the system's list of application paths,
// then LibreOffice's own key (its program folder).
QString registered_office() {
    const QString app_paths = QStringLiteral(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\soffice.exe");
    const QString program =
        QSettings(app_paths, QSettings::NativeFormat).value("Default").toString();
    if (!program.isEmpty() && QFile::exists(program)) return QDir::fromNativeSeparators(program);
    const QString uno =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\LibreOffice\\UNO\\InstallPath");
    const QString folder = QSettings(uno, QSettings::NativeFormat).value("Default").toString();
    const QString in_folder = QDir(folder).filePath(QStringLiteral("soffice.exe"));
    if (!folder.isEmpty() && QFile::exists(in_folder)) return QDir::fromNativeSeparators(in_folder);
    return {};
}
#endif

QString find_office() {
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
#if defined(Q_OS_WIN)
    if (const QString registered = registered_office(); !registered.isEmpty()) return registered;
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString folder = qEnvironmentVariable(variable);
        const QString candidate = folder + QStringLiteral("/LibreOffice/program/soffice.exe");
        if (!folder.isEmpty() && QFile::exists(candidate)) return candidate;
    }
#endif
    return {};
}

#if defined(Q_OS_WIN)

// The office program is a launcher that runs the office itself as its child. On Windows it starts
// suspended, joins a job object of its own and only then runs, so that its children are in the job
// too and ending the job ends them all; closing the job's last handle ends them as well.
class OfficeProcessTree {
  public:
    OfficeProcessTree() : job_(CreateJobObjectW(nullptr, nullptr)) {
        if (!job_) return;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    OfficeProcessTree(const OfficeProcessTree&) = delete;
    OfficeProcessTree& operator=(const OfficeProcessTree&) = delete;
    ~OfficeProcessTree() {
        if (job_) CloseHandle(job_);
    }

    void start(QProcess& office, const QString& program, const QStringList& arguments) {
        PROCESS_INFORMATION* started = nullptr;
        office.setCreateProcessArgumentsModifier([&](QProcess::CreateProcessArguments* how) {
            how->flags |= CREATE_SUSPENDED | CREATE_NO_WINDOW;
            started = how->processInformation;
        });
        office.start(program, arguments);
        if (!started || !started->hProcess) return;
        if (job_) AssignProcessToJobObject(job_, started->hProcess);
        ResumeThread(started->hThread);
    }

    void end(QProcess& office) {
        if (job_) TerminateJobObject(job_, 1);
        office.kill();
        office.waitForFinished();
    }

  private:
    HANDLE job_;
};

#else

// The office program is a launcher that runs the office itself as its child. On Unix-like
// systems it leads a process group of its own, so that ending it ends the office too.
class OfficeProcessTree {
  public:
    void start(QProcess& office, const QString& program, const QStringList& arguments) {
#if defined(Q_OS_UNIX)
        office.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
        office.start(program, arguments);
    }

    // Ends the office program this converter started and what it started in turn.
    void end(QProcess& office) {
#if defined(Q_OS_UNIX)
        const qint64 id = office.processId();
        if (id > 0) ::kill(-static_cast<pid_t>(id), SIGKILL);
#endif
        office.kill();
        office.waitForFinished();
    }
};

#endif

// Moves a PDF the office made to its place, replacing a file of that name.
void place(const QString& made, const PdfJob& job) {
    const QString target = QString::fromUtf8(job.pdf);
    if (QFile::exists(target) && !QFile::remove(target))
        throw DocumentSaveError(SaveErrorKind::AccessDenied, "cannot replace " + job.pdf);
    if (!QFile::rename(made, target) && !(QFile::copy(made, target)))
        throw DocumentSaveError(QDir(QFileInfo(target).absolutePath()).exists()
                                    ? SaveErrorKind::AccessDenied
                                    : SaveErrorKind::PathNotFound,
                                "cannot write " + job.pdf);
    record_file_put_in_place(job.pdf);
}

bool stop_requested(const ConversionWatch& watch) {
    return watch.stop_requested && watch.stop_requested();
}

// The jobs of one start of the office: copied under short names into a scratch folder, and
// their PDFs moved to their places as they appear (the office writes each one under a temporary
// name and renames it when complete).
class Batch {
  public:
    Batch(const std::vector<PdfJob>& jobs, std::size_t first, std::size_t last,
          const ConversionWatch& watch)
        : jobs_(jobs), next_(first), last_(last), watch_(watch) {
        if (!scratch_.isValid())
            throw DocumentSaveError(SaveErrorKind::General, "no temporary folder for PDF");
    }

    //! Writes the converter's copies of the documents; returns their paths.
    QStringList write_copies() const {
        QStringList paths;
        for (std::size_t i = next_; i < last_; ++i) {
            paths << scratch_.filePath(QString::number(i) + QStringLiteral(".docx"));
            write_converter_copy(jobs_[i].docx, paths.back().toStdString());
        }
        return paths;
    }
    QString folder() const { return scratch_.path(); }
    //! The documents still to convert.
    std::size_t size() const { return last_ - next_; }

    //! Puts in place the PDFs made so far, in order.
    void place_finished() {
        for (; next_ < last_ && QFile::exists(made(next_)); ++next_) {
            place(made(next_), jobs_[next_]);
            if (watch_.pdf_made) watch_.pdf_made();
        }
    }
    //! Once the office has ended: every PDF must be there.
    void place_all() {
        place_finished();
        if (next_ < last_)
            throw DocumentSaveError(SaveErrorKind::General, "no PDF made for " + jobs_[next_].docx);
    }

  private:
    QString made(std::size_t i) const {
        return scratch_.filePath(QString::number(i) + QStringLiteral(".pdf"));
    }

    const std::vector<PdfJob>& jobs_;
    std::size_t next_, last_;
    const ConversionWatch& watch_;
    QTemporaryDir scratch_;
};

//! LibreOffice without a window, many files per start; a run asked to stop ends the office at
//! once and keeps the PDFs finished by then.
class OfficeConverter : public PdfConverter {
  public:
    explicit OfficeConverter(QString program) : program_(std::move(program)) {}

    void convert(const std::vector<PdfJob>& jobs, const ConversionWatch& watch) override {
        for (std::size_t first = 0; first < jobs.size(); first += kFilesPerStart) {
            if (stop_requested(watch)) throw OperationCancelled{};
            Batch batch(jobs, first, std::min(jobs.size(), first + kFilesPerStart), watch);
            convert_batch(batch, watch);
        }
    }

  private:
    void convert_batch(Batch& batch, const ConversionWatch& watch) {
        QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(profile_.path()).toString(),
                              QStringLiteral("--headless"),
                              QStringLiteral("--norestore"),
                              QStringLiteral("--convert-to"),
                              QStringLiteral("pdf"),
                              QStringLiteral("--outdir"),
                              batch.folder()};
        arguments << batch.write_copies();
        const qint64 timeout = kStartMs + qint64{kPerFileMs} * static_cast<qint64>(batch.size());
        QProcess office;
        OfficeProcessTree tree;
        tree.start(office, program_, arguments);
        try {
            QElapsedTimer clock;
            clock.start();
            while (!office.waitForFinished(kPollMs) && office.state() != QProcess::NotRunning) {
                batch.place_finished();
                if (stop_requested(watch)) throw OperationCancelled{};
                if (clock.elapsed() > timeout)
                    throw DocumentSaveError(SaveErrorKind::General,
                                            "the PDF converter did not finish");
            }
        } catch (const OperationCancelled&) {
            tree.end(office);
            batch.place_finished();
            throw;
        } catch (...) {
            tree.end(office);
            throw;
        }
        batch.place_all();
    }

    QString program_;
    QTemporaryDir profile_;  // a profile of its own: never disturbs a running office window
};

#if defined(Q_OS_WIN)
//! Microsoft Word, hidden, one document after another; a run asked to stop quits Word after the
//! document in hand and keeps the PDFs finished by then.
class WordConverter : public PdfConverter {
  public:
    void convert(const std::vector<PdfJob>& jobs, const ConversionWatch& watch) override {
        if (jobs.empty()) return;
        WordSession word;
        for (std::size_t first = 0; first < jobs.size(); first += kFilesPerStart) {
            Batch batch(jobs, first, std::min(jobs.size(), first + kFilesPerStart), watch);
            const QStringList copies = batch.write_copies();
            for (const QString& copy : copies) {
                if (stop_requested(watch)) throw OperationCancelled{};
                QString pdf = copy;
                pdf.replace(pdf.size() - 5, 5, QStringLiteral(".pdf"));
                word.export_pdf(copy, pdf);
                batch.place_finished();
            }
            batch.place_all();
        }
    }
};
#endif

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
#if defined(Q_OS_WIN)
    if (word_installed()) return std::make_unique<WordConverter>();
#endif
    const QString program = find_office();
    if (program.isEmpty()) return nullptr;
    return std::make_unique<OfficeConverter>(program);
}

}  // namespace sornela::docs
