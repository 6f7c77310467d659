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
#include "tables/operation_kit.h"
#include "tables/text_convert.h"

namespace sornela::docs {

namespace {

const char* const kCombinedName = "Объединенный файл";

std::string path_in(const std::string& folder, const std::string& file) {
    return QDir(to_qstring(folder)).filePath(to_qstring(file)).toStdString();
}
bool exists(const std::string& path) { return QFileInfo::exists(to_qstring(path)); }

void save(const DocxPackage& document, const std::string& path) {
    if (const auto failure = document.save(path))
        throw DocumentSaveError(failure->kind, failure->detail);
}

bool blank(const std::string& name) { return to_qstring(name).trimmed().isEmpty(); }

std::string with_suffix(const std::string& name, int idx) {
    return name + "_" + std::to_string(idx);
}

// The name itself when no file of the given extensions has it in the folder, else
// "{name}_{idx}", else "{name}_{idx}_2", "_3"…: a saver never replaces a document of the run.
std::string free_stem(const std::string& folder, const std::string& name, int idx,
                      std::initializer_list<const char*> extensions) {
    auto taken = [&](const std::string& stem) {
        for (const char* extension : extensions)
            if (exists(path_in(folder, stem + extension))) return true;
        return false;
    };
    if (!taken(name)) return name;
    const std::string suffixed = with_suffix(name, idx);
    std::string stem = suffixed;
    for (int n = 2; taken(stem); ++n) stem = suffixed + "_" + std::to_string(n);
    return stem;
}

void check_pdf_path(const std::string& pdf) {
    if (static_cast<std::size_t>(to_qstring(pdf).size()) > kMaxPdfPathLength)
        throw DocumentSaveError(SaveErrorKind::PathNotFound, "PDF path too long: " + pdf);
}

DocxPackage combine(const std::string& first, const std::vector<std::string>& others) {
    DocxComposer composer(DocxPackage::open(first));
    for (const std::string& other : others) composer.append(DocxPackage::open(other));
    return composer.result();
}

}  // namespace

PdfQueue::~PdfQueue() {
    for (const std::string& docx : intermediates_) QFile::remove(to_qstring(docx));
}

void PdfQueue::add(const std::string& docx, const std::string& pdf, bool remove_docx_after) {
    jobs_.push_back({docx, pdf});
    if (remove_docx_after) intermediates_.push_back(docx);
}

void PdfQueue::flush() {
    if (jobs_.empty()) return;
    if (converter_ == nullptr) throw DocumentSaveError(SaveErrorKind::General, "no PDF converter");
    const std::vector<PdfJob> jobs = std::move(jobs_);
    jobs_.clear();
    // The intermediate documents go whether the conversion succeeds or not.
    const std::vector<std::string> intermediates = std::move(intermediates_);
    intermediates_.clear();
    try {
        converter_->convert(jobs, watch_);
    } catch (...) {
        for (const std::string& docx : intermediates) QFile::remove(to_qstring(docx));
        throw;
    }
    for (const std::string& docx : intermediates) QFile::remove(to_qstring(docx));
}

void save_result_file(const std::string& leaf, const std::string& name, const DocxPackage& document,
                      int idx, const std::string& mode_pdf, PdfQueue& pdfs) {
    const std::string stem = free_stem(leaf, name, idx, {".docx"});
    const std::string docx = path_in(leaf, stem + ".docx");
    save(document, docx);
    if (mode_pdf != "Yes") return;
    const std::string pdf_folder = path_in(leaf, "PDF");
    if (!QDir().mkpath(to_qstring(pdf_folder)))
        throw DocumentSaveError(SaveErrorKind::PathNotFound, "cannot make " + pdf_folder);
    pdfs.add(docx, path_in(pdf_folder, stem + ".pdf"), false);
}

void short_version_save_result_file(const std::string& leaf, const std::string& given,
                                    const DocxPackage& document, int idx, PdfQueue& pdfs) {
    const std::string name = blank(given) ? with_suffix(kNotFilled, idx) : given;
    const std::string stem = free_stem(leaf, name, idx, {".docx", ".pdf"});
    const std::string docx = path_in(leaf, stem + ".docx");
    save(document, docx);
    const std::string pdf = path_in(leaf, stem + ".pdf");
    check_pdf_path(pdf);
    pdfs.add(docx, pdf, true);
}

void second_short_version_save_result_file(const std::string& folder, const std::string& given,
                                           const DocxPackage& document, int idx,
                                           const std::string& type_text, PdfQueue& pdfs) {
    const std::string name = blank(given) ? with_suffix(kNotFilled, idx) : given;
    const std::string stem = free_stem(folder, name, idx, {".docx"});
    const std::string docx = path_in(folder, stem + ".docx");
    save(document, docx);
    const std::string pdf = path_in(folder, type_text + " " + stem + ".pdf");
    check_pdf_path(pdf);
    pdfs.add(docx, pdf, true);
}

std::string combine_all_docx(const std::string& first, const std::vector<std::string>& others,
                             const std::string& mode_pdf, const std::string& folder,
                             PdfQueue& pdfs) {
    const std::string stem = fresh_stem(
        folder, std::string(kCombinedName) + " от " + run_time_stamp(), {".docx", ".pdf"});
    const std::string docx = path_in(folder, stem + ".docx");
    save(combine(first, others), docx);
    if (mode_pdf == "Yes") pdfs.add(docx, path_in(folder, stem + ".pdf"), false);
    return docx;
}

void short_combine_all_docx(const std::vector<RenderContext>& records,
                            const std::string& page_break_copy, const std::string& folder,
                            PdfQueue& pdfs, const BeforeRecord& before_record) {
    if (records.empty()) throw DocumentSaveError(SaveErrorKind::General, "nothing to combine");
    QTemporaryDir scratch;  // removed on the way out, whatever happens
    if (!scratch.isValid()) throw DocumentSaveError(SaveErrorKind::General, "no temporary folder");
    const DocxTemplate page = DocxTemplate::open(page_break_copy);
    const std::string tmp = scratch.path().toStdString();
    std::vector<std::string> parts;
    for (std::size_t idx = 0; idx < records.size(); ++idx) {
        if (before_record) before_record();
        parts.push_back(path_in(tmp, std::to_string(idx) + ".docx"));
        save(page.render(records[idx]), parts.back());
    }
    const std::string combined = path_in(tmp, std::string(kCombinedName) + ".docx");
    save(combine(parts.front(), {parts.begin() + 1, parts.end()}), combined);
    pdfs.add(combined, path_in(folder, std::string(kCombinedName) + ".pdf"), false);
    pdfs.flush();
}

std::string make_page_break_copy(const std::string& template_path, const std::string& folder) {
    DocxPackage document = DocxPackage::open(template_path);
    std::string xml = document.part(document.main_part_name());
    const std::string page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    const std::size_t body_end = xml.rfind("</w:body>");
    if (body_end == std::string::npos) throw DocumentError("no document body");
    // Before the body's own section properties when they close the body, else at its end.
    std::size_t at = body_end;
    const std::size_t section = xml.rfind("<w:sectPr", body_end);
    const std::size_t section_end =
        section == std::string::npos ? section : xml.find("</w:sectPr>", section);
    if (section_end != std::string::npos &&
        to_qstring(xml.substr(section_end + 11, body_end - section_end - 11)).trimmed().isEmpty())
        at = section;
    xml.insert(at, page_break);
    document.set_part(document.main_part_name(), std::move(xml));
    const std::string path = path_in(folder, "page_break.docx");
    save(document, path);
    return path;
}

std::string combine_records(const std::string& template_path,
                            const std::vector<RenderContext>& records,
                            const std::vector<std::string>& names, const std::string& mode_pdf,
                            const std::string& folder, PdfQueue& pdfs,
                            const BeforeRecord& before_record) {
    if (records.empty()) throw DocumentSaveError(SaveErrorKind::General, "nothing to combine");
    QTemporaryDir scratch;  // removed on the way out, whatever happens
    if (!scratch.isValid()) throw DocumentSaveError(SaveErrorKind::General, "no temporary folder");
    const std::string tmp = scratch.path().toStdString();
    const DocxTemplate page = DocxTemplate::open(make_page_break_copy(template_path, tmp));
    std::vector<std::string> parts;
    for (std::size_t idx = 0; idx < records.size(); ++idx) {
        if (before_record) before_record();
        const std::string name = idx < names.size()
                                     ? part_file_name(to_qstring(names[idx])).toStdString()
                                     : std::string();
        parts.push_back(path_in(tmp, name + "_" + std::to_string(idx) + ".docx"));
        save(page.render(records[idx]), parts.back());
    }
    const std::string combined =
        combine_all_docx(parts.front(), {parts.begin() + 1, parts.end()}, mode_pdf, folder, pdfs);
    pdfs.flush();
    return combined;
}

}  // namespace sornela::docs
