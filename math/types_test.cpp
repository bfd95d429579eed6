#include <d3dx/matrix.h>
#include <d3dx/types.h>
#include <d3dx/vector.h>

#include "math/tolerance.h"
#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

using namespace quillon;

namespace {

TEST(MathTypes, LayoutsAreFixed)
{
    EXPECT_EQ(offsetof(D3DXVECTOR4, w), 12u);
    EXPECT_EQ(offsetof(D3DXQUATERNION, w), 12u);
    EXPECT_EQ(offsetof(D3DXPLANE, d), 12u);
    EXPECT_EQ(offsetof(D3DXCOLOR, a), 12u);
    EXPECT_EQ(offsetof(D3DVIEWPORT9, MinZ), 16u);
    D3DXMATRIX m;
    EXPECT_EQ(&m._41, static_cast<float*>(m) + 12);
    EXPECT_EQ(&m._23, &m.m[1][2]);
}

TEST(MathTypes, ApproxEqualUsesTheSingleEpsilon)
{
    EXPECT_TRUE(ApproxEqual(1.0f + std::ldexp(1.0f, -23), 1.0f));
    EXPECT_FALSE(ApproxEqual(1.0f + std::ldexp(1.0f, -22), 1.0f));
    EXPECT_TRUE(ApproxEqual(0.0f, -1e-7f));
    EXPECT_FALSE(ApproxEqual(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    EXPECT_FALSE(ApproxEqual(1.0f, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(kMathMinNormal, std::numeric_limits<float>::min());
    EXPECT_EQ(kMathEpsilon, std::numeric_limits<float>::epsilon());
}

TEST(MathTypes, OperatorsWorkPerComponent)
{
    const D3DXVECTOR3 a(1, 2, 3), b(4, 6, 8);
    EXPECT_EQ(a + b, D3DXVECTOR3(5, 8, 11));
    EXPECT_EQ(b - a, D3DXVECTOR3(3, 4, 5));
    EXPECT_EQ(-a, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    // Division multiplies by the reciprocal: 1/3 rounded, then each product rounded.
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(b / 3.0f, D3DXVECTOR3(4 * third, 6 * third, 8 * third));
    D3DXVECTOR4 v(1, 2, 3, 4);
    v /= 3.0f;
    EXPECT_EQ(v, D3DXVECTOR4(1 * third, 2 * third, 3 * third, 4 * third));
    D3DXVECTOR2 u(1, 1);
    u += D3DXVECTOR2(2, 3);
    u *= 2;
    EXPECT_EQ(u, D3DXVECTOR2(6, 8));
}

TEST(MathTypes, ColourFromPackedArgb)
{
    const D3DXCOLOR c(DWORD{0x80FF4000});
    const float step = 1.0f / 255.0f;
    EXPECT_EQ(c.a, 128 * step);
    EXPECT_EQ(c.r, 255 * step);
    EXPECT_EQ(c.g, 64 * step);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(static_cast<DWORD>(c), 0x80FF4000u) << "every byte survives the round trip";
    for (DWORD value : {0x00000000u, 0xFFFFFFFFu, 0x01020304u, 0x7F808182u})
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(value)), value);
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u) << "clamped";
}

TEST(MathTypes, TranslationLivesInTheFourthRow)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 3, -4, 5);
    EXPECT_EQ(static_cast<float*>(t)[12], 3.0f);
    EXPECT_EQ(static_cast<float*>(t)[13], -4.0f);
    EXPECT_EQ(static_cast<float*>(t)[14], 5.0f);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 moved;
    D3DXVec3TransformCoord(&moved, &origin, &t);
    EXPECT_EQ(moved, D3DXVECTOR3(3, -4, 5));
    D3DXMATRIX twice = t * t;
    EXPECT_EQ(twice._41, 6.0f);
}

} // namespace
