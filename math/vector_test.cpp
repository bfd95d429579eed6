/*
 * Checks the 2-, 3- and 4-component vector routines from d3dx/vector.h: normalisation, single and
 * strided-array transforms, Hermite and Catmull-Rom splines, barycentric interpolation and the 4-D
 * cross product. Each single-precision result is compared with an oracle written out in double
 * here: timesMatrix for transforms, hermiteOracle and catmullRomOracle for splines, and det4 for
 * the cross product. expectClose accepts a float within a few ulps of the double expectation.
 * Beyond accuracy, the tests require each routine to return its output pointer and to give the
 * same result when the output aliases an input. They also require the 2-D and 3-D forms to match
 * the 4-D form, or the single-element form, bit for bit. The tests share only the read-only
 * kMatrix and run in any order.
 */
#include <d3dx/vector.h>

#include "math/tolerance.h"
#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace quillon;

namespace {

// Single-precision results against double-precision expectations: a few
// units in the last place of the larger of the value and 1, so that results
// near zero (where cancellation leaves an absolute, not relative, error)
// still compare.
void expectClose(double expected, float actual, double ulps = 8)
{
    // The tolerance is ulps times 2^-23 times max(1, |expected|). For expected 0.6 with ulps 2 it
    // is about 2.4e-7, absolute. For expected 100 with the default 8 ulps it grows to about
    // 9.5e-5.
    double tolerance = ulps * std::ldexp(1.0, -23) * std::max(1.0, std::fabs(expected));
    EXPECT_NEAR(actual, expected, tolerance);
}

using Row = std::array<double, 4>;

// (x, y, z, w) x M in double: the oracle for every transform.
Row timesMatrix(const Row& v, const D3DXMATRIX& m)
{
    // Value-initialised to zeros, because the loop below only accumulates with +=.
    Row r{};
    // Row vector on the left: r[j] = sum over k of v[k] * m[k][j], so row 3 of the matrix is
    // weighted by w. With kMatrix, v = (0, 0, 0, 1) gives (7, -3, 11, 1.5).
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            r[j] += v[k] * double(m.m[k][j]);
    return r;
}

// Every element distinct and non-zero, so a transposed index or a skipped row
// shows in the result.
const D3DXMATRIX kMatrix(0.5f, -1.25f, 2.0f, 0.125f, //
                         3.0f, 0.75f, -0.5f, 0.25f,  //
                         -2.0f, 1.5f, 4.0f, -0.375f, //
                         7.0f, -3.0f, 11.0f, 1.5f);

// [SECTION] Normalisation

TEST(VectorNormalize, Vec3MatchesDoubleAndHandlesShortAndUnitVectors)
{
    // Nearest floats either side of 1 whose squares land in or just outside
    // the 2^-23 "already unit length" window.
    const float just_below_one = 1.0f - std::ldexp(1.0f, -24); // square rounds to 1 - 2^-23: counts as 1
    // Floats just below 1 are spaced 2^-24 apart, so both constants are exact and these are the
    // two largest floats under 1.
    const float two_below_one = 1.0f - std::ldexp(1.0f, -23);  // square rounds to 1 - 2^-22: does not
    // One named normalisation case: the label goes to SCOPED_TRACE and the expectation is compared
    // component-wise within 2 ulps.
    struct Case {
        const char* what;
        D3DXVECTOR3 in;
        D3DXVECTOR3 expected;
    };
    // In the large case the squares sum to 2.5e37, well under FLT_MAX, so the length 5e18 is
    // formed without overflow. Under 2^-23 * 2 tolerance, 0.6f and 0.8f pass against their float
    // values.
    const Case cases[] = {
        {"3-4-5 triangle", {3, 4, 0}, {0.6f, 0.8f, 0}},
        {"zero", {0, 0, 0}, {0, 0, 0}},
        // 1e-40 is below FLT_MIN (and denormal), so nothing is scaled.
        {"squared length below FLT_MIN", {1e-20f, 0, 0}, {0, 0, 0}},
        {"squared length just below FLT_MIN", {1e-19f, 0, 0}, {0, 0, 0}},
        // 4e-38 is above FLT_MIN: still scaled to unit length.
        {"squared length just above FLT_MIN", {2e-19f, 0, 0}, {1, 0, 0}},
        {"negative components", {-2, 0, -2}, {float(-std::sqrt(0.5)), 0, float(-std::sqrt(0.5))}},
        {"large", {0, 3e18f, 4e18f}, {0, 0.6f, 0.8f}},
        // Copied unchanged; scaling would have given exactly 1.
        {"unit within 2^-23 is copied", {just_below_one, 0, 0}, {just_below_one, 0, 0}},
        {"just outside the unit window is scaled", {two_below_one, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to 9s so that a routine leaving the output untouched for zero or tiny input fails
        // the cases expecting zeros.
        D3DXVECTOR3 out(9, 9, 9);
        EXPECT_EQ(D3DXVec3Normalize(&out, &c.in), &out);
        // With an expectation of 0, the tolerance becomes an absolute 2 * 2^-23 because of the
        // max(1, ...) floor.
        expectClose(c.expected.x, out.x, 2);
        expectClose(c.expected.y, out.y, 2);
        expectClose(c.expected.z, out.z, 2);
    }

    // The unit shortcut copies bit for bit; the neighbour outside it does not.
    D3DXVECTOR3 unit(just_below_one, 0, 0), out;
    // Exact checks are needed because just_below_one and 1 differ by 2^-24, well inside the loop's
    // 2-ulp tolerance, so the loop alone cannot tell a copy from a scale.
    D3DXVec3Normalize(&out, &unit);
    EXPECT_EQ(out.x, just_below_one);
    D3DXVECTOR3 outside(two_below_one, 0, 0);
    D3DXVec3Normalize(&out, &outside);
    EXPECT_EQ(out.x, 1.0f);
}

TEST(VectorNormalize, UnitShortcutCopiesAVectorTheScaleWouldChange)
{
    // Neighbouring z values: the first gives a squared length of 1 - 2^-23
    // (inside the window, copied), the second 1 - 2^-22 (scaled). Scaling
    // changes the components of both, so a copy is visible as such.
    const float x = 0.01f, y = 0.02f;
    // z is the only varying component; copied says whether the normaliser is expected to return
    // the input unchanged.
    struct Case {
        float z;
        bool copied;
    };
    const Case cases[] = {{0x1.ffdf38p-1f, true}, {0x1.ffdf36p-1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied ? "inside the window" : "outside the window");
        D3DXVECTOR3 v(x, y, c.z), out;
        D3DXVec3Normalize(&out, &v);
        // Reference length in double, so the scaled case can be checked against x / length and the
        // others.
        double length = std::sqrt(double(x) * x + double(y) * y + double(c.z) * c.z);
        if (c.copied) {
            // A copied vector must be identical to the input, not merely close.
            EXPECT_EQ(out, v);
        } else {
            EXPECT_NE(out, v);
            expectClose(x / length, out.x, 2);
            expectClose(y / length, out.y, 2);
            expectClose(c.z / length, out.z, 2);
        }
        // The computed squared length is not 1 in either case.
        float l = x * x + y * y + c.z * c.z;
        // The test ties the normaliser's unit window to ApproxEqual from math/tolerance.h: it
        // expects that helper to accept exactly the squared length that gets copied, so the two
        // must change together.
        EXPECT_EQ(ApproxEqual(l, 1.0f), c.copied);
        // l is computed in float; neither case gives exactly 1, so an exact comparison with 1
        // would never take the shortcut.
        EXPECT_NE(l, 1.0f);
    }
}

TEST(VectorNormalize, Vec2AndVec4FollowTheSameRules)
{
    const float just_below_one = 1.0f - std::ldexp(1.0f, -24);

    D3DXVECTOR2 out2;
    D3DXVECTOR2 v2(-3, 4);
    EXPECT_EQ(D3DXVec2Normalize(&out2, &v2), &out2);
    expectClose(-0.6, out2.x, 2);
    expectClose(0.8, out2.y, 2);
    // Squared length 2e-40 is below FLT_MIN, so the result is zero rather than a scaled vector.
    v2 = D3DXVECTOR2(1e-20f, -1e-20f);
    D3DXVec2Normalize(&out2, &v2);
    EXPECT_EQ(out2, D3DXVECTOR2(0, 0));
    // Inside the unit window the 2-D form copies exactly, as the 3-D form does.
    v2 = D3DXVECTOR2(0, just_below_one);
    D3DXVec2Normalize(&out2, &v2);
    EXPECT_EQ(out2, v2);

    D3DXVECTOR4 out4;
    D3DXVECTOR4 v4(1, -1, 1, -1);
    EXPECT_EQ(D3DXVec4Normalize(&out4, &v4), &out4);
    // (1, -1, 1, -1) has length 2, so every component halves with no rounding and exact equality
    // holds.
    EXPECT_EQ(out4, D3DXVECTOR4(0.5f, -0.5f, 0.5f, -0.5f));
    v4 = D3DXVECTOR4(0, 0, 0, 0);
    D3DXVec4Normalize(&out4, &v4);
    EXPECT_EQ(out4, D3DXVECTOR4(0, 0, 0, 0));
    // Only w is non-zero here, which shows that w enters the squared length. The squared length
    // 1e-40 is below FLT_MIN, so the result is zero.
    v4 = D3DXVECTOR4(0, 0, 0, 1e-20f);
    D3DXVec4Normalize(&out4, &v4);
    EXPECT_EQ(out4, D3DXVECTOR4(0, 0, 0, 0));
    v4 = D3DXVECTOR4(0, 0, just_below_one, 0);
    D3DXVec4Normalize(&out4, &v4);
    EXPECT_EQ(out4, v4);
    v4 = D3DXVECTOR4(1, 2, 3, 4);
    D3DXVec4Normalize(&out4, &v4);
    // sqrt(1 + 4 + 9 + 16) = sqrt(30).
    double length = std::sqrt(30.0);
    expectClose(1 / length, out4.x, 2);
    expectClose(2 / length, out4.y, 2);
    expectClose(3 / length, out4.z, 2);
    expectClose(4 / length, out4.w, 2);
}

TEST(VectorNormalize, InPlace)
{
    // (0, -5, 12) has length 13, giving (0, -5/13, 12/13). The routine must read all components
    // before writing any into the same storage.
    D3DXVECTOR3 v3(0, -5, 12);
    D3DXVec3Normalize(&v3, &v3);
    // Default 8 ulps; with expectation 0 this is an absolute bound of 8 * 2^-23.
    expectClose(0, v3.x);
    expectClose(-5.0 / 13, v3.y, 2);
    expectClose(12.0 / 13, v3.z, 2);

    D3DXVECTOR2 v2(8, 6);
    D3DXVec2Normalize(&v2, &v2);
    expectClose(0.8, v2.x, 2);
    expectClose(0.6, v2.y, 2);

    D3DXVECTOR4 v4(0, 0, -7, 0);
    D3DXVec4Normalize(&v4, &v4);
    // A single non-zero component scales to exactly -1.
    EXPECT_EQ(v4, D3DXVECTOR4(0, 0, -1, 0));
}

// [SECTION] Single transforms

TEST(VectorTransform, FullTransformsMatchRowTimesMatrix)
{
    // The inputs include the zero vector, a w of 0 and mixed magnitudes; the 2-D and 3-D forms use
    // only the leading components of each.
    const D3DXVECTOR4 inputs[] = {{1, 2, 3, 1}, {-0.5f, 0.25f, 8, -2}, {0, 0, 0, 0}, {1e3f, -1e-3f, 7, 0.5f}};
    for (const D3DXVECTOR4& in : inputs) {
        SCOPED_TRACE(testing::Message() << in.x << ", " << in.y << ", " << in.z << ", " << in.w);

        D3DXVECTOR4 out;
        D3DXVECTOR2 v2(in.x, in.y);
        // The 2-D form treats the point as (x, y, 0, 1), so row 3 of the matrix adds in as a
        // translation, as the oracle row shows.
        EXPECT_EQ(D3DXVec2Transform(&out, &v2, &kMatrix), &out);
        Row e = timesMatrix({in.x, in.y, 0, 1}, kMatrix);
        // Indexes the components as consecutive floats starting at x.
        for (int j = 0; j < 4; ++j)
            expectClose(e[j], (&out.x)[j]);

        D3DXVECTOR3 v3(in.x, in.y, in.z);
        EXPECT_EQ(D3DXVec3Transform(&out, &v3, &kMatrix), &out);
        // The 3-D form supplies w = 1 itself; the input's own w is not used.
        e = timesMatrix({in.x, in.y, in.z, 1}, kMatrix);
        for (int j = 0; j < 4; ++j)
            expectClose(e[j], (&out.x)[j]);

        // Only the 4-D form carries the input's w, including the 0 in the third case.
        EXPECT_EQ(D3DXVec4Transform(&out, &in, &kMatrix), &out);
        e = timesMatrix({in.x, in.y, in.z, in.w}, kMatrix);
        for (int j = 0; j < 4; ++j)
            expectClose(e[j], (&out.x)[j]);
    }
}

TEST(VectorTransform, NormalsIgnoreTheTranslationRow)
{
    D3DXVECTOR2 v2(1.5f, -2), out2;
    EXPECT_EQ(D3DXVec2TransformNormal(&out2, &v2, &kMatrix), &out2);
    // w = 0 in the oracle, so row 3 of kMatrix contributes nothing; only the leading components of
    // the result are checked.
    Row e = timesMatrix({1.5, -2, 0, 0}, kMatrix);
    expectClose(e[0], out2.x);
    expectClose(e[1], out2.y);

    D3DXVECTOR3 v3(1.5f, -2, 0.75f), out3;
    EXPECT_EQ(D3DXVec3TransformNormal(&out3, &v3, &kMatrix), &out3);
    e = timesMatrix({1.5, -2, 0.75, 0}, kMatrix);
    expectClose(e[0], out3.x);
    expectClose(e[1], out3.y);
    expectClose(e[2], out3.z);
}

TEST(VectorTransform, CoordDividesByWUnlessItIsWithinToleranceOfOne)
{
    // An identity whose M(4,4) sets w for every point; x = 3 changes under
    // any division by a w other than exactly 1.
    struct Case {
        const char* what;
        float w;
        bool divides;
    };
    const Case cases[] = {
        {"w = 2 halves", 2.0f, true},
        {"w = 1 + 2^-23 counts as 1", 1.0f + std::ldexp(1.0f, -23), false},
        {"w = 1 - 2^-23 counts as 1", 1.0f - std::ldexp(1.0f, -23), false},
        {"w = 1 + 2^-22 divides", 1.0f + std::ldexp(1.0f, -22), true},
        {"w = -1 divides", -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An identity matrix except M(4,4) = c.w, so (x, y, z, 1) maps to (x, y, z, c.w). With w =
        // 2, (3, -5, 0.1) becomes (1.5, -2.5, 0.05) after the divide.
        D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, c.w);

        D3DXVECTOR3 v3(3, -5, 0.1f), out3;
        EXPECT_EQ(D3DXVec3TransformCoord(&out3, &v3, &m), &out3);
        D3DXVECTOR2 v2(3, -5), out2;
        EXPECT_EQ(D3DXVec2TransformCoord(&out2, &v2, &m), &out2);
        if (c.divides) {
            // One ulp, because the only rounding is in the single division.
            expectClose(3.0 / c.w, out3.x, 1);
            expectClose(-5.0 / c.w, out3.y, 1);
            expectClose(double(0.1f) / c.w, out3.z, 1);
            expectClose(3.0 / c.w, out2.x, 1);
            expectClose(-5.0 / c.w, out2.y, 1);
            // Confirms that a division really happened; with w = -1, x becomes -3.
            EXPECT_NE(out3.x, 3.0f);
        } else {
            // Exact equality, not expectClose, is what tells the shortcut apart from a division by
            // a w this close to 1.
            EXPECT_EQ(out3, v3);
            EXPECT_EQ(out2, v2);
        }
    }

    // A general matrix against the projective oracle.
    D3DXVECTOR3 v3(1, 2, 3), out3;
    D3DXVec3TransformCoord(&out3, &v3, &kMatrix);
    // For (1, 2, 3) the oracle gives (7.5, 1.75, 24, 1), so w is exactly 1 here and the expected
    // point is (7.5, 1.75, 24).
    Row e = timesMatrix({1, 2, 3, 1}, kMatrix);
    // 16 ulps allows for rounding in the matrix sum followed by the divide.
    expectClose(e[0] / e[3], out3.x, 16);
    expectClose(e[1] / e[3], out3.y, 16);
    expectClose(e[2] / e[3], out3.z, 16);

    // w = 0 is not special.
    D3DXMATRIX flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    // M(4,4) = 0 makes w zero.
    D3DXVec3TransformCoord(&out3, &v3, &flat);
    // Dividing the non-zero components 1, 2 and 3 by zero gives infinities, so the routine applies
    // no guard for w = 0.
    EXPECT_TRUE(std::isinf(out3.x) && std::isinf(out3.y) && std::isinf(out3.z));
}

TEST(VectorTransform, OutputMayBeTheInput)
{
    D3DXVECTOR3 v3(1, 2, 3);
    D3DXVECTOR3 expected;
    // The expected value is computed into separate storage first. The in-place call must then read
    // every component before writing any, or later components would use already-transformed ones.
    D3DXVec3TransformCoord(&expected, &v3, &kMatrix);
    D3DXVec3TransformCoord(&v3, &v3, &kMatrix);
    EXPECT_EQ(v3, expected);

    v3 = D3DXVECTOR3(1, 2, 3);
    D3DXVec3TransformNormal(&expected, &v3, &kMatrix);
    D3DXVec3TransformNormal(&v3, &v3, &kMatrix);
    EXPECT_EQ(v3, expected);

    D3DXVECTOR2 v2(-1, 4), expected2;
    D3DXVec2TransformCoord(&expected2, &v2, &kMatrix);
    D3DXVec2TransformCoord(&v2, &v2, &kMatrix);
    EXPECT_EQ(v2, expected2);

    v2 = D3DXVECTOR2(-1, 4);
    D3DXVec2TransformNormal(&expected2, &v2, &kMatrix);
    D3DXVec2TransformNormal(&v2, &v2, &kMatrix);
    EXPECT_EQ(v2, expected2);

    D3DXVECTOR4 v4(1, 2, 3, 4), expected4;
    D3DXVec4Transform(&expected4, &v4, &kMatrix);
    D3DXVec4Transform(&v4, &v4, &kMatrix);
    EXPECT_EQ(v4, expected4);
}

// [SECTION] Array transforms

// A vertex as a stream would carry it: a position followed by other data the
// transforms must neither read nor overwrite.
struct Vertex {
    D3DXVECTOR3 position;
    float marker;
    // uv follows position and marker, so the 2-D array forms read from a different offset of the
    // same stride-sizeof(Vertex) stream.
    D3DXVECTOR2 uv;
};

TEST(VectorTransformArray, WalksBothStreamsByTheirOwnStrides)
{
    std::vector<Vertex> in;
    // Five vertices at positions (i, 2 - i, 0.5i) with uv (i, 7), so each element differs and a
    // skipped or repeated element shows.
    for (int i = 0; i < 5; ++i)
        in.push_back({D3DXVECTOR3(float(i), float(2 - i), 0.5f * i), -1.0f, D3DXVECTOR2(float(i), 7)});

    // Output with a gap between elements that must stay as it was.
    struct Slot {
        D3DXVECTOR4 value;
        // Sits after each output value; any write beyond the D3DXVECTOR4 would change it.
        float guard;
    };
    // Values preset to 9s and guards to 42, so untouched or overrun slots are detectable.
    std::vector<Slot> out(in.size(), Slot{D3DXVECTOR4(9, 9, 9, 9), 42.0f});

    // Strides are in bytes: outputs advance by sizeof(Slot) and inputs by sizeof(Vertex). Each 3-D
    // input is transformed as (x, y, z, 1) into a 4-component result.
    EXPECT_EQ(
        D3DXVec3TransformArray(&out[0].value, sizeof(Slot), &in[0].position, sizeof(Vertex), &kMatrix, UINT(in.size())),
        &out[0].value);
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const D3DXVECTOR3& p = in[i].position;
        Row e = timesMatrix({p.x, p.y, p.z, 1}, kMatrix);
        for (int j = 0; j < 4; ++j)
            expectClose(e[j], (&out[i].value.x)[j]);
        // The guard keeping 42 shows that each output write covered only its D3DXVECTOR4.
        EXPECT_EQ(out[i].guard, 42.0f);
    }

    // The 2-D forms read the uv pair of the same stream.
    std::vector<D3DXVECTOR4> out4(in.size());
    // The point form writes four components per element; the normal form below writes two,
    // ignoring the translation row.
    D3DXVec2TransformArray(out4.data(), sizeof(D3DXVECTOR4), &in[0].uv, sizeof(Vertex), &kMatrix, UINT(in.size()));
    std::vector<D3DXVECTOR2> out2(in.size());
    D3DXVec2TransformNormalArray(out2.data(), sizeof(D3DXVECTOR2), &in[0].uv, sizeof(Vertex), &kMatrix,
                                 UINT(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const D3DXVECTOR2& uv = in[i].uv;
        // The first oracle has w = 1 for the point form; the second, with w = 0, serves the normal
        // form.
        Row e = timesMatrix({uv.x, uv.y, 0, 1}, kMatrix);
        for (int j = 0; j < 4; ++j)
            expectClose(e[j], (&out4[i].x)[j]);
        e = timesMatrix({uv.x, uv.y, 0, 0}, kMatrix);
        expectClose(e[0], out2[i].x);
        expectClose(e[1], out2[i].y);
    }
}

TEST(VectorTransformArray, EachFormAgreesWithItsSingleElementForm)
{
    const D3DXVECTOR4 in[] = {{1, 2, 3, 4}, {-1, 0.5f, 0, 2}, {0, 0, 1, 0}};
    const UINT n = 3;
    // All inputs are read with this byte stride, whatever the element type.
    const UINT stride4 = sizeof(D3DXVECTOR4);

    // The inputs are read through a D3DXVECTOR4 stride, so the 2-D and 3-D
    // forms see the leading components of each element.
    D3DXVECTOR4 out4[n];
    D3DXVECTOR3 out3[n];
    D3DXVECTOR2 out2[n];

    // Packed output, with input and output strides both sizeof(D3DXVECTOR4).
    D3DXVec4TransformArray(out4, stride4, in, stride4, &kMatrix, n);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR4 expected;
        D3DXVec4Transform(&expected, &in[i], &kMatrix);
        // Exact equality: the array form must compute each element just as the single form does.
        EXPECT_EQ(out4[i], expected) << "Vec4TransformArray " << i;
    }

    // Each D3DXVECTOR3 is read from the start of a D3DXVECTOR4, taking x, y and z and skipping w
    // by the 16-byte stride, while the output is packed.
    D3DXVec3TransformCoordArray(out3, sizeof(D3DXVECTOR3), reinterpret_cast<const D3DXVECTOR3*>(in), stride4, &kMatrix,
                                n);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR3 v(in[i].x, in[i].y, in[i].z), expected;
        D3DXVec3TransformCoord(&expected, &v, &kMatrix);
        EXPECT_EQ(out3[i], expected) << "Vec3TransformCoordArray " << i;
    }

    // out3 is fully overwritten, so the values left by the previous call do not affect this check.
    D3DXVec3TransformNormalArray(out3, sizeof(D3DXVECTOR3), reinterpret_cast<const D3DXVECTOR3*>(in), stride4, &kMatrix,
                                 n);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR3 v(in[i].x, in[i].y, in[i].z), expected;
        D3DXVec3TransformNormal(&expected, &v, &kMatrix);
        EXPECT_EQ(out3[i], expected) << "Vec3TransformNormalArray " << i;
    }

