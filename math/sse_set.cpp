// The SSE and SSE2 sets: the dispatched functions written with SSE
// intrinsics.
//
// Index of this file:
// [SECTION] Loads and stores
// [SECTION] Transforms
// [SECTION] Matrices
// [SECTION] Normalisation
// [SECTION] Splines and cross product
// [SECTION] Quaternions and planes
// [SECTION] Half floats
// [SECTION] Array transforms
// [SECTION] The sets
//
// Sums keep the portable functions' order per lane, so the transforms and
// products give the same bits. Where the sets differ on purpose:
// - Vec3Normalize: zero below a squared length of 2^-46, otherwise an
//   approximate reciprocal square root with one Newton-Raphson step; no
//   unit-length shortcut. Vec4Normalize and QuaternionNormalize likewise,
//   without the zero guard.
// - Vec3TransformCoord (and its array form) always divide by w, through an
//   approximate reciprocal and one Newton-Raphson step.
// - MatrixInverse returns null for a zero or NaN determinant without writing
//   it out, and forms 1/det from an approximate reciprocal.
// - QuaternionRotationYawPitchRoll takes its sines and cosines from SinCos4.
// The mesh-skinning slot, which nothing here calls, keeps its portable entry.
#include <d3dx/plane.h>
#include <d3dx/vector.h>

#include "math/dispatch.h"
#include "math/sincos4.h"
#include "math/tolerance.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>

namespace quillon {

namespace {

// [SECTION] Loads and stores
//
// Partial loads and stores touch only the bytes of their type, so vectors in
// tightly packed arrays and at the end of a buffer are safe.

inline __m128 load2(const float* p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); }

inline __m128 load3(const float* p) { return _mm_movelh_ps(load2(p), _mm_load_ss(p + 2)); }

inline void store2(float* p, __m128 v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }

inline void store3(float* p, __m128 v)
{
    store2(p, v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

template <int lane>
inline __m128 splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

inline float lane0(__m128 v) { return _mm_cvtss_f32(v); }

struct Rows {
    __m128 r0, r1, r2, r3;
};

inline Rows loadRows(const D3DXMATRIX* m)
{
    return {_mm_loadu_ps(m->m[0]), _mm_loadu_ps(m->m[1]), _mm_loadu_ps(m->m[2]), _mm_loadu_ps(m->m[3])};
}

inline void storeRows(D3DXMATRIX* m, const Rows& rows)
{
    _mm_storeu_ps(m->m[0], rows.r0);
    _mm_storeu_ps(m->m[1], rows.r1);
    _mm_storeu_ps(m->m[2], rows.r2);
    _mm_storeu_ps(m->m[3], rows.r3);
}

// 1/x from the approximate reciprocal refined once: 2r - x*r^2.
inline __m128 reciprocal(__m128 x)
{
    __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(x, _mm_mul_ps(r, r)));
}

// 1/sqrt(l) from the approximate root refined once: 0.5*r*(3 - l*r^2).
inline __m128 reciprocalSqrt(__m128 l)
{
    __m128 r = _mm_rsqrt_ps(l);
    __m128 correction = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(l, _mm_mul_ps(r, r)));
    return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r), correction);
}

// [SECTION] Transforms
//
// (x, y, z, w) x M as x*row0 + y*row1 + z*row2 + w*row3, summed left to right.

inline __m128 transform2(__m128 v, const Rows& m)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(splat<0>(v), m.r0), _mm_mul_ps(splat<1>(v), m.r1)), m.r3);
}

inline __m128 transform3(__m128 v, const Rows& m)
{
    __m128 xy = _mm_add_ps(_mm_mul_ps(splat<0>(v), m.r0), _mm_mul_ps(splat<1>(v), m.r1));
    return _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(splat<2>(v), m.r2)), m.r3);
}

inline __m128 transform4(__m128 v, const Rows& m)
{
    __m128 xy = _mm_add_ps(_mm_mul_ps(splat<0>(v), m.r0), _mm_mul_ps(splat<1>(v), m.r1));
    __m128 xyz = _mm_add_ps(xy, _mm_mul_ps(splat<2>(v), m.r2));
    return _mm_add_ps(xyz, _mm_mul_ps(splat<3>(v), m.r3));
}

inline __m128 transformNormal2(__m128 v, const Rows& m)
{
    return _mm_add_ps(_mm_mul_ps(splat<0>(v), m.r0), _mm_mul_ps(splat<1>(v), m.r1));
}

inline __m128 transformNormal3(__m128 v, const Rows& m)
{
    return _mm_add_ps(transformNormal2(v, m), _mm_mul_ps(splat<2>(v), m.r2));
}

// A w within 2^-23 of 1 divides nothing; any other w scales by 1/w.
inline __m128 divideUnlessUnit(__m128 r)
{
    float w = lane0(splat<3>(r));
    if (ApproxEqual(w, 1.0f))
        return r;
    return _mm_mul_ps(r, _mm_set1_ps(1.0f / w));
}

