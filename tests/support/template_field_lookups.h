#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/template_fields.h"

namespace sornela::testing {

//! The fields a Word template reads, as docx_template_reads finds them.
inline std::vector<std::string> docx_template_fields(const std::string& path) {
    return docs::docx_template_reads(path).fields;
}

//! The column a field probably means: equal once trimmed, letter case and the difference of
//! spaces and "_" set aside; nothing when no column or several columns match.
inline std::optional<std::string> probable_column(const std::string& field,
                                                  const std::vector<std::string>& columns) {
    std::vector<docs::NameCandidate> candidates;
    for (const std::string& column : columns) candidates.push_back({column});
    const auto found = docs::NearNames(candidates).find(field);
    if (!found) return std::nullopt;
    return found->name;
}

}  // namespace sornela::testing
