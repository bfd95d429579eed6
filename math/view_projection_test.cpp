/*
 * Checks the library's projection and view matrix builders against the geometry they must produce,
 * with exact element values only where they are known. timesMatrix multiplies a point as a row
 * vector (x, y, z, 1) by the single-precision matrix in double, project then divides by w, and
 * expectPointNear compares the result. Most tests fill the output with sentinel() first, so any
 * element a builder leaves unwritten shows up. The frusta() table pairs each projection builder
 * with its view volume. Two tests run every entry: one projects the volume's corners, the other
 * requires zeros outside the elements a projection uses.
 */
#include <d3dx/matrix.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Vec = std::array<double, 3>;
using Row = std::array<double, 4>;

// (x, y, z, 1) x M in double, before the divide by w.
Row timesMatrix(const D3DXMATRIX& m, const Vec& p)
{
    // Column j of M weights x, y and z, and row 3 is added whole because the point's w is 1.
    Row r;
    for (int j = 0; j < 4; ++j)
        r[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
    return r;
}

Vec project(const D3DXMATRIX& m, const Vec& p)
{
    Row r = timesMatrix(m, p);
    // Callers pass only points with nonzero w: the depth for a perspective matrix, and 1 for
    // orthographic and view matrices.
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

void expectPointNear(const Vec& expected, const Vec& actual, double tolerance = 1e-5)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance * std::max(1.0, std::fabs(expected[k]))) << "component " << k;
}

// Every element is -7, a value none of these builders write, so an element left unwritten fails
// the comparisons that follow.
D3DXMATRIX sentinel() { return D3DXMATRIX(-7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7); }

// [SECTION] Projections

// The scene's own two projections.
TEST(Projection, SceneValues)
{
    D3DXMATRIX ortho = sentinel();
    // Width 2, height 2, near -1, far 1: the x and y scales are 1, _33 = 1/(zn - zf) = -0.5 and
    // _43 = zn/(zn - zf) = 0.5. A right-handed point at z = 1 maps to depth 0, and one at z = -1
    // maps to depth 1.
    EXPECT_EQ(D3DXMatrixOrthoRH(&ortho, 2, 2, -1, 1), &ortho);
    EXPECT_EQ(ortho, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0.5f, 1));

    D3DXMATRIX perspective = sentinel();
    EXPECT_EQ(D3DXMatrixPerspectiveRH(&perspective, 0.002f, 0.002f, 0.001f, 10), &perspective);
    // 2 * 0.001f is exactly 0.002f, so the scale is exactly 1.
    EXPECT_EQ(perspective._11, 1.0f);
    EXPECT_EQ(perspective._22, 1.0f);
    // _33 is zf/(zn - zf), with zn widened from float as the builder receives it, and _43 is zn
    // times that.
    double depth = 10.0 / (double(0.001f) - 10.0); // about -1.0001
    EXPECT_NEAR(perspective._33, depth, 1e-7);
    EXPECT_NEAR(perspective._43, double(0.001f) * depth, 1e-10);
    // A -1 here copies -z into w, so w is the distance in front of a right-handed eye.
    EXPECT_EQ(perspective._34, -1.0f);
    EXPECT_EQ(perspective._44, 0.0f);
    for (float zero : {perspective._12, perspective._13, perspective._14, perspective._21, perspective._23,
                       perspective._24, perspective._31, perspective._32, perspective._41, perspective._42})
        EXPECT_EQ(zero, 0.0f);
}

// A view volume and the builder that should map it to the unit cube: x and y
// to -1..1 and depth to 0..1 after the divide by w.
struct Frustum {
    const char* what;
    // Writes into the matrix it is given and returns that pointer, as the library builders do.
    std::function<D3DXMATRIX*(D3DXMATRIX*)> build;
    bool rightHanded;
    bool perspective;
    double l, r, b, t; // extent at the near plane (the whole depth range for orthographic)
    // Near and far distances along the view direction; after the divide they must map to depth 0
    // and 1.
    double zn, zf;
};

