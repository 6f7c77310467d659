/*
 * Opens a zip package held in memory or mapped from disk and hands out its entries inflated whole,
 * in pieces or as stored. The constructor indexes the entries by normalised name, and lookups by
 * name go through that index. Archive::read checks the declared sizes, then inflates through
 * libdeflate in one call or through libzip's stream, and both ways hold the data to the declared
 * size. Inflated bytes add to one counter shared by an archive, its reopened readers and their
 * PartStreams. A PartStream points back to its Archive, which must stay in place while the stream
 * is read.
 */
#include "package/archive.h"

#include <libdeflate.h>
#include <zip.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <unordered_set>

#include "package/read_failure.h"

namespace sornela::package {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
// Caps what read_streaming reserves on the word of the declared size: a part declaring 1 GiB
// reserves 64 MiB, and the buffer grows further only if the data comes.
constexpr std::size_t kMaxReserveBytes = std::size_t{64} << 20;
//! Entries declaring more than this inflate through the stream, whose buffer grows only as far as
//! the data really goes; below it the whole buffer is taken at once.
constexpr std::uint64_t kMaxWholeInflateBytes = std::uint64_t{256} << 20;

// The index and the lookups must both use this form, or names stop matching. "\XL\Workbook.xml"
// becomes "xl/workbook.xml"; one leading slash is dropped, and bytes outside ASCII stay as they
// are.
std::string part_key(std::string name) {
    for (char& c : name) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

// The text belongs to the error object, so it is copied before zip_error_fini releases it; the
// error is spent afterwards.
std::string zip_error_text(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Part names are unique without regard to letter case; a repeated name is refused.
std::unordered_map<std::string, std::int64_t> index_entries(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::unordered_map<std::string, std::int64_t> index;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name == nullptr) throw ReadFailure("unreadable entry name");
        // emplace keeps the first entry and reports false for a second one with the same key, so
        // "A.xml" beside "a.xml" is refused.
        if (!index.emplace(part_key(name), i).second)
            throw ReadFailure(std::string("duplicate entry name: ") + name);
    }
    return index;
}

// The shift rounds down, so 1.5 MiB is shown as "1 MiB".
std::string mebibytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The bounds of one part, checked on the declared sizes before inflating and on the bytes
// inflated as they come; the text names the rule that refused the part.
void check_part_bounds(const std::string& name, std::uint64_t compressed, std::uint64_t inflated,
                       std::size_t max_bytes) {
    if (inflated > max_bytes)
        throw LimitExceeded("part " + name + " inflates beyond " + mebibytes(max_bytes) +
                            " (the size bound of one part)");
    // Up to and including 64 MiB inflated the ratio is not looked at. Beyond that, 100 MiB
    // inflated needs at least 1 MiB compressed. The size test also keeps zero out of the division.
    if (inflated > kRatioRuleAfterBytes &&
        static_cast<double>(compressed) / static_cast<double>(inflated) < kMinInflateRatio)
        throw LimitExceeded("part " + name + " is compressed below 1% beyond " +
                            mebibytes(kRatioRuleAfterBytes) +
                            " inflated (the compression ratio rule)");
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct DecompressorFreer {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// Stored or deflated, without encryption, with every size and the CRC-32 recorded.
bool stored_plainly(const zip_stat_t& stat) {
    // libzip fills in just the fields flagged in `valid`, so the flags are tested before the
    // methods are compared.
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                     ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    return (stat.valid & kNeeded) == kNeeded && stat.encryption_method == ZIP_EM_NONE &&
           (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
}

// Such entries are inflated as one buffer; anything else goes through libzip's stream.
bool inflates_whole(const zip_stat_t& stat) {
    return stored_plainly(stat) && stat.size <= kMaxWholeInflateBytes;
}

void throw_beyond_declared(const std::string& name) {
    throw LimitExceeded("part " + name + " inflates beyond the size it declares");
}

// Whole-buffer inflating of raw deflate into exactly the declared size: data that needs more
// room, or fills less of it, does not match its entry.
void inflate_into(const std::string& name, std::string_view compressed, std::string& out) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorFreer> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    std::size_t inflated = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor.get(), compressed.data(), compressed.size(),
                                      out.data(), out.size(), &inflated);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) throw_beyond_declared(name);
    if (result != LIBDEFLATE_SUCCESS) throw ReadFailure("damaged part: " + name);
    // Because a count pointer is passed, libdeflate reports success even when the output is not
    // filled, and the shortfall shows only in this comparison.
    if (inflated != out.size())
        throw ReadFailure("part " + name + " inflates short of the size it declares");
}

}  // namespace

