/*
 * Checks the library's conversion between 32-bit floats and its 16-bit half format, in which
 * exponent 31 holds ordinary numbers, so large values and infinities saturate to ±131008 instead
 * of becoming infinity. The helpers wrap the one-element array converters, and halfValue works out
 * each half's value in double precision from the format's definition. The tests check every one of
 * the 65536 halves both ways, hand-picked rounding and saturation cases, and a sampled sweep of
 * float bit patterns against a nearest-half search. A last test checks that the array forms write
 * exactly the requested count.
 */
#include <d3dx/half.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::uint16_t toHalf(float f)
{
    D3DXFLOAT16 h;
    D3DXFloat32To16Array(&h, &f, 1);
    return h.value;
}

float toFloat(std::uint16_t bits)
{
    D3DXFLOAT16 h;
    h.value = bits;
    float f;
    D3DXFloat16To32Array(&f, &h, 1);
    return f;
}

std::uint32_t bitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The value a half stands for, computed in double from the format's
// definition: no infinities, exponent 31 ordinary.
double halfValue(std::uint16_t h)
{
    int e = (h >> 10) & 0x1F;
    int m = h & 0x3FF;
    // Subnormals are m·2^-24; the rest are (1 + m/1024)·2^(e-15). For example, 0x7FFF has e = 31
    // and m = 1023, giving (2047/1024)·2^16 = 131008.
    double magnitude = e == 0 ? m * std::ldexp(1.0, -24) : (1.0 + m / 1024.0) * std::ldexp(1.0, e - 15);
    return (h & 0x8000) ? -magnitude : magnitude;
}

TEST(Half, EveryHalfConvertsExactlyAndBack)
{
    // The counter is 32 bits wide so it can reach 0x10000 and end the loop; a 16-bit counter would
    // wrap to 0 and never stop.
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        auto h = static_cast<std::uint16_t>(bits);
        float f = toFloat(h);
        ASSERT_EQ(static_cast<double>(f), halfValue(h)) << std::hex << bits;
        // The value check cannot see the sign of zero, because -0.0 equals 0.0, so 0x8000 needs
        // this separate sign test.
        ASSERT_EQ(std::signbit(f), (h & 0x8000) != 0) << std::hex << bits;
        // Every half value fits exactly in a float, so converting back must give the same 16 bits.
        ASSERT_EQ(toHalf(f), h) << std::hex << bits;
    }
}

TEST(Half, FloatsRoundToNearestEvenAndSaturate)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float in;
        std::uint16_t out;
    };
    // At 1 a half's last place is 2^-10, so 1 + 2^-11 is halfway between 0x3C00 and 0x3C01 and
    // goes to the even 0x3C00. Likewise 131040 is halfway between 131008 and 131072, which the
    // format cannot hold, so it saturates.
    const Case cases[] = {
        {"one", 1.0f, 0x3C00},
        {"tie below even", 1.0f + std::ldexp(1.0f, -11), 0x3C00},
        {"tie above odd", 1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {"largest finite of IEEE half", 65504.0f, 0x7BFF},
        {"exponent 31 is ordinary", 65536.0f, 0x7C00},
        {"largest", 131008.0f, 0x7FFF},
        {"above largest", 131040.0f, 0x7FFF},
        {"infinity", inf, 0x7FFF},
        {"negative infinity", -inf, 0xFFFF},
        {"smallest subnormal", std::ldexp(1.0f, -24), 0x0001},
        {"tie to zero", std::ldexp(1.0f, -25), 0x0000},
        // Below 2^-14 the conversion keeps 13 bits under the half's last place
        // and drops the rest before rounding, so this is still a tie.
        {"just above the tie", std::nextafter(std::ldexp(1.0f, -25), 1.0f), 0x0000},
        {"above the tie by a kept bit", std::ldexp(1.0f, -25) + std::ldexp(1.0f, -37), 0x0001},
        {"far below", 1e-30f, 0x0000},
        {"far below, negative", -1e-30f, 0x8000},
        {"negative zero", -0.0f, 0x8000},
        {"smallest normal", std::ldexp(1.0f, -14), 0x0400},
        {"subnormal tie to even", std::ldexp(3.0f, -25), 0x0002},
        {"mantissa carry into exponent", 2047.5f, 0x6800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toHalf(c.in), c.out);
    }
    // NaN follows the saturation rule too: it becomes the largest magnitude and keeps its sign
    // bit.
    EXPECT_EQ(toHalf(std::numeric_limits<float>::quiet_NaN()), 0x7FFF);
    EXPECT_EQ(toHalf(-std::numeric_limits<float>::quiet_NaN()), 0xFFFF);
    EXPECT_EQ(toFloat(0x7C00), 65536.0f);
    EXPECT_EQ(toFloat(0x7FFF), 131008.0f);
    EXPECT_EQ(toFloat(0x0001), std::ldexp(1.0f, -24));
    // The bits are compared because == cannot tell -0.0 from 0.0.
    EXPECT_EQ(bitsOf(toFloat(0x8000)), 0x80000000u);
}

