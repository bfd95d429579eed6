/*
 * Tests the public D3DX plane entry points: normalisation, the intersection of a plane with the
 * unbounded line through two points, construction from a point and normal or from three points,
 * and transforming single planes and strided arrays. Case tables are traced by name. Several
 * checks alias the output with an input, and the null-result cases check that the output keeps its
 * old value.
 */
#include <d3dx/matrix.h>
#include <d3dx/plane.h>
#include <d3dx/vector.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Absolute, per-component tolerance for results that pass through a square root or a division.
void expectNear(const D3DXPLANE& actual, const D3DXPLANE& expected, float tolerance)
{
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
}

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// [SECTION] Normalise

TEST(PlaneNormalize, ScalesNormalAndDistanceTogether)
{
    const float below_one = 1.0f - 0x1p-24f; // squared: 1 - 2^-23, within the shortcut
    struct Case {
        const char* what;
        D3DXPLANE in, expected;
    };
    // For {3, 4, 0, 10} the normal has length 5, so every term is divided by 5, giving (0.6, 0.8,
    // 0, 2). In the FLT_MIN case each term squares to 1e-40, and their 2e-40 sum takes the
    // zero-plane branch.
    const Case cases[] = {
        {"scaled", {0, 0, 2, 4}, {0, 0, 1, 2}},
        {"scaled, general", {3, 4, 0, 10}, {0.6f, 0.8f, 0, 2}},
        // Scaling by 1/sqrt would turn c into 1 and d into 5.0000005.
        {"nearly unit: copied", {0, 0, below_one, 5}, {0, 0, below_one, 5}},
        {"zero normal", {0, 0, 0, 7}, {0, 0, 0, 0}},
        {"squared length below FLT_MIN", {1e-20f, 0, 1e-20f, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXPLANE p = c.in;
        // Normalising in place checks the result when pOut and pP are the same plane.
        EXPECT_EQ(D3DXPlaneNormalize(&p, &p), &p);
        EXPECT_EQ(p, c.expected); // every case is exact
    }
}

// [SECTION] Line intersection

TEST(PlaneIntersectLine, FindsThePointOnTheUnboundedLine)
{
    struct Case {
        const char* what;
        D3DXPLANE plane;
        D3DXVECTOR3 v1, v2, expected;
    };
    // In "before V1", the plane z = 1 gives dot1 = 3 and dot2 = 4, so den = -1 and t = (3 - 1) /
    // -1 = -2. That puts z at 3 - 2 = 1, behind V1. In the unnormalised case, t = (0 - 2) / (0 -
    // 4) = 0.5.
    const Case cases[] = {
        {"inside the segment", {0, 0, 1, -1}, {0, 0, 0}, {0, 0, 2}, {0, 0, 1}},
        {"before V1", {0, 0, 1, -1}, {1, 2, 3}, {1, 2, 4}, {1, 2, 1}},
        {"beyond V2", {1, 0, 0, -8}, {0, 1, 1}, {2, 1, 1}, {8, 1, 1}},
        {"unnormalised plane", {0, 4, 0, -2}, {3, 0, 0}, {3, 1, 1}, {3, 0.5f, 0.5f}},
        {"slanted plane", {1, 1, 1, -3}, {0, 0, 0}, {1, 2, 3}, {0.5f, 1, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXVECTOR3 point;
        EXPECT_EQ(D3DXPlaneIntersectLine(&point, &c.plane, &c.v1, &c.v2), &point);
        expectNear(point, c.expected, 1e-6f);
        // Substituting the point back into the plane needs a looser tolerance for the rounding in
        // the dot product.
        EXPECT_NEAR(D3DXPlaneDotCoord(&c.plane, &point), 0.0f, 1e-5f);

        // The output may be either end of the line.
        D3DXVECTOR3 first = c.v1;
        // pOut aliasing V1 must still give the same bits, so both ends have to be read before
        // anything is written.
        D3DXPlaneIntersectLine(&first, &c.plane, &first, &c.v2);
        EXPECT_EQ(first, point);
        D3DXVECTOR3 second = c.v2;
        D3DXPlaneIntersectLine(&second, &c.plane, &c.v1, &second);
        EXPECT_EQ(second, point);
    }
}

TEST(PlaneIntersectLine, NoPointLeavesOutputUntouched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        D3DXPLANE plane;
        D3DXVECTOR3 v1, v2;
    };
    // In the overflow case, den = -1e-10 and t = 3e38 / -1e-10 exceeds the float range, so t is
    // infinite and rejected. A NaN coordinate makes den and t NaN; den == 0 is false, so the
    // finiteness check rejects it.
    const Case cases[] = {
        {"parallel, off the plane", {0, 0, 1, -1}, {0, 0, 0}, {5, -3, 0}},
        {"parallel, in the plane", {0, 0, 1, -1}, {0, 0, 1}, {2, 2, 1}},
        {"V1 = V2", {1, 2, 3, 4}, {1, 1, 1}, {1, 1, 1}},
        {"parameter overflows", {1, 0, 0, 3e38f}, {0, 0, 0}, {1e-10f, 0, 0}},
        {"not a number", {0, 0, 1, -1}, {0, 0, nan}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const D3DXVECTOR3 sentinel(-7, -7, -7);
        D3DXVECTOR3 point = sentinel;
        EXPECT_EQ(D3DXPlaneIntersectLine(&point, &c.plane, &c.v1, &c.v2), nullptr);
        // The sentinel shows that nothing is written on either failing path.
        EXPECT_EQ(point, sentinel);
    }
}

// [SECTION] Construction

TEST(PlaneFromPointNormal, KeepsTheNormalAsGiven)
{
    const D3DXVECTOR3 point(1, 1, 3);
    const D3DXVECTOR3 normal(0, 0, 2);
    D3DXPLANE p;
    EXPECT_EQ(D3DXPlaneFromPointNormal(&p, &point, &normal), &p);
    // d = -dot((1, 1, 3), (0, 0, 2)) = -6, and the normal keeps its length of 2.
    EXPECT_EQ(p, D3DXPLANE(0, 0, 2, -6));

    const D3DXVECTOR3 slanted_normal(1, -2, 0.5f);
    D3DXPlaneFromPointNormal(&p, &point, &slanted_normal);
    // The point itself must lie exactly on the plane, whatever direction and length the normal
    // has.
    EXPECT_EQ(D3DXPlaneDotCoord(&p, &point), 0.0f);
}

TEST(PlaneFromPoints, UnitNormalByWinding)
{
    const float third = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* what;
        D3DXVECTOR3 v1, v2, v3;
        D3DXPLANE expected;
    };
    // In the xy case, edge2 = (-1, 0, 0) and edge3 = (0, -1, 0), whose cross product is (0, 0, 1).
    // Swapping V2 and V3 flips its sign. In the diagonal case, the normal (1, 1, 1) / sqrt(3)
    // makes d = -1 / sqrt(3).
    const Case cases[] = {
        {"xy plane", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        {"xy plane, other winding", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1, 0}},
        {"lifted and scaled", {0, 0, 5}, {3, 0, 5}, {0, 7, 5}, {0, 0, 1, -5}},
        {"diagonal", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {third, third, third, -third}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}},
        {"coincident", {4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXPLANE p;
        EXPECT_EQ(D3DXPlaneFromPoints(&p, &c.v1, &c.v2, &c.v3), &p);
        expectNear(p, c.expected, 1e-6f);
    }

    // Any triangle: unit normal, all three corners on the plane.
    const D3DXVECTOR3 v1(1.5f, -2, 0.25f), v2(-3, 1, 2), v3(0.5f, 4, -1);
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &v1, &v2, &v3);
    EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-6f);
    for (const D3DXVECTOR3& v : {v1, v2, v3})
        EXPECT_NEAR(D3DXPlaneDotCoord(&p, &v), 0.0f, 1e-5f);
}

// [SECTION] Transformation

D3DXMATRIX someTransform()
{
    // Non-uniform scale, a turn about a slanted axis and a translation.
    D3DXMATRIX scale, turn, move, m;
    D3DXMatrixScaling(&scale, 2, 0.5f, 3);
    const D3DXVECTOR3 axis(1, 2, 2);
    D3DXMatrixRotationAxis(&turn, &axis, 0.9f);
    D3DXMatrixTranslation(&move, 4, -1, 2.5f);
    // Row-vector order: scaling applies first, then the turn, then the translation.
    D3DXMatrixMultiply(&m, &scale, &turn);
    D3DXMatrixMultiply(&m, &m, &move);
    return m;
}

TEST(PlaneTransform, InverseTransposeMovesThePlaneWithItsPoints)
{
    const D3DXPLANE plane(1, -2, 0.5f, 3);
    const D3DXVECTOR3 on_plane[] = {{-3, 0, 0}, {1, 2, 0}, {0, 0, -6}, {2, 1, -6}};
    const D3DXMATRIX t = someTransform();
    D3DXMATRIX inverse_transpose;
    // Planes follow points through the inverse transpose of the point matrix, so a singular
    // transform would leave nothing to test.
    ASSERT_NE(D3DXMatrixInverse(&inverse_transpose, nullptr, &t), nullptr);
    D3DXMatrixTranspose(&inverse_transpose, &inverse_transpose);

    D3DXPLANE moved;
    EXPECT_EQ(D3DXPlaneTransform(&moved, &plane, &inverse_transpose), &moved);
    for (const D3DXVECTOR3& v : on_plane) {
        // Each sample lies exactly on the original plane, for example 1 * -3 + 3 = 0, so any
        // residue afterwards comes from the transform.
        ASSERT_EQ(D3DXPlaneDotCoord(&plane, &v), 0.0f);
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &v, &t);
        EXPECT_NEAR(D3DXPlaneDotCoord(&moved, &w), 0.0f, 1e-5f);
    }
}

TEST(PlaneTransform, IsTheRowVectorProduct)
{
    // The plane is (a, b, c, d) x M, nothing more: bit for bit the 4-vector transform.
    const D3DXMATRIX m = someTransform();
    const D3DXPLANE plane(0.3f, -1.7f, 2.2f, -0.6f);
    const D3DXVECTOR4 as_vector(plane.a, plane.b, plane.c, plane.d);
    D3DXVECTOR4 expected;
    D3DXVec4Transform(&expected, &as_vector, &m);

    D3DXPLANE p = plane;
    EXPECT_EQ(D3DXPlaneTransform(&p, &p, &m), &p); // in place
    EXPECT_EQ(p, D3DXPLANE(expected.x, expected.y, expected.z, expected.w));
}

TEST(PlaneTransformArray, WalksByteStrides)
{
    const D3DXMATRIX m = someTransform();
    const D3DXPLANE planes[3] = {{1, 0, 0, -1}, {0.5f, 2, -1, 3}, {0, 0, 4, 0.25f}};
    D3DXPLANE expected[3];
    for (int i = 0; i < 3; ++i)
        D3DXPlaneTransform(&expected[i], &planes[i], &m);

    // Input elements 20 bytes apart, outputs 24 apart with a gap between them
    // that must keep its fill.
    constexpr UINT kInStride = 20, kOutStride = 24;
    // Each 16-byte plane is followed by 4 bytes of 0xEE on input and 8 bytes of 0xAB on output.
    std::vector<unsigned char> in(3 * kInStride, 0xEE), out(3 * kOutStride, 0xAB);
    for (int i = 0; i < 3; ++i)
        std::memcpy(in.data() + i * kInStride, &planes[i], sizeof(D3DXPLANE));
    auto* out_planes = reinterpret_cast<D3DXPLANE*>(out.data());
    EXPECT_EQ(D3DXPlaneTransformArray(out_planes, kOutStride, reinterpret_cast<const D3DXPLANE*>(in.data()), kInStride,
                                      &m, 3),
              out_planes);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        D3DXPLANE p;
        std::memcpy(&p, out.data() + i * kOutStride, sizeof p);
        EXPECT_EQ(p, expected[i]);
        // Bytes 16 to 23 of each output slot must still hold 0xAB, so only sizeof(D3DXPLANE) bytes
        // are written per element.
        for (UINT gap = sizeof(D3DXPLANE); gap < kOutStride; ++gap)
            EXPECT_EQ(out[i * kOutStride + gap], 0xAB);
    }

    // In place with equal strides, and a zero input stride repeats element 0.
    D3DXPLANE in_place[3] = {planes[0], planes[1], planes[2]};
    D3DXPlaneTransformArray(in_place, sizeof(D3DXPLANE), in_place, sizeof(D3DXPLANE), &m, 3);
    D3DXPLANE repeated[3];
    // With stride 0, the offset i * 0 never moves, so planes[0] is read for every element.
    D3DXPlaneTransformArray(repeated, sizeof(D3DXPLANE), planes, 0, &m, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(in_place[i], expected[i]);
        EXPECT_EQ(repeated[i], expected[0]);
    }

    // n = 0 writes nothing.
    D3DXPLANE untouched(9, 9, 9, 9);
    // With n = 0 the loop never runs, yet the output pointer is still returned.
    EXPECT_EQ(D3DXPlaneTransformArray(&untouched, sizeof(D3DXPLANE), planes, sizeof(D3DXPLANE), &m, 0), &untouched);
    EXPECT_EQ(untouched, D3DXPLANE(9, 9, 9, 9));
}

} // namespace