inline __m128 divideByW(__m128 r) { return _mm_mul_ps(r, reciprocal(splat<3>(r))); }

D3DXVECTOR4* vec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    _mm_storeu_ps(&pOut->x, transform2(load2(&pV->x), loadRows(pM)));
    return pOut;
}

D3DXVECTOR4* vec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    _mm_storeu_ps(&pOut->x, transform3(load3(&pV->x), loadRows(pM)));
    return pOut;
}

D3DXVECTOR4* vec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    _mm_storeu_ps(&pOut->x, transform4(_mm_loadu_ps(&pV->x), loadRows(pM)));
    return pOut;
}

D3DXVECTOR2* vec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    store2(&pOut->x, transformNormal2(load2(&pV->x), loadRows(pM)));
    return pOut;
}

D3DXVECTOR3* vec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    store3(&pOut->x, transformNormal3(load3(&pV->x), loadRows(pM)));
    return pOut;
}

D3DXVECTOR2* vec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    store2(&pOut->x, divideUnlessUnit(transform2(load2(&pV->x), loadRows(pM))));
    return pOut;
}

D3DXVECTOR3* vec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    store3(&pOut->x, divideByW(transform3(load3(&pV->x), loadRows(pM))));
    return pOut;
}

// [SECTION] Matrices

inline Rows multiplyRows(const Rows& a, const Rows& b)
{
    return {transform4(a.r0, b), transform4(a.r1, b), transform4(a.r2, b), transform4(a.r3, b)};
}

D3DXMATRIX* matrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // Both inputs are in registers before the first store, so pOut may be either.
    storeRows(pOut, multiplyRows(loadRows(pM1), loadRows(pM2)));
    return pOut;
}

D3DXMATRIX* matrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    Rows p = multiplyRows(loadRows(pM1), loadRows(pM2));
    _MM_TRANSPOSE4_PS(p.r0, p.r1, p.r2, p.r3);
    storeRows(pOut, p);
    return pOut;
}

// Cofactors by the usual pairing of 2x2 minors, on the transposed matrix so
// that each result row comes out as a row of the inverse.
struct Adjugate {
    Rows rows;
    __m128 det; // the determinant in every lane
};

Adjugate adjugate(const D3DXMATRIX* pM)
{
    Rows t = loadRows(pM);
    _MM_TRANSPOSE4_PS(t.r0, t.r1, t.r2, t.r3);
    // Swap the halves of rows 1 and 3 so that the pairings line up.
    __m128 row0 = t.r0;
    __m128 row1 = _mm_shuffle_ps(t.r1, t.r1, _MM_SHUFFLE(1, 0, 3, 2));
    __m128 row2 = t.r2;
    __m128 row3 = _mm_shuffle_ps(t.r3, t.r3, _MM_SHUFFLE(1, 0, 3, 2));

    __m128 tmp, minor0, minor1, minor2, minor3;
    tmp = _mm_mul_ps(row2, row3);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    minor0 = _mm_mul_ps(row1, tmp);
    minor1 = _mm_mul_ps(row0, tmp);
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor0 = _mm_sub_ps(_mm_mul_ps(row1, tmp), minor0);
    minor1 = _mm_sub_ps(_mm_mul_ps(row0, tmp), minor1);
    minor1 = _mm_shuffle_ps(minor1, minor1, 0x4E);

    tmp = _mm_mul_ps(row1, row2);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    minor0 = _mm_add_ps(_mm_mul_ps(row3, tmp), minor0);
    minor3 = _mm_mul_ps(row0, tmp);
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor0 = _mm_sub_ps(minor0, _mm_mul_ps(row3, tmp));
    minor3 = _mm_sub_ps(_mm_mul_ps(row0, tmp), minor3);
    minor3 = _mm_shuffle_ps(minor3, minor3, 0x4E);

    tmp = _mm_mul_ps(_mm_shuffle_ps(row1, row1, 0x4E), row3);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    row2 = _mm_shuffle_ps(row2, row2, 0x4E);
    minor0 = _mm_add_ps(_mm_mul_ps(row2, tmp), minor0);
    minor2 = _mm_mul_ps(row0, tmp);
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor0 = _mm_sub_ps(minor0, _mm_mul_ps(row2, tmp));
    minor2 = _mm_sub_ps(_mm_mul_ps(row0, tmp), minor2);
    minor2 = _mm_shuffle_ps(minor2, minor2, 0x4E);

    tmp = _mm_mul_ps(row0, row1);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    minor2 = _mm_add_ps(_mm_mul_ps(row3, tmp), minor2);
    minor3 = _mm_sub_ps(_mm_mul_ps(row2, tmp), minor3);
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor2 = _mm_sub_ps(_mm_mul_ps(row3, tmp), minor2);
    minor3 = _mm_sub_ps(minor3, _mm_mul_ps(row2, tmp));

    tmp = _mm_mul_ps(row0, row3);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    minor1 = _mm_sub_ps(minor1, _mm_mul_ps(row2, tmp));
    minor2 = _mm_add_ps(_mm_mul_ps(row1, tmp), minor2);
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor1 = _mm_add_ps(_mm_mul_ps(row2, tmp), minor1);
    minor2 = _mm_sub_ps(minor2, _mm_mul_ps(row1, tmp));

    tmp = _mm_mul_ps(row0, row2);
    tmp = _mm_shuffle_ps(tmp, tmp, 0xB1);
    minor1 = _mm_add_ps(_mm_mul_ps(row3, tmp), minor1);
    minor3 = _mm_sub_ps(minor3, _mm_mul_ps(row1, tmp));
    tmp = _mm_shuffle_ps(tmp, tmp, 0x4E);
    minor1 = _mm_sub_ps(minor1, _mm_mul_ps(row3, tmp));
    minor3 = _mm_add_ps(_mm_mul_ps(row1, tmp), minor3);

    // det = row0 . minor0, summed into every lane.
    __m128 det = _mm_mul_ps(row0, minor0);
    det = _mm_add_ps(_mm_shuffle_ps(det, det, 0x4E), det);
    det = _mm_add_ps(_mm_shuffle_ps(det, det, 0xB1), det);
    return {{minor0, minor1, minor2, minor3}, det};
}