    D3DXVec2TransformCoordArray(out2, sizeof(D3DXVECTOR2), reinterpret_cast<const D3DXVECTOR2*>(in), stride4, &kMatrix,
                                n);
    for (UINT i = 0; i < n; ++i) {
        D3DXVECTOR2 v(in[i].x, in[i].y), expected;
        D3DXVec2TransformCoord(&expected, &v, &kMatrix);
        EXPECT_EQ(out2[i], expected) << "Vec2TransformCoordArray " << i;
    }
}

TEST(VectorTransformArray, ZeroCountWritesNothingAndZeroStrideRepeatsOneElement)
{
    D3DXVECTOR3 in(1, 2, 3);
    D3DXVECTOR3 out[4];
    for (D3DXVECTOR3& o : out)
        o = D3DXVECTOR3(9, 9, 9);

    // Count 0 still returns the output pointer and leaves all four slots at 9.
    EXPECT_EQ(D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), &in, sizeof(D3DXVECTOR3), &kMatrix, 0), out);
    for (const D3DXVECTOR3& o : out)
        EXPECT_EQ(o, D3DXVECTOR3(9, 9, 9));
    D3DXVECTOR4 out4(9, 9, 9, 9);
    // With count 0 the input pointer is never dereferenced, so nullptr is passed here.
    EXPECT_EQ(D3DXVec4TransformArray(&out4, 16, nullptr, 16, &kMatrix, 0), &out4);
    EXPECT_EQ(out4, D3DXVECTOR4(9, 9, 9, 9));

    D3DXVECTOR3 expected;
    D3DXVec3TransformCoord(&expected, &in, &kMatrix);
    // Input stride 0 reads the same vector four times, so every slot gets the same result.
    D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), &in, 0, &kMatrix, 4);
    for (const D3DXVECTOR3& o : out)
        EXPECT_EQ(o, expected);

    // Output stride 0 leaves the last element's result in the one slot.
    const D3DXVECTOR3 several[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    D3DXVECTOR3 last;
    // Output stride 0 writes all three results into one slot, and the last one wins: (0, 0, 1)
    // picks row 2 of kMatrix, giving (-2, 1.5, 4).
    D3DXVec3TransformNormalArray(&last, 0, several, sizeof(D3DXVECTOR3), &kMatrix, 3);
    D3DXVec3TransformNormal(&expected, &several[2], &kMatrix);
    EXPECT_EQ(last, expected);
}

