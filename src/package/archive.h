#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace sornela::package {

//! Limits that keep a hostile archive from exhausting memory or time.
inline constexpr std::size_t kMaxWorkbookBytes = std::size_t{2} << 30;
inline constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 30;
//! An entry that inflates beyond the grace size must keep compressed/inflated at or above this.
inline constexpr double kMinInflateRatio = 0.01;
inline constexpr std::size_t kInflateGraceBytes = 100 * 1024;

//! A zip package read from memory. Not thread-safe; use reopen() for a second reader.
class Archive {
public:
    //! Reads the file (path in UTF-8) and opens it; throws ReadFailure.
    static Archive open_file(const std::string& path);
    //! Opens bytes already in memory; throws ReadFailure.
    static Archive open_bytes(std::string bytes);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    //! A second, independent reader of the same bytes.
    Archive reopen() const;

    //! Part names are matched without regard to ASCII letter case, as packages require.
    bool contains(const std::string& name) const;
    //! The inflated entry; throws ReadFailure when missing, damaged or beyond the limits.
    std::string read(const std::string& name) const;
    //! Entry names as stored, in archive order.
    std::vector<std::string> names() const;
    //! The libzip handle and an entry's index, for copying entries into another archive as
    //! they are stored (no inflating and deflating again).
    zip* handle() const { return zip_; }
    std::optional<std::int64_t> index_of(const std::string& name) const { return find(name); }

private:
    Archive(std::shared_ptr<const std::string> bytes);

    //! Entry index by part name: lower-cased, with "\\" read as "/" as some writers store it.
    std::optional<std::int64_t> find(const std::string& name) const;

    std::shared_ptr<const std::string> bytes_;
    zip* zip_ = nullptr;
    std::unordered_map<std::string, std::int64_t> index_;
};

}  // namespace sornela::package
