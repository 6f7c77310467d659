#pragma once

#include <string>

namespace sornela {

//! Why a file (a workbook, a document) could not be saved.
enum class SaveErrorKind { AccessDenied, PathNotFound, General };

struct SaveError {
    SaveErrorKind kind;
    std::string detail;
};

}  // namespace sornela