float matrixDeterminant(const D3DXMATRIX* pM) { return lane0(adjugate(pM).det); }

D3DXMATRIX* matrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    Adjugate a = adjugate(pM);
    float det = lane0(a.det);
    if (det == 0.0f || std::isnan(det))
        return nullptr;
    if (pDeterminant != nullptr)
        *pDeterminant = det;
    __m128 inv = reciprocal(a.det);
    storeRows(pOut, {_mm_mul_ps(a.rows.r0, inv), _mm_mul_ps(a.rows.r1, inv), _mm_mul_ps(a.rows.r2, inv),
                     _mm_mul_ps(a.rows.r3, inv)});
    return pOut;
}

D3DXMATRIX* matrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, pPlane);
    const __m128 plane = _mm_loadu_ps(&p.a);
    const __m128 light = _mm_loadu_ps(&pLight->x);
    const float d = p.a * pLight->x + p.b * pLight->y + p.c * pLight->z + p.d * pLight->w;
    // Row i: d on the diagonal minus P[i] * L.
    const float diagonal[4][4] = {{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, d, 0}, {0, 0, 0, d}};
    Rows out{_mm_sub_ps(_mm_loadu_ps(diagonal[0]), _mm_mul_ps(splat<0>(plane), light)),
             _mm_sub_ps(_mm_loadu_ps(diagonal[1]), _mm_mul_ps(splat<1>(plane), light)),
             _mm_sub_ps(_mm_loadu_ps(diagonal[2]), _mm_mul_ps(splat<2>(plane), light)),
             _mm_sub_ps(_mm_loadu_ps(diagonal[3]), _mm_mul_ps(splat<3>(plane), light))};
    storeRows(pOut, out);
    return pOut;
}

D3DXMATRIX* matrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, pPlane);
    // Columns 1-3: identity - 2 * P[i] * P[j]; column 4: (0, 0, 0, 1).
    const __m128 normal = _mm_setr_ps(p.a, p.b, p.c, 0.0f);
    const __m128 two = _mm_set1_ps(-2.0f);
    const __m128 plane = _mm_loadu_ps(&p.a);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Rows out{_mm_add_ps(_mm_loadu_ps(identity[0]), _mm_mul_ps(_mm_mul_ps(two, splat<0>(plane)), normal)),
             _mm_add_ps(_mm_loadu_ps(identity[1]), _mm_mul_ps(_mm_mul_ps(two, splat<1>(plane)), normal)),
             _mm_add_ps(_mm_loadu_ps(identity[2]), _mm_mul_ps(_mm_mul_ps(two, splat<2>(plane)), normal)),
             _mm_add_ps(_mm_loadu_ps(identity[3]), _mm_mul_ps(_mm_mul_ps(two, splat<3>(plane)), normal))};
    storeRows(pOut, out);
    return pOut;
}

// [SECTION] Normalisation

// The sum of the first three lanes' squares, in lane order.
inline __m128 lengthSq3(__m128 v)
{
    __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ss(_mm_add_ss(sq, splat<1>(sq)), _mm_movehl_ps(sq, sq));
}

inline __m128 lengthSq4(__m128 v)
{
    __m128 sq = _mm_mul_ps(v, v);
    return _mm_add_ss(_mm_add_ss(_mm_add_ss(sq, splat<1>(sq)), _mm_movehl_ps(sq, sq)), splat<3>(sq));
}