TEST(VectorTransformArray, InPlaceWithEqualStrides)
{
    const std::vector<D3DXVECTOR3> original = {{1, 2, 3}, {-4, 0.5f, 2}, {0, 0, -1}, {7, 7, 7}};

    // Each element is read whole before its result replaces it.
    std::vector<D3DXVECTOR3> stream = original;
    // Equal input and output strides over one buffer: each element must be read whole before its
    // result is stored.
    D3DXVec3TransformCoordArray(stream.data(), sizeof(D3DXVECTOR3), stream.data(), sizeof(D3DXVECTOR3), &kMatrix,
                                UINT(stream.size()));
    for (std::size_t i = 0; i < original.size(); ++i) {
        D3DXVECTOR3 expected;
        D3DXVec3TransformCoord(&expected, &original[i], &kMatrix);
        EXPECT_EQ(stream[i], expected) << i;
    }

    stream = original;
    D3DXVec3TransformNormalArray(stream.data(), sizeof(D3DXVECTOR3), stream.data(), sizeof(D3DXVECTOR3), &kMatrix,
                                 UINT(stream.size()));
    for (std::size_t i = 0; i < original.size(); ++i) {
        D3DXVECTOR3 expected;
        D3DXVec3TransformNormal(&expected, &original[i], &kMatrix);
        EXPECT_EQ(stream[i], expected) << i;
    }

    std::vector<D3DXVECTOR4> stream4 = {{1, 2, 3, 4}, {-1, -2, -3, -4}, {0.5f, 0, 0, 1}};
    const std::vector<D3DXVECTOR4> original4 = stream4;
    D3DXVec4TransformArray(stream4.data(), sizeof(D3DXVECTOR4), stream4.data(), sizeof(D3DXVECTOR4), &kMatrix,
                           UINT(stream4.size()));
    for (std::size_t i = 0; i < original4.size(); ++i) {
        D3DXVECTOR4 expected;
        D3DXVec4Transform(&expected, &original4[i], &kMatrix);
        EXPECT_EQ(stream4[i], expected) << i;
    }

    // A D3DXVECTOR2 output over D3DXVECTOR2 input, the smallest element.
    std::vector<D3DXVECTOR2> stream2 = {{1, 2}, {3, -4}, {0.25f, 8}};
    const std::vector<D3DXVECTOR2> original2 = stream2;
    // The 2-D in-place form over the smallest element size still has to match the single-element
    // form exactly.
    D3DXVec2TransformCoordArray(stream2.data(), sizeof(D3DXVECTOR2), stream2.data(), sizeof(D3DXVECTOR2), &kMatrix,
                                UINT(stream2.size()));
    for (std::size_t i = 0; i < original2.size(); ++i) {
        D3DXVECTOR2 expected;
        D3DXVec2TransformCoord(&expected, &original2[i], &kMatrix);
        EXPECT_EQ(stream2[i], expected) << i;
    }
}

