/*
 * Gives rendered documents file names that are free in their folder, saves them there, queues
 * their PDFs and joins many documents into one. The single savers write the .docx at once and only
 * add a job to the PdfQueue they are given, so their PDFs appear when the caller flushes that
 * queue. The two functions that render a list of records do so in a ScratchFolder and flush the
 * queue themselves before it is removed. Joining goes through combine(), which hands the documents
 * to DocxComposer in order.
 */
#include "documents/document_saving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <initializer_list>

#include "documents/document_names.h"
#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "run/operation_kit.h"
#include "tables/text_convert.h"

namespace sornela::docs {

namespace {

const char* const kCombinedName = "Объединенный файл";

bool exists(const std::string& path) { return QFileInfo::exists(to_qstring(path)); }

// A name of spaces or line breaks counts as blank too, as it is trimmed first.
bool blank(const std::string& name) { return to_qstring(name).trimmed().isEmpty(); }

std::string with_suffix(const std::string& name, int idx) {
    return name + "_" + std::to_string(idx);
}

// The name itself when no file of the given extensions has it in the folder, else
// "{name}_{idx}", else "{name}_{idx}_2", "_3"…: a saver never replaces a document of the run.
std::string free_stem(const OutputFolder& folder, const std::string& name, int idx,
                      std::initializer_list<const char*> extensions) {
    // A stem is taken as soon as one of the extensions has it: with .docx and .pdf asked for, an
    // existing "A.pdf" rules out "A" even though "A.docx" is free.
    auto taken = [&](const std::string& stem) {
        for (const char* extension : extensions)
            if (exists(folder.path(stem + extension))) return true;
        return false;
    };
    if (!taken(name)) return name;
    const std::string suffixed = with_suffix(name, idx);
    std::string stem = suffixed;
    // For the name "A" with idx 3 the stems are tried in the order "A", "A_3", "A_3_2", "A_3_3".
    for (int n = 2; taken(stem); ++n) stem = suffixed + "_" + std::to_string(n);
    return stem;
}

// The length is counted in the UTF-16 units of QString, not in bytes, so a Cyrillic letter counts
// once. A path of 255 units passes and one of 256 throws.
void check_pdf_path(const std::string& pdf) {
    if (static_cast<std::size_t>(to_qstring(pdf).size()) > kMaxPdfPathLength)
        throw DocumentSaveError(SaveErrorKind::PathNotFound, "PDF path too long: " + pdf);
}

// "{stem}.docx" saved in the folder, and the PDF of it queued as `pdf_name` there, the document
// removed once its PDF exists.
void save_for_pdf_only(const OutputFolder& folder, const std::string& stem,
                       const DocxPackage& document, const std::string& pdf_name, PdfQueue& pdfs) {
    // The path is checked before anything is written, so a refused PDF leaves no intermediate
    // .docx behind. Once saved, the document belongs to the queue, which removes it.
    const std::string pdf = folder.path(pdf_name);
    check_pdf_path(pdf);
    save_document(folder, document, stem + ".docx");
    pdfs.add(folder.path(stem + ".docx"), pdf, true);
}

// The first document is the base: where a style id occurs in several documents, its definition
// stays. With no others the result is the first document alone.
DocxPackage combine(const std::string& first, const std::vector<std::string>& others) {
    DocxComposer composer(DocxPackage::open(first));
    for (const std::string& other : others) composer.append(DocxPackage::open(other));
    return composer.result();
}

}  // namespace

// Only documents marked for removal are deleted here; jobs still waiting are dropped without being
// converted. After a flush that reached the converter both lists are empty, so nothing is removed
// twice.
PdfQueue::~PdfQueue() {
    for (const std::string& docx : intermediates_) QFile::remove(to_qstring(docx));
}

void PdfQueue::add(const std::string& docx, const std::string& pdf, bool remove_docx_after) {
    jobs_.push_back({docx, pdf});
    if (remove_docx_after) intermediates_.push_back(docx);
}

void PdfQueue::flush() {
    // An empty queue returns before the converter is looked at, so a run without PDFs may pass a
    // null converter.
    if (jobs_.empty()) return;
    if (converter_ == nullptr) throw DocumentSaveError(SaveErrorKind::General, "no PDF converter");
    // The jobs leave the queue before the conversion starts, so a flush after a failed one does
    // not repeat them. The clear() is needed because a vector that was moved from has no
    // guaranteed content.
    const std::vector<PdfJob> jobs = std::move(jobs_);
    jobs_.clear();
    // The intermediate documents go whether the conversion succeeds or not.
    const std::vector<std::string> intermediates = std::move(intermediates_);
    intermediates_.clear();
    try {
        converter_->convert(jobs, watch_);
    } catch (...) {
        for (const std::string& docx : intermediates) QFile::remove(to_qstring(docx));
        // The exception goes on with its own type, which lets the caller tell a cancelled run from
        // a failed conversion.
        throw;
    }
    for (const std::string& docx : intermediates) QFile::remove(to_qstring(docx));
}

// This relies on scratch_ being declared before folder_ in the class: members are built in that
// order, and folder_ needs the path of a directory that exists already.
ScratchFolder::ScratchFolder(const OutputFolder& run_folder)
    : folder_(valid_path(scratch_), run_folder.texts()) {}

std::string ScratchFolder::valid_path(const QTemporaryDir& scratch) {
    // QTemporaryDir does not throw when it cannot create its directory, it only becomes invalid,
    // so this has to be asked before the path is used.
    if (!scratch.isValid()) throw DocumentSaveError(SaveErrorKind::General, "no temporary folder");
    return scratch.path().toStdString();
}

void save_document(const OutputFolder& folder, const DocxPackage& document,
                   const std::string& file_name) {
    folder.save(file_name, [&](const std::string& path) { return document.save(path); });
}

void save_result_file(const OutputFolder& leaf, const std::string& name,
                      const DocxPackage& document, int idx, bool pdf_copy, PdfQueue& pdfs) {
    // Only the .docx is looked for; the PDF takes the same stem in its own subfolder, which keeps
    // the pair recognisable.
    const std::string stem = free_stem(leaf, name, idx, {".docx"});
    save_document(leaf, document, stem + ".docx");
    if (!pdf_copy) return;
    const std::string pdf_folder = leaf.path("PDF");
    // mkpath also succeeds when the folder is there already, so each document of the leaf may ask
    // for it.
    if (!QDir().mkpath(to_qstring(pdf_folder)))
        throw DocumentSaveError(SaveErrorKind::PathNotFound, "cannot make " + pdf_folder);
    pdfs.add(leaf.path(stem + ".docx"), leaf.path("PDF/" + stem + ".pdf"), false);
}

void short_version_save_result_file(const OutputFolder& leaf, const std::string& given,
                                    const DocxPackage& document, int idx, PdfQueue& pdfs) {
    const std::string name = blank(given) ? with_suffix(kNotFilled, idx) : given;
    // Both extensions are needed because the two files hold the name at different times: the
    // intermediate .docx until the flush, the .pdf after it. A blank name with idx 5 already ends
    // in "_5", so if that is taken the next try ends in "_5_5".
    const std::string stem = free_stem(leaf, name, idx, {".docx", ".pdf"});
    save_for_pdf_only(leaf, stem, document, stem + ".pdf", pdfs);
}

void second_short_version_save_result_file(const OutputFolder& folder, const std::string& given,
                                           const DocxPackage& document, int idx,
                                           const std::string& type_text, PdfQueue& pdfs) {
    const std::string name = blank(given) ? with_suffix(kNotFilled, idx) : given;
    const std::string stem = free_stem(folder, name, idx, {".docx"});
    // The type goes in front of the PDF's name only. For type "T" and stem "A" the intermediate is
    // "A.docx" and the PDF "T A.pdf".
    save_for_pdf_only(folder, stem, document, type_text + " " + stem + ".pdf", pdfs);
}

std::string combine_all_docx(const std::string& first, const std::vector<std::string>& others,
                             bool pdf_copy, const OutputFolder& folder, PdfQueue& pdfs) {
    // The stem has to be free for both extensions, whether or not a PDF is asked for. The path
    // returned is that of the .docx; its PDF is still only queued at that point.
    const std::string stem = folder.fresh_stem(
        std::string(kCombinedName) + " от " + run_time_stamp(), {".docx", ".pdf"});
    save_document(folder, combine(first, others), stem + ".docx");
    const std::string docx = folder.path(stem + ".docx");
    if (pdf_copy) pdfs.add(docx, folder.path(stem + ".pdf"), false);
    return docx;
}

void short_combine_all_docx(const std::vector<RenderContext>& records,
                            const std::string& page_break_copy, const OutputFolder& folder,
                            PdfQueue& pdfs, const BeforeRecord& before_record) {
    // Without this check parts.front() below would read from an empty vector.
    if (records.empty()) throw DocumentSaveError(SaveErrorKind::General, "nothing to combine");
    const ScratchFolder scratch(folder);
    const DocxTemplate page = DocxTemplate::open(page_break_copy);
    std::vector<std::string> parts;
    for (std::size_t idx = 0; idx < records.size(); ++idx) {
        if (before_record) before_record();
        // The index alone names the part, which is enough to keep the parts apart in a folder of
        // their own.
        const std::string part = std::to_string(idx) + ".docx";
        save_document(scratch.folder(), page.render(records[idx]), part);
        parts.push_back(scratch.folder().path(part));
    }
    const std::string combined = std::string(kCombinedName) + ".docx";
    // With a single record the range of the others is empty and the combined document is that
    // record's page.
    save_document(scratch.folder(), combine(parts.front(), {parts.begin() + 1, parts.end()}),
                  combined);
    pdfs.add(scratch.folder().path(combined), folder.path(std::string(kCombinedName) + ".pdf"),
             false);
    // The conversion has to happen here, while the scratch folder still holds the combined .docx.
    // Jobs that were queued earlier are converted along with it.
    pdfs.flush();
}

std::string make_page_break_copy(const std::string& template_path, const OutputFolder& folder) {
    DocxPackage document = DocxPackage::open(template_path);
    std::string xml = document.part(document.main_part_name());
    // DocxComposer recognises just such a paragraph at a record's end and takes the break out when
    // a new section starts the page anyway.
    const std::string page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    const std::size_t body_end = xml.rfind("</w:body>");
    if (body_end == std::string::npos) throw DocumentError("no document body");
    // Before the body's own section properties when they close the body, else at its end.
    std::size_t at = body_end;
    // The last section properties before the end of the body may also sit inside a paragraph,
    // where they close an earlier section. They are the body's own only if nothing but whitespace
    // stands between their closing tag, 11 characters long, and that of the body. The break must
    // go before them, as they have to stay the body's last element.
    const std::size_t section = xml.rfind("<w:sectPr", body_end);
    const std::size_t section_end =
        section == std::string::npos ? section : xml.find("</w:sectPr>", section);
    if (section_end != std::string::npos &&
        to_qstring(xml.substr(section_end + 11, body_end - section_end - 11)).trimmed().isEmpty())
        at = section;
    xml.insert(at, page_break);
    document.set_part(document.main_part_name(), std::move(xml));
    save_document(folder, document, "page_break.docx");
    return folder.path("page_break.docx");
}

std::string combine_records(const std::string& template_path,
                            const std::vector<RenderContext>& records,
                            const std::vector<std::string>& names, bool pdf_copy,
                            const OutputFolder& folder, PdfQueue& pdfs,
                            const BeforeRecord& before_record) {
    if (records.empty()) throw DocumentSaveError(SaveErrorKind::General, "nothing to combine");
    const ScratchFolder scratch(folder);
    const DocxTemplate page =
        DocxTemplate::open(make_page_break_copy(template_path, scratch.folder()));
    std::vector<std::string> parts;
    for (std::size_t idx = 0; idx < records.size(); ++idx) {
        if (before_record) before_record();
        // The list of names may be shorter than the records; a record without one gives a part
        // such as "_3.docx". The index keeps records of the same name apart, and its digits keep a
        // part from taking the name of "page_break.docx".
        const std::string name = idx < names.size()
                                     ? part_file_name(to_qstring(names[idx])).toStdString()
                                     : std::string();
        const std::string part = name + "_" + std::to_string(idx) + ".docx";
        save_document(scratch.folder(), page.render(records[idx]), part);
        parts.push_back(scratch.folder().path(part));
    }
    // The combined document is written to the run's folder and not to the scratch folder, so it
    // outlives this function. The parts are read while it is being made.
    const std::string combined =
        combine_all_docx(parts.front(), {parts.begin() + 1, parts.end()}, pdf_copy, folder, pdfs);
    pdfs.flush();
    return combined;
}

}  // namespace sornela::docs