// Scalar lanes throughout: a single vector gains nothing from the wide
// registers, and the shuffles to sum across them would cost more.
D3DXVECTOR3* vec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    const float x = pV->x, y = pV->y, z = pV->z;
    const __m128 l = _mm_set_ss(x * x + y * y + z * z);
    // 2^-46: below it the approximate root would overflow.
    if (lane0(l) < 1.4210855e-14f) {
        *pOut = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return pOut;
    }
    const __m128 r0 = _mm_rsqrt_ss(l);
    const __m128 correction = _mm_sub_ss(_mm_set_ss(3.0f), _mm_mul_ss(l, _mm_mul_ss(r0, r0)));
    const float r = lane0(_mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), r0), correction));
    *pOut = D3DXVECTOR3(x * r, y * r, z * r);
    return pOut;
}

inline void normalize4(float* out, const float* in)
{
    const __m128 v = _mm_loadu_ps(in);
    _mm_storeu_ps(out, _mm_mul_ps(v, splat<0>(reciprocalSqrt(lengthSq4(v)))));
}

D3DXVECTOR4* vec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    normalize4(&pOut->x, &pV->x);
    return pOut;
}

D3DXQUATERNION* quaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    normalize4(&pOut->x, &pQ->x);
    return pOut;
}

// [SECTION] Splines and cross product
//
// The weights are formed once, as the portable functions form them, and
// applied to every lane: w0*A + w1*B + w2*C + w3*D, summed left to right.

struct Weights {
    float w0, w1, w2, w3;
};

Weights hermiteWeights(float s)
{
    const float s2 = s * s, s3 = s2 * s;
    return {2.0f * s3 - 3.0f * s2 + 1.0f, s3 - 2.0f * s2 + s, -2.0f * s3 + 3.0f * s2, s3 - s2};
}

// Catmull-Rom's 0.5 is folded in afterwards, as in the portable form.
Weights catmullRomWeights(float s)
{
    const float s2 = s * s, s3 = s2 * s;
    return {-s3 + 2.0f * s2 - s, 3.0f * s3 - 5.0f * s2 + 2.0f, -3.0f * s3 + 4.0f * s2 + s, s3 - s2};
}

inline __m128 combine(const Weights& w, __m128 a, __m128 b, __m128 c, __m128 d)
{
    __m128 ab = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(w.w0), a), _mm_mul_ps(_mm_set1_ps(w.w1), b));
    return _mm_add_ps(_mm_add_ps(ab, _mm_mul_ps(_mm_set1_ps(w.w2), c)), _mm_mul_ps(_mm_set1_ps(w.w3), d));
}

// V1 + f*(V2 - V1) + g*(V3 - V1)
inline __m128 baryCentric(__m128 v1, __m128 v2, __m128 v3, float f, float g)
{
    __m128 along = _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(v2, v1));
    return _mm_add_ps(_mm_add_ps(v1, along), _mm_mul_ps(_mm_set1_ps(g), _mm_sub_ps(v3, v1)));
}

// Loads and stores for each vector size, so one template serves all three.
template <typename Vector>
struct Lanes;
template <>
struct Lanes<D3DXVECTOR2> {
    static __m128 load(const D3DXVECTOR2* v) { return load2(&v->x); }
    static void store(D3DXVECTOR2* v, __m128 x) { store2(&v->x, x); }
};
template <>
struct Lanes<D3DXVECTOR3> {
    static __m128 load(const D3DXVECTOR3* v) { return load3(&v->x); }
    static void store(D3DXVECTOR3* v, __m128 x) { store3(&v->x, x); }
};
template <>
struct Lanes<D3DXVECTOR4> {
    static __m128 load(const D3DXVECTOR4* v) { return _mm_loadu_ps(&v->x); }
    static void store(D3DXVECTOR4* v, __m128 x) { _mm_storeu_ps(&v->x, x); }
};

template <typename V>
V* hermite(V* pOut, const V* pV1, const V* pT1, const V* pV2, const V* pT2, float s)
{
    using L = Lanes<V>;
    L::store(pOut, combine(hermiteWeights(s), L::load(pV1), L::load(pT1), L::load(pV2), L::load(pT2)));
    return pOut;
}

template <typename V>
V* catmullRom(V* pOut, const V* pV0, const V* pV1, const V* pV2, const V* pV3, float s)
{
    using L = Lanes<V>;
    __m128 sum = combine(catmullRomWeights(s), L::load(pV0), L::load(pV1), L::load(pV2), L::load(pV3));
    L::store(pOut, _mm_mul_ps(_mm_set1_ps(0.5f), sum));
    return pOut;
}

template <typename V>
V* baryCentricOf(V* pOut, const V* pV1, const V* pV2, const V* pV3, float f, float g)
{
    using L = Lanes<V>;
    L::store(pOut, baryCentric(L::load(pV1), L::load(pV2), L::load(pV3), f, g));
    return pOut;
}

