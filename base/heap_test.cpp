/*
 * Checks the aligned blocks: alignment, the stored distance, use of the full asked size, and null
 * for overflowing sizes or injected refusals.
 */
#include "base/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillon;

namespace {

TEST(AlignedAlloc16, BlocksAreAlignedUsableAndFreed)
{
    std::vector<void*> blocks;
    for (std::size_t bytes : {0u, 1u, 15u, 16u, 17u, 64u, 1000u, 4096u}) {
        void* p = AlignedAlloc16(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::uint8_t distance = static_cast<std::uint8_t*>(p)[-1];
        EXPECT_GE(distance, 1);
        EXPECT_LE(distance, 16);
        std::memset(p, 0xAB, bytes); // the sanitizers catch a block shorter than asked
        blocks.push_back(p);
    }
    for (void* p : blocks)
        AlignedFree16(p);
    AlignedFree16(nullptr);
}

TEST(AlignedAlloc16, RefusesImpossibleSizesAndInjectedFailures)
{
    // Rejected by the size check before the heap is asked, so it counts as no refusal.
    EXPECT_EQ(AlignedAlloc16(SIZE_MAX - 8), nullptr) << "the header would wrap the size";
    ScopedHeapFailure refuse(1);
    void* first = AlignedAlloc16(32);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(AlignedAlloc16(32), nullptr);
    EXPECT_EQ(heapAllocate(8), nullptr);
    // Both the aligned request and the plain one pass through the same refusal counter.
    EXPECT_EQ(refuse.failures(), 2);
    AlignedFree16(first);
}

} // namespace
