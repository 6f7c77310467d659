#include "tables/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace sornela {
namespace {

class OrderedWork : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedWork, ResultsAreTakenInOrderOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::vector<std::size_t> taken;
    in_order_on_threads<std::size_t>(
        500, [](std::size_t i) { return i * i; },
        [&](std::size_t i, std::size_t& square) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(square, i * i);
            taken.push_back(i);
        },
        GetParam());
    ASSERT_EQ(taken.size(), 500u);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
}

TEST_P(OrderedWork, FailuresReachTheCallerAndStopTheWork) {
    std::atomic<std::size_t> started{0};
    std::size_t taken = 0;
    const auto run = [&] {
        in_order_on_threads<int>(
            1000,
            [&](std::size_t i) {
                ++started;
                if (i == 7) throw std::runtime_error("сбой");
                return 1;
            },
            [&](std::size_t, int&) { ++taken; }, GetParam());
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(taken, 7u);
    EXPECT_LT(started.load(), 100u);

    std::size_t before_stop = 0;
    EXPECT_THROW(in_order_on_threads<int>(
                     1000, [](std::size_t) { return 1; },
                     [&](std::size_t i, int&) {
                         if (i == 3) throw std::logic_error("take");
                         ++before_stop;
                     },
                     GetParam()),
                 std::logic_error);
    EXPECT_EQ(before_stop, 3u);
}

TEST(OrderedWorkEdges, NothingToDo) {
    bool called = false;
    in_order_on_threads<int>(
        0,
        [&](std::size_t) {
            called = true;
            return 0;
        },
        [&](std::size_t, int&) { called = true; }, 4);
    EXPECT_FALSE(called);
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedWork, ::testing::Values(1u, 2u, 8u));

}  // namespace
}  // namespace sornela
