// The math library's value types and the small inline helpers that come
// with them.
//
// All components are single-precision floats stored in the order declared,
// with no gaps. Matrices are row-major and apply to row vectors: p' = p x M,
// and in A x B, A applies first. Math functions take their output first,
// return it, and allow it to be the same object as any input.
#pragma once

#include <d3d9/types.h>

#include <cmath>
#include <cstdint>

// Pi as a float. Degrees convert to radians as degrees * D3DX_PI / 180, so 90 degrees is about
// 1.5708.
inline constexpr float D3DX_PI = 3.141592654f;

struct D3DXMATRIX;
struct D3DXQUATERNION;

// [SECTION] D3DXFLOAT16

// A half-precision value: sign bit, 5-bit exponent with bias 15, 10-bit
// mantissa. Exponent 31 is an ordinary exponent (no infinity, no NaN).
struct D3DXFLOAT16 {
    // Declaring `D3DXFLOAT16 h;` leaves value indeterminate, while D3DXFLOAT16{} gives zero,
    // because this default constructor is not user-provided.
    D3DXFLOAT16() = default;
    // Implicit, so a float converts wherever a D3DXFLOAT16 is expected. Under the layout above,
    // 1.5f (1.1 in binary) has exponent field 15 and mantissa 0x200, giving bits 0x3E00.
    D3DXFLOAT16(float f);

    // Widens to float. A float has more exponent and mantissa bits than this layout, so each value
    // here can be represented exactly.
    operator float() const;

    // Compares raw bits, so 0x0000 and 0x8000, the two signed zeros, are unequal here.
    bool operator==(const D3DXFLOAT16& other) const { return value == other.value; }

    // The raw bits in the layout above. Because exponent 31 is ordinary, the largest magnitude is
    // (2 - 2^-10) x 2^16 = 131008.
    std::uint16_t value;
};

// Arrays of D3DXFLOAT16 can be read as packed 16-bit data only because the struct adds no padding;
// this check enforces that.
static_assert(sizeof(D3DXFLOAT16) == 2);

// [SECTION] Vectors
//
// The operators are kept one to a line, as a table.
// clang-format off

struct D3DXVECTOR2 {
    // Declaring a vector leaves x and y indeterminate, while D3DXVECTOR2{} zeroes them. The same
    // holds for each value type below.
    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    // Reads f[0] and f[1], so f must point to at least two floats. It is explicit so that a float*
    // is not turned into a vector silently.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}

    // Exposes x and y as a two-float array. This relies on the members being adjacent with no
    // padding, which the size check below enforces.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(float f) { x *= f; y *= f; return *this; }
    // Multiplies by one reciprocal rather than dividing each component, so results can differ from
    // x / f in the last bit. An f of 0 gives infinities, or NaN for a zero component.
    D3DXVECTOR2& operator/=(float f) { float inv = 1.0f / f; x *= inv; y *= inv; return *this; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(float f) const { return D3DXVECTOR2(x * f, y * f); }
    D3DXVECTOR2 operator/(float f) const { float inv = 1.0f / f; return D3DXVECTOR2(x * inv, y * inv); }
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }

    // Exact comparison with no tolerance. A NaN component makes a vector unequal even to itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }

    float x, y;
};

// Derives from the runtime's D3DVECTOR, so a D3DXVECTOR3* can be passed where a D3DVECTOR* is
// taken. x, y and z are inherited from that base.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
    // Implicit from D3DVECTOR, so runtime vectors work directly with the operators below.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    explicit D3DXVECTOR3(const float* f) : D3DVECTOR{f[0], f[1], f[2]} {}

    // Treating &x as three floats relies on the 12-byte size asserted below.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    D3DXVECTOR3& operator/=(float f) { float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(float f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
    D3DXVECTOR3 operator/(float f) const { float inv = 1.0f / f; return D3DXVECTOR3(x * inv, y * inv, z * inv); }
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }

    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXVECTOR4& operator/=(float f) { float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; w *= inv; return *this; }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(float f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
    D3DXVECTOR4 operator/(float f) const { float inv = 1.0f / f; return D3DXVECTOR4(x * inv, y * inv, z * inv, w * inv); }
    friend D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) { return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w); }

    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }

    // Four adjacent floats, which operator float* exposes as an array in x, y, z, w order.
    float x, y, z, w;
};

