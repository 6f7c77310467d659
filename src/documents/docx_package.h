#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "package/archive.h"
#include "package/zip_writer.h"
#include "tables/result_workbook.h"

namespace sornela::docs {

//! A document that cannot be used: damaged, hostile, without a main document part.
class DocumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

//! The parts of a .docx package. A stored part is inflated only when it is read, within the
//! package's bounds; parts never read (images, embedded files, anything not rendered) are saved
//! as they were stored, without inflating or compressing them again. Copies share the parts they
//! do not change. Not thread-safe.
class DocxPackage {
  public:
    //! Throws DocumentError, also for a package whose main part is no Word document.
    static DocxPackage open(const std::string& path);
    static DocxPackage from_bytes(std::string bytes);

    std::vector<std::string> part_names() const;
    bool has_part(const std::string& name) const;
    //! The inflated part. Throws DocumentError for a part the package does not hold, a damaged
    //! one, or one beyond `max_bytes` or the bounds of a package (logged with the rule).
    const std::string& part(const std::string& name,
                            std::size_t max_bytes = package::kMaxEntryBytes) const;
    //! The inflated size of a part, as its entry declares it when it was never read.
    std::uint64_t part_size(const std::string& name) const;
    void set_part(const std::string& name, std::string content);
    //! Takes a part of another package under the name `target`, as it is (a stored part stays
    //! deflated).
    void copy_part_from(const DocxPackage& source, const std::string& name,
                        const std::string& target);
    //! The main document part, as the package relationships name it ("word/document.xml").
    const std::string& main_part_name() const { return main_part_; }

    //! Writes the package; the file appears complete or not at all.
    std::optional<SaveError> save(const std::string& path) const;

  private:
    struct Part {
        std::string name;
        std::string key;  //!< the name in lower case: part names are matched without regard to case
        mutable std::shared_ptr<const std::string> content;  //!< empty until a stored part is read
        std::shared_ptr<const package::Archive> origin;      //!< the archive holding a stored part
        //! Unchanged since read: the name of its entry in `origin`.
        std::optional<std::string> stored_name;
        std::uint64_t size = 0;
    };

    DocxPackage() = default;
    Part* find(const std::string& name);
    const Part* find(const std::string& name) const;
    const Part& existing(const std::string& name) const;
    //! A part as the saved package holds it.
    package::DeflatedPart deflated(const Part& p) const;

    std::vector<Part> parts_;
    std::string main_part_;
    std::string source_;  //!< the file it came from, for the log
};

}  // namespace sornela::docs
