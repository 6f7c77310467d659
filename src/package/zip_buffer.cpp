#include "package/zip_buffer.h"

#include <zip.h>

#include <algorithm>

namespace sornela::package {

std::optional<std::string> buffer_bytes(zip_source* buffer, std::string& bytes) {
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

}  // namespace sornela::package