Archive::Archive(Bytes bytes, std::shared_ptr<std::atomic<std::uint64_t>> inflated)
    : bytes_(std::move(bytes)), inflated_(std::move(inflated)) {
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip not to free the buffer: the bytes stay owned by bytes_, which must
    // therefore live at least as long as zip_.
    zip_source_t* source =
        zip_source_buffer_create(bytes_.view.data(), bytes_.view.size(), 0, &error);
    if (source == nullptr) throw ReadFailure(zip_error_text(&error));
    zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip_ == nullptr) {
        // A successful open takes over the source; after a failed one it still belongs to this
        // code and would leak without this call.
        zip_source_free(source);
        throw ReadFailure("not a valid zip package: " + zip_error_text(&error));
    }
    zip_error_fini(&error);
    try {
        index_ = index_entries(zip_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the archive is
        // closed here by hand.
        zip_discard(zip_);
        throw;
    }
}

Archive Archive::open_file(const std::string& path) {
    if (path.empty()) throw ReadFailure("no file chosen");
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) throw ReadFailure("cannot open file: " + path);
    // Checked before readAll, so that a file over the bound is refused without being loaded.
    if (static_cast<std::size_t>(file.size()) > kMaxPackageFileBytes)
        throw LimitExceeded("the file is larger than " + mebibytes(kMaxPackageFileBytes) +
                            " (the size bound of a package file)");
    const QByteArray data = file.readAll();
    // readAll returns whatever it got when it fails, so a read cut short is told from a complete
    // one by the error state.
    if (file.error() != QFileDevice::NoError) throw ReadFailure("cannot read file: " + path);
    return open_bytes(std::string(data.constData(), static_cast<std::size_t>(data.size())));
}

Archive Archive::open_bytes(std::string bytes) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    // The view is taken from the string already inside the shared_ptr: moving the pointer
    // afterwards leaves the characters where they are, whereas a view of the parameter could
    // dangle.
    const std::string_view view = *owned;
    return Archive(Bytes{std::move(owned), view}, std::make_shared<std::atomic<std::uint64_t>>(0));
}

Archive Archive::map_file(const std::string& path) {
    if (path.empty()) throw ReadFailure("no file chosen");
    // The QFile becomes the owner of the bytes: the mapping lasts as long as the object does, so
    // it must stay alive until the last reader sharing it is gone.
    auto file = std::make_shared<QFile>(QString::fromUtf8(path));
    if (!file->open(QIODevice::ReadOnly)) throw ReadFailure("cannot open file: " + path);
    const qint64 size = file->size();
    if (static_cast<std::size_t>(size) > kMaxPackageFileBytes)
        throw LimitExceeded("the file is larger than " + mebibytes(kMaxPackageFileBytes) +
                            " (the size bound of a package file)");
    // An empty file is not mapped and takes the reading path below, as does a file whose mapping
    // fails.
    uchar* mapped = size > 0 ? file->map(0, size) : nullptr;
    if (mapped == nullptr) return open_file(path);  // a file that cannot be mapped is read
    const std::string_view view(reinterpret_cast<const char*>(mapped),
                                static_cast<std::size_t>(size));
    return Archive(Bytes{std::move(file), view}, std::make_shared<std::atomic<std::uint64_t>>(0));
}

