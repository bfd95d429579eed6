/*
 * Pins down the math types with exact expectations: struct layouts, the shared tolerance
 * constants, per-component operators, packed colour conversion, where a matrix keeps its
 * translation, the component helper functions and the colour-packing macros. Most checks compare
 * floats with EXPECT_EQ, so inputs are chosen to give exactly representable results, and any
 * change in rounding or in the order of operations shows up as a failure. The tests share no state
 * and may run in any order.
 */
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
    // Each of these types must be four packed floats with the last at byte 12, so code that treats
    // them as a raw float array sees no padding; the viewport's MinZ must follow exactly 16 bytes
    // of earlier fields.
    EXPECT_EQ(offsetof(D3DXVECTOR4, w), 12u);
    EXPECT_EQ(offsetof(D3DXQUATERNION, w), 12u);
    EXPECT_EQ(offsetof(D3DXPLANE, d), 12u);
    EXPECT_EQ(offsetof(D3DXCOLOR, a), 12u);
    EXPECT_EQ(offsetof(D3DVIEWPORT9, MinZ), 16u);
    D3DXMATRIX m;
    // The flat float view is row-major: _41, the first element of the fourth row, is index 12.
    EXPECT_EQ(&m._41, static_cast<float*>(m) + 12);
    // _23 is m[1][2] because the named fields count rows and columns from 1 and the array counts
    // from 0.
    EXPECT_EQ(&m._23, &m.m[1][2]);
}

TEST(MathTypes, ApproxEqualUsesTheSingleEpsilon)
{
    // 1 + 2^-23 is exactly 2^-23 from 1, so the inclusive bound accepts it, while 2^-22 lies
    // outside; 0 against -1e-7 differs by about 1.0e-7, below 1.19e-7.
    EXPECT_TRUE(ApproxEqual(1.0f + std::ldexp(1.0f, -23), 1.0f));
    EXPECT_FALSE(ApproxEqual(1.0f + std::ldexp(1.0f, -22), 1.0f));
    EXPECT_TRUE(ApproxEqual(0.0f, -1e-7f));
    // Every comparison with NaN is false, so the range test rejects a NaN on either side.
    EXPECT_FALSE(ApproxEqual(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    EXPECT_FALSE(ApproxEqual(1.0f, std::numeric_limits<float>::quiet_NaN()));
    // These tie both constants to the library limits, so editing either literal fails here.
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
    // The compound form must round the same way, for all four components including w.
    v /= 3.0f;
    EXPECT_EQ(v, D3DXVECTOR4(1 * third, 2 * third, 3 * third, 4 * third));
    D3DXVECTOR2 u(1, 1);
    u += D3DXVECTOR2(2, 3);
    // (1, 1) + (2, 3) = (3, 4), then doubled to (6, 8); every value is exact in float.
    u *= 2;
    EXPECT_EQ(u, D3DXVECTOR2(6, 8));
}

TEST(MathTypes, ColourFromPackedArgb)
{
    // The packed value holds bytes A = 0x80, R = 0xFF, G = 0x40 and B = 0x00, so the channels
    // become 128/255, 255/255, 64/255 and 0.
    const D3DXCOLOR c(DWORD{0x80FF4000});
    const float step = 1.0f / 255.0f;
    EXPECT_EQ(c.a, 128 * step);
    EXPECT_EQ(c.r, 255 * step);
    EXPECT_EQ(c.g, 64 * step);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(static_cast<DWORD>(c), 0x80FF4000u) << "every byte survives the round trip";
    // Both extremes and mixed bytes must come back unchanged, which holds only if the
    // float-to-byte conversion exactly undoes the 1/255 scaling for these bytes.
    for (DWORD value : {0x00000000u, 0xFFFFFFFFu, 0x01020304u, 0x7F808182u})
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(value)), value);
    // r = 2 clamps to 0xFF and g = -1 to 0x00, while b = 0.5 gives 127.5 and comes out as 0x80 =
    // 128, so here the half is rounded up rather than truncated.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u) << "clamped";
}

