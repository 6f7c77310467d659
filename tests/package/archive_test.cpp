/*
 * Builds small zip archives in memory and reads them back through Archive, checking that a part is
 * returned only when its data agrees with the size and checksum declared for it. raw_deflate and
 * crc_of produce the compressed bytes and the checksum, and RawEntry carries them beside the
 * declared size, so a case can make the two disagree before assemble_zip joins the entries. The
 * last two tests inflate parts on two threads and fetch entries without inflating them.
 */
#include "package/archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include "package/read_failure.h"
#include "support/raw_zip.h"

namespace sornela {
namespace {

using package::Archive;
using testing::RawEntry;

const std::string kPart = "xl/worksheets/sheet1.xml";

std::string raw_deflate(const std::string& input) {
    z_stream stream{};
    // Window bits of -15 make zlib write a bare deflate stream without its own header and trailer,
    // which is the form a zip entry holds.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so one deflate call with Z_FINISH can end the stream.
    // What remains in avail_out is unused tail, which the resize cuts off.
    std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crc_of(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A part long and repetitive enough to deflate to far fewer bytes.
std::string sheet_text() {
    std::string text = "<worksheet><sheetData>";
    for (int r = 1; r <= 2000; ++r)
        text += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r * 7) + "</v></c></row>";
    return text + "</sheetData></worksheet>";
}

struct EntryCase {
    const char* what;
    bool deflated;
    std::int64_t size_change;  //!< added to the true size in the declared size
    bool true_crc;
    bool damaged_data;
    const char* failure;  //!< empty when the part reads as it was written
};

std::string read_part(const EntryCase& c, const std::string& content) {
    std::string data = c.deflated ? raw_deflate(content) : content;
    // The bytes are overwritten after compression, so the declared size and checksum still
    // describe the intact content. The data must have at least 23 bytes (23 / 3 + 16 = 23), or the
    // loop would write past its end.
    if (c.damaged_data)
        for (std::size_t i = data.size() / 3; i < data.size() / 3 + 16; ++i) data[i] = '\xFF';
    // The change is added in signed arithmetic before the cast: -1 declares one byte less than the
    // content has, and minus the content's length declares 0. XOR with a nonzero value guarantees
    // a checksum that differs from the true one.
    const RawEntry entry{
        kPart, data, c.deflated,
        static_cast<std::uint64_t>(static_cast<std::int64_t>(content.size()) + c.size_change),
        c.true_crc ? crc_of(content) : crc_of(content) ^ 0x5A5A5A5Au};
    return Archive::open_bytes(testing::assemble_zip({entry})).read(kPart);
}

TEST(Archive, EntriesReadWholeOnlyWhenTheyMatchWhatTheyDeclare) {
    const std::string content = sheet_text();
    const std::string shorter = "part " + kPart + " inflates short of the size it declares";
    const std::string beyond = "part " + kPart + " inflates beyond the size it declares";
    const std::string damaged = "damaged part: " + kPart;
    const std::vector<EntryCase> cases = {
        {"deflated, honest", true, 0, true, false, ""},
        {"stored, honest", false, 0, true, false, ""},
        {"deflated, declares more", true, 1, true, false, shorter.c_str()},
        {"deflated, declares less", true, -1, true, false, beyond.c_str()},
        {"deflated, declares nothing", true, -static_cast<std::int64_t>(content.size()), true,
         false, beyond.c_str()},
        {"stored, declares more", false, 5, true, false, shorter.c_str()},
        {"stored, declares less", false, -5, true, false, beyond.c_str()},
        {"deflated, wrong checksum", true, 0, false, false, damaged.c_str()},
        {"stored, wrong checksum", false, 0, false, false, damaged.c_str()},
        {"deflated, damaged data", true, 0, true, true, damaged.c_str()},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected_failure = c.failure;
        // Both ways out check the expectation: a read that returns must have had no failure to
        // expect, and an honest entry that throws is caught by comparing its message.
        try {
            const std::string read = read_part(c, content);
            EXPECT_TRUE(expected_failure.empty()) << "read although it should fail";
            EXPECT_EQ(read, content);
        } catch (const package::ReadFailure& e) {
            EXPECT_EQ(e.what(), expected_failure);
        }
    }
}

TEST(Archive, TwoReadersOfOnePackageInflateAtOnce) {
    const std::string content = sheet_text();
    const std::string other = content + "<!-- the second part -->";
    const Archive archive = Archive::open_bytes(testing::assemble_zip(
        {RawEntry{kPart, raw_deflate(content), true, content.size(), crc_of(content)},
         RawEntry{"xl/sharedStrings.xml", raw_deflate(other), true, other.size(), crc_of(other)}}));
    std::string read_on_second_thread;
    // The second thread reads through its own reopen() while this one uses the original object.
    // The join must come before the comparisons, as it makes the other thread's write to its
    // string visible here.
    std::thread second(
        [&] { read_on_second_thread = archive.reopen().read("xl/sharedStrings.xml"); });
    const std::string read_here = archive.read(kPart);
    second.join();
    EXPECT_EQ(read_here, content);
    EXPECT_EQ(read_on_second_thread, other);
}

TEST(Archive, EntriesAreReadAsStoredForCopying) {
    const std::string content = sheet_text();
    const std::string deflated = raw_deflate(content);
    const Archive archive = Archive::open_bytes(testing::assemble_zip(
        {RawEntry{kPart, deflated, true, content.size(), crc_of(content)},
         RawEntry{"docProps/app.xml", content, false, content.size(), crc_of(content)}}));
    // The bytes come back still deflated, while crc and size describe the inflated content.
    const auto as_deflated = archive.read_stored(kPart);
    ASSERT_TRUE(as_deflated);
    EXPECT_TRUE(as_deflated->deflated);
    EXPECT_EQ(as_deflated->bytes, deflated);
    EXPECT_EQ(as_deflated->crc, crc_of(content));
    EXPECT_EQ(as_deflated->size, content.size());
    // The letter case differs from the entry's docProps/app.xml, and the lookup must still find
    // it.
    const auto as_stored = archive.read_stored("DOCPROPS/app.xml");
    ASSERT_TRUE(as_stored);
    EXPECT_FALSE(as_stored->deflated);
    EXPECT_EQ(as_stored->bytes, content);
    EXPECT_EQ(as_stored->crc, crc_of(content));
    EXPECT_THROW(archive.read_stored("xl/missing.xml"), package::ReadFailure);
}

}  // namespace
}  // namespace sornela