// The bytes stay at the same address because their owner is shared, so the moved zip handle can go
// on reading them. The source's handle is set to null, which keeps its destructor from closing the
// archive a second time.
Archive::Archive(Archive&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      zip_(std::exchange(other.zip_, nullptr)),
      index_(std::move(other.index_)),
      inflated_(std::move(other.inflated_)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
    if (this != &other) {
        // The old archive is closed before bytes_ is replaced, since it reads from those bytes.
        if (zip_ != nullptr) zip_discard(zip_);
        bytes_ = std::move(other.bytes_);
        zip_ = std::exchange(other.zip_, nullptr);
        index_ = std::move(other.index_);
        inflated_ = std::move(other.inflated_);
    }
    return *this;
}

Archive::~Archive() {
    if (zip_ != nullptr) zip_discard(zip_);
}

// The new reader gets its own zip handle and index but shares the bytes and the counter. It may
// outlive this one, and what either inflates uses up the same package bound.
Archive Archive::reopen() const { return Archive(bytes_, inflated_); }

std::optional<std::int64_t> Archive::find(const std::string& name) const {
    const auto found = index_.find(part_key(name));
    if (found == index_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> Archive::names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    // The constructor has already read these names and refused a null one. They are given
    // unnormalised, unlike the keys of index_.
    for (zip_int64_t i = 0; i < count; ++i)
        names.emplace_back(zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    return names;
}

bool Archive::contains(const std::string& name) const { return find(name).has_value(); }

std::int64_t Archive::index_for(const std::string& name) const {
    const auto found = find(name);
    if (!found) throw ReadFailure("missing part: " + name);
    return *found;
}

zip_stat_t Archive::entry_stat(const std::string& name, std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, index, 0, &stat) != 0) throw ReadFailure("unreadable part: " + name);
    return stat;
}

std::string Archive::stored_bytes(const std::string& name, std::uint64_t index,
                                  std::uint64_t stored_size) const {
    // ZIP_FL_COMPRESSED gives the data without inflating it or comparing its CRC-32, so callers
    // that need the content checked must do it themselves.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(zip_, index, ZIP_FL_COMPRESSED));
    if (!file) throw ReadFailure("cannot open part: " + name);
    std::string bytes(static_cast<std::size_t>(stored_size), '\0');
    if (zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
        throw ReadFailure("damaged part: " + name);
    return bytes;
}

EntryInfo Archive::info(const std::string& name) const {
    const zip_stat_t stat = entry_stat(name, static_cast<zip_uint64_t>(index_for(name)));
    EntryInfo info;
    // A size the archive does not record stays zero.
    if (stat.valid & ZIP_STAT_SIZE) info.size = stat.size;
    if (stat.valid & ZIP_STAT_COMP_SIZE) info.compressed_size = stat.comp_size;
    return info;
}

// Unlike read_stored, this returns nothing for an entry kept uncompressed. The bytes are not
// inflated, so they are not counted against the package bound.
std::optional<DeflatedPart> Archive::deflated_as_stored(const std::string& name) const {
    const auto index = static_cast<zip_uint64_t>(index_for(name));
    const zip_stat_t stat = entry_stat(name, index);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                     ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & kNeeded) != kNeeded || stat.encryption_method != ZIP_EM_NONE ||
        stat.comp_method != ZIP_CM_DEFLATE)
        return std::nullopt;
    DeflatedPart part;
    part.bytes = stored_bytes(name, index, stat.comp_size);
    part.crc = stat.crc;
    part.size = stat.size;
    return part;
}

void Archive::count_inflated(const std::string& name, std::size_t bytes) const {
    // fetch_add returns the total before this call, so `bytes` is added again to get the new one:
    // exactly 4 GiB still passes. The counter is atomic because reopened readers share it. It is
    // not wound back on refusal, and a part read twice counts twice.
    if (inflated_->fetch_add(bytes) + bytes > kMaxPackageInflatedBytes)
        throw LimitExceeded("part " + name + " takes the package beyond " +
                            mebibytes(kMaxPackageInflatedBytes) +
                            " inflated (the size bound of a package)");
}

std::string Archive::read(const std::string& name, std::size_t max_bytes) const {
    const auto index = static_cast<zip_uint64_t>(index_for(name));
    const zip_stat_t stat = entry_stat(name, index);
    const EntryInfo declared{(stat.valid & ZIP_STAT_SIZE) ? stat.size : 0,
                             (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0};
    // A caller can lower the bound of one part but not raise it.
    max_bytes = std::min(max_bytes, kMaxEntryBytes);
    check_part_bounds(name, declared.compressed_size, declared.size, max_bytes);
    // A deflated part declaring 10 MiB is inflated in one call; one declaring 300 MiB, or one that
    // is encrypted, goes through the stream.
    if (inflates_whole(stat)) return read_whole(name, index, stat);
    return read_streaming(name, index, declared, max_bytes);
}

// The compressed bytes as stored, inflated in one call and checked against the entry's CRC-32.
std::string Archive::read_whole(const std::string& name, std::uint64_t index,
                                const struct zip_stat& stat) const {
    std::string stored = stored_bytes(name, index, stat.comp_size);
    // Counted before the output buffer is allocated, so a part that breaks the package bound is
    // refused without taking that memory.
    count_inflated(name, static_cast<std::size_t>(stat.size));
    std::string out;
    if (stat.comp_method == ZIP_CM_STORE) {
        if (stored.size() > stat.size) throw_beyond_declared(name);
        if (stored.size() < stat.size)
            throw ReadFailure("part " + name + " inflates short of the size it declares");
        out = std::move(stored);
    } else {
        out.resize(static_cast<std::size_t>(stat.size));
        inflate_into(name, stored, out);
    }
    // The raw read bypassed libzip's own check, so damage that leaves the length right is caught
    // here.
    if (libdeflate_crc32(0, out.data(), out.size()) != stat.crc)
        throw ReadFailure("damaged part: " + name);
    return out;
}

std::optional<StoredEntry> Archive::read_stored(const std::string& name) const {
    const auto index = static_cast<zip_uint64_t>(index_for(name));
    const zip_stat_t stat = entry_stat(name, index);
    if (!stored_plainly(stat)) return std::nullopt;
    return StoredEntry{stat.comp_method == ZIP_CM_DEFLATE,
                       stored_bytes(name, index, stat.comp_size),
                       static_cast<std::uint32_t>(stat.crc), stat.size};
}

std::string Archive::read_streaming(const std::string& name, std::uint64_t index,
                                    const EntryInfo& declared, std::size_t max_bytes) const {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip_, index, 0));
    if (!file) throw ReadFailure("cannot open part: " + name);
    std::string out;
    out.reserve(std::min<std::size_t>(declared.size, kMaxReserveBytes));
    // Inflated bytes are counted as they come: the declared sizes are only a hint.
    while (true) {
        const std::size_t before = out.size();
        // The buffer grows by a full chunk to give zip_fread room, then is trimmed to what
        // arrived. A 600 KiB part needs at least three reads with data and a last one that returns
        // zero.
        out.resize(before + kChunkBytes);
        const zip_int64_t got = zip_fread(file.get(), out.data() + before, kChunkBytes);
        if (got < 0) throw ReadFailure("damaged part: " + name);
        out.resize(before + static_cast<std::size_t>(got));
        if (got == 0) break;
        // Testing after each chunk limits the excess held to one chunk. An entry with no recorded
        // size counts as declaring zero, so its first byte is refused.
        if (out.size() > declared.size) throw_beyond_declared(name);
        check_part_bounds(name, declared.compressed_size, out.size(), max_bytes);
        count_inflated(name, static_cast<std::size_t>(got));
    }
    if (out.size() < declared.size)
        throw ReadFailure("part " + name + " inflates short of the size it declares");
    return out;
}

}  // namespace sornela::package

