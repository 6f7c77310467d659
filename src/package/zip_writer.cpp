#include "package/zip_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <limits>

namespace sornela::package {

namespace {

// Measured with libdeflate on a joined table's 8.9 MB sheet: level 1 takes 0.31 s for 11.7% of
// the size, level 3 0.65 s for 11.3%, level 6 1.04 s for 9.9%; the fastest level wins.
constexpr int kDeflateLevel = 1;
constexpr std::size_t kOutputSlice = 1 << 20;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersion = 20, kVersionZip64 = 45;
// 1 January 1980, the earliest time an archive can record.
constexpr std::uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;
// The extra field a streamed part reserves: ZIP64 sizes when it turns out to need them, else the
// padding the packaging conventions define for parts that may grow.
constexpr std::uint16_t kZip64Extra = 0x0001, kGrowthHintExtra = 0xA220;
constexpr std::uint16_t kReservedExtraData = 16;

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void put64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::uint32_t low32(std::uint64_t value) {
    return value >= kMax32 ? kMax32 : static_cast<std::uint32_t>(value);
}

// The fields a local header and a directory entry share, from the version needed to extract
// the entry to the length of its name.
void put_shared_fields(std::string& out, bool zip64, std::uint32_t crc, std::uint32_t compressed,
                       std::uint32_t size, const std::string& name) {
    put16(out, zip64 ? kVersionZip64 : kVersion);
    put16(out, kUtf8Names);
    put16(out, kDeflated);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, compressed);
    put32(out, size);
    put16(out, static_cast<std::uint16_t>(name.size()));
}

std::filesystem::path native_path(const std::string& path) {
    return std::filesystem::path(QString::fromUtf8(path).toStdU16String());
}

}  // namespace

DeflatedPart deflate_part(std::string_view content) {
    DeflatedPart part;
    part.size = content.size();
    part.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, content.data(), content.size()));
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(kDeflateLevel), libdeflate_free_compressor);
    if (compressor == nullptr) throw std::bad_alloc();
    // Room for the worst case, left untouched beyond what the compressor writes.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), content.size());
    const std::unique_ptr<char[]> room(new char[bound]);
    const std::size_t written = libdeflate_deflate_compress(compressor.get(), content.data(),
                                                            content.size(), room.get(), bound);
    part.bytes.assign(room.get(), written);
    return part;
}

struct PartDeflater::Stream {
    z_stream z{};
};

PartDeflater::PartDeflater() : stream_(std::make_unique<Stream>()) {
    if (deflateInit2(&stream_->z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
}

PartDeflater::~PartDeflater() { deflateEnd(&stream_->z); }

void PartDeflater::add(std::string_view piece, std::string& out) { run(piece, false, out); }

void PartDeflater::finish(std::string& out) { run({}, true, out); }

void PartDeflater::run(std::string_view piece, bool last, std::string& out) {
    // libdeflate answers the initial value for a null buffer, so an empty piece is left out.
    if (!piece.empty())
        crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, piece.data(), piece.size()));
    size_ += piece.size();
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    int status = Z_OK;
    do {
        const std::size_t before = out.size();
        // Room for a slice of the output at a time: compressed bytes are a fraction of the
        // piece, and room made for the worst case would be touched (zero-filled) in full.
        const std::size_t room =
            std::min<std::size_t>(deflateBound(&z, z.avail_in) + 64, kOutputSlice);
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = static_cast<uInt>(room);
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        out.resize(before + room - z.avail_out);
    } while (z.avail_in > 0 || (last && status != Z_STREAM_END));
}

ZipWriter::ZipWriter(const std::string& path) : buffer_(1 << 20) {
    file_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    file_.open(native_path(path), std::ios::binary | std::ios::trunc);
    if (!file_) fail("cannot create " + path);
}

void ZipWriter::fail(const std::string& why) {
    if (!failure_) failure_ = why;
}

void ZipWriter::put(std::string_view bytes) {
    if (failure_) return;
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file_) fail("cannot write the workbook (is the disk full?)");
    position_ += bytes.size();
}

void ZipWriter::write_local_header(const Entry& entry, bool reserve_zip64) {
    const bool zip64 = entry.size >= kMax32 || entry.compressed >= kMax32;
    std::string header;
    put32(header, 0x04034b50);
    put_shared_fields(header, zip64, entry.crc,
                      zip64 ? kMax32 : static_cast<std::uint32_t>(entry.compressed),
                      zip64 ? kMax32 : static_cast<std::uint32_t>(entry.size), entry.name);
    put16(header, zip64 || reserve_zip64 ? 4 + kReservedExtraData : 0);
    header += entry.name;
    if (zip64) {
        put16(header, kZip64Extra);
        put16(header, kReservedExtraData);
        put64(header, entry.size);
        put64(header, entry.compressed);
    } else if (reserve_zip64) {
        put16(header, kGrowthHintExtra);
        put16(header, kReservedExtraData);
        put16(header, 0xA028);  // the growth hint's signature, then its padding
        header.append(kReservedExtraData - 2, '\0');
    }
    put(header);
}