// Every float is compared with the nearest half found by search in double
// precision; sampling every 4099th bit pattern covers all exponents. Below
// 2^-14 the conversion first drops the bits under 2^-37 (13 bits below the
// smallest half), so the oracle does the same.
TEST(Half, MatchesNearestHalfAcrossTheFloatRange)
{
    // The counter is 64 bits wide because a 32-bit one would wrap past 0xFFFFFFFF and never end
    // the loop.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
        float f;
        auto u = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &u, sizeof f);
        if (std::isnan(f))
            continue;
        double target = std::fabs(static_cast<double>(f));
        if (target < std::ldexp(1.0, -14))
            target = std::ldexp(std::floor(std::ldexp(target, 37)), -37);
        // Binary search over the ordered positive halves.
        std::uint16_t lo = 0, hi = 0x7FFF;
        // The loop keeps halfValue(lo) <= target < halfValue(hi) until the two are adjacent; a
        // target at or above the top half is handled below.
        while (hi - lo > 1) {
            auto mid = static_cast<std::uint16_t>((lo + hi) / 2);
            (halfValue(mid) <= target ? lo : hi) = mid;
        }
        std::uint16_t nearest;
        if (target >= halfValue(0x7FFF))
            nearest = 0x7FFF;
        else {
            double below = target - halfValue(lo), above = halfValue(hi) - target;
            // On an exact tie the half with the even last bit wins: lo if its low bit is clear,
            // otherwise hi.
            nearest = below < above ? lo : above < below ? hi : ((lo & 1) ? hi : lo);
        }
        // The search runs on magnitudes, so the sign is added afterwards; this makes -1e-30 map to
        // 0x8000.
        if (std::signbit(f))
            nearest |= 0x8000;
        ASSERT_EQ(toHalf(f), nearest) << f;
    }
}

TEST(Half, ArraysConvertEveryElementAndNothingMore)
{
    const float in[] = {0.5f, -2.0f, 3.0f};
    D3DXFLOAT16 out[4];
    // This sentinel must survive the three-element conversion, which shows nothing is written past
    // the count.
    out[3].value = 0xABCD;
    EXPECT_EQ(D3DXFloat32To16Array(out, in, 3), out);
    // 0.5 has e = 14 and m = 0, giving 2^-1; 3.0 (0x4200) has e = 16 and m = 512, giving 1.5·2.
    EXPECT_EQ(out[0].value, 0x3800);
    EXPECT_EQ(out[1].value, 0xC000);
    EXPECT_EQ(out[2].value, 0x4200);
    EXPECT_EQ(out[3].value, 0xABCD);
    // With a count of zero the output pointer is still returned and no element is written.
    EXPECT_EQ(D3DXFloat32To16Array(out, in, 0), out);

    float back[4] = {0, 0, 0, 9};
    EXPECT_EQ(D3DXFloat16To32Array(back, out, 3), back);
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], -2.0f);
    EXPECT_EQ(back[2], 3.0f);
    EXPECT_EQ(back[3], 9.0f);

    D3DXFLOAT16 h = 1.5f;
    EXPECT_EQ(h.value, 0x3E00);
    EXPECT_EQ(static_cast<float>(h), 1.5f);
}

} // namespace
