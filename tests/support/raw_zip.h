#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sornela::testing {

//! An entry written exactly as given: the sizes and checksum it declares need not be true.
struct RawEntry {
    std::string name;
    std::string data;  //!< stored bytes (raw deflate data when deflated)
    bool deflated = true;
    std::uint64_t declared_size = 0;
    std::uint32_t crc = 0;
};

//! A zip archive assembled by hand (Zip64 where a declared size needs it), for archives that
//! no honest writer would make.
std::string assemble_zip(const std::vector<RawEntry>& entries);

//! An entry that declares its true size and checksum: deflated (at the strongest level) or stored.
RawEntry honest_entry(const std::string& name, const std::string& content, bool deflated);

//! Raw deflate data for `size` zero bytes, built from one repeated fully flushed block, so that
//! even gigabytes take a moment to make.
std::string deflated_zeros(std::uint64_t size);

}  // namespace sornela::testing