TEST(MathTypes, TranslationLivesInTheFourthRow)
{
    D3DXMATRIX t;
    // A translation by (3, -4, 5) lands in flat indices 12, 13 and 14, the fourth row.
    D3DXMatrixTranslation(&t, 3, -4, 5);
    EXPECT_EQ(static_cast<float*>(t)[12], 3.0f);
    EXPECT_EQ(static_cast<float*>(t)[13], -4.0f);
    EXPECT_EQ(static_cast<float*>(t)[14], 5.0f);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 moved;
    // The origin taken as (0, 0, 0, 1) picks up only the fourth row, giving (3, -4, 5) with w = 1.
    D3DXVec3TransformCoord(&moved, &origin, &t);
    EXPECT_EQ(moved, D3DXVECTOR3(3, -4, 5));
    // Composing two translations adds their offsets: 3 + 3 = 6 in _41.
    D3DXMATRIX twice = t * t;
    EXPECT_EQ(twice._41, 6.0f);
}

// Every component helper against values worked by hand; inputs chosen so each
// component differs and single-precision results are exact.
TEST(MathTypes, ComponentHelpersTable)
{
    // Components are small integers and quarters, so every sum, difference, product and square
    // below is exact in float.
    const D3DXVECTOR2 a2(1, -4), b2(3, 2);
    const D3DXVECTOR3 a3(1, -4, 2), b3(3, 2, -2);
    const D3DXVECTOR4 a4(1, -4, 2, 8), b4(3, 2, -2, 0);
    const D3DXCOLOR ca(0.25f, 0.5f, 0.75f, 1.0f), cb(0.5f, 0.25f, 0.25f, 0.5f);
    D3DXVECTOR2 o2;
    D3DXVECTOR3 o3;
    D3DXVECTOR4 o4;
    D3DXCOLOR oc;
    // The lambdas widen each result to a D3DXVECTOR4 padded with zeros, so one Case type and one
    // exact comparison cover 2-D, 3-D and colour results; each copies its output as its case is
    // initialised, so every case keeps its own values although o2, o3 and oc are reused.
    auto v4 = [](const D3DXVECTOR2* v) { return D3DXVECTOR4(v->x, v->y, 0, 0); };
    auto v4of3 = [](const D3DXVECTOR3* v) { return D3DXVECTOR4(v->x, v->y, v->z, 0); };
    auto v4ofc = [](const D3DXCOLOR* c) { return D3DXVECTOR4(c->r, c->g, c->b, c->a); };
    struct Case {
        const char* name;
        D3DXVECTOR4 got;
        D3DXVECTOR4 want;
    };
    // clang-format off
    const Case cases[] = {
        {"Vec2Add",       v4(D3DXVec2Add(&o2, &a2, &b2)),           {4, -2, 0, 0}},
        {"Vec2Subtract",  v4(D3DXVec2Subtract(&o2, &a2, &b2)),      {-2, -6, 0, 0}},
        {"Vec2Minimize",  v4(D3DXVec2Minimize(&o2, &a2, &b2)),      {1, -4, 0, 0}},
        {"Vec2Maximize",  v4(D3DXVec2Maximize(&o2, &a2, &b2)),      {3, 2, 0, 0}},
        {"Vec2Scale",     v4(D3DXVec2Scale(&o2, &a2, -0.5f)),       {-0.5f, 2, 0, 0}},
        {"Vec2Lerp",      v4(D3DXVec2Lerp(&o2, &a2, &b2, 0.25f)),   {1.5f, -2.5f, 0, 0}},
        {"Vec3Add",       v4of3(D3DXVec3Add(&o3, &a3, &b3)),        {4, -2, 0, 0}},
        {"Vec3Minimize",  v4of3(D3DXVec3Minimize(&o3, &a3, &b3)),   {1, -4, -2, 0}},
        {"Vec3Maximize",  v4of3(D3DXVec3Maximize(&o3, &a3, &b3)),   {3, 2, 2, 0}},
        {"Vec3Scale",     v4of3(D3DXVec3Scale(&o3, &a3, 2)),        {2, -8, 4, 0}},
        {"Vec3Subtract",  v4of3(D3DXVec3Subtract(&o3, &a3, &b3)),   {-2, -6, 4, 0}},
        {"Vec3Lerp",      v4of3(D3DXVec3Lerp(&o3, &a3, &b3, 0.5f)), {2, -1, 0, 0}},
        {"Vec4Add",       *D3DXVec4Add(&o4, &a4, &b4),              {4, -2, 0, 8}},
        {"Vec4Subtract",  *D3DXVec4Subtract(&o4, &a4, &b4),         {-2, -6, 4, 8}},
        {"Vec4Minimize",  *D3DXVec4Minimize(&o4, &a4, &b4),         {1, -4, -2, 0}},
        {"Vec4Maximize",  *D3DXVec4Maximize(&o4, &a4, &b4),         {3, 2, 2, 8}},
        {"Vec4Scale",     *D3DXVec4Scale(&o4, &a4, 0.5f),           {0.5f, -2, 1, 4}},
        {"Vec4Lerp",      *D3DXVec4Lerp(&o4, &a4, &b4, 0.75f),      {2.5f, 0.5f, -1, 2}},
        {"ColorNegative", v4ofc(D3DXColorNegative(&oc, &ca)),       {0.75f, 0.5f, 0.25f, 1}},
        {"ColorAdd",      v4ofc(D3DXColorAdd(&oc, &ca, &cb)),       {0.75f, 0.75f, 1, 1.5f}},
        {"ColorSubtract", v4ofc(D3DXColorSubtract(&oc, &ca, &cb)),  {-0.25f, 0.25f, 0.5f, 0.5f}},
        {"ColorScale",    v4ofc(D3DXColorScale(&oc, &ca, 2)),       {0.5f, 1, 1.5f, 2}},
        {"ColorModulate", v4ofc(D3DXColorModulate(&oc, &ca, &cb)),  {0.125f, 0.125f, 0.1875f, 0.5f}},
        {"ColorLerp",     v4ofc(D3DXColorLerp(&oc, &ca, &cb, 0.5f)), {0.375f, 0.375f, 0.5f, 0.75f}},
        {"Lengths",       {D3DXVec2Length(&b2), D3DXVec3Length(&a3), D3DXVec4Length(&b4), 0},
                          {std::sqrt(13.0f), std::sqrt(21.0f), std::sqrt(17.0f), 0}},
        {"Products",      {D3DXVec2Dot(&a2, &b2), D3DXVec2CCW(&a2, &b2), D3DXVec2CCW(&b2, &a2), 0},
                          {-5, 14, -14, 0}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;

    // The output may be an input.
    D3DXVECTOR4 in_place(1, 2, 3, 4);
    // Passing in_place as both the output and the first input with s = 1 must still give b4
    // exactly.
    D3DXVec4Lerp(&in_place, &in_place, &b4, 1.0f);
    EXPECT_EQ(in_place, b4);

    const D3DXPLANE plane(1, -2, 3, 4);
    const D3DXVECTOR4 point(2, 1, 1, 0.5f);
    // The plane dot includes w times d: 1*2 - 2*1 + 3*1 + 4*0.5 = 5.
    EXPECT_EQ(D3DXPlaneDot(&plane, &point), 5.0f);
    const D3DXQUATERNION q(0, 3, 0, 4);
    // 0^2 + 3^2 + 0^2 + 4^2 = 25, whose square root is exactly 5.
    EXPECT_EQ(D3DXQuaternionLength(&q), 5.0f);
    // Starting from (5, 5, 5, 5) shows that the identity call overwrites every component.
    D3DXQUATERNION identity(5, 5, 5, 5);
    EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&identity)));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&q));
    D3DXMATRIX m;
    EXPECT_TRUE(D3DXMatrixIsIdentity(D3DXMatrixIdentity(&m)));
    // 1e-30 is far inside the 2^-23 tolerance, yet the check must fail, so the identity test
    // compares exactly.
    m._43 = 1e-30f;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m)) << "nothing near the identity counts";
}

TEST(MathTypes, ColourMacrosPackTheirChannels)
{
    // The static_assert requires D3DCOLOR_ARGB to work in a constant expression; channels pack as
    // A, R, G, B from the high byte down.
    static_assert(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78) == 0x12345678u);
    // RGBA takes the same channels with alpha last and packs them into the same value.
    EXPECT_EQ(D3DCOLOR_RGBA(0x34, 0x56, 0x78, 0x12), 0x12345678u);
    // XRGB fixes alpha at 0xFF.
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xFF010203u);
    // 0x1FF, 0x100 and 0x101 keep only their low bytes: 0xFF, 0x00 and 0x01.
    EXPECT_EQ(D3DCOLOR_ARGB(0x1FF, 0x100, 0, 0x101), 0xFF000001u) << "each channel is taken modulo 256";
    // 0.5 x 255 = 127.5 truncates to 0x7F, whereas the D3DXCOLOR conversion tested above turns
    // 127.5 into 0x80.
    EXPECT_EQ(D3DCOLOR_COLORVALUE(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u) << "c x 255, truncated";
}

} // namespace
