#include "base/parallel_for.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillon {

namespace {

unsigned defaultThreads() { return threadsFromSetting(std::getenv("QUILLON_THREADS")); }

// The workers wait for a job, take chunks from a shared counter until none
// is left, and say so. One job at a time: running_ marks it. Jobs tend to
// come in quick runs (a block row of a texture after another), so workers
// and the caller spin a little before they sleep: waking a sleeping thread
// costs more than a short job.
class Pool {
public:
    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_.store(true);
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    // Hands a job to the workers; false when it must run on its caller alone
    // (one thread, or another job under way).
    bool post(std::size_t count, std::size_t chunk, const BackgroundJob::Body& body, unsigned most_threads)
    {
        const std::size_t chunks = (count + chunk - 1) / chunk;
        const unsigned threads =
            static_cast<unsigned>(std::min<std::size_t>(std::min(threads_.load(), most_threads), chunks));
        bool idle = false;
        if (threads <= 1 || !running_.compare_exchange_strong(idle, true))
            return false;
        startWorkers(threads - 1);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            body_ = &body;
            threadsOfJob_ = threads;
            count_ = count;
            chunk_ = chunk;
            next_.store(0);
            helpers_ = threads - 1;
            working_.store(threads - 1);
            generation_.fetch_add(1);
        }
        wake_.notify_all();
        return true;
    }

    // The caller takes the chunks still left of the posted job, then waits
    // for the workers' to end.
    void finish()
    {
        work(0);
        for (int spin = 0; spin < kSpins && working_.load() != 0; ++spin)
            pause();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return working_.load() == 0; });
            body_ = nullptr;
        }
        running_.store(false);
    }

    std::atomic<unsigned> threads_{defaultThreads()};

private:
    static constexpr int kSpins = 4000; // about a tenth of a millisecond

    static void pause() { _mm_pause(); }

    void startWorkers(unsigned wanted)
    {
        // A new worker counts the jobs from now on, the coming one included.
        const std::uint64_t now = generation_.load();
        while (workers_.size() < wanted)
            workers_.emplace_back([this, now] { serve(now); });
    }

    void work(unsigned slot)
    {
        for (;;) {
            const std::size_t first = next_.fetch_add(chunk_);
            if (first >= count_)
                return;
            (*body_)(first, std::min(count_, first + chunk_), slot);
        }
    }

    void serve(std::uint64_t seen)
    {
        for (;;) {
            for (int spin = 0; spin < kSpins && generation_.load() == seen && !stopping_.load(); ++spin)
                pause();
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_.load() || (generation_.load() != seen && helpers_ > 0); });
            if (stopping_.load())
                return;
            seen = generation_.load();
            const unsigned slot = threadsOfJob_ - helpers_--;
            lock.unlock();
            work(slot);
            lock.lock();
            if (working_.fetch_sub(1) == 1)
                done_.notify_one();
        }
    }

    std::atomic<bool> running_{false}; // a job is under way
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    const BackgroundJob::Body* body_ = nullptr;
    unsigned threadsOfJob_ = 1; // the caller and the workers that join
    std::size_t count_ = 0, chunk_ = 1;
    std::atomic<std::size_t> next_{0};
    unsigned helpers_ = 0;             // workers still to join the current job
    std::atomic<unsigned> working_{0}; // workers of the current job not yet finished
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> stopping_{false};
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

void runOnCaller(std::size_t count, std::size_t chunk, const BackgroundJob::Body& body)
{
    for (std::size_t first = 0; first < count; first += chunk)
        body(first, std::min(count, first + chunk), 0);
}

} // namespace

unsigned threadsFromSetting(const char* setting)
{
    if (setting != nullptr && *setting >= '1' && *setting <= '9') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(setting, &end, 10);
        if (*end == '\0')
            return static_cast<unsigned>(std::min<unsigned long>(n, kMostParallelThreads));
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostParallelThreads);
}

void BackgroundJob::start(std::size_t count, std::size_t chunk, Body body, unsigned most_threads)
{
    finish();
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    body_ = std::move(body);
    posted_ = pool().post(count, chunk, body_, most_threads);
    if (!posted_)
        runOnCaller(count, chunk, body_);
}

void BackgroundJob::finish()
{
    if (posted_)
        pool().finish();
    posted_ = false;
}

void setParallelThreads(unsigned threads)
{
    pool().threads_.store(threads == 0 ? defaultThreads() : std::min(threads, kMostParallelThreads));
}

unsigned parallelThreads() { return pool().threads_.load(); }

} // namespace quillon