// [SECTION] Splines and barycentric interpolation

// The weights written out in double.
double hermiteOracle(double s, double v1, double t1, double v2, double t2)
{
    double s2 = s * s, s3 = s2 * s;
    // Weights at s = 0 are (1, 0, 0, 0) and at s = 1 are (0, 0, 1, 0), which is why the endpoints
    // come out as v1 and v2.
    return (2 * s3 - 3 * s2 + 1) * v1 + (s3 - 2 * s2 + s) * t1 + (-2 * s3 + 3 * s2) * v2 + (s3 - s2) * t2;
}

double catmullRomOracle(double s, double v0, double v1, double v2, double v3)
{
    double s2 = s * s, s3 = s2 * s;
    // At s = 0 the weights are 0.5 * (0, 2, 0, 0), giving v1; at s = 1 they are 0.5 * (0, 0, 2,
    // 0), giving v2.
    return 0.5 * ((-s3 + 2 * s2 - s) * v0 + (3 * s3 - 5 * s2 + 2) * v1 + (-3 * s3 + 4 * s2 + s) * v2 + (s3 - s2) * v3);
}

TEST(VectorSpline, HermiteHitsItsEndpointsAndMatchesTheBasis)
{
    const D3DXVECTOR4 v1(1, -2, 3.5f, 0.25f), t1(4, 0, -1, 2), v2(-3, 5, 0.5f, 8), t2(0.5f, -6, 2, -1);
    // The values include s outside [0, 1] (-0.5 and 1.5), where the curve extrapolates through the
    // same polynomial.
    for (float s : {0.0f, 1.0f, 0.25f, 0.5f, 0.8f, -0.5f, 1.5f}) {
        SCOPED_TRACE(s);
        D3DXVECTOR4 out4;
        EXPECT_EQ(D3DXVec4Hermite(&out4, &v1, &t1, &v2, &t2, s), &out4);
        for (int j = 0; j < 4; ++j)
            expectClose(hermiteOracle(s, (&v1.x)[j], (&t1.x)[j], (&v2.x)[j], (&t2.x)[j]), (&out4.x)[j], 16);

        D3DXVECTOR3 a(v1.x, v1.y, v1.z), ta(t1.x, t1.y, t1.z), b(v2.x, v2.y, v2.z), tb(t2.x, t2.y, t2.z), out3;
        EXPECT_EQ(D3DXVec3Hermite(&out3, &a, &ta, &b, &tb, s), &out3);
        // The 3-D and 2-D forms must match the 4-D form bit for bit, so each component is computed
        // the same way whatever the vector size.
        EXPECT_EQ(out3, D3DXVECTOR3(out4.x, out4.y, out4.z));

        D3DXVECTOR2 a2(v1.x, v1.y), ta2(t1.x, t1.y), b2(v2.x, v2.y), tb2(t2.x, t2.y), out2;
        EXPECT_EQ(D3DXVec2Hermite(&out2, &a2, &ta2, &b2, &tb2, s), &out2);
        EXPECT_EQ(out2, D3DXVECTOR2(out4.x, out4.y));
    }

    // The endpoints come out exactly.
    D3DXVECTOR4 out;
    // Exact equality, relying on the zero weights contributing exactly nothing.
    EXPECT_EQ(*D3DXVec4Hermite(&out, &v1, &t1, &v2, &t2, 0.0f), v1);
    EXPECT_EQ(*D3DXVec4Hermite(&out, &v1, &t1, &v2, &t2, 1.0f), v2);
}

