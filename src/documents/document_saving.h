#pragma once

#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "documents/docx_package.h"
#include "documents/pdf_converter.h"
#include "documents/template_value.h"
#include "run/operation_kit.h"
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

//! A temporary folder for the steps of a combining, removed on the way out whatever happens; its
//! saves fail with the texts of the run's folder.
class ScratchFolder {
  public:
    explicit ScratchFolder(const OutputFolder& run_folder);
    const OutputFolder& folder() const { return folder_; }

  private:
    static std::string valid_path(const QTemporaryDir& scratch);

    QTemporaryDir scratch_;
    OutputFolder folder_;
};

//! Longest PDF path the word processor accepts.
inline constexpr std::size_t kMaxPdfPathLength = 255;

//! Saves a document as `file_name` in the folder; a failure ends the run with the operation's
//! text.
void save_document(const OutputFolder& folder, const DocxPackage& document,
                   const std::string& file_name);

//! "{name}.docx" in the leaf folder ("{name}_{idx}" when taken) and, with `pdf_copy`,
//! "PDF/{stem}.pdf" in it.
void save_result_file(const OutputFolder& leaf, const std::string& name,
                      const DocxPackage& document, int idx, bool pdf_copy, PdfQueue& pdfs);
//! PDF only in a folder of the tree: "{stem}.pdf" in the leaf folder.
void short_version_save_result_file(const OutputFolder& leaf, const std::string& name,
                                    const DocxPackage& document, int idx, PdfQueue& pdfs);
//! PDF only in the output folder: "{type} {stem}.pdf".
void second_short_version_save_result_file(const OutputFolder& folder, const std::string& name,
                                           const DocxPackage& document, int idx,
                                           const std::string& type_text, PdfQueue& pdfs);
//! "Объединенный файл от {time}.docx" in the folder from the first document and the others in
//! order; with `pdf_copy` also its PDF. Returns the path written.
std::string combine_all_docx(const std::string& first, const std::vector<std::string>& others,
                             bool pdf_copy, const OutputFolder& folder, PdfQueue& pdfs);
//! Called before each record of a combining step is rendered; a run that is asked to stop throws
//! there, and the step's temporary folder goes with it.
using BeforeRecord = std::function<void()>;

//! Renders every record with the page-break copy and writes only "Объединенный файл.pdf" in the
//! folder.
void short_combine_all_docx(const std::vector<RenderContext>& records,
                            const std::string& page_break_copy, const OutputFolder& folder,
                            PdfQueue& pdfs, const BeforeRecord& before_record = {});

//! The template as an ordinary document with a page break at the end of its body, saved as
//! "page_break.docx" in the folder. Returns its path.
std::string make_page_break_copy(const std::string& template_path, const OutputFolder& folder);

//! The combining step of the template tab: in a temporary folder (removed afterwards whatever
//! happens) the page-break copy renders every record as "{part}_{idx}.docx", which are combined.
std::string combine_records(const std::string& template_path,
                            const std::vector<RenderContext>& records,
                            const std::vector<std::string>& names, bool pdf_copy,
                            const OutputFolder& folder, PdfQueue& pdfs,
                            const BeforeRecord& before_record = {});

}  // namespace sornela::docs
