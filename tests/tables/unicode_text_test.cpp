#include "tables/unicode_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sornela {
namespace {

// Written out once by hand: the characters keys of a join are trimmed of.
bool listed_key_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

TEST(UnicodeText, WhiteSpaceOrSeparatorIsWhiteSpaceAndTheFourInformationSeparators) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(is_white_space_or_separator(c), listed_key_space(c))
            << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_FALSE(is_white_space(0x1C));
    EXPECT_TRUE(is_white_space(0xA0));
    EXPECT_FALSE(is_white_space(0x200B));  // zero width space is no white space
}

}  // namespace
}  // namespace sornela
