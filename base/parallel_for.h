// Work split across the processor's cores: a few worker threads made once,
// which the calling thread joins for each job.
#pragma once

#include <cstddef>
#include <functional>

namespace quillon {

// Runs body(first, end) over [0, count) in chunks of `chunk` (the last one
// shorter) on the workers and the caller, and returns when all are done.
// The chunks never overlap, and which thread runs which is not fixed, so a
// body must give the same result for a chunk on any thread. A call made
// while another job runs (from a body or from another thread) runs on its
// caller alone.
void parallelFor(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& body);

// A job the workers begin at once while its caller goes on: finish() (or
// destruction) has the caller take the chunks still left and waits for the
// rest. With no worker free it runs on the caller within start(). Only one
// such job runs at a time; a parallelFor meanwhile runs on its caller.
class BackgroundJob {
public:
    BackgroundJob() = default;
    ~BackgroundJob() { finish(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Finishes the job before, if any.
    void start(std::size_t count, std::size_t chunk, std::function<void(std::size_t, std::size_t)> body);
    void finish();

private:
    std::function<void(std::size_t, std::size_t)> body_;
    bool posted_ = false;
};

// The threads a job may use, the caller included: at first the number of
// processors, at most 8. Tests and benchmarks set it (1 runs everything on
// the caller); 0 goes back to the default.
unsigned parallelThreads();
void setParallelThreads(unsigned threads);

} // namespace quillon