D3DXVECTOR4* vec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3)
{
    const __m128 v = _mm_loadu_ps(&pV2->x), w = _mm_loadu_ps(&pV3->x), u = _mm_loadu_ps(&pV1->x);
    // The six 2x2 minors of V and W: (a, b, c) = V.x*W.yzw - V.yzw*W.x and
    // (d, e, f) = V.yyz*W.zww - V.zww*W.yyz.
    const __m128 abc = _mm_sub_ps(_mm_mul_ps(splat<0>(v), _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 3, 2, 1))),
                                  _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1)), splat<0>(w)));
    const __m128 def = _mm_sub_ps(
        _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 2, 1, 1)), _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 3, 3, 2))),
        _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 3, 2)), _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 2, 1, 1))));
    alignas(16) float m[8];
    _mm_store_ps(m, abc);
    _mm_store_ps(m + 4, def);
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6];
    alignas(16) float in[4];
    _mm_store_ps(in, u);
    const float x = in[0], y = in[1], z = in[2], ww = in[3];
    *pOut =
        D3DXVECTOR4(y * f - z * e + ww * d, -x * f + z * c - ww * b, x * e - y * c + ww * a, -x * d + y * b - z * a);
    return pOut;
}

// [SECTION] Quaternions and planes

D3DXQUATERNION* quaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    // Q2 * Q1 (the rotation Q1, then Q2), four lanes at once with sign masks:
    // lane-wise Q2.w*Q1 + Q2.x*(Q1.w, -Q1.z, Q1.y, -Q1.x) + Q2.y*(Q1.z, Q1.w, -Q1.x, -Q1.y)
    //         + Q2.z*(-Q1.y, Q1.x, Q1.w, -Q1.z)
    const __m128 a = _mm_loadu_ps(&pQ1->x);
    const __m128 b = _mm_loadu_ps(&pQ2->x);
    const __m128 term_x =
        _mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)), _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f));
    const __m128 term_y =
        _mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)), _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f));
    const __m128 term_z =
        _mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f));
    __m128 r = _mm_mul_ps(splat<3>(b), a);
    r = _mm_add_ps(r, _mm_mul_ps(splat<0>(b), term_x));
    r = _mm_add_ps(r, _mm_mul_ps(splat<1>(b), term_y));
    r = _mm_add_ps(r, _mm_mul_ps(splat<2>(b), term_z));
    _mm_storeu_ps(&pOut->x, r);
    return pOut;
}

D3DXQUATERNION* quaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const __m128 q = _mm_loadu_ps(&pQ->x);
    const float l = lane0(lengthSq4(q));
    // 2^-63: the smallest squared length that still inverts.
    if (!(l > 1.0842022e-19f)) {
        _mm_storeu_ps(&pOut->x, _mm_setzero_ps());
        return pOut;
    }
    __m128 conjugate = _mm_xor_ps(q, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f));
    if (!ApproxEqual(l, 1.0f))
        conjugate = _mm_mul_ps(conjugate, _mm_set1_ps(1.0f / l));
    _mm_storeu_ps(&pOut->x, conjugate);
    return pOut;
}

D3DXQUATERNION* quaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float Yaw, float Pitch, float Roll)
{
    alignas(16) const float halves[4] = {Yaw * 0.5f, Pitch * 0.5f, Roll * 0.5f, 0.0f};
    alignas(16) float s[4], c[4];
    SinCos4(halves, s, c);
    const float sy = s[0], sp = s[1], sr = s[2], cy = c[0], cp = c[1], cr = c[2];
    *pOut = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                           cy * cp * cr + sy * sp * sr);
    return pOut;
}

D3DXQUATERNION* quaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    const D3DXMATRIX m = *pM;
    const float trace = m._11 + m._22 + m._33;
    if (trace > 0.0f) {
        const float w = std::sqrt(trace + 1.0f) * 0.5f;
        const float k = 0.25f / w;
        *pOut = D3DXQUATERNION((m._23 - m._32) * k, (m._31 - m._13) * k, (m._12 - m._21) * k, w);
        return pOut;
    }
    const float e[3] = {m._11 - m._22 - m._33, m._22 - m._11 - m._33, m._33 - (m._22 + m._11)};
    int i = e[0] >= e[1] ? 0 : 1;
    if (e[2] > e[i])
        i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    float q[3];
    q[i] = std::sqrt(e[i] + 1.0f) * 0.5f;
    const float scale = 0.25f / q[i];
    q[j] = (m.m[j][i] + m.m[i][j]) * scale;
    q[k] = (m.m[k][i] + m.m[i][k]) * scale;
    *pOut = D3DXQUATERNION(q[0], q[1], q[2], (m.m[j][k] - m.m[k][j]) * scale);
    return pOut;
}

D3DXPLANE* planeNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    const __m128 p = _mm_loadu_ps(&pP->a);
    const float l = lane0(lengthSq3(p));
    if (ApproxEqual(l, 1.0f)) {
        _mm_storeu_ps(&pOut->a, p);
    } else if (l > kMathMinNormal) {
        _mm_storeu_ps(&pOut->a, _mm_mul_ps(p, _mm_set1_ps(1.0f / std::sqrt(l))));
    } else {
        _mm_storeu_ps(&pOut->a, _mm_setzero_ps());
    }
    return pOut;
}

