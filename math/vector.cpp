// Vector normalisation, transforms, splines, barycentric interpolation and the
// 4-D cross product: the portable implementations behind the dispatch table.
//
// Every function reads the components it needs into locals before it writes
// pOut, so the output may be the same object as any input.
#include "math/portable.h"
#include "math/tolerance.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace quillon;

namespace {

// [SECTION] Normalisation

// What a vector of this squared length normalises to: itself when it is
// already unit length within 2^-23, a scaled copy (*scale = 1/sqrt) when the
// squared length is above FLT_MIN, and zero otherwise.
enum class NormalizeAction { Copy, Scale, Zero };

// Works on the squared length, so no square root is taken in the Copy and Zero cases. A NaN
// squared length fails both comparisons and lands in Zero; 4 gives Scale with *scale = 1/2. *scale
// is written only on the Scale path.
NormalizeAction normalizeAction(float length_sq, float* scale)
{
    // Because this test comes first, a squared length of 1 + 2^-23 is returned as Copy, unchanged,
    // even though it would also pass the test below.
    if (ApproxEqual(length_sq, 1.0f))
        return NormalizeAction::Copy;
    // Strictly greater: a squared length of exactly FLT_MIN, any subnormal value and 0 all give
    // Zero, so the square root below is at least about 1.08e-19 and the scale stays finite.
    if (length_sq > kMathMinNormal) {
        *scale = 1.0f / std::sqrt(length_sq);
        return NormalizeAction::Scale;
    }
    return NormalizeAction::Zero;
}

// [SECTION] Transform kernels
//
// Shared by the single-element and array forms. Each takes the element by
// value, so it is read whole before anything is written.

D3DXVECTOR4 transform2(D3DXVECTOR2 v, const D3DXMATRIX& m)
{
    // (x, y, 0, 1) x M
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + m._41, v.x * m._12 + v.y * m._22 + m._42,
                       v.x * m._13 + v.y * m._23 + m._43, v.x * m._14 + v.y * m._24 + m._44);
}

D3DXVECTOR4 transform3(D3DXVECTOR3 v, const D3DXMATRIX& m)
{
    // (x, y, z, 1) x M
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                       v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43,
                       v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44);
}

// The input's w multiplies the fourth row, so w = 0 drops the translation and w = 1 matches
// transform3 on (x, y, z).
D3DXVECTOR4 transform4(D3DXVECTOR4 v, const D3DXMATRIX& m)
{
    return D3DXVECTOR4(
        v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
        v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43, v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44);
}

// Rows three and four never enter, so a pure translation matrix returns (2, 5) as (2, 5).
D3DXVECTOR2 transformNormal2(D3DXVECTOR2 v, const D3DXMATRIX& m)
{
    // (x, y, 0, 0) x M, first two components
    return D3DXVECTOR2(v.x * m._11 + v.y * m._21, v.x * m._12 + v.y * m._22);
}

D3DXVECTOR3 transformNormal3(D3DXVECTOR3 v, const D3DXMATRIX& m)
{
    // (x, y, z, 0) x M, first three components
    return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                       v.x * m._13 + v.y * m._23 + v.z * m._33);
}

// A w within 2^-23 of 1 is taken as 1 and divides nothing; any other w,
// 0 included, scales by its reciprocal.
D3DXVECTOR2 transformCoord2(D3DXVECTOR2 v, const D3DXMATRIX& m)
{
    // Example: if the row product gives x = 6, y = 4 and w = 2, the result is (3, 2); when w is 1
    // the division is skipped.
    D3DXVECTOR4 r = transform2(v, m);
    if (ApproxEqual(r.w, 1.0f))
        return D3DXVECTOR2(r.x, r.y);
    float inv_w = 1.0f / r.w;
    return D3DXVECTOR2(r.x * inv_w, r.y * inv_w);
}

D3DXVECTOR3 transformCoord3(D3DXVECTOR3 v, const D3DXMATRIX& m)
{
    // Same rule as transformCoord2 with a third component; w = 0.5 doubles x, y and z.
    D3DXVECTOR4 r = transform3(v, m);
    if (ApproxEqual(r.w, 1.0f))
        return D3DXVECTOR3(r.x, r.y, r.z);
    float inv_w = 1.0f / r.w;
    return D3DXVECTOR3(r.x * inv_w, r.y * inv_w, r.z * inv_w);
}

// [SECTION] Strided arrays

