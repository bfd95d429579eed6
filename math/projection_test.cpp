/*
 * Checks the D3DXVec3Project family against hand-worked viewport mappings and a reference product
 * built with D3DXMatrixMultiply. It also checks the entries against each other: single against
 * array forms, project followed by unproject, in-place and strided calls, and the identity
 * fallback for a singular transform.
 */
#include <d3dx/matrix.h>
#include <d3dx/projection.h>
#include <d3dx/vector.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

namespace {

void expectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Fixed matrices shared by several tests; the perspective projection makes w differ from 1, so the
// divide by w is exercised.
struct Scene {
    D3DXMATRIX world, view, projection;
    Scene()
    {
        D3DXMatrixRotationY(&world, 0.4f);
        const D3DXVECTOR3 eye(1, 2, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 0.5f, 50.0f);
    }
};

TEST(Projection, ViewportMapsDeviceCoordinatesToPixels)
{
    // Fields are X, Y, Width, Height, MinZ, MaxZ; with null matrices only the viewport mapping
    // acts.
    const D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    D3DXVECTOR3 out;
    const D3DXVECTOR3 centre(0, 0, 0.5f), corner(-1, 1, 0);
    D3DXVec3Project(&out, &centre, &viewport, nullptr, nullptr, nullptr);
    EXPECT_EQ(out, D3DXVECTOR3(320, 240, 0.5f));
    // Device (-1, 1) is the top-left corner: x = 640 * 0 / 2 = 0, and y = 480 * (1 - 1) / 2 = 0
    // because y is flipped.
    D3DXVec3Project(&out, &corner, &viewport, nullptr, nullptr, nullptr);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0));

    // Offsets and depth range, and no viewport at all.
    const D3DVIEWPORT9 offset{10, 20, 100, 50, 0.25f, 0.75f};
    const D3DXVECTOR3 p(0.5f, -0.5f, 1.0f);
    D3DXVec3Project(&out, &p, &offset, nullptr, nullptr, nullptr);
    // 100 * (0.5 + 1) / 2 = 75, 50 * (1 + 0.5) / 2 = 37.5, and z = 0.25 + 1 * 0.5.
    EXPECT_EQ(out, D3DXVECTOR3(10 + 75, 20 + 37.5f, 0.75f));
    D3DXVec3Project(&out, &p, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(out, p);
}

TEST(Projection, ViewportIntegersAreUnsigned)
{
    // A width of 2^31 read as signed would be negative and mirror the point.
    const D3DVIEWPORT9 huge{0, 0, 0x80000000u, 2, 0.0f, 1.0f};
    const D3DXVECTOR3 right(1, 0, 0);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &right, &huge, nullptr, nullptr, nullptr);
    // x = 0 + 2^31 * (1 + 1) * 0.5 = 2^31, which a float holds exactly.
    EXPECT_EQ(out.x, 2147483648.0f);
}

TEST(Projection, NullMatricesAreLeftOutOfTheProduct)
{
    Scene scene;
    const D3DXMATRIX* none = nullptr;
    const D3DXVECTOR3 p(0.3f, -0.2f, 0.7f);
    // Bits 0, 1 and 2 select world, view and projection, so all eight subsets are tried, the empty
    // one included.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        const D3DXMATRIX* world = (mask & 1) ? &scene.world : none;
        const D3DXMATRIX* view = (mask & 2) ? &scene.view : none;
        const D3DXMATRIX* projection = (mask & 4) ? &scene.projection : none;
        D3DXMATRIX expected;
        D3DXMatrixIdentity(&expected);
        if (world)
            D3DXMatrixMultiply(&expected, &expected, world);
        if (view)
            D3DXMatrixMultiply(&expected, &expected, view);
        if (projection)
            D3DXMatrixMultiply(&expected, &expected, projection);
        D3DXVECTOR3 got, want;
        D3DXVec3Project(&got, &p, nullptr, projection, view, world);
        D3DXVec3TransformCoord(&want, &p, &expected);
        expectNear(got, want, 1e-5f);
    }
}

