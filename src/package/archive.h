#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "package/zip_writer.h"

struct zip;
struct zip_file;
struct zip_stat;

namespace sornela::package {

//! Limits that keep a hostile archive from exhausting memory or time. Compression ratio alone
//! cannot tell a bomb from a legitimate repetitive part (an empty table compresses below 1%), so
//! the ratio rule only starts where real documents never go; below that the size bounds decide.
inline constexpr std::size_t kMaxPackageFileBytes = std::size_t{2} << 30;
inline constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 30;
//! Everything inflated from one package (its reopened readers included).
inline constexpr std::uint64_t kMaxPackageInflatedBytes = std::uint64_t{4} << 30;
//! A part that inflates beyond kRatioRuleAfterBytes must keep compressed/inflated at or above this.
inline constexpr double kMinInflateRatio = 0.01;
inline constexpr std::size_t kRatioRuleAfterBytes = std::size_t{64} << 20;

//! What the central directory says about an entry, read without inflating it.
struct EntryInfo {
    std::uint64_t size = 0;             //!< declared inflated size
    std::uint64_t compressed_size = 0;  //!< stored size
};

class Archive;

//! An entry's bytes as the archive stores them, with what its directory records of its content.
struct StoredEntry {
    bool deflated = false;  //!< a raw deflate stream; otherwise the content itself
    std::string bytes;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  //!< bytes of the content
};

//! An entry inflated a piece at a time, for readers that stop before its end; the bounds of
//! Archive::read hold for what it inflates. Keeps the archive it came from in use.
class PartStream {
  public:
    PartStream(PartStream&&) noexcept;
    PartStream& operator=(PartStream&&) noexcept;
    ~PartStream();

    //! Appends up to `bytes` more of the entry to `out`; throws ReadFailure or LimitExceeded as
    //! Archive::read does.
    void read_more(std::string& out, std::size_t bytes);
    //! Whether the whole entry has been read.
    bool finished() const { return finished_; }

  private:
    friend class Archive;
    PartStream(const Archive& archive, std::string name, zip_file* file, EntryInfo declared,
               std::size_t max_bytes);

    const Archive* archive_;
    std::string name_;
    zip_file* file_;
    EntryInfo declared_;
    std::size_t max_bytes_;
    std::uint64_t read_ = 0;
    bool finished_ = false;
};

//! A zip package read from memory. Not thread-safe; use reopen() for a second reader.
class Archive {
  public:
    //! Reads the file (path in UTF-8) and opens it; throws ReadFailure.
    static Archive open_file(const std::string& path);
    //! Opens bytes already in memory; throws ReadFailure.
    static Archive open_bytes(std::string bytes);
    //! Maps the file into memory instead of reading it, so that only the pages a reader touches
    //! are loaded: for readings that take a small part of a large package. The file must keep
    //! its length while the archive is open. Throws ReadFailure.
    static Archive map_file(const std::string& path);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    //! A second, independent reader of the same bytes; both count against one package bound.
    Archive reopen() const;

    //! Part names are matched without regard to ASCII letter case, as packages require.
    bool contains(const std::string& name) const;
    //! The inflated entry; throws ReadFailure when missing or damaged, LimitExceeded beyond
    //! `max_bytes` (at most kMaxEntryBytes), the ratio rule or the package bound.
    std::string read(const std::string& name, std::size_t max_bytes = kMaxEntryBytes) const;
    //! The entry as a stream read piece by piece; throws ReadFailure when missing or damaged.
    PartStream stream(const std::string& name, std::size_t max_bytes = kMaxEntryBytes) const;
    //! Sizes of an entry as declared; throws ReadFailure when missing.
    EntryInfo info(const std::string& name) const;
    //! The entry as stored, for copying it into another archive without inflating it; nothing
    //! for an encrypted entry or one compressed otherwise than by deflate. Throws ReadFailure
    //! when missing or unreadable.
    std::optional<StoredEntry> read_stored(const std::string& name) const;
    //! Entry names as stored, in archive order.
    std::vector<std::string> names() const;
    //! The entry's deflated bytes as they are stored, with its CRC-32 and inflated size, for
    //! copying it into another archive without inflating it; nothing when the entry is not
    //! stored deflated (kept uncompressed, encrypted). Throws ReadFailure when missing or
    //! unreadable.
    std::optional<DeflatedPart> deflated_as_stored(const std::string& name) const;
    //! An entry's index, for telling which entries of the archive a copy replaces.
    std::optional<std::int64_t> index_of(const std::string& name) const { return find(name); }

  private:
    friend class PartStream;
    //! The package bytes and what keeps them: a string, or a file mapped into memory.
    struct Bytes {
        std::shared_ptr<const void> owner;
        std::string_view view;
    };
    Archive(Bytes bytes, std::shared_ptr<std::atomic<std::uint64_t>> inflated);

    //! Entry index by part name: lower-cased, with "\\" read as "/" as some writers store it.
    std::optional<std::int64_t> find(const std::string& name) const;
    std::int64_t index_for(const std::string& name) const;
    void count_inflated(const std::string& name, std::size_t bytes) const;
    //! The entry's stat as libzip gives it; throws ReadFailure when it cannot.
    struct zip_stat entry_stat(const std::string& name, std::uint64_t index) const;
    //! The entry's bytes as they are stored (`stored_size` of them, still compressed where the
    //! entry is); throws ReadFailure when they cannot be read whole.
    std::string stored_bytes(const std::string& name, std::uint64_t index,
                             std::uint64_t stored_size) const;
    std::string read_whole(const std::string& name, std::uint64_t index,
                           const struct zip_stat& stat) const;
    std::string read_streaming(const std::string& name, std::uint64_t index,
                               const EntryInfo& declared, std::size_t max_bytes) const;

    Bytes bytes_;
    zip* zip_ = nullptr;
    std::unordered_map<std::string, std::int64_t> index_;
    std::shared_ptr<std::atomic<std::uint64_t>> inflated_;
};

}  // namespace sornela::package
