#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sornela::package {

//! The fastest deflate: generated parts of many megabytes compress several times quicker than
//! at the default level, for files about a third larger.
inline constexpr int kFastDeflate = 1;
//! Sizes and offsets of a zip archive without the Zip64 extensions.
inline constexpr unsigned long long kMaxZipBytes = 0xFFFFFFFFull;

//! A zip archive written in one pass, entry by entry: an entry's bytes are deflated as they
//! come, and its checksum and sizes go into its header when it ends, so no entry is ever held
//! whole. Classic zip only: an archive or entry beyond 4 GiB fails.
class ZipWriter {
  public:
    //! Creates (or empties) the file at `path` (UTF-8).
    explicit ZipWriter(const std::string& path, int level = kFastDeflate);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void begin_entry(const std::string& name);
    void write(std::string_view bytes);
    void end_entry();
    //! Writes the central directory and closes the file: the first failure met, if any.
    std::optional<std::string> finish();
    //! The first failure met so far.
    const std::optional<std::string>& failure() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sornela::package