// Walks n elements with independent byte strides. Elements are copied in and
// out with memcpy: strides need not keep them aligned, and the input element
// is complete in a local before its result is stored, which lets the output
// stream overlay the input stream. The matrix is read anew for each element
// because it may lie in the output stream too.
template <typename Out, typename In, typename Kernel>
Out* transformArray(Out* pOut, UINT out_stride_bytes, const In* pV, UINT in_stride_bytes, const D3DXMATRIX* pM, UINT n,
                    Kernel kernel)
{
    // Strides are in bytes, so both streams are walked as unsigned char and element i starts at i
    // times its stride.
    auto* out_bytes = reinterpret_cast<unsigned char*>(pOut);
    const auto* in_bytes = reinterpret_cast<const unsigned char*>(pV);
    // n = 0 runs no iterations, leaves the output untouched and still returns pOut.
    for (UINT i = 0; i < n; ++i) {
        In element;
        // i is widened to size_t before multiplying, so the offset is not computed in UINT; sizeof
        // element copies exactly one In whatever the stride, and an input stride of 0 reads the
        // same element every time.
        std::memcpy(&element, in_bytes + std::size_t(i) * in_stride_bytes, sizeof element);
        D3DXMATRIX m;
        std::memcpy(&m, pM, sizeof m);
        Out result = kernel(element, m);
        // An output stride of 0 writes every result to the same slot, so only the last element's
        // result remains there.
        std::memcpy(out_bytes + std::size_t(i) * out_stride_bytes, &result, sizeof result);
    }
    return pOut;
}

// [SECTION] Spline weights

struct Weights {
    // Coefficients for the four control values of a cubic, in argument order; hermite and
    // catmullRom apply the same four to every component.
    float w0, w1, w2, w3;
};

// Cubic Hermite basis for position v1, tangent t1, position v2 and tangent t2. At s = 0 it is (1,
// 0, 0, 0) and at s = 1 it is (0, 0, 1, 0), so the curve runs from v1 to v2; at s = 0.5 it is
// (0.5, 0.125, 0.5, -0.125).
Weights hermiteWeights(float s)
{
    float s2 = s * s;
    float s3 = s2 * s;
    return Weights{2.0f * s3 - 3.0f * s2 + 1.0f, s3 - 2.0f * s2 + s, -2.0f * s3 + 3.0f * s2, s3 - s2};
}

// Twice the Catmull-Rom basis. At s = 0 the weights are (0, 2, 0, 0) and at s = 1 they are (0, 0,
// 2, 0), so once halved the curve runs from v1 to v2, with v0 and v3 only shaping it.
Weights catmullRomWeights(float s)
{
    float s2 = s * s;
    float s3 = s2 * s;
    return Weights{-s3 + 2.0f * s2 - s, 3.0f * s3 - 5.0f * s2 + 2.0f, -3.0f * s3 + 4.0f * s2 + s, s3 - s2};
}

float hermite(const Weights& h, float v1, float t1, float v2, float t2)
{
    return h.w0 * v1 + h.w1 * t1 + h.w2 * v2 + h.w3 * t2;
}

float catmullRom(const Weights& c, float v0, float v1, float v2, float v3)
{
    // The 0.5 undoes the doubled weights; without it every result would come out twice as large.
    return 0.5f * (c.w0 * v0 + c.w1 * v1 + c.w2 * v2 + c.w3 * v3);
}

// f and g weight the edges leaving v1: (0, 0) gives v1, (1, 0) gives v2 and (0, 1) gives v3.
// Example: v1 = 0, v2 = 4, v3 = 8, f = 0.25, g = 0.5 gives 0 + 1 + 4 = 5.
float baryCentric(float v1, float v2, float v3, float f, float g) { return v1 + f * (v2 - v1) + g * (v3 - v1); }

} // namespace

namespace quillon::math_portable {

// [SECTION] Normalisation

D3DXVECTOR2* Vec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    D3DXVECTOR2 v = *pV;
    // Only the Scale path reads scale, so this initial 0 is never applied.
    float scale = 0.0f;
    // Example: (3, 4) has squared length 25, so scale = 0.2 and the result is (0.6, 0.8); (0, 0)
    // gives Zero.
    switch (normalizeAction(v.x * v.x + v.y * v.y, &scale)) {
    case NormalizeAction::Copy: *pOut = v; break;
    case NormalizeAction::Scale: *pOut = D3DXVECTOR2(v.x * scale, v.y * scale); break;
    case NormalizeAction::Zero: *pOut = D3DXVECTOR2(0.0f, 0.0f); break;
    }
    return pOut;
}

