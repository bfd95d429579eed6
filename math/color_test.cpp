#include <d3dx/color.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double luminance(const D3DXCOLOR& c) { return 0.2125 * c.r + 0.7154 * c.g + 0.0721 * c.b; }

// [SECTION] Packed ARGB

TEST(ColorPacked, EveryChannelValueRoundTrips)
{
    // Odd multipliers walk every byte value through every channel.
    for (DWORD v = 0; v < 256; ++v) {
        DWORD a = v, r = 255 - v, g = (v * 7) & 0xFF, b = (v * 13) & 0xFF;
        DWORD argb = (a << 24) | (r << 16) | (g << 8) | b;
        SCOPED_TRACE(testing::Message() << std::hex << argb);
        D3DXCOLOR c(argb);
        // Two roundings: of 1/255 and of the product.
        EXPECT_NEAR(c.a, a / 255.0, 1.2e-7);
        EXPECT_NEAR(c.r, r / 255.0, 1.2e-7);
        EXPECT_NEAR(c.g, g / 255.0, 1.2e-7);
        EXPECT_NEAR(c.b, b / 255.0, 1.2e-7);
        EXPECT_EQ(static_cast<DWORD>(c), argb);
    }

    // Full channels come out as exactly 1.
    EXPECT_EQ(D3DXCOLOR(0xFFFFFFFFu), D3DXCOLOR(1, 1, 1, 1));
    EXPECT_EQ(D3DXCOLOR(0xFF000000u), D3DXCOLOR(0, 0, 0, 1));
    EXPECT_EQ(D3DXCOLOR(0x00FF0000u), D3DXCOLOR(1, 0, 0, 0));
}

TEST(ColorPacked, ClampsAndRoundsHalfUp)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float channel;
        DWORD byte;
    };
    const Case cases[] = {
        {"zero", 0.0f, 0},
        {"negative", -0.5f, 0},
        {"minus infinity", -inf, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
        {"one", 1.0f, 255},
        {"above one", 2.0f, 255},
        {"infinity", inf, 255},
        {"half: 127.5 rounds up", 0.5f, 128},
        {"just below half", std::nextafter(0.5f, 0.0f), 127},
        {"one step", 1.0f / 255, 1},
        {"just under half a step", 0.49f / 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same value in each channel position in turn.
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(c.channel, 0, 0, 0)), c.byte << 16);
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(0, c.channel, 0, 0)), c.byte << 8);
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(0, 0, c.channel, 0)), c.byte);
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(0, 0, 0, c.channel)), c.byte << 24);
    }
}

// [SECTION] Adjustments

TEST(ColorAdjustSaturation, BlendsAgainstGreyOfEqualLuminance)
{
    const D3DXCOLOR red(1, 0, 0, 0.5f);
    D3DXCOLOR c;
    EXPECT_EQ(D3DXColorAdjustSaturation(&c, &red, 0), &c);
    EXPECT_EQ(c, D3DXCOLOR(0.2125f, 0.2125f, 0.2125f, 0.5f));

    const D3DXCOLOR in(0.8f, 0.4f, 0.1f, 0.25f);
    const double grey = luminance(in);
    for (float s : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f}) {
        SCOPED_TRACE(s);
        D3DXCOLOR out = in;
        D3DXColorAdjustSaturation(&out, &out, s); // in place
        EXPECT_EQ(out.a, in.a);
        // Each channel's distance from grey scales by s; the luminance stays.
        EXPECT_NEAR(out.r - grey, s * (in.r - grey), 1e-6);
        EXPECT_NEAR(out.g - grey, s * (in.g - grey), 1e-6);
        EXPECT_NEAR(out.b - grey, s * (in.b - grey), 1e-6);
        EXPECT_NEAR(luminance(out), grey, 1e-6);
    }
}

TEST(ColorAdjustContrast, ScalesDistanceFromMidGrey)
{
    const D3DXCOLOR in(0.75f, 0.25f, 0.5f, 0.1f);
    struct Case {
        float contrast;
        D3DXCOLOR expected;
    };
    const Case cases[] = {
        {0, {0.5f, 0.5f, 0.5f, 0.1f}},
        {1, {0.75f, 0.25f, 0.5f, 0.1f}},
        {2, {1, 0, 0.5f, 0.1f}},
        {-1, {0.25f, 0.75f, 0.5f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contrast);
        D3DXCOLOR out = in;
        EXPECT_EQ(D3DXColorAdjustContrast(&out, &out, c.contrast), &out);
        EXPECT_EQ(out, c.expected); // quarters: exact
    }
}

// [SECTION] Fresnel

// Reflectance of unpolarised light from the Fresnel equations, averaging the
// s and p polarisations; valid below the critical angle.
double fresnelOracle(double cos_i, double n)
{
    double sin_t_sq = (1 - cos_i * cos_i) / (n * n);
    double cos_t = std::sqrt(1 - sin_t_sq);
    double rs = (cos_i - n * cos_t) / (cos_i + n * cos_t);
    double rp = (cos_t - n * cos_i) / (cos_t + n * cos_i);
    return (rs * rs + rp * rp) / 2;
}

TEST(FresnelTerm, MatchesFresnelEquations)
{
    struct Case {
        float cos_theta, n;
    };
    const Case cases[] = {
        {1, 1.5f}, // normal incidence: ((n - 1) / (n + 1))^2 = 0.04
        {0.9f, 1.5f},  {0.5f, 1.5f},  {0.2f, 1.5f},   {0.05f, 1.5f},
        {0.7f, 1.33f}, {0.3f, 2.42f}, {0.95f, 0.75f}, // leaving a denser medium, below the critical angle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cos " << c.cos_theta << ", n " << c.n);
        EXPECT_NEAR(D3DXFresnelTerm(c.cos_theta, c.n), fresnelOracle(c.cos_theta, c.n), 2e-6);
    }
    EXPECT_NEAR(D3DXFresnelTerm(1, 1.5f), 0.04f, 1e-7f);
}

TEST(FresnelTerm, EdgesAndClamping)
{
    struct Case {
        const char* what;
        float cos_theta, n, expected;
    };
    const Case cases[] = {
        {"grazing", 0, 1.5f, 1},
        {"from behind", -0.5f, 1.5f, 1},
        {"below FLT_MIN", 1e-39f, 1.5f, 1},
        {"no boundary", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(D3DXFresnelTerm(c.cos_theta, c.n), c.expected);
    }

    // Past the critical angle the formula has no physical meaning, but the
    // result stays a finite reflectance.
    for (float cos_theta : {0.05f, 0.3f, 0.6f}) {
        SCOPED_TRACE(cos_theta);
        float f = D3DXFresnelTerm(cos_theta, 0.67f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

} // namespace