TEST(Projection, UnprojectUndoesProjectAndArraysAgree)
{
    Scene scene;
    const D3DVIEWPORT9 viewport{16, 8, 640, 480, 0.1f, 0.9f};
    const D3DXVECTOR3 points[] = {{0, 0, 0}, {1, 1, 1}, {-0.8f, 0.3f, 2.5f}, {2, -1, -0.5f}};
    constexpr UINT n = 4;
    // Each check runs once with a viewport and once with null, which stays in device coordinates.
    for (const D3DVIEWPORT9* vp : {&viewport, static_cast<const D3DVIEWPORT9*>(nullptr)}) {
        SCOPED_TRACE(vp ? "viewport" : "no viewport");
        D3DXVECTOR3 projected[n], projected_array[n], back[n], back_array[n];
        for (UINT i = 0; i < n; ++i) {
            D3DXVec3Project(&projected[i], &points[i], vp, &scene.projection, &scene.view, &scene.world);
            D3DXVec3Unproject(&back[i], &projected[i], vp, &scene.projection, &scene.view, &scene.world);
            expectNear(back[i], points[i], 2e-4f);
        }
        D3DXVec3ProjectArray(projected_array, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), vp, &scene.projection,
                             &scene.view, &scene.world, n);
        // The single projections feed the array unprojection, so back_array and back start from
        // identical inputs.
        D3DXVec3UnprojectArray(back_array, sizeof(D3DXVECTOR3), projected, sizeof(D3DXVECTOR3), vp, &scene.projection,
                               &scene.view, &scene.world, n);
        for (UINT i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            // With a viewport the results are pixels in the hundreds, and the array form folds the
            // mapping into one matrix, so its rounding strays further than in device coordinates.
            float screen_tolerance = vp ? 1e-3f : 1e-5f;
            expectNear(projected_array[i], projected[i], screen_tolerance);
            expectNear(back_array[i], back[i], 2e-4f);
        }
    }
}

TEST(Projection, InPlaceAndStrided)
{
    Scene scene;
    const D3DVIEWPORT9 viewport{0, 0, 320, 200, 0.0f, 1.0f};
    D3DXVECTOR3 p(0.5f, 0.25f, 1.0f), expected;
    D3DXVec3Project(&expected, &p, &viewport, &scene.projection, &scene.view, &scene.world);
    // Writing over the input must give the same bits as a separate output.
    D3DXVec3Project(&p, &p, &viewport, &scene.projection, &scene.view, &scene.world);
    EXPECT_EQ(p, expected);
    D3DXVECTOR3 back;
    D3DXVec3Unproject(&back, &expected, &viewport, &scene.projection, &scene.view, &scene.world);
    D3DXVec3Unproject(&expected, &expected, &viewport, &scene.projection, &scene.view, &scene.world);
    EXPECT_EQ(expected, back);

    // Interleaved records: a vector and a tag; the tags stay untouched.
    struct Record {
        D3DXVECTOR3 v;
        float tag;
    };
    Record records[3] = {{{0, 0, 0}, 1}, {{1, 0, 0}, 2}, {{0, 1, 0}, 3}};
    // Strides of sizeof(Record) step over each tag. With null matrices only the viewport maps, so
    // (1, 0, 0) goes to 320 * 2 / 2 = 320 and (0, 1, 0) to y = 200 * 0 / 2 = 0.
    D3DXVec3ProjectArray(&records[0].v, sizeof(Record), &records[0].v, sizeof(Record), &viewport, nullptr, nullptr,
                         nullptr, 3);
    EXPECT_EQ(records[0].v, D3DXVECTOR3(160, 100, 0));
    EXPECT_EQ(records[1].v, D3DXVECTOR3(320, 100, 0));
    EXPECT_EQ(records[2].v, D3DXVECTOR3(160, 0, 0));
    // The tags still sum to 1 + 2 + 3 as first written.
    EXPECT_EQ(records[0].tag + records[1].tag + records[2].tag, 6.0f);
}

// A singular transform has no inverse; un-projection then gives the point in
// normalised device coordinates, the same from the single and array forms.
TEST(Projection, SingularTransformUnprojectsToDeviceCoordinates)
{
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 1, 0);
    const D3DVIEWPORT9 viewport{0, 0, 200, 100, 0.0f, 1.0f};
    const D3DXVECTOR3 screen(150, 25, 0.5f);
    D3DXVECTOR3 single, array;
    D3DXVec3Unproject(&single, &screen, &viewport, &flat, nullptr, nullptr);
    // 150 / 200 * 2 - 1 = 0.5, -(25 / 100 * 2 - 1) = 0.5, and z stays 0.5.
    EXPECT_EQ(single, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    D3DXVec3UnprojectArray(&array, sizeof array, &screen, sizeof screen, &viewport, &flat, nullptr, nullptr, 1);
    expectNear(array, single, 1e-6f);
    D3DXVec3Unproject(&single, &screen, nullptr, &flat, nullptr, nullptr);
    EXPECT_EQ(single, screen);
}

} // namespace
