// The eight-lane encoders against the single-block ones, block for block:
// photograph-like blocks, random ones, and the blocks that take each early
// way out (all transparent, one colour, alphas of 0 and 1 only, one alpha
// level), mixed so that every lane meets every kind beside the others.
#include "pixel/dxt_lanes.h"

#include "pixel/dxt_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace quillon;

namespace {

using Block = std::vector<D3DXCOLOR>;

// Builds 6000 blocks from a fixed seed, so every run sees the same ones; kind n % 8 keeps all
// eight kinds next to each other in every group of lanes.
std::vector<Block> testBlocks()
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Block> blocks;
    auto levels = [&](int n) { return static_cast<float>(rng() % (n + 1)) / static_cast<float>(n); };
    for (int n = 0; n < 6000; ++n) {
        Block b(16);
        const int kind = n % 8;
        float base[4], slope[4];
        for (int c = 0; c < 4; ++c) {
            base[c] = unit(rng);
            slope[c] = (unit(rng) - 0.5f) * 0.15f;
        }
        for (int i = 0; i < 16; ++i) {
            float c[4];
            for (int k = 0; k < 4; ++k) {
                // Each channel is a ramp: its own slope across the columns (i & 3) and the next
                // channel's slope down the rows (i >> 2), plus small noise, then clamped to [0,
                // 1]. For pixel 6 that is column 2, row 1.
                const float v = base[k] + slope[k] * static_cast<float>(i & 3) +
                                slope[(k + 1) & 3] * static_cast<float>(i >> 2) + (unit(rng) - 0.5f) * 0.03f;
                c[k] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            }
            switch (kind) {
            case 0: break;                                                              // smooth
            case 1: c[0] = unit(rng), c[1] = unit(rng), c[2] = unit(rng); break;        // noise
            case 2: c[3] = unit(rng) < 0.5f ? 0.0f : 1.0f; break;                       // alphas 0 and 1
            case 3: c[3] = 0.3f * unit(rng); break;                                     // mostly transparent
            case 4: c[0] = base[0], c[1] = base[1], c[2] = base[2], c[3] = 1.0f; break; // one colour
            // Alpha cycles 0, 100/255, 1 with the pixel index, so each block has exactly one level
            // between the two ends.
            case 5: c[3] = i % 3 == 0 ? 0.0f : i % 3 == 1 ? 100.0f / 255 : 1.0f; break; // one level between
            // Every channel sits on a grid of k/n for n of 31, 63, 31 and 15, so the values land
            // exactly on those steps.
            case 6: c[0] = levels(31), c[1] = levels(63), c[2] = levels(31), c[3] = levels(15); break;
            default: c[3] = 1.0f; break; // opaque
            }
            b[i] = D3DXCOLOR(c[0], c[1], c[2], c[3]);
        }
        blocks.push_back(b);
    }
    return blocks;
}

TEST(DxtLanes, EveryBlockEqualsTheSingleBlockEncoder)
{
    if (!laneEncodingAvailable())
        GTEST_SKIP() << "this processor has no AVX2: the lanes are not used here";
    const std::vector<Block> blocks = testBlocks();
    struct Format {
        D3DFORMAT format;
        void (*encoder)(void*, const D3DXCOLOR*);
        std::size_t bytes;
    };
    const Format formats[] = {{D3DFMT_DXT1, EncodeDXT1Block, 8},
                              {D3DFMT_DXT2, EncodeDXT2Block, 16},
                              {D3DFMT_DXT3, EncodeDXT3Block, 16},
                              {D3DFMT_DXT4, EncodeDXT4Block, 16},
                              {D3DFMT_DXT5, EncodeDXT5Block, 16}};
    for (const Format& f : formats) {
        // Labels each failure with the format under test.
        SCOPED_TRACE(f.format);
        int mismatches = 0;
        // Groups of 8 and, at the end of each round, of fewer.
        for (std::size_t first = 0; first < blocks.size();) {
            // Groups of 3 start wherever first is a multiple of 5, so lanes alternate between
            // short and full groups: first 0 takes 3, then 3, 11, 19 and 27 take 8, and 35 takes 3
            // again.
            const int count = static_cast<int>(std::min<std::size_t>(first % 5 == 0 ? 3 : 8, blocks.size() - first));
            D3DXCOLOR in[kEncodeLanes][16];
            std::uint8_t lanes[kEncodeLanes][16], single[16];
            BYTE* out[kEncodeLanes];
            for (int l = 0; l < count; ++l) {
                std::memcpy(in[l], blocks[first + l].data(), sizeof in[l]);
                // Bytes the lane encoder leaves unwritten keep 0xCD and will most likely show up
                // as differences.
                std::memset(lanes[l], 0xCD, sizeof lanes[l]);
                out[l] = lanes[l];
            }
            EncodeDXTBlocksInLanes(f.format, in, out, count);
            for (int l = 0; l < count; ++l) {
                f.encoder(single, in[l]);
                // Only the first five differences are reported to keep the output short; the full
                // count is still checked below.
                if (std::memcmp(single, lanes[l], f.bytes) != 0 && ++mismatches <= 5)
                    ADD_FAILURE() << "block " << first + l << " (kind " << (first + l) % 8 << ") differs";
            }
            first += static_cast<std::size_t>(count);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
