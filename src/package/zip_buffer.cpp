#include "package/zip_buffer.h"

#include <zip.h>

#include <algorithm>

namespace sornela::package {

namespace {

// Fast rather than small: parts written anew are often large and repetitive, and a stronger
// level costs seconds for a few per cent of size.
constexpr zip_uint32_t kFastCompressionLevel = 1;

// Adds the entries and closes the archive; on failure the archive is discarded.
std::optional<std::string> add_and_close(zip_t* archive, const std::vector<ZipEntry>& entries) {
    std::optional<std::string> failure;
    for (const ZipEntry& entry : entries) {
        const zip_int64_t index =
            entry.source == nullptr
                ? -1
                : zip_file_add(archive, entry.name.c_str(), entry.source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (entry.source != nullptr) zip_source_free(entry.source);
            failure = zip_strerror(archive);
            break;
        }
        if (entry.compress_fast &&
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kFastCompressionLevel) < 0) {
            failure = zip_strerror(archive);
            break;
        }
    }
    if (!failure && zip_close(archive) != 0) failure = zip_strerror(archive);
    if (failure) zip_discard(archive);
    return failure;
}

// The bytes zipped into a memory buffer that was kept open after zip_close.
std::optional<std::string> buffer_bytes(zip_source_t* buffer, std::string& bytes) {
    if (zip_source_open(buffer) < 0) return "cannot read the package back";
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
    const zip_int64_t got = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (got != size) return "cannot read the package back";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> zip_in_memory(
    const std::function<std::vector<ZipEntry>(zip* archive)>& entries_for, std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) return "out of memory";
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        return "cannot make a package";
    }
    std::optional<std::string> failure = add_and_close(archive, entries_for(archive));
    if (!failure) failure = buffer_bytes(buffer, bytes);
    zip_source_free(buffer);
    return failure;
}

}  // namespace sornela::package
