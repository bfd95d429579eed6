#include "platform/d3d9/recycled_mappings.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon {

namespace {

// Enough for a few large textures' levels between a release and the next
// creation; idle mappings go back to the system after kIdle.
constexpr std::size_t kMostKept = std::size_t{128} << 20;
constexpr std::chrono::seconds kIdle{3};

struct Kept {
    Mapping mapping;
    void* dirty;
    std::size_t used;
    std::chrono::steady_clock::time_point since;
};

class Recycler {
public:
    Mapping take(std::size_t length)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (auto it = find(ready_, length); it != ready_.end()) {
                const Mapping mapping = it->mapping;
                kept_ -= length;
                ready_.erase(it);
                return mapping;
            }
            // One still waiting is zeroed here: the caller would zero a new
            // one anyway, page by page as it faults in.
            if (auto it = find(waiting_, length); it != waiting_.end()) {
                const Kept entry = *it;
                kept_ -= length;
                waiting_.erase(it);
                lock.unlock();
                std::memset(entry.dirty, 0, entry.used);
                return entry.mapping;
            }
            if (zeroingLength_ != length)
                break;
            changed_.wait(lock);
        }
        lock.unlock();
        void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return start == MAP_FAILED ? Mapping{} : Mapping{start, length};
    }

    void give(const Mapping& mapping, void* dirty, std::size_t used)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (kept_ + mapping.length <= kMostKept) {
                kept_ += mapping.length;
                waiting_.push_back(Kept{mapping, dirty, used, {}});
                if (!started_) {
                    started_ = true;
                    std::thread([this] { serve(); }).detach();
                }
                changed_.notify_all();
                return;
            }
        }
        munmap(mapping.start, mapping.length);
    }

    std::size_t kept()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return kept_;
    }

private:
    template <typename List>
    static typename List::iterator find(List& list, std::size_t length)
    {
        return std::find_if(list.begin(), list.end(), [length](const Kept& k) { return k.mapping.length == length; });
    }

    // Zeroes what waits, and unmaps what nobody took for a while. The thread
    // lives as long as the process.
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (waiting_.empty()) {
                changed_.wait_for(lock, kIdle);
                dropIdle(lock);
                continue;
            }
            Kept entry = waiting_.front();
            waiting_.pop_front();
            zeroingLength_ = entry.mapping.length;
            lock.unlock();
            std::memset(entry.dirty, 0, entry.used);
            lock.lock();
            zeroingLength_ = 0;
            entry.since = std::chrono::steady_clock::now();
            ready_.push_back(entry);
            changed_.notify_all();
        }
    }

    void dropIdle(std::unique_lock<std::mutex>& lock)
    {
        const auto now = std::chrono::steady_clock::now();
        std::vector<Mapping> idle;
        for (auto it = ready_.begin(); it != ready_.end();) {
            if (now - it->since >= kIdle) {
                idle.push_back(it->mapping);
                kept_ -= it->mapping.length;
                it = ready_.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        for (const Mapping& m : idle)
            munmap(m.start, m.length);
        lock.lock();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Kept> waiting_;      // given back, not yet zeroed
    std::vector<Kept> ready_;       // zeroed
    std::size_t kept_ = 0;          // bytes of both lists and the one being zeroed
    std::size_t zeroingLength_ = 0; // of the mapping being zeroed, 0 when none
    bool started_ = false;
};

// Never destroyed: levels may be released during the program's exit, and the
// thread may still be zeroing then.
Recycler& recycler()
{
    static Recycler* instance = new Recycler;
    return *instance;
}

} // namespace

Mapping takeMapping(std::size_t length) { return recycler().take(length); }

void giveMapping(const Mapping& mapping, void* dirty, std::size_t used) { recycler().give(mapping, dirty, used); }

std::size_t keptMappingBytes() { return recycler().kept(); }

} // namespace quillon