// [SECTION] Matrix

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    // Implicit from D3DMATRIX, so runtime matrices mix freely with the operators below.
    D3DXMATRIX(const D3DMATRIX& other) : D3DMATRIX(other) {}
    explicit D3DXMATRIX(const float* f);
    // Arguments go in row order. With p' = p x M, a translation by (tx, ty, tz) sits in f41, f42,
    // f43 with f44 = 1: x' = x*f11 + y*f21 + z*f31 + f41 = x + tx when the upper 3x3 is the
    // identity.
    constexpr D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                         float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
        : D3DMATRIX{{{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44}}}
    {
    }

    // Row and column counted from 0.
    float& operator()(unsigned row, unsigned col) { return m[row][col]; }
    // row and col must be 0..3 because nothing here checks them. For example, (1, 2) is m[1][2],
    // the entry named _23.
    float operator()(unsigned row, unsigned col) const { return m[row][col]; }

    // The sixteen floats in row order starting at _11, for calls that take a float array.
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    // Matrix product through D3DXMatrixMultiply.
    D3DXMATRIX& operator*=(const D3DXMATRIX& other);
    // Leaves *this unchanged. A * B transforms a point as p x A x B, so A applies first.
    D3DXMATRIX operator*(const D3DXMATRIX& other) const;

    D3DXMATRIX& operator+=(const D3DXMATRIX& other);
    D3DXMATRIX& operator-=(const D3DXMATRIX& other);
    D3DXMATRIX& operator*=(float f);
    D3DXMATRIX& operator/=(float f);

    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const;
    D3DXMATRIX operator+(const D3DXMATRIX& other) const;
    D3DXMATRIX operator-(const D3DXMATRIX& other) const;
    D3DXMATRIX operator*(float f) const;
    D3DXMATRIX operator/(float f) const;
    // A scalar on the left forwards to matrix * f, so both orders give the same result.
    friend D3DXMATRIX operator*(float f, const D3DXMATRIX& matrix) { return matrix * f; }

    bool operator==(const D3DXMATRIX& other) const;
    bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};

// [SECTION] Quaternion, plane, colour

struct D3DXQUATERNION {
    D3DXQUATERNION() = default;
    // x, y and z form the vector part and w the scalar part, which is also the storage order. The
    // identity rotation is (0, 0, 0, 1).
    constexpr D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit D3DXQUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    // The rotation *this followed by q, through D3DXQuaternionMultiply.
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
    D3DXQUATERNION& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXQUATERNION& operator/=(float f) { float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; w *= inv; return *this; }

    D3DXQUATERNION operator+() const { return *this; }
    // Negates all four components. For a unit quaternion, -q stands for the same rotation as q.
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }
    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    D3DXQUATERNION operator*(float f) const { return D3DXQUATERNION(x * f, y * f, z * f, w * f); }
    D3DXQUATERNION operator/(float f) const { float inv = 1.0f / f; return D3DXQUATERNION(x * inv, y * inv, z * inv, w * inv); }
    friend D3DXQUATERNION operator*(float f, const D3DXQUATERNION& q) { return D3DXQUATERNION(f * q.x, f * q.y, f * q.z, f * q.w); }

    bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }

    // For a rotation by angle t about unit axis n, (x, y, z) = n sin(t/2) and w = cos(t/2). For
    // example, 180 degrees about z is (0, 0, 1, 0).
    float x, y, z, w;
};

// The plane a*x + b*y + c*z + d = 0, with normal (a, b, c). For example, the plane y = 2 is (0, 1,
// 0, -2).
struct D3DXPLANE {
    D3DXPLANE() = default;
    constexpr D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }

    D3DXPLANE operator+() const { return *this; }
    // Negating all four components gives the same set of points with the normal reversed, so
    // D3DXPlaneDotCoord changes sign.
    D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }

    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }

    float a, b, c, d;
};

