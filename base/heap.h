// The library's raw heap: plain allocation with a failure point for tests,
// and the 16-byte aligned blocks that matrix arrays live in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon {

// Null when the heap (or a test) refuses.
void* heapAllocate(std::size_t bytes);
void heapFree(void* block);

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

// For std::unique_ptr of blocks from heapAllocate.
struct HeapDeleter {
    void operator()(void* block) const { heapFree(block); }
};

// count entries of T on the library's heap, or null when it refuses or the
// size overflows; entries are not initialised. Frees itself.
template <typename T>
class HeapArray {
public:
    explicit HeapArray(std::size_t count)
        : data_(count <= SIZE_MAX / sizeof(T) ? static_cast<T*>(heapAllocate(count * sizeof(T))) : nullptr)
    {}
    ~HeapArray() { heapFree(data_); }
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_;
};

} // namespace quillon
