/*
 * Projects points from model space to viewport pixels and back, one at a time or as strided
 * arrays. Each entry first builds World x View x Projection, or its inverse, through the helpers
 * in the anonymous namespace, which skip null matrices. The single forms run
 * D3DXVec3TransformCoord and then apply the viewport mapping by hand. The array forms fold that
 * same mapping into one matrix, so D3DXVec3TransformCoordArray does all the work. A null viewport
 * leaves results in normalised device coordinates.
 */
#include <d3dx/matrix.h>
#include <d3dx/projection.h>
#include <d3dx/vector.h>

#include "math/portable.h"

using namespace quillon;

namespace {

// World x View x Projection, leaving out the null ones; identity when all are null.
void combinedTransform(D3DXMATRIX* out, const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world)
{
    // Row vectors multiply on the left, so this order applies world first and projection last.
    const D3DXMATRIX* parts[] = {world, view, projection};
    bool any = false;
    for (const D3DXMATRIX* part : parts) {
        if (part == nullptr)
            continue;
        // The first non-null part is copied into out rather than multiplied into its uninitialised
        // contents; later parts multiply on the right.
        if (any)
            D3DXMatrixMultiply(out, out, part);
        else
            *out = *part;
        any = true;
    }
    if (!any)
        D3DXMatrixIdentity(out);
}

// The inverse of the combined transform. A singular product has no inverse;
// the identity then stands in, so un-projection returns the point in
// normalised device coordinates rather than garbage.
void inverseCombinedTransform(D3DXMATRIX* out, const D3DXMATRIX* projection, const D3DXMATRIX* view,
                              const D3DXMATRIX* world)
{
    alignas(16) D3DXMATRIX combined;
    if (projection == nullptr && view == nullptr && world == nullptr) {
        D3DXMatrixIdentity(out);
        return;
    }
    combinedTransform(&combined, projection, view, world);
    // D3DXMatrixInverse returns null when the determinant is zero; out is then overwritten with
    // the identity.
    if (D3DXMatrixInverse(out, nullptr, &combined) == nullptr)
        D3DXMatrixIdentity(out);
}

// The viewport's integers are unsigned: 2^31 and above stay positive.
float toFloat(DWORD value) { return static_cast<float>(value); }

} // namespace

namespace quillon::math_portable {

D3DXVECTOR3* Vec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                         const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    alignas(16) D3DXMATRIX combined;
    combinedTransform(&combined, pProjection, pView, pWorld);
    D3DXVec3TransformCoord(pOut, pV, &combined);
    if (pViewport == nullptr)
        return pOut;
    // y is flipped, so device y = 1 maps to the top row Y. For viewport (10, 20, 100, 50, 0.25,
    // 0.75) and device point (0.5, -0.5, 1): x = 10 + 100 * 1.5 / 2 = 85, y = 20 + 50 * 1.5 / 2 =
    // 57.5, z = 0.25 + 1 * 0.5 = 0.75.
    pOut->x = toFloat(pViewport->X) + toFloat(pViewport->Width) * (pOut->x + 1.0f) * 0.5f;
    pOut->y = toFloat(pViewport->Y) + toFloat(pViewport->Height) * (1.0f - pOut->y) * 0.5f;
    pOut->z = pViewport->MinZ + pOut->z * (pViewport->MaxZ - pViewport->MinZ);
    return pOut;
}

D3DXVECTOR3* Vec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                           const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    alignas(16) D3DXMATRIX inverse;
    inverseCombinedTransform(&inverse, pProjection, pView, pWorld);
    if (pViewport == nullptr)
        return D3DXVec3TransformCoord(pOut, pV, &inverse);
    // The inverse of the mapping in Vec3Project. For screen (150, 25, 0.5) in a 200 x 100 viewport
    // at the origin with depth 0 to 1: x = 150 / 200 * 2 - 1 = 0.5, y = -(25 / 100 * 2 - 1) = 0.5,
    // z = 0.5.
    D3DXVECTOR3 device((pV->x - toFloat(pViewport->X)) / toFloat(pViewport->Width) * 2.0f - 1.0f,
                       -((pV->y - toFloat(pViewport->Y)) / toFloat(pViewport->Height) * 2.0f - 1.0f),
                       (pV->z - pViewport->MinZ) / (pViewport->MaxZ - pViewport->MinZ));
    *pOut = device;
    return D3DXVec3TransformCoord(pOut, pOut, &inverse);
}

D3DXVECTOR3* Vec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                              const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                              const D3DXMATRIX* pWorld, UINT n)
{
    alignas(16) D3DXMATRIX transform;
    combinedTransform(&transform, pProjection, pView, pWorld);
    if (pViewport != nullptr) {
        const float width = toFloat(pViewport->Width);
        const float height = toFloat(pViewport->Height);
        // The viewport mapping as a row-vector matrix: x * W/2 + X + W/2, -y * H/2 + Y + H/2, z *
        // (MaxZ - MinZ) + MinZ. Its last column is (0, 0, 0, 1), so w is left alone, and the later
        // divide by w matches mapping after the divide.
        alignas(16) const D3DXMATRIX to_screen(
            width * 0.5f, 0, 0, 0, 0, -height * 0.5f, 0, 0, 0, 0, pViewport->MaxZ - pViewport->MinZ, 0,
            toFloat(pViewport->X) + width * 0.5f, toFloat(pViewport->Y) + height * 0.5f, pViewport->MinZ, 1);
        D3DXMatrixMultiply(&transform, &transform, &to_screen);
    }
    return D3DXVec3TransformCoordArray(pOut, OutStride, pV, VStride, &transform, n);
}

D3DXVECTOR3* Vec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                const D3DXMATRIX* pWorld, UINT n)
{
    alignas(16) D3DXMATRIX transform;
    inverseCombinedTransform(&transform, pProjection, pView, pWorld);
    if (pViewport != nullptr) {
        const float width = toFloat(pViewport->Width);
        const float height = toFloat(pViewport->Height);
        const float depth = pViewport->MaxZ - pViewport->MinZ;
        // The inverse of to_screen, also with last column (0, 0, 0, 1). For example, x * 2/W - 1 -
        // 2X/W recovers device x from a pixel column.
        alignas(16)
            const D3DXMATRIX from_screen(2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 1.0f / depth, 0,
                                         -1.0f - toFloat(pViewport->X) * 2.0f / width,
                                         1.0f + toFloat(pViewport->Y) * 2.0f / height, -pViewport->MinZ / depth, 1);
        // from_screen goes on the left so that screen-to-device runs before the inverse transform.
        D3DXMatrixMultiply(&transform, &from_screen, &transform);
    }
    return D3DXVec3TransformCoordArray(pOut, OutStride, pV, VStride, &transform, n);
}

} // namespace quillon::math_portable
