#include "tables/text_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace sornela {
namespace {

TEST(TextPool, NumbersEachTextOnce) {
    TextPool pool;
    EXPECT_EQ(pool.add(""), TextPool::kEmpty);
    const std::uint32_t a = pool.add("Иванов");
    EXPECT_EQ(pool.add("Петров"), a + 1);
    EXPECT_EQ(pool.add("Иванов"), a);
    // Far more texts than the first table of slots holds.
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(pool.add("текст " + std::to_string(i)), a + 2 + i);
    for (int i = 0; i < 5000; i += 997)
        EXPECT_EQ(pool.text(pool.add("текст " + std::to_string(i))), "текст " + std::to_string(i));
    EXPECT_EQ(pool.size(), a + 5002);
    EXPECT_EQ(pool.text(a), "Иванов");
}

}  // namespace
}  // namespace sornela
