#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tables/result_workbook.h"

namespace sornela::package {
class Archive;
}

namespace sornela::docs {

//! A document that cannot be used: damaged, hostile, without a main document part.
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! The parts of a .docx package. Copies share the parts they do not change; parts taken from a
//! file unchanged are saved as they were stored, without compressing them again.
class DocxPackage {
public:
    //! Throws DocumentError.
    static DocxPackage open(const std::string& path);
    static DocxPackage from_bytes(std::string bytes);

    std::vector<std::string> part_names() const;
    bool has_part(const std::string& name) const;
    //! Throws DocumentError for a part the package does not hold.
    const std::string& part(const std::string& name) const;
    void set_part(const std::string& name, std::string content);
    void remove_part(const std::string& name);
    //! The main document part, as the package relationships name it ("word/document.xml").
    const std::string& main_part_name() const { return main_part_; }

    //! Writes the package; the file appears complete or not at all.
    std::optional<SaveError> save(const std::string& path) const;

private:
    struct Part {
        std::string name;
        std::string key;  //!< the name in lower case: part names are matched without regard to case
        std::shared_ptr<const std::string> content;
        std::optional<std::int64_t> stored_index;  //!< unchanged since read: its entry in `origin_`
    };

    explicit DocxPackage(std::shared_ptr<const package::Archive> origin);
    Part* find(const std::string& name);
    const Part* find(const std::string& name) const;

    std::shared_ptr<const package::Archive> origin_;
    std::vector<Part> parts_;
    std::string main_part_;
};

}  // namespace sornela::docs
