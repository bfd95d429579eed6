#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// A job started and waited for at once.
void runJob(std::size_t count, std::size_t chunk, std::function<void(std::size_t, std::size_t)> body)
{
    BackgroundJob job;
    job.start(count, chunk, std::move(body));
    job.finish();
}

// Restores the default number of threads after a test sets it.
struct ThreadCount {
    explicit ThreadCount(unsigned n) { setParallelThreads(n); }
    ~ThreadCount() { setParallelThreads(0); }
};

TEST(BackgroundJob, EveryIndexOnceForAnySplit)
{
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        ThreadCount count(threads);
        for (std::size_t n : {1u, 2u, 7u, 64u, 1000u}) {
            for (std::size_t chunk : {1u, 3u, 16u, 5000u}) {
                std::vector<std::atomic<int>> hits(n);
                runJob(n, chunk, [&](std::size_t first, std::size_t end) {
                    EXPECT_LT(first, end);
                    EXPECT_LE(end - first, chunk);
                    for (std::size_t i = first; i < end; ++i)
                        hits[i].fetch_add(1);
                });
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(hits[i].load(), 1) << threads << " threads, " << n << " by " << chunk << ", index " << i;
            }
        }
    }
}

// A job started inside a job, or beside one from another thread, runs on
// its caller: each still covers its range, and nothing waits forever.
TEST(BackgroundJob, NestedAndConcurrentJobsComplete)
{
    ThreadCount count(2);
    std::atomic<int> inner{0};
    runJob(8, 1, [&](std::size_t, std::size_t) {
        runJob(10, 2, [&](std::size_t first, std::size_t end) { inner += static_cast<int>(end - first); });
    });
    EXPECT_EQ(inner.load(), 80);

    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            for (int job = 0; job < 200; ++job)
                runJob(100, 7, [&](std::size_t first, std::size_t end) { total += static_cast<long>(end - first); });
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(total.load(), 3 * 200 * 100);
}

} // namespace
