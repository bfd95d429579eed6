#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// A job started and waited for at once.
void runJob(std::size_t count, std::size_t chunk, BackgroundJob::Body body, unsigned most_threads = UINT_MAX)
{
    BackgroundJob job;
    job.start(count, chunk, std::move(body), most_threads);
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
                runJob(n, chunk, [&](std::size_t first, std::size_t end, unsigned) {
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

// A started job is under way on a worker while its caller goes on: the
// caller takes no chunk before finish().
TEST(BackgroundJob, AWorkerTakesChunksWhileTheCallerGoesOn)
{
    ThreadCount count(2);
    std::atomic<int> first_slot{-1};
    BackgroundJob job;
    job.start(2, 1, [&](std::size_t, std::size_t, unsigned slot) {
        int none = -1;
        first_slot.compare_exchange_strong(none, static_cast<int>(slot));
    });
    for (int wait = 0; wait < 2000 && first_slot.load() < 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(first_slot.load(), 1) << "no worker took a chunk before the caller finished the job";
    job.finish();
}

// Each slot runs one chunk at a time and stays below both the threads a
// job may use and the bound its caller gives.
TEST(BackgroundJob, SlotsAreExclusiveAndBounded)
{
    for (unsigned threads : {1u, 2u, 4u}) {
        ThreadCount count(threads);
        for (unsigned most : {1u, 2u, UINT_MAX}) {
            const unsigned slots = std::min(threads, most);
            std::vector<std::atomic<int>> busy(threads);
            std::atomic<bool> overlapped{false}, outside{false};
            runJob(
                400, 1,
                [&](std::size_t, std::size_t, unsigned slot) {
                    if (slot >= slots) {
                        outside = true;
                        return;
                    }
                    if (busy[slot].fetch_add(1) != 0)
                        overlapped = true;
                    for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
                    }
                    busy[slot].fetch_sub(1);
                },
                most);
            EXPECT_FALSE(outside.load()) << threads << " threads, at most " << most;
            EXPECT_FALSE(overlapped.load()) << threads << " threads, at most " << most;
        }
    }
}

TEST(BackgroundJob, ThreadsFromTheEnvironment)
{
    const unsigned processors = threadsFromSetting(nullptr);
    EXPECT_GE(processors, 1u);
    EXPECT_LE(processors, kMostParallelThreads);
    const struct {
        const char* setting;
        unsigned threads;
    } cases[] = {
        {"1", 1},           {"2", 2},         {"8", 8},           {"64", 8},          {"99999999999999999999", 8},
        {"0", processors},  {"", processors}, {"-2", processors}, {"2x", processors}, {" 2", processors},
        {"two", processors}};
    for (const auto& c : cases)
        EXPECT_EQ(threadsFromSetting(c.setting), c.threads) << '"' << c.setting << '"';
}

// A job started inside a job, or beside one from another thread, runs on
// its caller: each still covers its range, and nothing waits forever.
TEST(BackgroundJob, NestedAndConcurrentJobsComplete)
{
    ThreadCount count(2);
    std::atomic<int> inner{0};
    runJob(8, 1, [&](std::size_t, std::size_t, unsigned) {
        runJob(10, 2, [&](std::size_t first, std::size_t end, unsigned) { inner += static_cast<int>(end - first); });
    });
    EXPECT_EQ(inner.load(), 80);

    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            for (int job = 0; job < 200; ++job)
                runJob(100, 7,
                       [&](std::size_t first, std::size_t end, unsigned) { total += static_cast<long>(end - first); });
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(total.load(), 3 * 200 * 100);
}

} // namespace
