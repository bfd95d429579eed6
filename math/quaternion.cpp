// Quaternion algebra: the portable implementations behind the dispatch table,
// and the D3DXQUATERNION product operators.
//
// Every function reads its inputs into locals before it writes an output, so
// outputs may be the same objects as inputs. A function that needs another
// math function calls its public entry, so the implementation selected for
// the running processor serves it.
#include <d3dx/quaternion.h>
#include <d3dx/vector.h>

#include "math/portable.h"
#include "math/tolerance.h"

#include <cmath>

using namespace quillon;

namespace {

// 2^-63: the smallest squared length Inverse still inverts; anything shorter
// counts as the zero quaternion, which has no inverse.
constexpr float kInverseMinLengthSq = 0x1p-63f;

// |a - b|^2 > |a + b|^2: b lies in the other hemisphere from a, so -b is the
// nearer representative of the same rotation.
bool fartherThanNegation(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    D3DXQUATERNION difference = a - b;
    D3DXQUATERNION sum = a + b;
    return D3DXQuaternionLengthSq(&difference) > D3DXQuaternionLengthSq(&sum);
}

// The outer control point at q for Squad, from its neighbours: q followed by
// exp(-(ln(q^-1 prev) + ln(q^-1 next)) / 4), all through the public entries.
D3DXQUATERNION squadControlPoint(const D3DXQUATERNION& q, const D3DXQUATERNION& prev, const D3DXQUATERNION& next)
{
    D3DXQUATERNION inverse;
    D3DXQuaternionInverse(&inverse, &q);

    D3DXQUATERNION toPrev, toNext;
    D3DXQuaternionMultiply(&toPrev, &inverse, &prev);
    D3DXQuaternionMultiply(&toNext, &inverse, &next);
    D3DXQuaternionLn(&toPrev, &toPrev);
    D3DXQuaternionLn(&toNext, &toNext);

    D3DXQUATERNION exponent = (toPrev + toNext) * -0.25f;
    D3DXQUATERNION offset;
    D3DXQuaternionExp(&offset, &exponent);

    D3DXQUATERNION result;
    D3DXQuaternionMultiply(&result, &q, &offset);
    return result;
}

} // namespace

// [SECTION] Member operators

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q)
{
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const
{
    D3DXQUATERNION result;
    D3DXQuaternionMultiply(&result, this, &q);
    return result;
}

namespace quillon::math_portable {

// [SECTION] Algebra

D3DXQUATERNION* QuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    // The Hamilton product q2 * q1: the rotation q1 followed by q2.
    const D3DXQUATERNION a = *pQ1;
    const D3DXQUATERNION b = *pQ2;
    pOut->x = b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y;
    pOut->y = b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x;
    pOut->z = b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w;
    pOut->w = b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z;
    return pOut;
}

D3DXQUATERNION* QuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const D3DXQUATERNION q = *pQ;
    float length_sq = D3DXQuaternionLengthSq(&q);
    if (ApproxEqual(length_sq, 1.0f))
        *pOut = q;
    else if (length_sq > kMathMinNormal)
        *pOut = q * (1.0f / std::sqrt(length_sq));
    else
        *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return pOut;
}

D3DXQUATERNION* QuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const D3DXQUATERNION q = *pQ;
    float length_sq = D3DXQuaternionLengthSq(&q);
    if (!(length_sq > kInverseMinLengthSq)) { // written this way to catch NaNs
        *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
        return pOut;
    }
    D3DXQUATERNION conjugate(-q.x, -q.y, -q.z, q.w);
    if (!ApproxEqual(length_sq, 1.0f))
        conjugate *= 1.0f / length_sq;
    *pOut = conjugate;
    return pOut;
}

// For unit quaternions: (axis * angle/2, 0). Where sin(theta) vanishes the
// vector part is returned as it stands: near the identity it is its own
// first-order logarithm, and a w rounded up past 1 gives no NaN.
D3DXQUATERNION* QuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const D3DXQUATERNION q = *pQ;
    if (q.w < 1.0f) {
        // acos loses most of its digits near 1 in single precision.
        auto theta = static_cast<float>(std::acos(static_cast<double>(q.w)));
        float s = std::sin(theta);
        if (!ApproxEqual(s, 0.0f)) {
            *pOut = D3DXQUATERNION(q.x * theta / s, q.y * theta / s, q.z * theta / s, 0.0f);
            return pOut;
        }
    }
    *pOut = D3DXQUATERNION(q.x, q.y, q.z, 0.0f);
    return pOut;
}

// Inverse of Ln: the w of the input is ignored. Where sin |v| is within 2^-23
// of zero (|v| near 0, and also near pi) the vector part is kept as it stands.
D3DXQUATERNION* QuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const D3DXQUATERNION q = *pQ;
    float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    float c = std::cos(theta);
    float s = std::sin(theta);
    if (!ApproxEqual(s, 0.0f))
        *pOut = D3DXQUATERNION(q.x * s / theta, q.y * s / theta, q.z * s / theta, c);
    else
        *pOut = D3DXQUATERNION(q.x, q.y, q.z, c);
    return pOut;
}

// [SECTION] Interpolation

