#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sornela::package {

//! A part deflated, with what the archive's directory records of it.
struct DeflatedPart {
    std::string bytes;  //!< the raw deflate stream
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  //!< bytes before compression
};

//! Deflates a whole part at once (libdeflate at the writer's fast level).
DeflatedPart deflate_part(std::string_view content);

//! Deflates a part given piece by piece, for a part too large to hold whole: each piece's
//! compressed bytes come out as soon as it is given, so nothing grows with the part.
class PartDeflater {
  public:
    PartDeflater();
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    //! Compresses the next piece; its compressed bytes are appended to `out`.
    void add(std::string_view piece, std::string& out);
    //! Ends the stream; the last compressed bytes are appended to `out`.
    void finish(std::string& out);
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

  private:
    void run(std::string_view piece, bool last, std::string& out);

    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
};

//! Writes a zip archive to a file entry after entry: parts whose compressed bytes are known, or
//! parts streamed in pieces whose sizes are filled in when they end. ZIP64 records are written
//! where a size, an offset or the number of entries needs them.
class ZipWriter {
  public:
    //! Opens (and truncates) the file at a UTF-8 path.
    explicit ZipWriter(const std::string& path);

    //! Why the archive cannot be written, once something failed.
    const std::optional<std::string>& failure() const { return failure_; }

    void add(const std::string& name, const DeflatedPart& part);
    //! Starts a part whose size is not known yet; `append` its deflated bytes, then `end` it.
    void begin(const std::string& name);
    void append(std::string_view deflated);
    void end(std::uint32_t crc, std::uint64_t size);
    //! Writes the directory and closes the file; the failure, if any.
    std::optional<std::string> close();

  private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0, size = 0, offset = 0;
    };

    void write_local_header(const Entry& entry, bool reserve_zip64);
    void write_central_entry(const Entry& entry);
    void write_end_records(std::uint64_t directory_offset, std::uint64_t directory_size);
    void put(std::string_view bytes);
    void fail(const std::string& why);

    // The stream's buffer outlives the stream, which flushes into it when it closes.
    std::vector<char> buffer_;
    std::ofstream file_;
    std::vector<Entry> entries_;
    std::uint64_t position_ = 0;
    bool streaming_ = false;
    std::optional<std::string> failure_;
};

}  // namespace sornela::package
