// Matrix products, determinant and inverse, the transform builders, shadow and
// reflection matrices (the portable implementations behind the dispatch
// table), and the D3DXMATRIX member operators.
//
// A function that needs another math function calls its public entry, so the
// implementation selected for the running processor serves it.
#include <d3dx/matrix.h>
#include <d3dx/plane.h>
#include <d3dx/quaternion.h>
#include <d3dx/vector.h>

#include "math/portable.h"

#include <cmath>

using namespace quillon;

namespace {

D3DXMATRIX product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

void addToTranslation(D3DXMATRIX* pOut, const D3DXVECTOR3& v)
{
    pOut->_41 += v.x;
    pOut->_42 += v.y;
    pOut->_43 += v.z;
}

void subtractFromTranslation(D3DXMATRIX* pOut, const D3DXVECTOR3& v)
{
    pOut->_41 -= v.x;
    pOut->_42 -= v.y;
    pOut->_43 -= v.z;
}

// The rotation and translation steps that Transformation and
// AffineTransformation apply after their scaling part. A rotation centre moves
// to the origin for the rotation and back afterwards.
void rotateAndTranslate(D3DXMATRIX* pOut, const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                        const D3DXVECTOR3* pTranslation)
{
    if (pRotation) {
        D3DXMATRIX rotation;
        D3DXMatrixRotationQuaternion(&rotation, pRotation);
        if (pRotationCenter) {
            D3DXVECTOR3 center = *pRotationCenter;
            subtractFromTranslation(pOut, center);
            D3DXMatrixMultiply(pOut, pOut, &rotation);
            addToTranslation(pOut, center);
        } else {
            D3DXMatrixMultiply(pOut, pOut, &rotation);
        }
    }
    if (pTranslation)
        addToTranslation(pOut, *pTranslation);
}

} // namespace

namespace quillon::math_portable {

// [SECTION] Products

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // Through a temporary, so pOut may be either input.
    *pOut = product(*pM1, *pM2);
    return pOut;
}

D3DXMATRIX* MatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    D3DXMATRIX r = product(*pM1, *pM2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pOut->m[j][i] = r.m[i][j];
    return pOut;
}

D3DXMATRIX* MatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    D3DXMATRIX source = *pM;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pOut->m[i][j] = source.m[j][i];
    return pOut;
}

// [SECTION] Determinant and inverse

float MatrixDeterminant(const D3DXMATRIX* pM)
{
    const auto& m = pM->m;

    // 2x2 minors of rows 3 and 4; minor_ab uses columns a and b.
    float minor01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    float minor02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    float minor03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    float minor12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    float minor13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    float minor23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    // 3x3 minors of rows 2 to 4, each leaving out one column.
    float c11 = m[1][1] * minor23 - m[1][2] * minor13 + m[1][3] * minor12;
    float c12 = m[1][0] * minor23 - m[1][2] * minor03 + m[1][3] * minor02;
    float c13 = m[1][0] * minor13 - m[1][1] * minor03 + m[1][3] * minor01;
    float c14 = m[1][0] * minor12 - m[1][1] * minor02 + m[1][2] * minor01;

    return m[0][0] * c11 - m[0][1] * c12 + m[0][2] * c13 - m[0][3] * c14;
}

D3DXMATRIX* MatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    // Read everything first: pOut may be pM.
    const D3DXMATRIX source = *pM;
    const auto& m = source.m;

    // 2x2 minors of rows 1-2 (top) and rows 3-4 (bottom); the suffix names the columns.
    float top01 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    float top02 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    float top03 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    float top12 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    float top13 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    float top23 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    float bottom01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    float bottom02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    float bottom03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    float bottom12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    float bottom13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    float bottom23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    // cofactor[i][j] belongs to element (i, j). The cofactors of rows 1 and 2
    // expand their 3x3 minor along the other top row with the bottom minors;
    // those of rows 3 and 4 along the other bottom row with the top minors.
    float cofactor[4][4];
    cofactor[0][0] = m[1][1] * bottom23 - m[1][2] * bottom13 + m[1][3] * bottom12;
    cofactor[0][1] = -(m[1][0] * bottom23 - m[1][2] * bottom03 + m[1][3] * bottom02);
    cofactor[0][2] = m[1][0] * bottom13 - m[1][1] * bottom03 + m[1][3] * bottom01;
    cofactor[0][3] = -(m[1][0] * bottom12 - m[1][1] * bottom02 + m[1][2] * bottom01);

    cofactor[1][0] = -(m[0][1] * bottom23 - m[0][2] * bottom13 + m[0][3] * bottom12);
    cofactor[1][1] = m[0][0] * bottom23 - m[0][2] * bottom03 + m[0][3] * bottom02;
    cofactor[1][2] = -(m[0][0] * bottom13 - m[0][1] * bottom03 + m[0][3] * bottom01);
    cofactor[1][3] = m[0][0] * bottom12 - m[0][1] * bottom02 + m[0][2] * bottom01;

    cofactor[2][0] = m[3][1] * top23 - m[3][2] * top13 + m[3][3] * top12;
    cofactor[2][1] = -(m[3][0] * top23 - m[3][2] * top03 + m[3][3] * top02);
    cofactor[2][2] = m[3][0] * top13 - m[3][1] * top03 + m[3][3] * top01;
    cofactor[2][3] = -(m[3][0] * top12 - m[3][1] * top02 + m[3][2] * top01);

    cofactor[3][0] = -(m[2][1] * top23 - m[2][2] * top13 + m[2][3] * top12);
    cofactor[3][1] = m[2][0] * top23 - m[2][2] * top03 + m[2][3] * top02;
    cofactor[3][2] = -(m[2][0] * top13 - m[2][1] * top03 + m[2][3] * top01);
    cofactor[3][3] = m[2][0] * top12 - m[2][1] * top02 + m[2][2] * top01;

    // Expansion down the first column.
    float det =
        m[0][0] * cofactor[0][0] + m[1][0] * cofactor[1][0] + m[2][0] * cofactor[2][0] + m[3][0] * cofactor[3][0];

    // Reported even for a singular matrix, before the checks below.
    if (pDeterminant)
        *pDeterminant = det;
    if (det == 0.0f)
        return nullptr;
    // A determinant below about 2^-128 has no finite reciprocal; NaN fails here too.
    float inv_det = 1.0f / det;
    if (!std::isfinite(inv_det))
        return nullptr;

    // The inverse is the adjugate (transposed cofactors) over the determinant.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pOut->m[i][j] = cofactor[j][i] * inv_det;
    return pOut;
}

