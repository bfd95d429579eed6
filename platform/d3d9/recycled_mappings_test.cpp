#include "platform/d3d9/recycled_mappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace quillon;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

bool allZero(const Mapping& m)
{
    const auto* bytes = static_cast<const unsigned char*>(m.start);
    return std::all_of(bytes, bytes + m.length, [](unsigned char b) { return b == 0; });
}

// Whatever path a mapping takes back (zeroed in the background, zeroed by
// the taker before the thread came to it, or waited for), it comes back as
// zeros; one of another length is never handed out instead.
TEST(RecycledMappings, ComeBackZeroed)
{
    const std::size_t length = 6 * kMiB;
    void* given = nullptr;
    for (int round = 0; round < 20; ++round) {
        Mapping m = takeMapping(length);
        ASSERT_NE(m.start, nullptr);
        ASSERT_EQ(m.length, length);
        if (given != nullptr)
            EXPECT_EQ(m.start, given) << "round " << round << ": the mapping given back is not taken again";
        EXPECT_TRUE(allZero(m)) << "round " << round;
        given = m.start;
        // A level uses a part inside its mapping.
        auto* used = static_cast<unsigned char*>(m.start) + 4096;
        std::memset(used, 0xCD, length - 2 * 4096);
        giveMapping(m, used, length - 2 * 4096);
        EXPECT_GE(keptMappingBytes(), length);
        if (round % 3 == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Mapping other = takeMapping(length + 2 * kMiB);
    ASSERT_NE(other.start, nullptr);
    EXPECT_EQ(other.length, length + 2 * kMiB);
    EXPECT_TRUE(allZero(other));
    giveMapping(other, other.start, 0);
}

TEST(RecycledMappings, KeepNoMoreThanTheirBound)
{
    const std::size_t before = keptMappingBytes(); // what earlier tests gave back
    std::vector<Mapping> taken;
    for (int i = 0; i < 6; ++i) {
        taken.push_back(takeMapping(40 * kMiB)); // never touched: no memory used
        ASSERT_NE(taken.back().start, nullptr);
    }
    for (const Mapping& m : taken)
        giveMapping(m, m.start, 0);
    const std::size_t kept = keptMappingBytes();
    EXPECT_LE(kept, 128 * kMiB);
    EXPECT_GE(kept, before + 80 * kMiB);
    // Taking as many again hands back every one kept: the store is left as
    // it was before.
    for (Mapping& m : taken)
        m = takeMapping(40 * kMiB);
    EXPECT_EQ(keptMappingBytes(), before);
    for (const Mapping& m : taken)
        EXPECT_TRUE(allZero(m));
    for (const Mapping& m : taken)
        giveMapping(m, m.start, 0);
}

TEST(RecycledMappings, ManyThreadsTakingAndGiving)
{
    std::vector<std::thread> threads;
    std::vector<int> dirty(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &dirty] {
            const std::size_t length = (4 + static_cast<std::size_t>(t % 2) * 2) * kMiB;
            for (int i = 0; i < 30; ++i) {
                Mapping m = takeMapping(length);
                if (m.start == nullptr || !allZero(m))
                    ++dirty[static_cast<std::size_t>(t)];
                else
                    std::memset(m.start, 0x5A + t, m.length);
                if (m.start != nullptr)
                    giveMapping(m, m.start, m.length);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(dirty, std::vector<int>(4, 0));
}

} // namespace
