#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "documents/docx_package.h"
#include "documents/pdf_converter.h"
#include "documents/template_value.h"
#include "tables/result_workbook.h"

namespace sornela::docs {

//! Saving a document failed: access denied (a file open in another program), path not found
//! (a missing folder, a path too long) or anything else.
class DocumentSaveError : public std::runtime_error {
  public:
    DocumentSaveError(SaveErrorKind kind, const std::string& what)
        : std::runtime_error(what), kind_(kind) {}
    SaveErrorKind kind() const { return kind_; }

  private:
    SaveErrorKind kind_;
};

//! The PDF copies of a run, made together so that the converter starts once for many files.
//! Intermediate .docx files are removed once their PDF exists.
class PdfQueue {
  public:
    //! `watch` lets the run stop the conversions and count the PDFs made.
    explicit PdfQueue(PdfConverter* converter, ConversionWatch watch = {})
        : converter_(converter), watch_(std::move(watch)) {}
    PdfQueue(const PdfQueue&) = delete;
    PdfQueue& operator=(const PdfQueue&) = delete;
    //! Intermediate documents still queued (a run stopped before converting them) are removed.
    ~PdfQueue();
    void add(const std::string& docx, const std::string& pdf, bool remove_docx_after);
    //! Converts everything queued. Throws DocumentSaveError, or OperationCancelled when the run
    //! is asked to stop (the PDFs made by then stay).
    void flush();
    std::size_t pending() const { return jobs_.size(); }

  private:
    PdfConverter* converter_;
    ConversionWatch watch_;
    std::vector<PdfJob> jobs_;
    std::vector<std::string> intermediates_;
};

//! Longest PDF path the word processor accepts.
inline constexpr std::size_t kMaxPdfPathLength = 255;

//! "{leaf}/{name}.docx" ("{name}_{idx}" when taken) and, with mode_pdf "Yes",
//! "{leaf}/PDF/{stem}.pdf".
void save_result_file(const std::string& leaf, const std::string& name, const DocxPackage& document,
                      int idx, const std::string& mode_pdf, PdfQueue& pdfs);
//! PDF only in a folder of the tree: "{leaf}/{stem}.pdf".
void short_version_save_result_file(const std::string& leaf, const std::string& name,
                                    const DocxPackage& document, int idx, PdfQueue& pdfs);
//! PDF only in the output folder: "{folder}/{type} {stem}.pdf".
void second_short_version_save_result_file(const std::string& folder, const std::string& name,
                                           const DocxPackage& document, int idx,
                                           const std::string& type_text, PdfQueue& pdfs);
//! "{folder}/Объединенный файл от {time}.docx" from the first document and the others in order;
//! with mode_pdf "Yes" also its PDF. Returns the path written.
std::string combine_all_docx(const std::string& first, const std::vector<std::string>& others,
                             const std::string& mode_pdf, const std::string& folder,
                             PdfQueue& pdfs);
//! Called before each record of a combining step is rendered; a run that is asked to stop throws
//! there, and the step's temporary folder goes with it.
using BeforeRecord = std::function<void()>;

//! Renders every record with the page-break copy and writes only "{folder}/Объединенный файл.pdf".
void short_combine_all_docx(const std::vector<RenderContext>& records,
                            const std::string& page_break_copy, const std::string& folder,
                            PdfQueue& pdfs, const BeforeRecord& before_record = {});

//! The template as an ordinary document with a page break at the end of its body, saved as
//! "{folder}/page_break.docx". Returns its path.
std::string make_page_break_copy(const std::string& template_path, const std::string& folder);

//! The combining step of the template tab: in a temporary folder (removed afterwards whatever
//! happens) the page-break copy renders every record as "{part}_{idx}.docx", which are combined.
std::string combine_records(const std::string& template_path,
                            const std::vector<RenderContext>& records,
                            const std::vector<std::string>& names, const std::string& mode_pdf,
                            const std::string& folder, PdfQueue& pdfs,
                            const BeforeRecord& before_record = {});

}  // namespace sornela::docs