std::vector<Frustum> frusta()
{
    const float fovy = 1.1f, aspect = 1.6f;
    // Half height at distance 1, from the half angle rounded to single precision.
    const double tan_half = std::tan(double(fovy / 2.0f));
    // For PerspectiveLH, width 4 and height 3 are the near-plane size, so l..r is -2..2 and b..t
    // is -1.5..1.5. The Fov entries scale tan_half by the near distance, 0.25, and the width by
    // the aspect ratio.
    return {
        {"PerspectiveLH", [](D3DXMATRIX* m) { return D3DXMatrixPerspectiveLH(m, 4, 3, 0.5f, 100); }, false, true, -2, 2,
         -1.5, 1.5, 0.5, 100},
        {"PerspectiveRH", [](D3DXMATRIX* m) { return D3DXMatrixPerspectiveRH(m, 4, 3, 0.5f, 100); }, true, true, -2, 2,
         -1.5, 1.5, 0.5, 100},
        {"PerspectiveFovLH", [=](D3DXMATRIX* m) { return D3DXMatrixPerspectiveFovLH(m, fovy, aspect, 0.25f, 50); },
         false, true, -0.25 * tan_half * aspect, 0.25 * tan_half * aspect, -0.25 * tan_half, 0.25 * tan_half, 0.25, 50},
        {"PerspectiveFovRH", [=](D3DXMATRIX* m) { return D3DXMatrixPerspectiveFovRH(m, fovy, aspect, 0.25f, 50); },
         true, true, -0.25 * tan_half * aspect, 0.25 * tan_half * aspect, -0.25 * tan_half, 0.25 * tan_half, 0.25, 50},
        {"PerspectiveOffCenterLH",
         [](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterLH(m, -1, 3, 0.5f, 2, 1, 20); }, false, true, -1, 3,
         0.5, 2, 1, 20},
        {"PerspectiveOffCenterRH",
         [](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterRH(m, -1, 3, 0.5f, 2, 1, 20); }, true, true, -1, 3,
         0.5, 2, 1, 20},
        {"OrthoLH", [](D3DXMATRIX* m) { return D3DXMatrixOrthoLH(m, 8, 6, -2, 30); }, false, false, -4, 4, -3, 3, -2,
         30},
        {"OrthoRH", [](D3DXMATRIX* m) { return D3DXMatrixOrthoRH(m, 8, 6, -2, 30); }, true, false, -4, 4, -3, 3, -2,
         30},
        {"OrthoOffCenterLH", [](D3DXMATRIX* m) { return D3DXMatrixOrthoOffCenterLH(m, -3, 5, 1, 7, 0.5f, 9); }, false,
         false, -3, 5, 1, 7, 0.5, 9},
        {"OrthoOffCenterRH", [](D3DXMATRIX* m) { return D3DXMatrixOrthoOffCenterRH(m, -3, 5, 1, 7, 0.5f, 9); }, true,
         false, -3, 5, 1, 7, 0.5, 9},
    };
}

TEST(Projection, MapsTheViewVolumeToTheUnitCube)
{
    for (const Frustum& f : frusta()) {
        SCOPED_TRACE(f.what);
        D3DXMATRIX m = sentinel();
        // The builder must return its output pointer.
        EXPECT_EQ(f.build(&m), &m);

        // Right-handed views look down -z.
        double forward = f.rightHanded ? -1 : 1;
        // Only the near and far planes are checked; a perspective maps the depths between them
        // non-linearly.
        for (double depth : {f.zn, f.zf}) {
            // Perspective extents grow with distance from the eye.
            double spread = f.perspective ? depth / f.zn : 1;
            double expected_z = depth == f.zn ? 0 : 1;
            for (int corner = 0; corner < 4; ++corner) {
                // Bit 0 of corner picks left or right and bit 1 picks bottom or top, so the four
                // values cover all four corners.
                double x = (corner & 1) ? f.r : f.l, y = (corner & 2) ? f.t : f.b;
                Vec p{x * spread, y * spread, forward * depth};
                SCOPED_TRACE(testing::Message() << "point " << p[0] << ", " << p[1] << ", " << p[2]);
                expectPointNear({(corner & 1) ? 1.0 : -1.0, (corner & 2) ? 1.0 : -1.0, expected_z}, project(m, p));
                // w carries the distance in front of the eye, or stays 1.
                EXPECT_NEAR(timesMatrix(m, p)[3], f.perspective ? depth : 1.0, 1e-5 * std::max(1.0, std::fabs(depth)));
            }
        }
    }
}