// [SECTION] Transform builders

D3DXMATRIX* MatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    *pOut = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationX(D3DXMATRIX* pOut, float Angle)
{
    float c = std::cos(Angle);
    float s = std::sin(Angle);
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationY(D3DXMATRIX* pOut, float Angle)
{
    float c = std::cos(Angle);
    float s = std::sin(Angle);
    *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationZ(D3DXMATRIX* pOut, float Angle)
{
    float c = std::cos(Angle);
    float s = std::sin(Angle);
    *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float Angle)
{
    float c = std::cos(Angle);
    float s = std::sin(Angle);
    float t = 1.0f - c;

    // A zero axis normalises to zero, which leaves diag(c, c, c, 1).
    D3DXVECTOR3 axis = *pV;
    D3DXVec3Normalize(&axis, &axis);
    float x = axis.x, y = axis.y, z = axis.z;

    *pOut = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, //
                       t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0, //
                       t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, //
                       0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    // Used as given: a quaternion that is not unit length also scales.
    float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    *pOut = D3DXMATRIX(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w, 2.0f * x * z - 2.0f * y * w, 0,
                       2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * x * w, 0,
                       2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y, 0,
                       0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* MatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float Yaw, float Pitch, float Roll)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, Yaw, Pitch, Roll);
    return D3DXMatrixRotationQuaternion(pOut, &q);
}

D3DXMATRIX* MatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                 const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                 const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                 const D3DXVECTOR3* pTranslation)
{
    // Scaling part. The scaling centre only matters together with a scaling
    // rotation; without one the plain scaling matrix is used.
    if (!pScaling) {
        D3DXMatrixIdentity(pOut);
    } else if (!pScalingRotation) {
        D3DXMatrixScaling(pOut, pScaling->x, pScaling->y, pScaling->z);
    } else {
        D3DXMATRIX scaling, rotation, rotation_transposed;
        D3DXMatrixScaling(&scaling, pScaling->x, pScaling->y, pScaling->z);
        D3DXMatrixRotationQuaternion(&rotation, pScalingRotation);
        D3DXMatrixTranspose(&rotation_transposed, &rotation);
        if (pScalingCenter) {
            D3DXVECTOR3 center = *pScalingCenter;
            D3DXMatrixIdentity(pOut);
            pOut->_41 = -center.x;
            pOut->_42 = -center.y;
            pOut->_43 = -center.z;
            D3DXMatrixMultiply(pOut, pOut, &rotation_transposed);
            D3DXMatrixMultiply(pOut, pOut, &scaling);
            D3DXMatrixMultiply(pOut, pOut, &rotation);
            addToTranslation(pOut, center);
        } else {
            D3DXMatrixMultiply(pOut, &rotation_transposed, &scaling);
            D3DXMatrixMultiply(pOut, pOut, &rotation);
        }
    }

    rotateAndTranslate(pOut, pRotationCenter, pRotation, pTranslation);
    return pOut;
}

D3DXMATRIX* MatrixAffineTransformation(D3DXMATRIX* pOut, float Scaling, const D3DXVECTOR3* pRotationCenter,
                                       const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    D3DXMatrixScaling(pOut, Scaling, Scaling, Scaling);
    rotateAndTranslate(pOut, pRotationCenter, pRotation, pTranslation);
    return pOut;
}

// [SECTION] Shadow and reflection

D3DXMATRIX* MatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    D3DXPLANE plane;
    D3DXPlaneNormalize(&plane, pPlane);
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    const float l[4] = {pLight->x, pLight->y, pLight->z, pLight->w};
    float d = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];

    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = d * (i == j ? 1.0f : 0.0f) - p[i] * l[j];
    *pOut = r;
    return pOut;
}

D3DXMATRIX* MatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    D3DXPLANE plane;
    D3DXPlaneNormalize(&plane, pPlane);
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};

    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * p[i] * p[j];
        r.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    *pOut = r;
    return pOut;
}

} // namespace quillon::math_portable

// [SECTION] D3DXMATRIX members

D3DXMATRIX::D3DXMATRIX(const float* f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = f[4 * i + j];
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other)
{
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &other);
    return r;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& other)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] += other.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& other)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] -= other.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] *= f;
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator/=(float f)
{
    // One reciprocal, multiplied in, like the vector types.
    float inv = 1.0f / f;
    return *this *= inv;
}

D3DXMATRIX D3DXMATRIX::operator-() const
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = -m[i][j];
    return r;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& other) const
{
    D3DXMATRIX r = *this;
    return r += other;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& other) const
{
    D3DXMATRIX r = *this;
    return r -= other;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const
{
    D3DXMATRIX r = *this;
    return r *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const
{
    D3DXMATRIX r = *this;
    return r /= f;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const
{
    // Element by element as floats: -0 equals +0 and NaN equals nothing.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != other.m[i][j])
                return false;
    return true;
}
