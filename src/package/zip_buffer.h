#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace sornela::package {

//! An entry of a package being zipped: its name and its content, a libzip source made against
//! the archive being written (nullptr when it could not be made, which fails the package).
struct ZipEntry {
    std::string name;
    zip_source* source;
    //! Compressed anew at a fast level rather than libzip's default.
    bool compress_fast = false;
};

//! Zips a package in memory, so that the file itself can be written through Qt (Unicode paths on
//! every system). `entries_for` gets the archive being written, to make the sources against, and
//! gives the entries in order. Fills `bytes`; otherwise says why the package could not be made.
std::optional<std::string> zip_in_memory(
    const std::function<std::vector<ZipEntry>(zip* archive)>& entries_for, std::string& bytes);

}  // namespace sornela::package