D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    D3DXVECTOR3 v = *pV;
    float scale = 0.0f;
    // (1e-20, 0, 0) squares to 1e-40, below FLT_MIN, so it becomes zero rather than (1, 0, 0).
    switch (normalizeAction(v.x * v.x + v.y * v.y + v.z * v.z, &scale)) {
    case NormalizeAction::Copy: *pOut = v; break;
    case NormalizeAction::Scale: *pOut = D3DXVECTOR3(v.x * scale, v.y * scale, v.z * scale); break;
    case NormalizeAction::Zero: *pOut = D3DXVECTOR3(0.0f, 0.0f, 0.0f); break;
    }
    return pOut;
}

D3DXVECTOR4* Vec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    D3DXVECTOR4 v = *pV;
    float scale = 0.0f;
    // w counts toward the length too: (0, 0, 0, 2) normalises to (0, 0, 0, 1), not to zero.
    switch (normalizeAction(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w, &scale)) {
    case NormalizeAction::Copy: *pOut = v; break;
    case NormalizeAction::Scale: *pOut = D3DXVECTOR4(v.x * scale, v.y * scale, v.z * scale, v.w * scale); break;
    case NormalizeAction::Zero: *pOut = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f); break;
    }
    return pOut;
}

// [SECTION] Single transforms

D3DXVECTOR4* Vec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    *pOut = transform2(*pV, *pM);
    return pOut;
}

// Returns all four components of (x, y, z, 1) x M without dividing by w; Vec3TransformCoord is the
// form that divides.
D3DXVECTOR4* Vec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    *pOut = transform3(*pV, *pM);
    return pOut;
}

// The input's own w is used, whereas the 2-D and 3-D forms supply 1.
D3DXVECTOR4* Vec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    *pOut = transform4(*pV, *pM);
    return pOut;
}

// The point is taken as (x, y, 0, 1), so the third row of M never contributes.
D3DXVECTOR2* Vec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    *pOut = transformCoord2(*pV, *pM);
    return pOut;
}

D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    *pOut = transformCoord3(*pV, *pM);
    return pOut;
}

// Only the upper-left 2x2 block of M applies; translation and the other terms are ignored.
D3DXVECTOR2* Vec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    *pOut = transformNormal2(*pV, *pM);
    return pOut;
}

D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    *pOut = transformNormal3(*pV, *pM);
    return pOut;
}

// [SECTION] Array transforms

D3DXVECTOR4* Vec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    // Each array form pairs transformArray with the kernel of the matching single-element form, so
    // an element gets the same result either way.
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transform2);
}

D3DXVECTOR2* Vec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                     const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transformCoord2);
}

D3DXVECTOR2* Vec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                      const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transformNormal2);
}

D3DXVECTOR4* Vec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transform3);
}

D3DXVECTOR3* Vec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                     const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transformCoord3);
}

D3DXVECTOR3* Vec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                      const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transformNormal3);
}

D3DXVECTOR4* Vec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, transform4);
}

// [SECTION] Splines and barycentric interpolation

D3DXVECTOR2* Vec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1, const D3DXVECTOR2* pV2,
                         const D3DXVECTOR2* pT2, float s)
{
    // The weights depend only on s, so they are computed once and shared by both components.
    Weights h = hermiteWeights(s);
    D3DXVECTOR2 r(hermite(h, pV1->x, pT1->x, pV2->x, pT2->x), hermite(h, pV1->y, pT1->y, pV2->y, pT2->y));
    *pOut = r;
    return pOut;
}

D3DXVECTOR3* Vec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1, const D3DXVECTOR3* pV2,
                         const D3DXVECTOR3* pT2, float s)
{
    Weights h = hermiteWeights(s);
    D3DXVECTOR3 r(hermite(h, pV1->x, pT1->x, pV2->x, pT2->x), hermite(h, pV1->y, pT1->y, pV2->y, pT2->y),
                  hermite(h, pV1->z, pT1->z, pV2->z, pT2->z));
    *pOut = r;
    return pOut;
}

D3DXVECTOR4* Vec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1, const D3DXVECTOR4* pV2,
                         const D3DXVECTOR4* pT2, float s)
{
    Weights h = hermiteWeights(s);
    D3DXVECTOR4 r(hermite(h, pV1->x, pT1->x, pV2->x, pT2->x), hermite(h, pV1->y, pT1->y, pV2->y, pT2->y),
                  hermite(h, pV1->z, pT1->z, pV2->z, pT2->z), hermite(h, pV1->w, pT1->w, pV2->w, pT2->w));
    *pOut = r;
    return pOut;
}

