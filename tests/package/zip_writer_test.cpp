// The archive writer where plain zip records run out: a part of more than 4 GB and more entries
// than a 16-bit count holds. The archive is read back through the package reader.
#include "package/zip_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>

#include "package/archive.h"
#include "support/raw_zip.h"
#include "support/workbook_fixture.h"

namespace sornela::package {
namespace {

// The checksum of `size` zero bytes, combined from a megabyte's instead of computed over them.
std::uint32_t crc_of_zeros(std::uint64_t size) {
    constexpr std::uint64_t kBlock = 1 << 20;
    const std::string block(kBlock, '\0');
    const uLong block_crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), kBlock);
    uLong crc = 0;
    for (std::uint64_t done = 0; done + kBlock <= size; done += kBlock)
        crc = crc32_combine64(crc, block_crc, kBlock);
    const std::uint64_t rest = size % kBlock;
    return static_cast<std::uint32_t>(crc32_combine64(
        crc, crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(rest)),
        static_cast<z_off64_t>(rest)));
}

std::uint64_t little_endian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// The local header of an entry with its name and extra field, found by its name.
std::string local_header_of(const std::string& path, const std::string& name) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::string start = file.read(4096).toStdString();
    const std::size_t at = start.find(name) - 30;
    return start.substr(at, 30 + name.size() + little_endian(start, at + 28, 2));
}

TEST(ZipWriter, APartOfMoreThanFourGigabytesRecordsItsSizeInZip64Fields) {
    constexpr std::uint64_t kSize = (std::uint64_t{4} << 30) + 12345;
    const std::string path = testing::fresh_folder("zip64") + "/большой.zip";
    ZipWriter zip(path);
    zip.add("before.xml", deflate_part("<a/>"));
    zip.begin("huge.bin");
    const std::string deflated = testing::deflated_zeros(kSize);
    zip.append(deflated);
    zip.end(crc_of_zeros(kSize), kSize);
    zip.add("after.xml", deflate_part("<b/>"));
    ASSERT_FALSE(zip.close());

    const Archive archive = Archive::map_file(path);
    EXPECT_EQ(archive.names(), (std::vector<std::string>{"before.xml", "huge.bin", "after.xml"}));
    EXPECT_EQ(archive.info("huge.bin").size, kSize);
    EXPECT_EQ(archive.info("huge.bin").compressed_size, deflated.size());
    // The local header, filled in after the part, holds its sizes in a ZIP64 extra field.
    const std::string header = local_header_of(path, "huge.bin");
    ASSERT_EQ(header.size(), 30u + 8 + 20);
    EXPECT_EQ(little_endian(header, 18, 4), 0xFFFFFFFFu);
    EXPECT_EQ(little_endian(header, 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(little_endian(header, 38, 2), 0x0001u);
    EXPECT_EQ(little_endian(header, 42, 8), kSize);
    EXPECT_EQ(little_endian(header, 50, 8), deflated.size());
    EXPECT_EQ(archive.read("after.xml"), "<b/>");
}

TEST(ZipWriter, MoreEntriesThanASixteenBitCountAreAllListed) {
    constexpr int kEntries = 70'000;
    const std::string path = testing::fresh_folder("zip64 записи") + "/много.zip";
    ZipWriter zip(path);
    const DeflatedPart part = deflate_part("x");
    for (int i = 0; i < kEntries; ++i) zip.add(std::string("e").append(std::to_string(i)), part);
    ASSERT_FALSE(zip.close());

    const Archive archive = Archive::open_file(path);
    const std::vector<std::string> names = archive.names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(names.back(), "e69999");
    EXPECT_EQ(archive.read("e69999"), "x");
}

TEST(ZipWriter, AFileThatCannotBeCreatedIsAFailure) {
    ZipWriter zip(testing::test_folder() + "/нет папки/архив.zip");
    ASSERT_TRUE(zip.failure());
    EXPECT_TRUE(zip.close());
}

}  // namespace
}  // namespace sornela::package
