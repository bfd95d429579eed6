// The library's raw heap: plain allocation with a failure point for tests,
// and the 16-byte aligned blocks that matrix arrays live in.
#pragma once

#include <cstddef>

// Null when the heap (or a test) refuses.
void* HeapAllocate(std::size_t bytes);
void HeapFree(void* block);

// bytes on a 16-byte boundary; null on failure. The distance to the block's
// real start (1 to 16) is kept in the byte just before the returned address.
void* AlignedAlloc16(std::size_t bytes);
// Does nothing for null.
void AlignedFree16(void* p);

// Makes the library's heap refuse allocations while it lives: the first
// `successes` allocations go through, every later one fails.
class ScopedHeapFailure {
public:
    explicit ScopedHeapFailure(int successes);
    ~ScopedHeapFailure();
    ScopedHeapFailure(const ScopedHeapFailure&) = delete;
    ScopedHeapFailure& operator=(const ScopedHeapFailure&) = delete;

    // Allocations refused so far.
    int failures() const;
};
