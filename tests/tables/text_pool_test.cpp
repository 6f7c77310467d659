/*
 * Checks two ways of doing the work on a repeated text only once. The pool gives equal texts the
 * same number, by content. The memo goes by the identity of a shared text held inside a value, so
 * equal texts held separately are worked on separately. A counter in the callbacks shows how often
 * the work was really done.
 */
#include "tables/text_pool.h"

#include <gtest/gtest.h>

#include <memory>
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
    // Adding a text again must return its old number and leave the pool's size alone, which the
    // size check after this loop would reveal.
    for (int i = 0; i < 5000; i += 997)
        EXPECT_EQ(pool.text(pool.add("текст " + std::to_string(i))), "текст " + std::to_string(i));
    // The last number given is a + 5001, so the size is one past it.
    EXPECT_EQ(pool.size(), a + 5002);
    EXPECT_EQ(pool.text(a), "Иванов");
}

// Each call allocates a new shared text, so two calls with equal content give two identities.
Value held(const std::string& text) { return Value(std::make_shared<const std::string>(text)); }

TEST(SharedTextMemo, MakesEachHeldTextsResultOnce) {
    SharedTextMemo<std::size_t> lengths;
    int made = 0;
    const auto length_of = [&](const Value& value) {
        return lengths.get(value, [&] {
            ++made;
            return value.text().size();
        });
    };
    const Value first = held(std::string(100, 'a'));
    const Value copy = first;                         // the same held text
    const Value alike = held(std::string(100, 'a'));  // another one of the same content
    EXPECT_EQ(length_of(first), 100u);
    EXPECT_EQ(length_of(copy), 100u);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(length_of(alike), 100u);
    EXPECT_EQ(made, 2);
    // A text that is not held is worked on every time.
    EXPECT_EQ(length_of(Value("abc")), 3u);
    EXPECT_EQ(length_of(Value("abc")), 3u);
    // Two for the held texts plus one for each call with the plain "abc".
    EXPECT_EQ(made, 4);
}

TEST(SharedTextMemo, ARewrittenHeldTextStaysHeld) {
    SharedTextMemo<Value> rewritten;
    int made = 0;
    // Returns a plain text on purpose: a held result must then come from rewrite_held_text_once
    // and not from the callback.
    const auto upper_x = [&](const Value& value) {
        ++made;
        std::string text = value.text();
        for (char& c : text)
            if (c == 'x') c = 'X';
        return Value(text);
    };
    const Value unchanged = held(std::string(80, 'a'));
    const Value changed = held(std::string(80, 'x'));
    // Even a text the callback leaves as it was must come back held, with the same content.
    const Value same = rewrite_held_text_once(rewritten, unchanged, upper_x);
    ASSERT_TRUE(same.shared_text());
    EXPECT_EQ(*same.shared_text(), *unchanged.shared_text());
    const Value first = rewrite_held_text_once(rewritten, changed, upper_x);
    const Value second = rewrite_held_text_once(rewritten, changed, upper_x);
    EXPECT_EQ(first, Value(std::string(80, 'X')));
    ASSERT_TRUE(first.shared_text() && second.shared_text());
    EXPECT_EQ(*first.shared_text(), *second.shared_text());
    // One run for each held text, although the changed one was asked for twice. The count is read
    // before the plain text below, which runs the callback again.
    EXPECT_EQ(made, 2);
    // Short results and texts that are not held stay plain texts.
    const Value short_result = rewrite_held_text_once(rewritten, Value("xx"), upper_x);
    EXPECT_EQ(short_result, Value("XX"));
    EXPECT_FALSE(short_result.shared_text());
    // The limit is 64 characters: 63 stay plain, 64 become held, and a value that is no text is
    // never held.
    EXPECT_FALSE(held_once_if_long(Value(std::string(63, 'a'))).shared_text());
    EXPECT_TRUE(held_once_if_long(Value(std::string(64, 'a'))).shared_text());
    EXPECT_FALSE(held_once_if_long(Value(std::int64_t{7})).shared_text());
}

}  // namespace
}  // namespace sornela
