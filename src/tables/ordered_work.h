#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sornela {

//! Runs `work(i)` for i = 0 .. count-1 on a few threads and hands each result to `take(i, result)`
//! on the calling thread, strictly in the order of i. Workers run at most a few items ahead of
//! the one taken last, so results do not pile up. A failure in `work` or `take` stops the workers
//! and is rethrown on the calling thread once they have ended.
template <class Result>
void in_order_on_threads(std::size_t count, const std::function<Result(std::size_t)>& work,
                         const std::function<void(std::size_t, Result&)>& take,
                         unsigned threads = std::max(1u, std::thread::hardware_concurrency())) {
    threads = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, threads), count));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result result = work(i);
            take(i, result);
        }
        return;
    }
    const std::size_t ahead = std::size_t{4} * threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> done(count);
    std::vector<std::exception_ptr> failed(count);
    std::size_t next = 0, taken = 0;
    bool stopping = false;

    const auto worker = [&] {
        while (true) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock,
                             [&] { return stopping || next >= count || next < taken + ahead; });
                if (stopping || next >= count) return;
                i = next++;
            }
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(work(i));
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done[i] = std::move(result);
            failed[i] = failure;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    const auto stop_and_join = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& t : pool) t.join();
    };
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<Result> result;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[i].has_value() || failed[i]; });
                if (failed[i]) std::rethrow_exception(failed[i]);
                result = std::move(done[i]);
                done[i].reset();
                taken = i + 1;
            }
            changed.notify_all();
            take(i, *result);
        }
    } catch (...) {
        stop_and_join();
        throw;
    }
    stop_and_join();
}

}  // namespace sornela
