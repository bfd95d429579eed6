#include "pixel/color_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillon;

namespace {

TEST(DitherOffset, OrderedPatternShiftsOneColumnPerSlice)
{
    struct Case {
        UINT x, y, z;
        float offset;
    };
    const Case cases[] = {
        {0, 0, 0, 0.96875f}, {1, 0, 0, 0.46875f}, {0, 0, 1, 0.46875f}, {3, 0, 1, 0.96875f},
        {2, 1, 0, 0.09375f}, {3, 3, 0, 0.65625f}, {4, 4, 4, 0.96875f}, {3, 2, 3, 0.90625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(DitherOffset(OrderedDitherTable, c.x, c.y, c.z), c.offset);
        EXPECT_EQ(DitherOffset(RoundingTable, c.x, c.y, c.z), 0.5f);
    }
}

TEST(DitherOffset, OrderedTableIsBalancedAndStrictlyInside)
{
    // The 16 thresholds are the odd multiples of 1/32, each once.
    bool seen[16] = {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            const float offset = OrderedDitherTable[row][column];
            EXPECT_EQ(offset, OrderedDitherTable[row][column & 3]);
            const float k = (offset * 32.0f - 1.0f) / 2.0f;
            ASSERT_EQ(k, std::floor(k));
            ASSERT_GE(k, 0.0f);
            ASSERT_LT(k, 16.0f);
            if (column < 4) {
                EXPECT_FALSE(seen[static_cast<int>(k)]) << k;
                seen[static_cast<int>(k)] = true;
            }
        }
    }
}

TEST(DitherOffset, HalfStoredInEightBitsDependsOnPosition)
{
    // 0.5 * 255 = 127.5; an offset below 0.5 stays at 127, above it reaches 128.
    int counts[2] = {};
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            const float offset = DitherOffset(OrderedDitherTable, x, y, 0);
            const int q = static_cast<int>(0.5f * 255.0f + offset);
            ASSERT_TRUE(q == 127 || q == 128);
            EXPECT_EQ(q == 128, offset >= 0.5f);
            ++counts[q - 127];
        }
    }
    EXPECT_EQ(counts[0], 8);
    EXPECT_EQ(counts[1], 8);
}

TEST(Gamma, EndpointsAreExact)
{
    EXPECT_EQ(DecodeGamma(0.0f), 0.0f);
    EXPECT_EQ(DecodeGamma(1.0f), 1.0f);
    EXPECT_EQ(EncodeGamma(0.0f), 0.0f);
    EXPECT_EQ(EncodeGamma(1.0f), 1.0f);
}

TEST(Gamma, TablesFollowTheirCurves)
{
    // Decode entry k is about (k/254)^1.1 and encode entry k about (k/254)^(1/1.1).
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        const double u = std::min(k, 254) / 254.0;
        EXPECT_NEAR(GammaDecodeTable[k], std::pow(u, 1.1), 1e-6);
        EXPECT_NEAR(GammaEncodeTable[k], std::pow(u, 1.0 / 1.1), 1e-6);
    }
    EXPECT_EQ(GammaDecodeTable[254], 1.0f);
    EXPECT_EQ(GammaEncodeTable[255], 1.0f);
}

TEST(Gamma, HalfDecodesByInterpolationAndEncodesBack)
{
    // x * x * 254 = 63.5: halfway between entries 63 and 64, near 0.25^1.1.
    const float decoded = DecodeGamma(0.5f);
    EXPECT_NEAR(decoded, 0.21764f, 1e-5f);
    EXPECT_EQ(decoded, GammaDecodeTable[63] + (GammaDecodeTable[64] - GammaDecodeTable[63]) * 0.5f);
    EXPECT_NEAR(EncodeGamma(decoded), 0.5f, 2e-6f);
}

TEST(Gamma, CurvesInvertEachOtherAcrossTheRange)
{
    // Both curves are chords of 254 segments; the round trip is loosest near
    // 0, where the decode table's x * x index is coarsest (about 2.2e-3).
    for (int i = 0; i <= 1000; ++i) {
        const float x = i / 1000.0f;
        SCOPED_TRACE(x);
        EXPECT_NEAR(EncodeGamma(DecodeGamma(x)), x, 2.5e-3f);
        EXPECT_NEAR(DecodeGamma(x), std::pow(x, 2.2f), 1e-4f);
    }
}

TEST(Gamma, OutOfRangeInputsStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(DecodeGamma(nan)));
    EXPECT_TRUE(std::isnan(EncodeGamma(nan)));
    EXPECT_EQ(EncodeGamma(-0.5f), 0.0f);
    // Above 1 the curves continue rising instead of reading past the tables.
    EXPECT_GT(DecodeGamma(1.5f), 1.0f);
    EXPECT_GT(EncodeGamma(4.0f), 1.0f);
    EXPECT_GE(DecodeGamma(1e30f), 1.0f);
}

TEST(ApplyColorKey, ClearsExactMatchesOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const D3DXCOLOR key(0.2f, 0.4f, 0.6f, 1.0f);
    D3DXCOLOR row[] = {
        key,
        D3DXCOLOR(0.2f, 0.4f, 0.6f, std::nextafter(1.0f, 0.0f)), // one ulp off in alpha
        D3DXCOLOR(0.2f, 0.4f, nan, 1.0f),
        D3DXCOLOR(0.6f, 0.4f, 0.2f, 1.0f),
        key,
    };
    const D3DXCOLOR before[] = {row[0], row[1], row[2], row[3], row[4]};
    ApplyColorKey(row, 4, key); // the fifth entry lies beyond width
    EXPECT_EQ(row[0], D3DXCOLOR(0, 0, 0, 0));
    EXPECT_EQ(row[1], before[1]);
    EXPECT_TRUE(std::isnan(row[2].b));
    EXPECT_EQ(row[3], before[3]);
    EXPECT_EQ(row[4], key);

    // A NaN key matches nothing, not even a NaN pixel.
    D3DXCOLOR nan_row[] = {D3DXCOLOR(nan, 0, 0, 1)};
    ApplyColorKey(nan_row, 1, D3DXCOLOR(nan, 0, 0, 1));
    EXPECT_TRUE(std::isnan(nan_row[0].r));
}

} // namespace
