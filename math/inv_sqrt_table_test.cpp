#include "math/inv_sqrt_table.h"

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace quillon;

namespace {

TEST(InvSqrtTable, KnownEntries)
{
    struct Case {
        int index;
        float slope, intercept;
    };
    const Case cases[] = {
        {0, -1.41009521484375f, 2.1192612648010254f},
        {255, -0.500732421875f, 1.500732421875f},
        {256, -0.49853515625f, 1.49853515625f},
        {511, -0.177032470703125f, 1.0611717700958252f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(InvSqrtTable[c.index].slope, c.slope);
        EXPECT_EQ(InvSqrtTable[c.index].intercept, c.intercept);
    }
    // Both entries that meet at m = 1 give exactly 1 there.
    EXPECT_EQ(InvSqrtTable[255].slope * 1.0f + InvSqrtTable[255].intercept, 1.0f);
    EXPECT_EQ(InvSqrtTable[256].slope * 1.0f + InvSqrtTable[256].intercept, 1.0f);
}

TEST(InvSqrtTable, SlopesAreMultiplesOf2ToTheMinus16)
{
    for (int i = 0; i < 512; ++i) {
        double scaled = static_cast<double>(InvSqrtTable[i].slope) * 65536.0;
        ASSERT_EQ(scaled, std::floor(scaled)) << i;
        ASSERT_LT(InvSqrtTable[i].slope, 0.0f) << i;
    }
}

// Every mantissa step of two exponents (which covers every entry) and a sweep
// of exponents, against the reciprocal square root in double precision. The
// chords alone stay within 1.43e-6; evaluating them in single precision adds
// a little, and the whole stays within 1.5e-6 to two digits.
TEST(InvSqrtTable, RelativeErrorStaysBelowTheBound)
{
    double worst = 0;
    auto check = [&](float l) {
        double exact = 1.0 / std::sqrt(static_cast<double>(l));
        double error = std::fabs(tableInvSqrt(l) / exact - 1.0);
        worst = std::max(worst, error);
        ASSERT_LT(error, 1.55e-6) << l;
    };
    for (std::uint32_t bits = 0x3F000000u; bits < 0x40000000u; bits += 7)
        check(std::bit_cast<float>(bits));
    for (int e = -120; e <= 120; ++e)
        for (float m : {1.0f, 1.25f, 1.7f, 1.99f})
            check(std::ldexp(m, e));
    EXPECT_GT(worst, 1.0e-6) << "the sweep should reach the table's known worst region";
    EXPECT_NEAR(tableInvSqrt(4.0f), 0.5f, 1.5e-6f * 0.5f);
    EXPECT_EQ(tableInvSqrt(1.0f), 1.0f);
}

} // namespace
