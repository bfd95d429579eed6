// The set installed by every selection: the most used transforms written to
// keep each source row in registers, and a normalisation that takes its
// reciprocal square root from the table instead of a division and a square
// root. Results match the portable functions except for that normalisation.
#include "math/dispatch.h"
#include "math/inv_sqrt_table.h"

#include <cmath>

namespace quillon {

namespace {

// Any squared length this close to 1 counts as unit length (the bits of the
// single-precision 1e-5 are 0x3727C5AC).
constexpr float kUnitLengthTolerance = 1e-5f;

D3DXVECTOR4* vec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x, y = pV->y, z = pV->z, w = pV->w;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = x * pM->m[0][c] + y * pM->m[1][c] + z * pM->m[2][c] + w * pM->m[3][c];
    *pOut = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return pOut;
}

// The plane transform is the same row-vector product.
D3DXPLANE* planeTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    static_assert(sizeof(D3DXPLANE) == sizeof(D3DXVECTOR4));
    D3DXVECTOR4 v(pP->a, pP->b, pP->c, pP->d), r;
    vec4Transform(&r, &v, pM);
    *pOut = D3DXPLANE(r.x, r.y, r.z, r.w);
    return pOut;
}

D3DXVECTOR4* vec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = x * pM->m[0][c] + y * pM->m[1][c] + z * pM->m[2][c] + pM->m[3][c];
    *pOut = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return pOut;
}

D3DXVECTOR4* vec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x, y = pV->y;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = x * pM->m[0][c] + y * pM->m[1][c] + pM->m[3][c];
    *pOut = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return pOut;
}

D3DXVECTOR2* vec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x, y = pV->y;
    *pOut = D3DXVECTOR2(x * pM->_11 + y * pM->_21, x * pM->_12 + y * pM->_22);
    return pOut;
}

D3DXVECTOR3* vec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    *pOut = D3DXVECTOR3(x * pM->_11 + y * pM->_21 + z * pM->_31, x * pM->_12 + y * pM->_22 + z * pM->_32,
                        x * pM->_13 + y * pM->_23 + z * pM->_33);
    return pOut;
}

// Row by row: each row of the left matrix is read once and combined with the
// four rows of the right one.
D3DXMATRIX product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r) {
        const float a0 = a.m[r][0], a1 = a.m[r][1], a2 = a.m[r][2], a3 = a.m[r][3];
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a0 * b.m[0][c] + a1 * b.m[1][c] + a2 * b.m[2][c] + a3 * b.m[3][c];
    }
    return out;
}

D3DXMATRIX* matrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    *pOut = product(*pM1, *pM2);
    return pOut;
}

D3DXMATRIX* matrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    const D3DXMATRIX p = product(*pM1, *pM2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[c][r] = p.m[r][c];
    return pOut;
}

D3DXVECTOR3* vec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    const float l = x * x + y * y + z * z;
    if (std::fabs(l - 1.0f) <= kUnitLengthTolerance) {
        *pOut = D3DXVECTOR3(x, y, z);
        return pOut;
    }
    if (l == 0.0f) {
        *pOut = D3DXVECTOR3(0, 0, 0);
        return pOut;
    }
    const float r = tableInvSqrt(l);
    *pOut = D3DXVECTOR3(x * r, y * r, z * r);
    return pOut;
}

} // namespace

MathSet X87Set()
{
    static const MathSlotEntry entries[] = {
        mathSlotEntry<MathSlot::Vec2Transform>(&vec2Transform),
        mathSlotEntry<MathSlot::Vec3Transform>(&vec3Transform),
        mathSlotEntry<MathSlot::Vec4Transform>(&vec4Transform),
        mathSlotEntry<MathSlot::MatrixMultiply>(&matrixMultiply),
        mathSlotEntry<MathSlot::MatrixMultiplyTranspose>(&matrixMultiplyTranspose),
        mathSlotEntry<MathSlot::Vec2TransformNormal>(&vec2TransformNormal),
        mathSlotEntry<MathSlot::Vec3TransformNormal>(&vec3TransformNormal),
        mathSlotEntry<MathSlot::Vec3Normalize>(&vec3Normalize),
        mathSlotEntry<MathSlot::PlaneTransform>(&planeTransform),
    };
    return entries;
}

} // namespace quillon
