// Work split across the processor's cores: a few worker threads made once,
// which the calling thread joins for each job.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>

namespace quillon {

// A job over [0, count) in chunks of `chunk` (the last one shorter), which
// the workers begin at once while its caller goes on: finish() (or
// destruction) has the caller take the chunks still left and waits for the
// rest. The chunks never overlap, and which thread runs which is not fixed,
// so a body must give the same result for a chunk on any thread. Only one
// job runs on the workers at a time: one started meanwhile (from a body or
// from another thread), or with no worker to take it, runs on its caller
// within start().
//
// A body also learns its slot: which of the job's threads runs the chunk,
// 0 (the caller) up to parallelThreads() - 1. A slot runs one chunk at a
// time, so a body may keep scratch space per slot.
class BackgroundJob {
public:
    using Body = std::function<void(std::size_t first, std::size_t end, unsigned slot)>;

    BackgroundJob() = default;
    ~BackgroundJob() { finish(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Finishes the job before, if any. most_threads bounds the slots of a
    // body that holds fewer than parallelThreads() (which may change).
    void start(std::size_t count, std::size_t chunk, Body body, unsigned most_threads = UINT_MAX);
    void finish();

private:
    Body body_;
    bool posted_ = false;
};

inline constexpr unsigned kMostParallelThreads = 8;

// The threads a job may use unless set below: QUILLON_THREADS's whole number
// (1 keeps all work on its caller), else the number of processors, at most
// kMostParallelThreads either way. setting is the variable's value or null.
unsigned threadsFromSetting(const char* setting);

// Sets the threads a job may use, the caller included: at first as the
// environment says (above). Tests and benchmarks set it (1 runs everything
// on the caller); 0 goes back to the default.
void setParallelThreads(unsigned threads);

// The threads a job may use now, the caller included.
unsigned parallelThreads();

} // namespace quillon
