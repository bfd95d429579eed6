#include "math/noise.h"

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace quillon;

namespace {

float noise(float x, float y, float z)
{
    const D3DXVECTOR3 p(x, y, z);
    return GradientNoise3D(&p);
}

// Inputs are shifted by 10000 before the lattice split; near there floats
// are 2^-10 apart, so this is the smallest step that moves the sample.
constexpr float kStep = 0x1p-10f;

TEST(GradientNoise3D, ZeroAtLatticePoints)
{
    const D3DXVECTOR3 points[] = {{0, 0, 0},     {1, 2, 3},        {-5, 7, 100},     {239, 240, -17},
                                  {255, 256, 0}, {1e6f, -1e6f, 3}, {-9999, 0, 9999}, {3e9f, -7e20f, 1}};
    for (const D3DXVECTOR3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        EXPECT_EQ(GradientNoise3D(&p), 0.0f);
    }
}

TEST(GradientNoise3D, RepeatsEvery256Cells)
{
    // Multiples of 1/64 keep every sum exact, so the shifted point lands on
    // the same fraction of the same cell (modulo 256).
    std::mt19937 random(1);
    std::uniform_int_distribution<int> sixty_fourths(-64 * 200, 64 * 200);
    for (int i = 0; i < 200; ++i) {
        float x = sixty_fourths(random) / 64.0f, y = sixty_fourths(random) / 64.0f, z = sixty_fourths(random) / 64.0f;
        SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
        float n = noise(x, y, z);
        EXPECT_EQ(noise(x, y, z), n); // no hidden state
        EXPECT_EQ(noise(x + 256, y, z), n);
        EXPECT_EQ(noise(x, y - 256, z), n);
        EXPECT_EQ(noise(x, y, z + 512), n);
    }
}

TEST(GradientNoise3D, ContinuousAcrossCellFaces)
{
    // Samples a step either side of a face must agree to within what the
    // slope allows; a wrong corner, hash or offset shows up as a jump. The
    // faces at 240 are where the cell index wraps from 255 to 0.
    std::mt19937 random(2);
    std::uniform_int_distribution<int> face(-300, 300);
    std::uniform_real_distribution<float> inside(0, 1);
    const float slope_bound = 1.5f * 3;
    for (int i = 0; i < 3000; ++i) {
        float p[3] = {std::round(inside(random) * 64) / 64 + face(random),
                      std::round(inside(random) * 64) / 64 + face(random),
                      std::round(inside(random) * 64) / 64 + face(random)};
        int axis = i % 3;
        p[axis] = i % 10 == 0 ? 240.0f : static_cast<float>(face(random));
        float before[3] = {p[0], p[1], p[2]}, after[3] = {p[0], p[1], p[2]};
        before[axis] -= kStep;
        after[axis] += kStep;
        SCOPED_TRACE(testing::Message() << "face " << p[axis] << " on axis " << axis);
        float jump = noise(after[0], after[1], after[2]) - noise(before[0], before[1], before[2]);
        ASSERT_LE(std::fabs(jump), slope_bound * 2 * kStep);
    }
}

TEST(GradientNoise3D, SlopeAtLatticePointsIsAScaledUnitGradient)
{
    // Near a lattice point only its own corner contributes to first order,
    // so the slope there is 1.5 times that corner's gradient: unit length,
    // and over many points pointing every way.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> lattice(-2000, 2000);
    int octant_count[8] = {};
    double sum[3] = {};
    const int kPoints = 400;
    for (int i = 0; i < kPoints; ++i) {
        float x = static_cast<float>(lattice(random)), y = static_cast<float>(lattice(random)),
              z = static_cast<float>(lattice(random));
        SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
        double g[3] = {(noise(x + kStep, y, z) - noise(x - kStep, y, z)) / (2.0 * kStep),
                       (noise(x, y + kStep, z) - noise(x, y - kStep, z)) / (2.0 * kStep),
                       (noise(x, y, z + kStep) - noise(x, y, z - kStep)) / (2.0 * kStep)};
        double length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        ASSERT_NEAR(length, 1.5, 0.015);
        octant_count[(g[0] > 0) | (g[1] > 0) << 1 | (g[2] > 0) << 2]++;
        for (int k = 0; k < 3; ++k)
            sum[k] += g[k] / length;
    }
    for (int octant = 0; octant < 8; ++octant)
        EXPECT_GT(octant_count[octant], kPoints / 8 / 3) << "octant " << octant;
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(std::fabs(sum[k] / kPoints), 0.15) << "mean direction, axis " << k;
}

TEST(GradientNoise3D, BoundedCenteredAndVaried)
{
    // With unit gradients the blend stays within sqrt(3)/2, scaled by 1.5.
    const float bound = 1.5f * std::sqrt(0.75f) + 1e-6f;
    std::mt19937 random(4);
    std::uniform_real_distribution<float> coordinate(-300, 300);
    float low = 0, high = 0;
    double sum = 0;
    const int kSamples = 20000;
    for (int i = 0; i < kSamples; ++i) {
        float n = noise(coordinate(random), coordinate(random), coordinate(random));
        ASSERT_LE(std::fabs(n), bound);
        low = std::min(low, n);
        high = std::max(high, n);
        sum += n;
    }
    EXPECT_LT(low, -0.5f);
    EXPECT_GT(high, 0.5f);
    EXPECT_LT(std::fabs(sum / kSamples), 0.02);
}

TEST(GradientNoise3D, NonFiniteInputGivesNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(noise(nan, 0.5f, 0.5f)));
    EXPECT_TRUE(std::isnan(noise(0.5f, inf, 0.5f)));
    EXPECT_TRUE(std::isnan(noise(0.5f, 0.5f, -inf)));
}

} // namespace