void ZipWriter::add(const std::string& name, const DeflatedPart& part) {
    if (streaming_) return fail("a part began while another was streamed");
    Entry entry{name, part.crc, part.bytes.size(), part.size, position_};
    write_local_header(entry, false);
    put(part.bytes);
    entries_.push_back(std::move(entry));
}

void ZipWriter::begin(const std::string& name) {
    if (streaming_) return fail("a part began while another was streamed");
    streaming_ = true;
    entries_.push_back(Entry{name, 0, 0, 0, position_});
    write_local_header(entries_.back(), true);
}

void ZipWriter::append(std::string_view deflated) {
    put(deflated);
    entries_.back().compressed += deflated.size();
}

void ZipWriter::end(std::uint32_t crc, std::uint64_t size) {
    streaming_ = false;
    Entry& entry = entries_.back();
    entry.crc = crc;
    entry.size = size;
    if (failure_) return;
    // Fill in the header written before the sizes were known; the reserved extra field turns
    // into the ZIP64 sizes when they need it.
    const std::uint64_t resume = position_;
    file_.seekp(static_cast<std::streamoff>(entry.offset));
    write_local_header(entry, true);
    position_ = resume;
    file_.seekp(static_cast<std::streamoff>(resume));
    if (!file_) fail("cannot write the workbook (is the disk full?)");
}

void ZipWriter::write_central_entry(const Entry& entry) {
    std::string extra;
    if (entry.size >= kMax32) put64(extra, entry.size);
    if (entry.compressed >= kMax32) put64(extra, entry.compressed);
    if (entry.offset >= kMax32) put64(extra, entry.offset);
    const bool zip64 = !extra.empty();
    std::string record;
    put32(record, 0x02014b50);
    put16(record, kVersionZip64);  // made by: version 4.5, MS-DOS attributes
    put_shared_fields(record, zip64, entry.crc, low32(entry.compressed), low32(entry.size),
                      entry.name);
    put16(record, zip64 ? static_cast<std::uint16_t>(4 + extra.size()) : 0);
    put16(record, 0);  // comment
    put16(record, 0);  // disk
    put16(record, 0);  // internal attributes
    put32(record, 0);  // external attributes
    put32(record, low32(entry.offset));
    record += entry.name;
    if (zip64) {
        put16(record, kZip64Extra);
        put16(record, static_cast<std::uint16_t>(extra.size()));
        record += extra;
    }
    put(record);
}

void ZipWriter::write_end_records(std::uint64_t directory_offset, std::uint64_t directory_size) {
    const std::uint64_t count = entries_.size();
    const bool zip64 = count >= kMax16 || directory_offset >= kMax32 || directory_size >= kMax32;
    std::string records;
    if (zip64) {
        const std::uint64_t zip64_end = position_;
        put32(records, 0x06064b50);
        put64(records, 44);  // the size of the rest of this record
        put16(records, kVersionZip64);
        put16(records, kVersionZip64);
        put32(records, 0);
        put32(records, 0);
        put64(records, count);
        put64(records, count);
        put64(records, directory_size);
        put64(records, directory_offset);
        put32(records, 0x07064b50);  // the locator of the record above
        put32(records, 0);
        put64(records, zip64_end);
        put32(records, 1);
    }
    put32(records, 0x06054b50);
    put16(records, 0);
    put16(records, 0);
    const auto count16 = static_cast<std::uint16_t>(count >= kMax16 ? kMax16 : count);
    put16(records, count16);
    put16(records, count16);
    put32(records, low32(directory_size));
    put32(records, low32(directory_offset));
    put16(records, 0);  // comment
    put(records);
}

std::optional<std::string> ZipWriter::close() {
    if (streaming_) fail("the archive closed while a part was streamed");
    const std::uint64_t directory_offset = position_;
    for (const Entry& entry : entries_) write_central_entry(entry);
    write_end_records(directory_offset, position_ - directory_offset);
    if (!failure_) {
        file_.flush();
        file_.close();
        if (!file_) fail("cannot write the workbook (is the disk full?)");
    }
    return failure_;
}

}  // namespace sornela::package
