// Camera (look-at) and projection matrices, left- and right-handed. These
// have one implementation each and are called directly, not dispatched.
//
// Left-handed forms look along +z, right-handed forms along -z. Projections
// write all sixteen elements. Degenerate arguments (a zero width, zn == zf)
// give non-finite elements; nothing is checked.
#include <d3dx/matrix.h>
#include <d3dx/vector.h>

#include <cmath>

namespace {

// The camera frame: zaxis points from the eye along the view direction
// (forward for LH, backward for RH). Up parallel to the view direction gives
// a zero xaxis, and so a zero yaxis too.
D3DXMATRIX* lookAt(D3DXMATRIX* pOut, const D3DXVECTOR3& eye, const D3DXVECTOR3& view_direction, const D3DXVECTOR3& up)
{
    D3DXVECTOR3 zaxis, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &view_direction);
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // Both factors are unit length and orthogonal, so no second normalisation.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);

    *pOut = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, //
                       xaxis.y, yaxis.y, zaxis.y, 0, //
                       xaxis.z, yaxis.z, zaxis.z, 0, //
                       -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
    return pOut;
}

// cos/sin of half the field of view; the half angle is rounded to single
// precision before either is taken.
float fovYScale(float fovy)
{
    float half = fovy / 2.0f;
    return std::cos(half) / std::sin(half);
}

} // namespace

// [SECTION] View

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    D3DXVECTOR3 forward;
    D3DXVec3Subtract(&forward, pAt, pEye);
    return lookAt(pOut, *pEye, forward, *pUp);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    D3DXVECTOR3 backward;
    D3DXVec3Subtract(&backward, pEye, pAt);
    return lookAt(pOut, *pEye, backward, *pUp);
}

// [SECTION] Perspective
//
// After the divide by w, depth runs from 0 at the near plane to 1 at the far
// plane; the fourth column puts the view-space depth (negated for RH) in w.

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    float depth = zf / (zf - zn);
    *pOut = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, //
                       0, 2.0f * zn / h, 0, 0, //
                       0, 0, depth, 1,         //
                       0, 0, -zn * depth, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    float depth = zf / (zn - zf);
    *pOut = D3DXMATRIX(2.0f * zn / w, 0, 0, 0, //
                       0, 2.0f * zn / h, 0, 0, //
                       0, 0, depth, -1,        //
                       0, 0, zn * depth, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float Aspect, float zn, float zf)
{
    float y_scale = fovYScale(fovy);
    float depth = zf / (zf - zn);
    *pOut = D3DXMATRIX(y_scale / Aspect, 0, 0, 0, //
                       0, y_scale, 0, 0,          //
                       0, 0, depth, 1,            //
                       0, 0, -zn * depth, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fovy, float Aspect, float zn, float zf)
{
    float y_scale = fovYScale(fovy);
    float depth = zf / (zn - zf);
    *pOut = D3DXMATRIX(y_scale / Aspect, 0, 0, 0, //
                       0, y_scale, 0, 0,          //
                       0, 0, depth, -1,           //
                       0, 0, zn * depth, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    float inv_width = 1.0f / (r - l);
    float inv_height = 1.0f / (t - b);
    float depth = zf / (zf - zn);
    *pOut = D3DXMATRIX(2.0f * zn * inv_width, 0, 0, 0,                        //
                       0, 2.0f * zn * inv_height, 0, 0,                       //
                       -(l + r) * inv_width, -(t + b) * inv_height, depth, 1, //
                       0, 0, -zn * depth, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    float inv_width = 1.0f / (r - l);
    float inv_height = 1.0f / (t - b);
    float depth = zf / (zn - zf);
    *pOut = D3DXMATRIX(2.0f * zn * inv_width, 0, 0, 0,                       //
                       0, 2.0f * zn * inv_height, 0, 0,                      //
                       (l + r) * inv_width, (t + b) * inv_height, depth, -1, //
                       0, 0, zn * depth, 0);
    return pOut;
}

// [SECTION] Orthographic

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    float depth = 1.0f / (zf - zn);
    *pOut = D3DXMATRIX(2.0f / w, 0, 0, 0, //
                       0, 2.0f / h, 0, 0, //
                       0, 0, depth, 0,    //
                       0, 0, -zn * depth, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    float depth = 1.0f / (zn - zf);
    *pOut = D3DXMATRIX(2.0f / w, 0, 0, 0, //
                       0, 2.0f / h, 0, 0, //
                       0, 0, depth, 0,    //
                       0, 0, zn * depth, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    float inv_width = 1.0f / (r - l);
    float inv_height = 1.0f / (t - b);
    float depth = 1.0f / (zf - zn);
    *pOut = D3DXMATRIX(2.0f * inv_width, 0, 0, 0,  //
                       0, 2.0f * inv_height, 0, 0, //
                       0, 0, depth, 0,             //
                       -(l + r) * inv_width, -(t + b) * inv_height, -zn * depth, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    float inv_width = 1.0f / (r - l);
    float inv_height = 1.0f / (t - b);
    float depth = 1.0f / (zn - zf);
    *pOut = D3DXMATRIX(2.0f * inv_width, 0, 0, 0,  //
                       0, 2.0f * inv_height, 0, 0, //
                       0, 0, depth, 0,             //
                       -(l + r) * inv_width, -(t + b) * inv_height, zn * depth, 1);
    return pOut;
}