struct D3DXCOLOR {
    D3DXCOLOR() = default;
    constexpr D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}
    // From packed ARGB, alpha in the top byte; each channel times 1/255.
    D3DXCOLOR(DWORD argb);
    explicit D3DXCOLOR(const float* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}

    // Packed ARGB, each channel clamped to 0..1 and rounded to the nearest of 256 steps.
    operator DWORD() const;
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    // Reinterprets r..a as the runtime's D3DCOLORVALUE. This relies on both being four floats in
    // r, g, b, a order, and writes through the reference change this colour.
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR& operator*=(float f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(float f) { float inv = 1.0f / f; r *= inv; g *= inv; b *= inv; a *= inv; return *this; }

    D3DXCOLOR operator+() const { return *this; }
    // Negates all four channels, alpha included, whereas D3DXColorNegative gives 1 - channel and
    // keeps alpha.
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(float f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
    D3DXCOLOR operator/(float f) const { float inv = 1.0f / f; return D3DXCOLOR(r * inv, g * inv, b * inv, a * inv); }
    friend D3DXCOLOR operator*(float f, const D3DXCOLOR& c) { return D3DXCOLOR(f * c.r, f * c.g, f * c.b, f * c.a); }

    bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

    // Channels in r, g, b, a order. The arithmetic here does not keep them in 0..1; only the DWORD
    // conversion clamps.
    float r, g, b, a;
};

// clang-format on

static_assert(sizeof(D3DXVECTOR2) == 8 && sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16);
// The float* conversions and reinterpret_casts above treat each type as a plain float array. These
// sizes (sixteen floats for a matrix, four for a quaternion or plane) rule out padding that would
// break them.
static_assert(sizeof(D3DXMATRIX) == 64 && sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXPLANE) == 16);
static_assert(sizeof(D3DXCOLOR) == 16);

// [SECTION] Inline helpers

inline float D3DXVec2LengthSq(const D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
// Squared length without the square root, which is enough for comparing lengths. For example, (3,
// 4, 0) gives 25.
inline float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
inline float D3DXVec4LengthSq(const D3DXVECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
inline float D3DXQuaternionLengthSq(const D3DXQUATERNION* q)
{
    return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}

// Zero for perpendicular vectors; for example, (1, 0, 0) and (0, 1, 0) give 0. For unit vectors it
// is the cosine of the angle between them.
inline float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
inline float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
// Since q and -q rotate alike, for unit quaternions a value near +1 or -1 means nearly the same
// rotation.
inline float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
// Ignores d and tests a direction against the normal. For example, normal (0, 1, 0) against
// direction (0, -1, 0) gives -1, heading toward the negative side.
inline float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v)
{
    return p->a * v->x + p->b * v->y + p->c * v->z;
}
// Zero on the plane, with the sign telling the side. With a unit normal it is the signed distance:
// plane (0, 1, 0, -2) and point (5, 3, 0) give 3 - 2 = 1.
inline float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v)
{
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// Builds the result in a temporary before storing it, because pOut may alias a or b and each
// component reads the other components of the inputs. For example, (1, 0, 0) x (0, 1, 0) = (0, 0,
// 1).
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *pOut = r;
    return pOut;
}

// pOut may alias a or b, because each output component reads only the same component of the
// inputs.
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    pOut->x = a->x - b->x;
    pOut->y = a->y - b->y;
    pOut->z = a->z - b->z;
    return pOut;
}

inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s)
{
    pOut->x = a->x + s * (b->x - a->x);
    pOut->y = a->y + s * (b->y - a->y);
    pOut->z = a->z + s * (b->z - a->z);
    return pOut;
}

// Negates the vector part; for a unit quaternion the result is the inverse rotation. Each output
// reads only its own input component, so pOut may alias q.
inline D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* q)
{
    pOut->x = -q->x;
    pOut->y = -q->y;
    pOut->z = -q->z;
    pOut->w = q->w;
    return pOut;
}

inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// [SECTION] Component helpers
//
// Plain functions of their inputs, component by component in single
// precision: each output component is computed from the inputs' same
// component, so the output may be any of the inputs. Lerp is
// a + s * (b - a); Minimize and Maximize take each component's smaller or
// larger value.

// clang-format off
inline float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2LengthSq(v)); }
// The square root of LengthSq; for example, (3, 4, 0) gives 5.
inline float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }
inline float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }
// A unit quaternion, which is what a pure rotation uses, has length 1.
inline float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionLengthSq(q)); }

inline float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
// The z component of the cross product of a and b in the plane: positive
// when b lies counter-clockwise of a.
inline float D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->y - a->y * b->x; }
// The full four-term dot. With w = 1 it equals D3DXPlaneDotCoord, and with w = 0 it equals
// D3DXPlaneDotNormal.
inline float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }

inline D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b) { pOut->x = a->x + b->x; pOut->y = a->y + b->y; return pOut; }
inline D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b) { pOut->x = a->x - b->x; pOut->y = a->y - b->y; return pOut; }
// When a < b is false the b component is taken, so ties and a NaN in either input both yield b's
// value. D3DXVec2Maximize and the other Minimize and Maximize helpers below use the same pattern.
inline D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b) { pOut->x = a->x < b->x ? a->x : b->x; pOut->y = a->y < b->y ? a->y : b->y; return pOut; }
inline D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b) { pOut->x = a->x > b->x ? a->x : b->x; pOut->y = a->y > b->y ? a->y : b->y; return pOut; }
inline D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* v, float s) { pOut->x = v->x * s; pOut->y = v->y * s; return pOut; }
inline D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) { pOut->x = a->x + s * (b->x - a->x); pOut->y = a->y + s * (b->y - a->y); return pOut; }

inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { pOut->x = a->x + b->x; pOut->y = a->y + b->y; pOut->z = a->z + b->z; return pOut; }
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { pOut->x = a->x < b->x ? a->x : b->x; pOut->y = a->y < b->y ? a->y : b->y; pOut->z = a->z < b->z ? a->z : b->z; return pOut; }
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b) { pOut->x = a->x > b->x ? a->x : b->x; pOut->y = a->y > b->y ? a->y : b->y; pOut->z = a->z > b->z ? a->z : b->z; return pOut; }
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* v, float s) { pOut->x = v->x * s; pOut->y = v->y * s; pOut->z = v->z * s; return pOut; }

inline D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { pOut->x = a->x + b->x; pOut->y = a->y + b->y; pOut->z = a->z + b->z; pOut->w = a->w + b->w; return pOut; }
inline D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { pOut->x = a->x - b->x; pOut->y = a->y - b->y; pOut->z = a->z - b->z; pOut->w = a->w - b->w; return pOut; }
inline D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { pOut->x = a->x < b->x ? a->x : b->x; pOut->y = a->y < b->y ? a->y : b->y; pOut->z = a->z < b->z ? a->z : b->z; pOut->w = a->w < b->w ? a->w : b->w; return pOut; }
inline D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b) { pOut->x = a->x > b->x ? a->x : b->x; pOut->y = a->y > b->y ? a->y : b->y; pOut->z = a->z > b->z ? a->z : b->z; pOut->w = a->w > b->w ? a->w : b->w; return pOut; }
inline D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* v, float s) { pOut->x = v->x * s; pOut->y = v->y * s; pOut->z = v->z * s; pOut->w = v->w * s; return pOut; }
inline D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) { pOut->x = a->x + s * (b->x - a->x); pOut->y = a->y + s * (b->y - a->y); pOut->z = a->z + s * (b->z - a->z); pOut->w = a->w + s * (b->w - a->w); return pOut; }

inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) { pOut->x = 0; pOut->y = 0; pOut->z = 0; pOut->w = 1; return pOut; }
// Exact comparisons: the identity and nothing near it.
inline bool D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) { return q->x == 0 && q->y == 0 && q->z == 0 && q->w == 1; }
// Checks all sixteen entries exactly: 1 on the diagonal and 0 elsewhere. -0.0f passes because it
// compares equal to 0, but any rounding residue fails.
inline bool D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m->m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

// Colours: alpha is kept by Negative and treated as the other channels by the rest.
inline D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* c) { pOut->r = 1.0f - c->r; pOut->g = 1.0f - c->g; pOut->b = 1.0f - c->b; pOut->a = c->a; return pOut; }
inline D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* a, const D3DXCOLOR* b) { pOut->r = a->r + b->r; pOut->g = a->g + b->g; pOut->b = a->b + b->b; pOut->a = a->a + b->a; return pOut; }
inline D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* a, const D3DXCOLOR* b) { pOut->r = a->r - b->r; pOut->g = a->g - b->g; pOut->b = a->b - b->b; pOut->a = a->a - b->a; return pOut; }
// Does not clamp. Channels above 1 remain until the colour is packed to a DWORD, where operator
// DWORD clamps them.
inline D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* c, float s) { pOut->r = c->r * s; pOut->g = c->g * s; pOut->b = c->b * s; pOut->a = c->a * s; return pOut; }
// Multiplies channel by channel. For example, (1, 0.5, 0, 1) with (0.5, 0.5, 0.5, 1) gives (0.5,
// 0.25, 0, 1).
inline D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* a, const D3DXCOLOR* b) { pOut->r = a->r * b->r; pOut->g = a->g * b->g; pOut->b = a->b * b->b; pOut->a = a->a * b->a; return pOut; }
// Interpolates alpha like the colour channels. For example, s = 0.25 from a red of 0 to a red of 1
// gives 0.25.
inline D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) { pOut->r = a->r + s * (b->r - a->r); pOut->g = a->g + s * (b->g - a->g); pOut->b = a->b + s * (b->b - a->b); pOut->a = a->a + s * (b->a - a->a); return pOut; }
// clang-format on