namespace sornela::package {

PartStream Archive::stream(const std::string& name, std::size_t max_bytes) const {
    const EntryInfo declared = info(name);
    max_bytes = std::min(max_bytes, kMaxEntryBytes);
    check_part_bounds(name, declared.compressed_size, declared.size, max_bytes);
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index_for(name)), 0);
    if (file == nullptr) throw ReadFailure("cannot open part: " + name);
    return PartStream(*this, name, file, declared, max_bytes);
}

// Takes over `file`, which the destructor closes, and keeps the archive's address, so the archive
// must be neither moved nor destroyed while the stream is read.
PartStream::PartStream(const Archive& archive, std::string name, zip_file* file, EntryInfo declared,
                       std::size_t max_bytes)
    : archive_(&archive),
      name_(std::move(name)),
      file_(file),
      declared_(declared),
      max_bytes_(max_bytes) {}

// The handle leaves the source, so it is closed once; the source is then fit only for destruction
// or assignment.
PartStream::PartStream(PartStream&& other) noexcept
    : archive_(other.archive_),
      name_(std::move(other.name_)),
      file_(std::exchange(other.file_, nullptr)),
      declared_(other.declared_),
      max_bytes_(other.max_bytes_),
      read_(other.read_),
      finished_(other.finished_) {}

PartStream& PartStream::operator=(PartStream&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) zip_fclose(file_);
        archive_ = other.archive_;
        name_ = std::move(other.name_);
        file_ = std::exchange(other.file_, nullptr);
        declared_ = other.declared_;
        max_bytes_ = other.max_bytes_;
        read_ = other.read_;
        finished_ = other.finished_;
    }
    return *this;
}

PartStream::~PartStream() {
    if (file_ != nullptr) zip_fclose(file_);
}

// Inflated bytes are counted as they come, as Archive::read_streaming counts them.
void PartStream::read_more(std::string& out, std::size_t bytes) {
    // Further calls after the end leave `out` alone, so a caller may loop until finished().
    if (finished_) return;
    const std::size_t before = out.size();
    out.resize(before + bytes);
    const zip_int64_t got = zip_fread(file_, out.data() + before, bytes);
    if (got < 0) throw ReadFailure("damaged part: " + name_);
    out.resize(before + static_cast<std::size_t>(got));
    read_ += static_cast<std::uint64_t>(got);
    if (read_ > declared_.size) throw_beyond_declared(name_);
    check_part_bounds(name_, declared_.compressed_size, read_, max_bytes_);
    archive_->count_inflated(name_, static_cast<std::size_t>(got));
    // Reaching the declared size ends the stream without another read: 100 bytes asked for in
    // pieces of 64 may come as 64 and 36. A read of zero bytes also counts as the end, so `bytes`
    // must be above zero.
    if (got == 0 || read_ == declared_.size) {
        finished_ = true;
        if (read_ < declared_.size)
            throw ReadFailure("part " + name_ + " inflates short of the size it declares");
    }
}

}  // namespace sornela::package
