/*
 * Wraps malloc with a counter that tests arm to refuse allocations, and builds 16-byte aligned
 * blocks on top of it, so aligned blocks fail under the same injection.
 */
#include "base/heap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace quillon {

namespace {

// -1: no failure injected; otherwise the allocations still allowed.
std::atomic<int> g_allowed{-1};
std::atomic<int> g_refused{0};

// Spends one allowed allocation per call with a compare-exchange, which reloads allowed when
// another thread got there first; at zero it refuses and counts the refusal.
bool refuse()
{
    int allowed = g_allowed.load();
    while (allowed >= 0) {
        if (allowed == 0) {
            ++g_refused;
            return true;
        }
        if (g_allowed.compare_exchange_weak(allowed, allowed - 1))
            return false;
    }
    return false;
}

} // namespace

void* heapAllocate(std::size_t bytes)
{
    if (refuse())
        return nullptr;
    // Zero bytes become one, so a zero-byte request is not answered with the null malloc may give
    // for zero.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void heapFree(void* block) { std::free(block); }

void* AlignedAlloc16(std::size_t bytes)
{
    if (bytes > SIZE_MAX - 16)
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(heapAllocate(bytes + 16));
    if (block == nullptr)
        return nullptr;
    // Always advance, by 1 to 16 bytes, so there is room for the distance.
    auto distance = static_cast<std::uint8_t>(16 - reinterpret_cast<std::uintptr_t>(block) % 16);
    std::uint8_t* aligned = block + distance;
    aligned[-1] = distance;
    return aligned;
}

void AlignedFree16(void* p)
{
    if (p == nullptr)
        return;
    auto* aligned = static_cast<std::uint8_t*>(p);
    heapFree(aligned - aligned[-1]);
}

ScopedHeapFailure::ScopedHeapFailure(int successes)
{
    g_refused = 0;
    g_allowed = successes;
}

ScopedHeapFailure::~ScopedHeapFailure() { g_allowed = -1; }

int ScopedHeapFailure::failures() const { return g_refused.load(); }

} // namespace quillon
