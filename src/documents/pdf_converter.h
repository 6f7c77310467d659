#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sornela::docs {

//! One conversion: an existing .docx and the PDF to write (replaced if present).
struct PdfJob {
    std::string docx;
    std::string pdf;
};

//! How a run follows its conversions: asked whether to stop, told of each PDF put in its place.
struct ConversionWatch {
    std::function<bool()> stop_requested;
    std::function<void()> pdf_made;
};

//! Turns .docx files into PDF through an outside program, many files per start of it.
class PdfConverter {
  public:
    virtual ~PdfConverter() = default;
    //! Throws DocumentSaveError when a PDF cannot be made, OperationCancelled when the run is
    //! asked to stop (the PDFs made by then are in their places).
    virtual void convert(const std::vector<PdfJob>& jobs, const ConversionWatch& watch) = 0;
};

//! Writes the copy of a .docx that the converter is given: every relationship to something
//! outside the package (a linked picture, a linked object, an attached template, a linked frame)
//! is dropped, so that converting fetches nothing; hyperlinks stay, as links in the PDF.
//! Throws DocumentError, DocumentSaveError.
void write_converter_copy(const std::string& docx, const std::string& copy);

//! The converter this system has, or nothing: on Windows Microsoft Word where installed, else
//! LibreOffice where installed; elsewhere LibreOffice where installed.
std::unique_ptr<PdfConverter> find_pdf_converter();

}  // namespace sornela::docs
