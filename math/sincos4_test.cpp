/*
 * Checks SinCos4 on four exact quadrant points and against double-precision sin and cos over a
 * sweep of about seventeen periods.
 */
#include "math/sincos4.h"

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillon;

namespace {

TEST(SinCos4, QuadrantPointsAndSigns)
{
    // Each float input lies within 1e-7 of its multiple of pi/2, so the 1e-7 tolerance below also
    // covers that input error.
    alignas(16) const float in[4] = {0.0f, 1.5707963f, 3.1415927f, -1.5707963f};
    alignas(16) float s[4], c[4];
    SinCos4(in, s, c);
    const float expected_sin[4] = {0, 1, 0, -1};
    const float expected_cos[4] = {1, 0, -1, 0};
    for (int lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(lane);
        EXPECT_NEAR(s[lane], expected_sin[lane], 1e-7f);
        EXPECT_NEAR(c[lane], expected_cos[lane], 1e-7f);
    }
}

// Against double precision over many periods, both signs, every quadrant.
TEST(SinCos4, AgreesWithDoublePrecision)
{
    alignas(16) float in[4], s[4], c[4];
    double worst = 0;
    // Steps of four fill every lane; -40000 to 39999 times 0.00137 spans about ±54.8.
    for (int i = -40000; i < 40000; i += 4) {
        for (int lane = 0; lane < 4; ++lane)
            in[lane] = static_cast<float>(i + lane) * 0.00137f;
        SinCos4(in, s, c);
        for (int lane = 0; lane < 4; ++lane) {
            // The reference takes the same float input, so only the kernel's error is measured.
            double x = in[lane];
            worst = std::max({worst, std::fabs(s[lane] - std::sin(x)), std::fabs(c[lane] - std::cos(x))});
        }
    }
    EXPECT_LT(worst, 4e-7);
}

} // namespace