TEST(Projection, ElementsOutsideTheProjectionAreZero)
{
    // Row-major index sets of the elements a projection may use.
    const std::array<bool, 16> perspective_uses = {1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0};
    // Index k is 4 * row + column, the order in which the float pointer below walks the matrix. A
    // perspective matrix also uses the third row and _43, and places a value in _34 to carry depth
    // into w. An orthographic matrix uses the whole translation row and keeps _44.
    const std::array<bool, 16> ortho_uses = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
    for (const Frustum& f : frusta()) {
        SCOPED_TRACE(f.what);
        D3DXMATRIX m = sentinel();
        f.build(&m);
        const float* e = m;
        const std::array<bool, 16>& uses = f.perspective ? perspective_uses : ortho_uses;
        for (int k = 0; k < 16; ++k) {
            // Only elements outside the set are checked here; the values inside it are covered by
            // the corner test.
            if (!uses[k]) {
                EXPECT_EQ(e[k], 0.0f) << "element " << k;
            }
        }
    }
}

TEST(Projection, FovScaleUsesTheRoundedHalfAngle)
{
    for (float fovy : {0.5f, 1.0f, float(D3DX_PI / 2), 2.5f}) {
        SCOPED_TRACE(fovy);
        // The expected scale is 1 / tan of the half angle after it has been rounded to float, and
        // 4e-7 relative is a few float steps.
        double y_scale = 1 / std::tan(double(fovy / 2.0f));
        D3DXMATRIX lh, rh;
        D3DXMatrixPerspectiveFovLH(&lh, fovy, 2, 1, 10);
        D3DXMatrixPerspectiveFovRH(&rh, fovy, 2, 1, 10);
        // _11 is the y scale divided by the aspect ratio, which is 2 here.
        EXPECT_NEAR(lh._22, y_scale, 4e-7 * y_scale);
        EXPECT_NEAR(lh._11, y_scale / 2, 4e-7 * y_scale);
        // Handedness changes only the depth terms, so the two scales must match bit for bit.
        EXPECT_EQ(rh._11, lh._11);
        EXPECT_EQ(rh._22, lh._22);
    }
}

// [SECTION] View

TEST(LookAt, AxisAlignedCamerasGiveATranslation)
{
    const D3DXVECTOR3 up(0, 1, 0), at(0, 0, 0);

    D3DXMATRIX m = sentinel();
    D3DXVECTOR3 eye_lh(0, 0, -5);
    EXPECT_EQ(D3DXMatrixLookAtLH(&m, &eye_lh, &at, &up), &m);
    // Eye at z = -5 looking toward +z: the axes stay the identity, and the translation row is
    // -(eye dot each axis), giving a z offset of 5.
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));

    m = sentinel();
    D3DXVECTOR3 eye_rh(0, 0, 5);
    EXPECT_EQ(D3DXMatrixLookAtRH(&m, &eye_rh, &at, &up), &m);
    // In the right-handed form the z axis is eye - at, normalized to +z, so the rotation stays the
    // identity and the offset is -(0, 0, 5) dot z = -5.
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1));
}