D3DXVECTOR3* planeIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    const __m128 v1 = load3(&pV1->x);
    const __m128 v2 = load3(&pV2->x);
    const float n_v1 = pP->a * pV1->x + pP->b * pV1->y + pP->c * pV1->z;
    const float n_v2 = pP->a * pV2->x + pP->b * pV2->y + pP->c * pV2->z;
    const float den = n_v1 - n_v2;
    if (den == 0.0f)
        return nullptr;
    const float t = (n_v1 + pP->d) / den;
    if (!std::isfinite(t))
        return nullptr;
    store3(&pOut->x, _mm_add_ps(v1, _mm_mul_ps(_mm_set1_ps(t), _mm_sub_ps(v2, v1))));
    return pOut;
}

D3DXPLANE* planeFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3)
{
    const __m128 v1 = load3(&pV1->x);
    const __m128 e1 = _mm_sub_ps(v1, load3(&pV2->x));
    const __m128 e2 = _mm_sub_ps(v1, load3(&pV3->x));
    // cross(e1, e2) = e1.yzx * e2.zxy - e1.zxy * e2.yzx
    const __m128 cross = _mm_sub_ps(
        _mm_mul_ps(_mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 0, 2, 1)), _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 1, 0, 2))),
        _mm_mul_ps(_mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 1, 0, 2)), _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 0, 2, 1))));
    D3DXVECTOR3 normal;
    store3(&normal.x, cross);
    D3DXVec3Normalize(&normal, &normal);
    const float d = -(normal.x * pV1->x + normal.y * pV1->y + normal.z * pV1->z);
    *pOut = D3DXPLANE(normal.x, normal.y, normal.z, d);
    return pOut;
}

D3DXPLANE* planeTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    _mm_storeu_ps(&pOut->a, transform4(_mm_loadu_ps(&pP->a), loadRows(pM)));
    return pOut;
}

// [SECTION] Half floats

// value = (hidden + m) * 2^(max(e, 1) - 25) with the sign: exact, since the
// integer has at most 11 bits.
inline __m128 halvesToFloats(__m128i h)
{
    const __m128i e = _mm_and_si128(_mm_srli_epi32(h, 10), _mm_set1_epi32(0x1F));
    const __m128i m = _mm_and_si128(h, _mm_set1_epi32(0x3FF));
    const __m128i normal = _mm_cmpgt_epi32(e, _mm_setzero_si128());
    const __m128i significand = _mm_add_epi32(m, _mm_and_si128(normal, _mm_set1_epi32(1024)));
    // max(e, 1) - 25 + 127, placed in a float's exponent field.
    const __m128i exponent = _mm_add_epi32(
        _mm_or_si128(_mm_andnot_si128(normal, _mm_set1_epi32(1)), _mm_and_si128(normal, e)), _mm_set1_epi32(102));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(exponent, 23));
    const __m128 magnitude = _mm_mul_ps(_mm_cvtepi32_ps(significand), scale);
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
    return _mm_or_ps(magnitude, _mm_castsi128_ps(sign));
}

FLOAT* float16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n)
{
    UINT i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
        _mm_storeu_ps(pOut + i, halvesToFloats(_mm_unpacklo_epi16(eight, _mm_setzero_si128())));
        _mm_storeu_ps(pOut + i + 4, halvesToFloats(_mm_unpackhi_epi16(eight, _mm_setzero_si128())));
    }
    for (; i < n; ++i)
        _mm_store_ss(pOut + i, halvesToFloats(_mm_cvtsi32_si128(pIn[i].value)));
    return pOut;
}

// [SECTION] Array transforms
//
// Element i is read at pV + i*VStride and written at pOut + i*OutStride;
// each element is in registers before its result is stored.

template <typename In, typename Out, typename Kernel>
Out* transformArray(Out* pOut, UINT OutStride, const In* pV, UINT VStride, const D3DXMATRIX* pM, UINT n, Kernel kernel)
{
    auto* out = reinterpret_cast<unsigned char*>(pOut);
    auto* in = reinterpret_cast<const unsigned char*>(pV);
    const Rows m = loadRows(pM);
    for (UINT i = 0; i < n; ++i)
        kernel(reinterpret_cast<float*>(out + static_cast<size_t>(i) * OutStride),
               reinterpret_cast<const float*>(in + static_cast<size_t>(i) * VStride), m);
    return pOut;
}

D3DXVECTOR4* vec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n,
                          [](float* o, const float* v, const Rows& m) { _mm_storeu_ps(o, transform2(load2(v), m)); });
}

D3DXVECTOR2* vec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                     const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, [](float* o, const float* v, const Rows& m) {
        store2(o, divideUnlessUnit(transform2(load2(v), m)));
    });
}

D3DXVECTOR2* vec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                      const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n,
                          [](float* o, const float* v, const Rows& m) { store2(o, transformNormal2(load2(v), m)); });
}

D3DXVECTOR4* vec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n,
                          [](float* o, const float* v, const Rows& m) { _mm_storeu_ps(o, transform3(load3(v), m)); });
}