TEST(VectorSpline, CatmullRomHitsTheInnerPointsAndIsLinearOnEvenlySpacedPoints)
{
    const D3DXVECTOR4 v0(0, 1, -2, 5), v1(1, 3, 0.5f, -1), v2(4, -2, 1, 0), v3(2, 2, 2, 2);
    for (float s : {0.0f, 1.0f, 0.3f, 0.5f, 0.9f}) {
        SCOPED_TRACE(s);
        D3DXVECTOR4 out4;
        EXPECT_EQ(D3DXVec4CatmullRom(&out4, &v0, &v1, &v2, &v3, s), &out4);
        for (int j = 0; j < 4; ++j)
            expectClose(catmullRomOracle(s, (&v0.x)[j], (&v1.x)[j], (&v2.x)[j], (&v3.x)[j]), (&out4.x)[j], 16);

        D3DXVECTOR3 a(v0.x, v0.y, v0.z), b(v1.x, v1.y, v1.z), c(v2.x, v2.y, v2.z), d(v3.x, v3.y, v3.z), out3;
        EXPECT_EQ(D3DXVec3CatmullRom(&out3, &a, &b, &c, &d, s), &out3);
        EXPECT_EQ(out3, D3DXVECTOR3(out4.x, out4.y, out4.z));

        D3DXVECTOR2 a2(v0.x, v0.y), b2(v1.x, v1.y), c2(v2.x, v2.y), d2(v3.x, v3.y), out2;
        EXPECT_EQ(D3DXVec2CatmullRom(&out2, &a2, &b2, &c2, &d2, s), &out2);
        EXPECT_EQ(out2, D3DXVECTOR2(out4.x, out4.y));
    }

    D3DXVECTOR4 out;
    EXPECT_EQ(*D3DXVec4CatmullRom(&out, &v0, &v1, &v2, &v3, 0.0f), v1);
    EXPECT_EQ(*D3DXVec4CatmullRom(&out, &v0, &v1, &v2, &v3, 1.0f), v2);

    // Points k * (1, -2, 4) for k = 0..3: the curve between the inner two is
    // the straight segment, travelled at constant speed.
    D3DXVECTOR3 p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = D3DXVECTOR3(1.0f * k, -2.0f * k, 4.0f * k);
    D3DXVECTOR3 line;
    D3DXVec3CatmullRom(&line, &p[0], &p[1], &p[2], &p[3], 0.25f);
    expectClose(1.25, line.x, 4);
    expectClose(-2.5, line.y, 4);
    expectClose(5.0, line.z, 4);
}