// Interpolates from pV1 at s = 0 to pV2 at s = 1; pV0 and pV3 carry zero weight at both ends and
// only shape the curve between.
D3DXVECTOR2* Vec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                            const D3DXVECTOR2* pV3, float s)
{
    Weights c = catmullRomWeights(s);
    D3DXVECTOR2 r(catmullRom(c, pV0->x, pV1->x, pV2->x, pV3->x), catmullRom(c, pV0->y, pV1->y, pV2->y, pV3->y));
    *pOut = r;
    return pOut;
}

D3DXVECTOR3* Vec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                            const D3DXVECTOR3* pV3, float s)
{
    Weights c = catmullRomWeights(s);
    D3DXVECTOR3 r(catmullRom(c, pV0->x, pV1->x, pV2->x, pV3->x), catmullRom(c, pV0->y, pV1->y, pV2->y, pV3->y),
                  catmullRom(c, pV0->z, pV1->z, pV2->z, pV3->z));
    *pOut = r;
    return pOut;
}

D3DXVECTOR4* Vec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                            const D3DXVECTOR4* pV3, float s)
{
    Weights c = catmullRomWeights(s);
    D3DXVECTOR4 r(catmullRom(c, pV0->x, pV1->x, pV2->x, pV3->x), catmullRom(c, pV0->y, pV1->y, pV2->y, pV3->y),
                  catmullRom(c, pV0->z, pV1->z, pV2->z, pV3->z), catmullRom(c, pV0->w, pV1->w, pV2->w, pV3->w));
    *pOut = r;
    return pOut;
}

// f and g are not clamped, so values outside [0, 1] or with f + g > 1 give points beyond the
// triangle.
D3DXVECTOR2* Vec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3,
                             float f, float g)
{
    D3DXVECTOR2 r(baryCentric(pV1->x, pV2->x, pV3->x, f, g), baryCentric(pV1->y, pV2->y, pV3->y, f, g));
    *pOut = r;
    return pOut;
}

D3DXVECTOR3* Vec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3,
                             float f, float g)
{
    D3DXVECTOR3 r(baryCentric(pV1->x, pV2->x, pV3->x, f, g), baryCentric(pV1->y, pV2->y, pV3->y, f, g),
                  baryCentric(pV1->z, pV2->z, pV3->z, f, g));
    *pOut = r;
    return pOut;
}

D3DXVECTOR4* Vec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3,
                             float f, float g)
{
    D3DXVECTOR4 r(baryCentric(pV1->x, pV2->x, pV3->x, f, g), baryCentric(pV1->y, pV2->y, pV3->y, f, g),
                  baryCentric(pV1->z, pV2->z, pV3->z, f, g), baryCentric(pV1->w, pV2->w, pV3->w, f, g));
    *pOut = r;
    return pOut;
}

// [SECTION] 4-D cross product

D3DXVECTOR4* Vec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3)
{
    // The result is the cofactor expansion of the determinant whose rows are the basis vectors, u,
    // v and w, so it is orthogonal to all three and is zero when the three inputs are linearly
    // dependent.
    const D3DXVECTOR4 u = *pV1;
    const D3DXVECTOR4 v = *pV2;
    const D3DXVECTOR4 w = *pV3;

    // The six 2x2 minors of the second and third vectors.
    float a = v.x * w.y - v.y * w.x;
    // Each minor pairs two coordinates: a uses x and y, b x and z, c x and w, d y and z, e y and
    // w, f z and w.
    float b = v.x * w.z - v.z * w.x;
    float c = v.x * w.w - v.w * w.x;
    float d = v.y * w.z - v.z * w.y;
    float e = v.y * w.w - v.w * w.y;
    float f = v.z * w.w - v.w * w.z;

    *pOut = D3DXVECTOR4(u.y * f - u.z * e + u.w * d, -u.x * f + u.z * c - u.w * b, u.x * e - u.y * c + u.w * a,
                        -u.x * d + u.y * b - u.z * a);
    // Example: u = (1, 0, 0, 0), v = (0, 1, 0, 0) and w = (0, 0, 1, 0) leave only d = 1, so the
    // result is (0, 0, 0, -1).
    return pOut;
}

} // namespace quillon::math_portable
