#pragma once

#include <memory>

#include "documents/docx_package.h"

namespace sornela::docs {

//! Appends whole documents to a base document, in order. What an appended document brings
//! along comes with it: images and other parts it refers to (relationship ids and part names
//! renumbered; identical parts stored once), hyperlinks, styles the base lacks, and its lists
//! (numbering copied under new ids). Documents with headers or footers each become a section of
//! their own, starting on a new page, with their page settings and their own copies of their
//! header and footer parts; documents without them flow on in one section.
class DocxComposer {
  public:
    //! Throws DocumentError when the base has no usable main document.
    explicit DocxComposer(DocxPackage base);
    ~DocxComposer();
    DocxComposer(DocxComposer&&) noexcept;

    //! Throws DocumentError for a document without a usable main part.
    void append(const DocxPackage& document);
    //! The combined document.
    DocxPackage result() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela::docs