TEST(VectorBaryCentric, CornersAndInterior)
{
    const D3DXVECTOR4 v1(1, 2, 3, 4), v2(-2, 0.5f, 6, 1), v3(5, -1, 0, 2);
    struct Case {
        float f, g;
    };
    // The cases are the three corners, an interior point, the centroid, and (-0.5, 2), which lies
    // outside the triangle.
    const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {0.25f, 0.5f}, {1.0f / 3, 1.0f / 3}, {-0.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "f=" << c.f << " g=" << c.g);
        D3DXVECTOR4 out4;
        EXPECT_EQ(D3DXVec4BaryCentric(&out4, &v1, &v2, &v3, c.f, c.g), &out4);
        for (int j = 0; j < 4; ++j) {
            double a = (&v1.x)[j], b = (&v2.x)[j], d = (&v3.x)[j];
            // Oracle v1 + f(v2 - v1) + g(v3 - v1); for f = 0.25 and g = 0.5 the x component is 1 -
            // 0.75 + 2 = 2.25.
            expectClose(a + c.f * (b - a) + c.g * (d - a), (&out4.x)[j], 4);
        }

        D3DXVECTOR3 a(v1.x, v1.y, v1.z), b(v2.x, v2.y, v2.z), d(v3.x, v3.y, v3.z), out3;
        EXPECT_EQ(D3DXVec3BaryCentric(&out3, &a, &b, &d, c.f, c.g), &out3);
        EXPECT_EQ(out3, D3DXVECTOR3(out4.x, out4.y, out4.z));

        D3DXVECTOR2 a2(v1.x, v1.y), b2(v2.x, v2.y), d2(v3.x, v3.y), out2;
        EXPECT_EQ(D3DXVec2BaryCentric(&out2, &a2, &b2, &d2, c.f, c.g), &out2);
        EXPECT_EQ(out2, D3DXVECTOR2(out4.x, out4.y));
    }

    // The corners come out exactly.
    D3DXVECTOR4 out;
    // Each corner must come out exactly, not merely within tolerance.
    EXPECT_EQ(*D3DXVec4BaryCentric(&out, &v1, &v2, &v3, 0, 0), v1);
    EXPECT_EQ(*D3DXVec4BaryCentric(&out, &v1, &v2, &v3, 1, 0), v2);
    EXPECT_EQ(*D3DXVec4BaryCentric(&out, &v1, &v2, &v3, 0, 1), v3);
}

