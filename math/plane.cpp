// Plane normalisation, line intersection, construction and transformation:
// the portable implementations behind the dispatch table.
//
// A plane (a, b, c, d) holds the points p with a*x + b*y + c*z + d = 0.
// Every function reads its inputs before it writes pOut, and needs of other
// math functions go through their public entries.
#include <d3dx/vector.h>

#include "math/portable.h"
#include "math/tolerance.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace quillon;

namespace {

D3DXPLANE transformPlane(const D3DXPLANE& p, const D3DXMATRIX* pM)
{
    // A plane transforms as a row 4-vector, through the selected Vec4Transform.
    const D3DXVECTOR4 v(p.a, p.b, p.c, p.d);
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, pM);
    return D3DXPLANE(r.x, r.y, r.z, r.w);
}

} // namespace

namespace quillon::math_portable {

// Scales the whole plane so that its normal is unit length; the distance term
// scales with it, so the plane keeps its points.
D3DXPLANE* PlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    const D3DXPLANE p = *pP;
    float length_sq = p.a * p.a + p.b * p.b + p.c * p.c;
    if (ApproxEqual(length_sq, 1.0f)) {
        *pOut = p;
    } else if (length_sq > kMathMinNormal) {
        float inv = 1.0f / std::sqrt(length_sq);
        *pOut = D3DXPLANE(p.a * inv, p.b * inv, p.c * inv, p.d * inv);
    } else {
        *pOut = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return pOut;
}

// The line through V1 and V2 is unbounded: the point may lie outside the
// segment. Null, with pOut untouched, when the line runs parallel to the plane
// (V1 = V2 included) or the parameter overflows.
D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    const D3DXPLANE p = *pP;
    const D3DXVECTOR3 v1 = *pV1;
    const D3DXVECTOR3 v2 = *pV2;

    float dot1 = p.a * v1.x + p.b * v1.y + p.c * v1.z;
    float dot2 = p.a * v2.x + p.b * v2.y + p.c * v2.z;
    float den = dot1 - dot2;
    if (den == 0.0f)
        return nullptr;
    float t = (dot1 + p.d) / den;
    if (!std::isfinite(t))
        return nullptr;

    pOut->x = v1.x + t * (v2.x - v1.x);
    pOut->y = v1.y + t * (v2.y - v1.y);
    pOut->z = v1.z + t * (v2.z - v1.z);
    return pOut;
}

// The normal is used as given, not normalised.
D3DXPLANE* PlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    const D3DXVECTOR3 point = *pPoint;
    const D3DXVECTOR3 normal = *pNormal;
    *pOut = D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&point, &normal));
    return pOut;
}

// The normal is cross(V1 - V2, V1 - V3), made unit length; collinear or
// coincident points give the zero plane.
D3DXPLANE* PlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3)
{
    const D3DXVECTOR3 v1 = *pV1;
    D3DXVECTOR3 edge2, edge3, normal;
    D3DXVec3Subtract(&edge2, &v1, pV2);
    D3DXVec3Subtract(&edge3, &v1, pV3);
    D3DXVec3Cross(&normal, &edge2, &edge3);
    D3DXVec3Normalize(&normal, &normal);
    *pOut = D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&normal, &v1));
    return pOut;
}

D3DXPLANE* PlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    *pOut = transformPlane(*pP, pM);
    return pOut;
}

// Strides are in bytes. Each plane is read whole before its result is
// written, so pOut = pP with equal strides transforms in place.
D3DXPLANE* PlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride, const D3DXMATRIX* pM,
                               UINT n)
{
    auto* out_bytes = reinterpret_cast<unsigned char*>(pOut);
    const auto* in_bytes = reinterpret_cast<const unsigned char*>(pP);
    for (UINT i = 0; i < n; ++i) {
        D3DXPLANE plane;
        std::memcpy(&plane, in_bytes + std::size_t(i) * PStride, sizeof plane);
        D3DXPLANE result = transformPlane(plane, pM);
        std::memcpy(out_bytes + std::size_t(i) * OutStride, &result, sizeof result);
    }
    return pOut;
}

} // namespace quillon::math_portable