// Not normalised afterwards. Inputs on opposite hemispheres interpolate along
// the shorter arc, towards -Q2.
D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, float t)
{
    const D3DXQUATERNION a = *pQ1;
    const D3DXQUATERNION b = *pQ2;

    float k0 = 1.0f - t;
    float k1;
    float dot = a.x * b.x + a.z * b.z + a.y * b.y + a.w * b.w;
    float sign = dot < 0.0f ? -1.0f : 1.0f;
    float c = sign * dot;

    if (1.0f - c > kMathEpsilon) {
        float s = std::sqrt(1.0f - c * c);
        float theta = std::atan2(s, c);
        float r = 1.0f / s;
        k0 = std::sin(k0 * theta) * r;
        k1 = std::sin(t * theta) * r;
    } else {
        // Nearly equal: sin(theta) is too small to divide by, and a straight
        // blend is as good.
        k1 = t;
    }
    k1 = sign * k1;

    *pOut = D3DXQUATERNION(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
    return pOut;
}

D3DXQUATERNION* QuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pA,
                                const D3DXQUATERNION* pB, const D3DXQUATERNION* pC, float t)
{
    D3DXQUATERNION outer, inner;
    D3DXQuaternionSlerp(&outer, pQ1, pC, t);
    D3DXQuaternionSlerp(&inner, pA, pB, t);
    D3DXQuaternionSlerp(pOut, &outer, &inner, 2.0f * t * (1.0f - t));
    return pOut;
}

void QuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                          const D3DXQUATERNION* pQ0, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                          const D3DXQUATERNION* pQ3)
{
    D3DXQUATERNION q0 = *pQ0;
    const D3DXQUATERNION q1 = *pQ1;
    D3DXQUATERNION q2 = *pQ2;
    D3DXQUATERNION q3 = *pQ3;

    // Each neighbour joins the hemisphere of the one before it, as already
    // flipped, so the spline never takes the long way round.
    if (fartherThanNegation(q0, q1))
        q0 = -q0;
    if (fartherThanNegation(q1, q2))
        q2 = -q2;
    if (fartherThanNegation(q2, q3))
        q3 = -q3;

    D3DXQUATERNION a = squadControlPoint(q1, q0, q2);
    D3DXQUATERNION b = squadControlPoint(q2, q1, q3);
    *pAOut = a;
    *pBOut = b;
    *pCOut = q2;
}

D3DXQUATERNION* QuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                      const D3DXQUATERNION* pQ3, float f, float g)
{
    float s = f + g;
    if (ApproxEqual(s, 0.0f)) {
        *pOut = *pQ1;
        return pOut;
    }
    D3DXQUATERNION toQ2, toQ3;
    D3DXQuaternionSlerp(&toQ2, pQ1, pQ2, s);
    D3DXQuaternionSlerp(&toQ3, pQ1, pQ3, s);
    D3DXQuaternionSlerp(pOut, &toQ2, &toQ3, g / s);
    return pOut;
}

// [SECTION] Conversions

// The axis is the vector part as it stands, not normalised.
void QuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, float* pAngle)
{
    const D3DXQUATERNION q = *pQ;
    if (pAxis)
        *pAxis = D3DXVECTOR3(q.x, q.y, q.z);
    if (pAngle)
        *pAngle = 2.0f * std::acos(q.w);
}

// Reads the upper 3x3 block as a pure rotation. When the trace is positive w
// is the largest component and is found first; otherwise the largest of x, y
// and z is, so that the divisions below never divide by a small number.
D3DXQUATERNION* QuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = pM->m[i][j];

    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        float w = std::sqrt(trace + 1.0f) * 0.5f;
        *pOut = D3DXQUATERNION((m[1][2] - m[2][1]) * 0.25f / w, (m[2][0] - m[0][2]) * 0.25f / w,
                               (m[0][1] - m[1][0]) * 0.25f / w, w);
        return pOut;
    }

    // e[i] is 4 * q_i^2 - 1 for the vector components; ties keep the lower index.
    float e[3] = {m[0][0] - m[1][1] - m[2][2], m[1][1] - m[0][0] - m[2][2], m[2][2] - (m[1][1] + m[0][0])};
    int i = e[0] >= e[1] ? 0 : 1;
    if (e[2] > e[i])
        i = 2;
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;

    float v[3];
    v[i] = std::sqrt(e[i] + 1.0f) * 0.5f;
    v[j] = (m[j][i] + m[i][j]) * 0.25f / v[i];
    v[k] = (m[k][i] + m[i][k]) * 0.25f / v[i];
    float w = (m[j][k] - m[k][j]) * 0.25f / v[i];
    *pOut = D3DXQUATERNION(v[0], v[1], v[2], w);
    return pOut;
}

// A zero axis gives (0, 0, 0, cos(angle/2)).
D3DXQUATERNION* QuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, float Angle)
{
    D3DXVECTOR3 axis = *pV;
    D3DXVec3Normalize(&axis, &axis);
    float half = Angle * 0.5f;
    float s = std::sin(half);
    *pOut = D3DXQUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    return pOut;
}

// Roll about z first, then pitch about x, then yaw about y.
D3DXQUATERNION* QuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float Yaw, float Pitch, float Roll)
{
    float half_yaw = Yaw * 0.5f;
    float half_pitch = Pitch * 0.5f;
    float half_roll = Roll * 0.5f;
    float cy = std::cos(half_yaw), sy = std::sin(half_yaw);
    float cp = std::cos(half_pitch), sp = std::sin(half_pitch);
    float cr = std::cos(half_roll), sr = std::sin(half_roll);

    pOut->x = cy * sp * cr + sy * cp * sr;
    pOut->y = sy * cp * cr - cy * sp * sr;
    pOut->z = cy * cp * sr - sy * sp * cr;
    pOut->w = cy * cp * cr + sy * sp * sr;
    return pOut;
}

} // namespace quillon::math_portable