TEST(VectorSpline, OutputMayBeAnyInput)
{
    const D3DXVECTOR3 a(1, 2, 3), b(-1, 0, 4), c(2, 2, -2), d(0.5f, 1, 1);
    D3DXVECTOR3 expected;

    D3DXVec3Hermite(&expected, &a, &b, &c, &d, 0.4f);
    for (int alias = 0; alias < 4; ++alias) {
        D3DXVECTOR3 in[4] = {a, b, c, d};
        // Each aliasing position is tried in turn. The routine must read every input before
        // writing the output, or a later input would see the partial result.
        D3DXVec3Hermite(&in[alias], &in[0], &in[1], &in[2], &in[3], 0.4f);
        EXPECT_EQ(in[alias], expected) << "Hermite, output is input " << alias;
    }

    D3DXVec3CatmullRom(&expected, &a, &b, &c, &d, 0.4f);
    for (int alias = 0; alias < 4; ++alias) {
        D3DXVECTOR3 in[4] = {a, b, c, d};
        D3DXVec3CatmullRom(&in[alias], &in[0], &in[1], &in[2], &in[3], 0.4f);
        EXPECT_EQ(in[alias], expected) << "CatmullRom, output is input " << alias;
    }

    D3DXVec3BaryCentric(&expected, &a, &b, &c, 0.3f, 0.6f);
    // Only three inputs exist for BaryCentric, so only three aliasing positions are tried.
    for (int alias = 0; alias < 3; ++alias) {
        D3DXVECTOR3 in[3] = {a, b, c};
        D3DXVec3BaryCentric(&in[alias], &in[0], &in[1], &in[2], 0.3f, 0.6f);
        EXPECT_EQ(in[alias], expected) << "BaryCentric, output is input " << alias;
    }
}

