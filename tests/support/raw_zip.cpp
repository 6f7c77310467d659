/*
 * Writes zip archives byte by byte, so that what an entry declares can differ from what it holds.
 * honest_entry derives matching sizes and checksum from real content, deflated_zeros makes the
 * data of a huge entry cheaply, and a caller may also fill a RawEntry by hand. assemble_zip then
 * lays down the entries, the central directory and the end record, without checking the declared
 * values against the data.
 */
#include "support/raw_zip.h"

#include <zlib.h>

#include <stdexcept>

namespace sornela::testing {

namespace {

// Low byte first, whatever the byte order of the machine: 0x1234 is written as 34 12.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

// Compresses in a single deflate call, so the output buffer must hold the whole result; the extra
// 1024 bytes leave room for input that does not shrink. The negative window size gives raw deflate
// data without zlib header or trailer, as zip entries need.
std::string deflate_chunk(const std::string& input, int flush) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(input.size() + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string deflated_zeros(std::uint64_t size) {
    constexpr std::uint64_t kBlock = 1 << 20;
    // A full flush ends on a byte boundary and resets the dictionary, so copies of the block refer
    // to nothing before them and can be strung together.
    const std::string block = deflate_chunk(std::string(kBlock, '\0'), Z_FULL_FLUSH);
    std::string out;
    for (std::uint64_t done = 0; done + kBlock <= size; done += kBlock) out += block;
    // The tail is written even when nothing remains, because Z_FINISH marks the end of the stream.
    // For 2.5 MiB the loop adds two blocks and the tail holds 524288 zeros.
    out += deflate_chunk(std::string(size % kBlock, '\0'), Z_FINISH);
    return out;
}

RawEntry honest_entry(const std::string& name, const std::string& content, bool deflated) {
    // Taken over the uncompressed content, also when the entry is deflated.
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    return {name, deflated ? deflate_chunk(content, Z_FINISH) : content, deflated, content.size(),
            crc};
}

std::string assemble_zip(const std::vector<RawEntry>& entries) {
    std::string out;
    std::string directory;
    for (const RawEntry& e : entries) {
        const std::uint64_t offset = out.size();
        // A size equal to the marker needs Zip64 too, since in a 32-bit field it would read as
        // "see the extra field".
        const bool zip64 = e.declared_size >= kZip64Marker || e.data.size() >= kZip64Marker;
        std::string extra;
        if (zip64) {
            put16(extra, 0x0001);
            put16(extra, 16);
            // The uncompressed size comes first here, while the header fields below put the
            // compressed size first.
            put64(extra, e.declared_size);
            put64(extra, e.data.size());
        }
        // Writes the fields shared by the local header and the directory record from one place, so
        // the two copies agree; central adds those only the directory has.
        auto header = [&](std::string& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(to, zip64 ? 45 : 20);
            put16(to, zip64 ? 45 : 20);
            put16(to, 0);
            put16(to, e.deflated ? 8 : 0);
            put16(to, 0);
            put16(to, 0x21);
            put32(to, e.crc);
            put32(to, zip64 ? kZip64Marker : static_cast<std::uint32_t>(e.data.size()));
            put32(to, zip64 ? kZip64Marker : static_cast<std::uint32_t>(e.declared_size));
            put16(to, static_cast<std::uint16_t>(e.name.size()));
            put16(to, static_cast<std::uint16_t>(extra.size()));
            if (central) {
                put16(to, 0);
                put16(to, 0);
                put16(to, 0);
                put32(to, 0);
                put32(to, static_cast<std::uint32_t>(offset));
            }
            to += e.name;
            to += extra;
        };
        header(out, false);
        out += e.data;
        header(directory, true);
    }
    // Taken before the directory is appended, so it points at its first record.
    const std::uint64_t directory_offset = out.size();
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(directory_offset));
    put16(out, 0);
    return out;
}

}  // namespace sornela::testing