D3DXVECTOR3* vec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                      const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n,
                          [](float* o, const float* v, const Rows& m) { store3(o, transformNormal3(load3(v), m)); });
}

D3DXVECTOR4* vec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                const D3DXMATRIX* pM, UINT n)
{
    return transformArray(pOut, OutStride, pV, VStride, pM, n, [](float* o, const float* v, const Rows& m) {
        _mm_storeu_ps(o, transform4(_mm_loadu_ps(v), m));
    });
}

D3DXPLANE* planeTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride, const D3DXMATRIX* pM,
                               UINT n)
{
    return transformArray(pOut, OutStride, pP, PStride, pM, n, [](float* o, const float* v, const Rows& m) {
        _mm_storeu_ps(o, transform4(_mm_loadu_ps(v), m));
    });
}

inline void transformCoordOne(float* o, const float* v, const Rows& m)
{
    store3(o, divideByW(transform3(load3(v), m)));
}

// Packed points (12-byte strides on both sides) go four at a time: three
// loads give x, y and z of four points in separate registers, the transform
// runs on those, and three stores put the results back in order. Four points
// are read before they are written, so this also works in place.
void transformCoordPacked(float* out, const float* in, const Rows& m, UINT count)
{
    alignas(16) float column[4][4];
    _mm_store_ps(column[0], m.r0);
    _mm_store_ps(column[1], m.r1);
    _mm_store_ps(column[2], m.r2);
    _mm_store_ps(column[3], m.r3);
    // k[r][c] broadcasts M(r, c): input component r into output component c.
    __m128 k[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            k[r][c] = _mm_set1_ps(column[r][c]);
    for (UINT i = 0; i + 4 <= count; i += 4, in += 12, out += 12) {
        // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3
        const __m128 a = _mm_loadu_ps(in), b = _mm_loadu_ps(in + 4), c = _mm_loadu_ps(in + 8);
        const __m128 b2b3c0c1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 x = _mm_shuffle_ps(a, b2b3c0c1, _MM_SHUFFLE(3, 0, 3, 0));
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), c, _MM_SHUFFLE(3, 0, 2, 0));
        __m128 r[4];
        for (int col = 0; col < 4; ++col)
            r[col] = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, k[0][col]), _mm_mul_ps(y, k[1][col])), _mm_mul_ps(z, k[2][col])),
                k[3][col]);
        const __m128 inv = reciprocal(r[3]);
        const __m128 px = _mm_mul_ps(r[0], inv), py = _mm_mul_ps(r[1], inv), pz = _mm_mul_ps(r[2], inv);
        // Back to x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
        const __m128 xy01 = _mm_unpacklo_ps(px, py); // x0 y0 x1 y1
        const __m128 xy23 = _mm_unpackhi_ps(px, py); // x2 y2 x3 y3
        const __m128 out_a =
            _mm_shuffle_ps(xy01, _mm_shuffle_ps(pz, xy01, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
        const __m128 out_b =
            _mm_shuffle_ps(_mm_shuffle_ps(xy01, pz, _MM_SHUFFLE(1, 1, 3, 3)), xy23, _MM_SHUFFLE(1, 0, 2, 0));
        const __m128 out_c = _mm_shuffle_ps(_mm_shuffle_ps(pz, xy23, _MM_SHUFFLE(2, 2, 2, 2)),
                                            _mm_shuffle_ps(xy23, pz, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storeu_ps(out, out_a);
        _mm_storeu_ps(out + 4, out_b);
        _mm_storeu_ps(out + 8, out_c);
    }
}

D3DXVECTOR3* vec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                     const D3DXMATRIX* pM, UINT n)
{
    const Rows m = loadRows(pM);
    auto* out = reinterpret_cast<unsigned char*>(pOut);
    auto* in = reinterpret_cast<const unsigned char*>(pV);
    UINT done = 0;
    if (OutStride == sizeof(D3DXVECTOR3) && VStride == sizeof(D3DXVECTOR3)) {
        done = n & ~3u;
        transformCoordPacked(reinterpret_cast<float*>(out), reinterpret_cast<const float*>(in), m, done);
        out += static_cast<size_t>(done) * OutStride;
        in += static_cast<size_t>(done) * VStride;
    }
    for (UINT i = done; i < n; ++i, out += OutStride, in += VStride)
        transformCoordOne(reinterpret_cast<float*>(out), reinterpret_cast<const float*>(in), m);
    return pOut;
}

} // namespace

// [SECTION] The sets

