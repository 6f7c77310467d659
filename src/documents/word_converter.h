#pragma once

#include <QString>
#include <memory>

namespace sornela::docs {

// Windows only: Microsoft Word through its automation interface.

//! True when Word is installed (its automation class is registered).
bool word_installed();

//! One hidden Word on the calling thread for a run's documents; Word quits when it goes.
class WordSession {
  public:
    //! Throws DocumentSaveError when Word cannot be started.
    WordSession();
    WordSession(const WordSession&) = delete;
    WordSession& operator=(const WordSession&) = delete;
    ~WordSession();

    //! Opens the document read-only and unseen, exports it as PDF and closes it unchanged.
    //! Throws DocumentSaveError.
    void export_pdf(const QString& docx, const QString& pdf);

    struct Com;  // the COM objects, known to the Windows code only

  private:
    std::unique_ptr<Com> com_;
};

}  // namespace sornela::docs