// [SECTION] 4-D cross product

// det of the 4x4 matrix with rows r0..r3, by cofactor expansion along row 0.
double det4(const std::array<Row, 4>& rows)
{
    // A 3x3 determinant by cofactor expansion along its first row, with arguments in row-major
    // order.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    double total = 0;
    for (int col = 0; col < 4; ++col) {
        double minor[9];
        int n = 0;
        // Builds the row-major 3x3 minor from rows 1 to 3, leaving out column col.
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (c != col)
                    minor[n++] = rows[r][c];
        // Row-0 cofactor signs alternate +, -, +, - across the columns.
        double sign = (col % 2 == 0) ? 1 : -1;
        total += sign * rows[0][col] *
                 det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
    }
    return total;
}

TEST(VectorCross, Vec4CrossIsTheDeterminantWithTheBasisRow)
{
    // Component k is det(e_k; U; V; W): orthogonal to U, V and W, and
    // (e_x, e_y, e_z) gives -e_w.
    struct Case {
        D3DXVECTOR4 u, v, w;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{1, 2, 3, 4}, {-2, 0.5f, 1, 3}, {0, 4, -1, 2}},
        {{0.1f, -0.7f, 2.5f, 1}, {3, 3, -3, 0.25f}, {-1, 6, 0.5f, -4}},
        {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}}, // dependent: zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U = " << c.u.x << ", " << c.u.y << ", " << c.u.z << ", " << c.u.w);
        D3DXVECTOR4 out;
        EXPECT_EQ(D3DXVec4Cross(&out, &c.u, &c.v, &c.w), &out);
        Row u{c.u.x, c.u.y, c.u.z, c.u.w}, v{c.v.x, c.v.y, c.v.z, c.v.w}, w{c.w.x, c.w.y, c.w.z, c.w.w};
        for (int k = 0; k < 4; ++k) {
            Row basis{};
            basis[k] = 1;
            // 32 ulps allows for the many products and cancellations in a 4x4 determinant.
            expectClose(det4({basis, u, v, w}), (&out.x)[k], 32);
        }
    }

    D3DXVECTOR4 ex(1, 0, 0, 0), ey(0, 1, 0, 0), ez(0, 0, 1, 0), out;
    // det(e_w; e_x; e_y; e_z) moves the e_w row past three rows, giving sign (-1)^3, so the w
    // component is -1 and the others are 0.
    EXPECT_EQ(*D3DXVec4Cross(&out, &ex, &ey, &ez), D3DXVECTOR4(0, 0, 0, -1));
}

TEST(VectorCross, Vec4CrossOutputMayBeAnyInput)
{
    const D3DXVECTOR4 u(1, 2, 3, 4), v(-2, 0.5f, 1, 3), w(0, 4, -1, 2);
    D3DXVECTOR4 expected;
    D3DXVec4Cross(&expected, &u, &v, &w);
    for (int alias = 0; alias < 3; ++alias) {
        D3DXVECTOR4 in[3] = {u, v, w};
        // The routine must read all three inputs before writing the output, so overwriting u, v or
        // w in place still gives the unaliased result.
        D3DXVec4Cross(&in[alias], &in[0], &in[1], &in[2]);
        EXPECT_EQ(in[alias], expected) << "output is input " << alias;
    }
}

} // namespace
