#include "package/zip_writer.h"

#include <zlib.h>

#include <QFile>
#include <cstdint>
#include <vector>

namespace sornela::package {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;  // deflate
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kDosDate1980 =
    (0 << 9) | (1 << 5) | 1;                 // 1980-01-01, as spreadsheets write
constexpr std::size_t kChecksumOffset = 14;  // of the local header
constexpr std::size_t kOutputChunk = std::size_t{1} << 18;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, size = 0, offset = 0;
};

}  // namespace

struct ZipWriter::State {
    QFile file;
    int level;
    z_stream deflater{};
    bool deflating = false;
    std::vector<Entry> entries;
    std::vector<unsigned char> output = std::vector<unsigned char>(kOutputChunk);
    std::uint64_t written = 0;  // bytes in the file so far
    std::optional<std::string> failure;

    void fail(const std::string& what) {
        if (!failure) failure = what;
    }

    void put(const void* bytes, std::size_t count) {
        if (failure) return;
        if (file.write(static_cast<const char*>(bytes), static_cast<qint64>(count)) !=
            static_cast<qint64>(count))
            fail("cannot write " + file.fileName().toStdString() + ": " +
                 file.errorString().toStdString());
        written += count;
    }

    // Deflates the pending input; `flush` is Z_NO_FLUSH or, at the end of an entry, Z_FINISH.
    void deflate_pending(int flush) {
        Entry& entry = entries.back();
        int status = Z_OK;
        do {
            deflater.next_out = output.data();
            deflater.avail_out = static_cast<uInt>(output.size());
            status = ::deflate(&deflater, flush);
            if (status == Z_STREAM_ERROR) return fail("deflate failed");
            const std::size_t produced = output.size() - deflater.avail_out;
            put(output.data(), produced);
            entry.compressed += produced;
        } while (deflater.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
};

ZipWriter::ZipWriter(const std::string& path, int level) : state_(std::make_unique<State>()) {
    state_->level = level;
    state_->file.setFileName(QString::fromUtf8(path));
    if (!state_->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        state_->fail("cannot create " + path + ": " + state_->file.errorString().toStdString());
}

ZipWriter::~ZipWriter() {
    if (state_->deflating) deflateEnd(&state_->deflater);
}

const std::optional<std::string>& ZipWriter::failure() const { return state_->failure; }

void ZipWriter::begin_entry(const std::string& name) {
    State& s = *state_;
    if (s.failure) return;
    s.entries.push_back(Entry{name, 0, 0, 0, s.written});
    // The checksum and sizes are zero until the entry ends, then put in place.
    std::string header;
    put32(header, kLocalHeaderSignature);
    put16(header, kVersionNeeded);
    put16(header, kUtf8Names);
    put16(header, kDeflated);
    put16(header, 0);
    put16(header, kDosDate1980);
    put32(header, 0);
    put32(header, 0);
    put32(header, 0);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0);
    header += name;
    s.put(header.data(), header.size());
    s.deflater = z_stream{};
    if (deflateInit2(&s.deflater, s.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return s.fail("deflate cannot start");
    s.deflating = true;
}

void ZipWriter::write(std::string_view bytes) {
    State& s = *state_;
    if (s.failure || !s.deflating) return;
    Entry& entry = s.entries.back();
    entry.crc = static_cast<std::uint32_t>(
        crc32_z(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    entry.size += bytes.size();
    // zlib counts its input in uInt: very long texts go in pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (std::size_t at = 0; at < bytes.size() && !s.failure; at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        s.deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        s.deflater.avail_in = static_cast<uInt>(piece.size());
        s.deflate_pending(Z_NO_FLUSH);
    }
}

void ZipWriter::end_entry() {
    State& s = *state_;
    if (s.failure || !s.deflating) return;
    s.deflater.next_in = nullptr;
    s.deflater.avail_in = 0;
    s.deflate_pending(Z_FINISH);
    deflateEnd(&s.deflater);
    s.deflating = false;
    const Entry& entry = s.entries.back();
    if (entry.size > kMaxZipBytes || s.written > kMaxZipBytes)
        return s.fail("a workbook part beyond 4 GiB");
    std::string sums;
    put32(sums, entry.crc);
    put32(sums, static_cast<std::uint32_t>(entry.compressed));
    put32(sums, static_cast<std::uint32_t>(entry.size));
    if (!s.file.seek(static_cast<qint64>(entry.offset + kChecksumOffset)))
        return s.fail("cannot seek");
    s.put(sums.data(), sums.size());
    s.written -= sums.size();
    if (!s.file.seek(static_cast<qint64>(s.written))) s.fail("cannot seek");
}

std::optional<std::string> ZipWriter::finish() {
    State& s = *state_;
    if (s.deflating) end_entry();
    std::string directory;
    for (const Entry& entry : s.entries) {
        put32(directory, kCentralHeaderSignature);
        put16(directory, kVersionNeeded);
        put16(directory, kVersionNeeded);
        put16(directory, kUtf8Names);
        put16(directory, kDeflated);
        put16(directory, 0);
        put16(directory, kDosDate1980);
        put32(directory, entry.crc);
        put32(directory, static_cast<std::uint32_t>(entry.compressed));
        put32(directory, static_cast<std::uint32_t>(entry.size));
        put16(directory, static_cast<std::uint16_t>(entry.name.size()));
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, static_cast<std::uint32_t>(entry.offset));
        directory += entry.name;
    }
    const std::uint64_t directory_offset = s.written;
    s.put(directory.data(), directory.size());
    if (s.written > kMaxZipBytes || s.entries.size() > 0xFFFF)
        s.fail("a workbook beyond the zip limits");
    std::string end;
    put32(end, kEndOfDirectorySignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(s.entries.size()));
    put16(end, static_cast<std::uint16_t>(s.entries.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    put32(end, static_cast<std::uint32_t>(directory_offset));
    put16(end, 0);
    s.put(end.data(), end.size());
    if (s.file.isOpen()) s.file.close();
    if (!s.failure && s.file.error() != QFileDevice::NoError)
        s.fail(s.file.errorString().toStdString());
    return s.failure;
}

}  // namespace sornela::package