// The slots both SSE sets fill; the SSE set adds the quaternion inverse.
#define QUILLON_SSE_COMMON_ENTRIES                                                                                    \
    mathSlotEntry<MathSlot::Vec2Transform>(&vec2Transform), mathSlotEntry<MathSlot::Vec3Transform>(&vec3Transform),   \
        mathSlotEntry<MathSlot::Vec4Transform>(&vec4Transform),                                                       \
        mathSlotEntry<MathSlot::MatrixMultiply>(&matrixMultiply),                                                     \
        mathSlotEntry<MathSlot::MatrixMultiplyTranspose>(&matrixMultiplyTranspose),                                   \
        mathSlotEntry<MathSlot::Vec2TransformNormal>(&vec2TransformNormal),                                           \
        mathSlotEntry<MathSlot::Vec3TransformNormal>(&vec3TransformNormal),                                           \
        mathSlotEntry<MathSlot::Vec3Normalize>(&vec3Normalize),                                                       \
        mathSlotEntry<MathSlot::Vec4Normalize>(&vec4Normalize),                                                       \
        mathSlotEntry<MathSlot::Vec2TransformCoord>(&vec2TransformCoord),                                             \
        mathSlotEntry<MathSlot::Vec3TransformCoord>(&vec3TransformCoord),                                             \
        mathSlotEntry<MathSlot::MatrixDeterminant>(&matrixDeterminant),                                               \
        mathSlotEntry<MathSlot::PlaneFromPoints>(&planeFromPoints), mathSlotEntry<MathSlot::Vec4Cross>(&vec4Cross),   \
        mathSlotEntry<MathSlot::Vec2Hermite>(&hermite<D3DXVECTOR2>),                                                  \
        mathSlotEntry<MathSlot::MatrixInverse>(&matrixInverse),                                                       \
        mathSlotEntry<MathSlot::QuaternionMultiply>(&quaternionMultiply),                                             \
        mathSlotEntry<MathSlot::QuaternionNormalize>(&quaternionNormalize),                                           \
        mathSlotEntry<MathSlot::PlaneNormalize>(&planeNormalize),                                                     \
        mathSlotEntry<MathSlot::PlaneIntersectLine>(&planeIntersectLine),                                             \
        mathSlotEntry<MathSlot::QuaternionRotationMatrix>(&quaternionRotationMatrix),                                 \
        mathSlotEntry<MathSlot::QuaternionRotationYawPitchRoll>(&quaternionRotationYawPitchRoll),                     \
        mathSlotEntry<MathSlot::MatrixShadow>(&matrixShadow), mathSlotEntry<MathSlot::MatrixReflect>(&matrixReflect), \
        mathSlotEntry<MathSlot::PlaneTransform>(&planeTransform),                                                     \
        mathSlotEntry<MathSlot::Vec2CatmullRom>(&catmullRom<D3DXVECTOR2>),                                            \
        mathSlotEntry<MathSlot::Vec2BaryCentric>(&baryCentricOf<D3DXVECTOR2>),                                        \
        mathSlotEntry<MathSlot::Vec3Hermite>(&hermite<D3DXVECTOR3>),                                                  \
        mathSlotEntry<MathSlot::Vec3CatmullRom>(&catmullRom<D3DXVECTOR3>),                                            \
        mathSlotEntry<MathSlot::Vec3BaryCentric>(&baryCentricOf<D3DXVECTOR3>),                                        \
        mathSlotEntry<MathSlot::Vec4Hermite>(&hermite<D3DXVECTOR4>),                                                  \
        mathSlotEntry<MathSlot::Vec4CatmullRom>(&catmullRom<D3DXVECTOR4>),                                            \
        mathSlotEntry<MathSlot::Vec4BaryCentric>(&baryCentricOf<D3DXVECTOR4>),                                        \
        mathSlotEntry<MathSlot::Float16To32Array>(&float16To32Array)

#define QUILLON_SSE_ARRAY_ENTRIES                                                     \
    mathSlotEntry<MathSlot::Vec2TransformArray>(&vec2TransformArray),                 \
        mathSlotEntry<MathSlot::Vec2TransformCoordArray>(&vec2TransformCoordArray),   \
        mathSlotEntry<MathSlot::Vec2TransformNormalArray>(&vec2TransformNormalArray), \
        mathSlotEntry<MathSlot::Vec3TransformArray>(&vec3TransformArray),             \
        mathSlotEntry<MathSlot::Vec3TransformCoordArray>(&vec3TransformCoordArray),   \
        mathSlotEntry<MathSlot::Vec3TransformNormalArray>(&vec3TransformNormalArray), \
        mathSlotEntry<MathSlot::Vec4TransformArray>(&vec4TransformArray),             \
        mathSlotEntry<MathSlot::PlaneTransformArray>(&planeTransformArray)

MathSet Sse2Set()
{
    static const MathSlotEntry entries[] = {QUILLON_SSE_COMMON_ENTRIES, QUILLON_SSE_ARRAY_ENTRIES};
    return entries;
}

MathSet SseSet()
{
    static const MathSlotEntry entries[] = {QUILLON_SSE_COMMON_ENTRIES, QUILLON_SSE_ARRAY_ENTRIES,
                                            mathSlotEntry<MathSlot::QuaternionInverse>(&quaternionInverse)};
    return entries;
}

MathSet SseArrayAddOnSet()
{
    static const MathSlotEntry entries[] = {QUILLON_SSE_ARRAY_ENTRIES};
    return entries;
}

} // namespace quillon