TEST(LookAt, PutsTheEyeAtTheOriginAndTheTargetOnTheViewAxis)
{
    struct Case {
        const char* what;
        D3DXVECTOR3 eye, at, up;
    };
    // The cases cover an ordinary view, an up vector that must be normalized and made orthogonal,
    // and a view direction (0, -10, -0.5) that is nearly parallel to y.
    const Case cases[] = {
        {"oblique", {3, 4, -2}, {-1, 0.5f, 6}, {0, 1, 0}},
        {"up neither unit nor orthogonal", {-5, 2, 1}, {2, -3, 0}, {0.5f, 3, 1}},
        {"looking down", {0, 10, 0.5f}, {0, 0, 0}, {0, 0, 1}},
    };
    for (bool right_handed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (right_handed ? " RH" : " LH"));
            D3DXMATRIX m;
            (right_handed ? D3DXMatrixLookAtRH : D3DXMatrixLookAtLH)(&m, &c.eye, &c.at, &c.up);

            Vec eye{c.eye.x, c.eye.y, c.eye.z}, at{c.at.x, c.at.y, c.at.z};
            Vec gap{at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
            double distance = std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]);

            // For "oblique" the gap is (-4, -3.5, 8), so the target must land at depth
            // sqrt(92.25), about 9.605, along +z for LH or -z for RH.
            expectPointNear({0, 0, 0}, project(m, eye));
            expectPointNear({0, 0, right_handed ? -distance : distance}, project(m, at));

            // The upper 3x3 block is a rotation: orthonormal with determinant +1.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    // d is the dot product of rows i and j of the upper 3x3 block.
                    double d = 0;
                    for (int k = 0; k < 3; ++k)
                        d += double(m.m[i][k]) * m.m[j][k];
                    EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-6) << i << ", " << j;
                }
            // Cofactor expansion along the first row; a determinant of +1 rules out a reflection,
            // which an orthonormal block could also be.
            double det = m._11 * (double(m._22) * m._33 - double(m._23) * m._32) -
                         m._12 * (double(m._21) * m._33 - double(m._23) * m._31) +
                         m._13 * (double(m._21) * m._32 - double(m._22) * m._31);
            EXPECT_NEAR(det, 1.0, 1e-6);

            // Up stays in the camera's y-z plane, pointing up.
            double up_x = c.up.x * m._11 + c.up.y * m._21 + c.up.z * m._31;
            double up_y = c.up.x * m._12 + c.up.y * m._22 + c.up.z * m._32;
            EXPECT_NEAR(up_x, 0.0, 1e-5);
            EXPECT_GT(up_y, 0.0);

            // A view matrix is affine, so its last column stays (0, 0, 0, 1).
            EXPECT_EQ(m._14, 0.0f);
            EXPECT_EQ(m._24, 0.0f);
            EXPECT_EQ(m._34, 0.0f);
            EXPECT_EQ(m._44, 1.0f);
        }
    }
}

TEST(LookAt, UpParallelToTheViewGivesAZeroFirstColumn)
{
    // The view direction (0, 5, 0) is parallel to up (0, 2, 0).
    D3DXVECTOR3 eye(1, 2, 3), at(1, 7, 3), up(0, 2, 0);
    for (bool right_handed : {false, true}) {
        SCOPED_TRACE(right_handed ? "RH" : "LH");
        D3DXMATRIX m = sentinel();
        (right_handed ? D3DXMatrixLookAtRH : D3DXMatrixLookAtLH)(&m, &eye, &at, &up);
        // Up x view is zero and normalises to zero; so is the y axis built from it.
        for (float e : {m._11, m._21, m._31, m._41, m._12, m._22, m._32, m._42})
            EXPECT_EQ(e, 0.0f);
        // The z axis is still the normalized view direction (0, 1, 0), negated for RH.
        float forward = right_handed ? -1.0f : 1.0f;
        EXPECT_EQ(m._13, 0.0f);
        EXPECT_EQ(m._23, forward);
        EXPECT_EQ(m._33, 0.0f);
        // The offset is -(eye dot z axis); with eye.y = 2 this gives -2 for LH and 2 for RH.
        EXPECT_EQ(m._43, -2.0f * forward);
    }
}

} // namespace
