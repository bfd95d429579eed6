/*
 * Checks the D3DX matrix functions and the D3DXMATRIX operators against a double-precision oracle
 * kept in the anonymous namespace: cofactor determinant, adjugate inverse, a point transform that
 * divides by w, and Rodrigues rotation. Each test builds a float matrix through the library and
 * compares it either exactly (EXPECT_EQ or sameBits), where the inputs keep float arithmetic
 * exact, or with a tolerance relative to the larger of the expected value and 1. Points are row
 * vectors multiplied on the left, so in a product A x B the matrix A acts first. Output matrices
 * usually start as the -7 sentinel, so an element left unwritten shows up.
 */
#include <d3dx/matrix.h>
#include <d3dx/quaternion.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// [SECTION] Double-precision oracle

using Mat = std::array<std::array<double, 4>, 4>;
using Vec = std::array<double, 3>;

// Widening float to double is exact, so the oracle starts from exactly the values the library
// sees.
Mat toDouble(const D3DXMATRIX& m)
{
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = m.m[i][j];
    return r;
}

// Row-times-column product; r is zero-initialised by the braces so each += sum starts from 0.
Mat multiply(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Determinant of the 3x3 minor left after deleting skip_row and skip_col. The two loops collect
// the remaining indices in ascending order, e.g. skip_row 0 and skip_col 2 give rows {1, 2, 3} and
// cols {0, 1, 3}, and the minor is then expanded along its first row.
double det3(const Mat& m, int skip_row, int skip_col)
{
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != skip_row)
            rows[n++] = i;
    for (int j = 0, n = 0; j < 4; ++j)
        if (j != skip_col)
            cols[n++] = j;
    auto e = [&](int i, int j) { return m[rows[i]][cols[j]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

// Plain cofactor expansion along the first row.
double determinant(const Mat& m)
{
    double d = 0;
    // The sign alternates +, -, +, - across the columns, so j = 1 contributes -m[0][1] times its
    // minor.
    for (int j = 0; j < 4; ++j)
        d += (j % 2 == 0 ? 1 : -1) * m[0][j] * det3(m, 0, j);
    return d;
}

// Adjugate over determinant.
Mat inverse(const Mat& m)
{
    // Called here only with invertible matrices; a zero d would fill r with infinities or NaN.
    double d = determinant(m);
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = ((i + j) % 2 == 0 ? 1 : -1) * det3(m, j, i) / d;
    return r;
}

// The point p (w = 1) times M, divided by the resulting w.
Vec transformPoint(const D3DXMATRIX& matrix, const Vec& p)
{
    Mat m = toDouble(matrix);
    double r[4];
    // r[j] is the row vector (p, 1) times column j; r[3] is w. With a last column of (0, 0, 0, 1)
    // w is 1 and the division changes nothing; shadow matrices give other w values, and the
    // division performs the projection.
    for (int j = 0; j < 4; ++j)
        r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector would give 1 / 0 and NaN components; every call here passes a nonzero vector.
Vec normalized(const Vec& a) { return scale(a, 1 / std::sqrt(dot(a, a))); }

// Rodrigues' formula: p turned by angle about the unit axis, counter-clockwise
// when the axis points at the viewer (x towards y for the z axis).
Vec rotate(const Vec& p, const Vec& unit_axis, double angle)
{
    // The three terms are p cos, (axis x p) sin and the axis times (axis . p)(1 - cos). Example: p
    // = (1, 0, 0) about z by pi / 2 gives c = 0, s = 1, axis x p = (0, 1, 0), so the result is (0,
    // 1, 0).
    double c = std::cos(angle), s = std::sin(angle);
    return add(add(scale(p, c), scale(cross(unit_axis, p), s)), scale(unit_axis, dot(unit_axis, p) * (1 - c)));
}

// An oracle rotation shared by rotate and toQuaternion; both rely on axis having length 1.
struct AxisAngle {
    Vec axis; // unit
    double angle;
};

D3DXQUATERNION toQuaternion(const AxisAngle& r)
{
    // Half-angle form (axis sin(angle / 2), cos(angle / 2)), a unit quaternion for a unit axis;
    // each component is rounded to float once, at the end.
    double s = std::sin(r.angle / 2);
    return D3DXQUATERNION(float(r.axis[0] * s), float(r.axis[1] * s), float(r.axis[2] * s),
                          float(std::cos(r.angle / 2)));
}

// Single-precision results against double expectations: a tolerance relative
// to the larger of the value and 1.
void expectClose(double expected, float actual, double relative = 1e-6)
{
    // Example: expected 1000 allows 1e-3 with the default, while expected 0.001 allows 1e-6, an
    // absolute bound, since max picks 1.
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::fabs(expected)));
}

void expectMatrixNear(const Mat& expected, const D3DXMATRIX& actual, double relative = 1e-6)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The trace prints 1-based indices, matching the _11 to _44 element names.
            SCOPED_TRACE(testing::Message() << "element (" << i + 1 << ", " << j + 1 << ")");
            expectClose(expected[i][j], actual.m[i][j], relative);
        }
}

void expectPointNear(const Vec& expected, const Vec& actual, double tolerance = 1e-5)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance * std::max(1.0, std::fabs(expected[k]))) << "component " << k;
}

// Compares raw bytes, so unlike == it separates +0 from -0 and finds a NaN equal to an identical
// NaN; used where two paths must give bit-for-bit the same result.
bool sameBits(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Output matrices start as this, so an element a builder never writes stays -7, and after a
// failing call sameBits against a fresh sentinel shows nothing was written.
D3DXMATRIX sentinel() { return D3DXMATRIX(-7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7); }

// Every element distinct, no zeros, not symmetric: a transposed index shows.
const D3DXMATRIX kA(2, -1, 0.5f, 3,  //
                    1, 4, -2, 0.25f, //
                    -3, 3, 5, -1,    //
                    -2, 1, 1.5f, 1);
const D3DXMATRIX kB(0.5f, 2, -1, 1,  //
                    3, -0.75f, 1, 2, //
                    1, 1, 4, -2,     //
                    6, -3, 0.5f, 1);

// [SECTION] Products

TEST(MatrixMultiply, MatchesTheRowTimesColumnProduct)
{
    D3DXMATRIX out;
    // The return value must be the output pointer itself.
    EXPECT_EQ(D3DXMatrixMultiply(&out, &kA, &kB), &out);
    // Quarters and halves: every product and sum is exact in single precision.
    Mat expected = multiply(toDouble(kA), toDouble(kB));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out.m[i][j], expected[i][j]) << i << ", " << j;

    // A x B applies A first: scale then translate moves (1, 1, 1) to (3, 4, 5).
    D3DXMATRIX s, t;
    // (1, 1, 1) scaled by 2 is (2, 2, 2), then translated by (1, 2, 3) gives (3, 4, 5); the
    // reverse order would give (4, 6, 8).
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixMultiply(&out, &s, &t);
    expectPointNear({3, 4, 5}, transformPoint(out, {1, 1, 1}));
}

TEST(MatrixMultiply, OutputMayBeEitherOrBothInputs)
{
    D3DXMATRIX expected;
    D3DXMatrixMultiply(&expected, &kA, &kB);

    D3DXMATRIX a = kA, b = kB;
    // The result must match the separate-output product bit for bit, so an implementation that
    // overwrote an input element before reading it would fail.
    EXPECT_EQ(D3DXMatrixMultiply(&a, &a, &b), &a);
    EXPECT_TRUE(sameBits(a, expected)) << "output is the first input";

    a = kA;
    D3DXMatrixMultiply(&b, &a, &b);
    EXPECT_TRUE(sameBits(b, expected)) << "output is the second input";

    D3DXMATRIX square;
    D3DXMatrixMultiply(&square, &kA, &kA);
    a = kA;
    // All three pointers name the same matrix.
    D3DXMatrixMultiply(&a, &a, &a);
    EXPECT_TRUE(sameBits(a, square)) << "A x A in place";
}

TEST(MatrixMultiply, TransposeFormIsTheTransposedProduct)
{
    D3DXMATRIX out;
    EXPECT_EQ(D3DXMatrixMultiplyTranspose(&out, &kA, &kB), &out);
    Mat product = multiply(toDouble(kA), toDouble(kB));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out.m[j][i], product[i][j]) << i << ", " << j;

    D3DXMATRIX a = kA, b = kB;
    D3DXMatrixMultiplyTranspose(&a, &a, &b);
    EXPECT_TRUE(sameBits(a, out)) << "output is the first input";
    a = kA;
    D3DXMatrixMultiplyTranspose(&b, &a, &b);
    EXPECT_TRUE(sameBits(b, out)) << "output is the second input";
}

TEST(MatrixTranspose, OutOfPlaceAndInPlace)
{
    // The sentinel shows that every element is written, diagonal included.
    D3DXMATRIX out = sentinel();
    EXPECT_EQ(D3DXMatrixTranspose(&out, &kA), &out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out.m[i][j], kA.m[j][i]) << i << ", " << j;

    D3DXMATRIX in_place = kA;
    // In place, each off-diagonal pair must be swapped; copying one triangle over the other would
    // lose half the elements.
    EXPECT_EQ(D3DXMatrixTranspose(&in_place, &in_place), &in_place);
    EXPECT_TRUE(sameBits(in_place, out));
}

// [SECTION] Determinant and inverse

TEST(MatrixDeterminant, MatchesCofactorExpansion)
{
    struct Case {
        const char* what;
        D3DXMATRIX m;
    };
    // Expected values: identity 1, diagonal 120, the row swap -1, the four-cycle permutation
    // (three transpositions) -1, the upper triangular 3 * -2 * 0.5 * 4 = -12, and the repeated row
    // 0.
    const Case cases[] = {
        {"identity", D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"diagonal", D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5)},
        {"two rows swapped", D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"odd cycle in the last column", D3DXMATRIX(0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)},
        {"upper triangular", D3DXMATRIX(3, 7, -2, 5, 0, -2, 4, 1, 0, 0, 0.5f, 9, 0, 0, 0, 4)},
        {"repeated row", D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 3)},
        {"general A", kA},
        {"general B", kB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Small integers and halves: the float result is exact.
        EXPECT_EQ(D3DXMatrixDeterminant(&c.m), determinant(toDouble(c.m)));
    }
}

TEST(MatrixInverse, MatchesTheAdjugateOverTheDeterminant)
{
    struct Case {
        const char* what;
        D3DXMATRIX m;
    };
    const Case cases[] = {
        {"general A", kA},
        {"general B", kB},
        {"scale and translate", D3DXMATRIX(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, -3, 7, 1)},
        {"permutation", D3DXMATRIX(0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0)},
        // det 1e-36: small, but its reciprocal is still finite.
        {"tiny but invertible", D3DXMATRIX(1e-12f, 0, 0, 0, 0, 1e-12f, 0, 0, 0, 0, 1e-12f, 0, 0, 0, 0, 1)},
        {"projective row", D3DXMATRIX(1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 1, 3, 2, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mat expected = inverse(toDouble(c.m));

        D3DXMATRIX out = sentinel();
        // 123 is not any case's determinant, so a match proves pDeterminant was written.
        float det = 123;
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, &c.m), &out);
        // The tolerance is relative to |det| alone, so for the tiny case, det about 1e-36, the
        // bound is about 1e-42.
        EXPECT_NEAR(det, determinant(toDouble(c.m)), 1e-6 * std::fabs(determinant(toDouble(c.m))));
        // 1e-5 relative per element; for the tiny case the inverse entries are about 1e12, so the
        // bound is about 1e7 there.
        expectMatrixNear(expected, out, 1e-5);

        // M x inverse is the identity.
        Mat product = multiply(toDouble(c.m), toDouble(out));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-5) << i << ", " << j;

        // No determinant pointer: same result.
        D3DXMATRIX again;
        // A null pDeterminant is accepted and must not change the inverse bits.
        EXPECT_EQ(D3DXMatrixInverse(&again, nullptr, &c.m), &again);
        EXPECT_TRUE(sameBits(again, out));

        // In place.
        D3DXMATRIX in_place = c.m;
        // Output and input alias; the inverse must still match the separate-output result bit for
        // bit.
        EXPECT_EQ(D3DXMatrixInverse(&in_place, nullptr, &in_place), &in_place);
        EXPECT_TRUE(sameBits(in_place, out));
    }
}

TEST(MatrixInverse, SingularReturnsNullButStillReportsTheDeterminant)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        D3DXMATRIX m;
        double det; // expected value written through pDeterminant; NaN: not a number
    };
    // The dependent rows hold because (3, 2, 4, 9) = (1, 2, 3, 4) + (2, 0, 1, 5). The expected
    // tiny determinant rounds 1e-13 to float first, as the matrix does, then multiplies in double.
    const Case cases[] = {
        {"zero", D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0},
        // The third row is the sum of the first two; small integers keep it exact.
        {"dependent rows", D3DXMATRIX(1, 2, 3, 4, 2, 0, 1, 5, 3, 2, 4, 9, 7, 1, 1, 2), 0},
        {"zero column", D3DXMATRIX(1, 0, 3, 4, 2, 0, 1, 5, 6, 0, 4, 9, 7, 0, 1, 2), 0},
        // det = 1e-39, a denormal: 1/det overflows to infinity.
        {"reciprocal not finite", D3DXMATRIX(1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1),
         double(1e-13f) * 1e-13f * 1e-13f},
        {"not a number", D3DXMATRIX(1, 0, 0, 0, 0, nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX out = sentinel();
        float det = 123;
        // Failure is a null return, yet det is still written.
        EXPECT_EQ(D3DXMatrixInverse(&out, &det, &c.m), nullptr);
        EXPECT_TRUE(sameBits(out, sentinel())) << "output written";
        // NaN equals nothing, so it needs isnan; otherwise the bound is 1e-5 times c.det, which is
        // zero for the three zero cases, so the reported determinant must be exactly 0 there.
        if (std::isnan(c.det))
            EXPECT_TRUE(std::isnan(det));
        else
            EXPECT_NEAR(det, c.det, 1e-5 * c.det);

        // The null-determinant path must also leave the output untouched on failure.
        EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &c.m), nullptr);
        EXPECT_TRUE(sameBits(out, sentinel())) << "output written";

        // In place, the matrix survives.
        D3DXMATRIX in_place = c.m;
        EXPECT_EQ(D3DXMatrixInverse(&in_place, nullptr, &in_place), nullptr);
        // Output and input alias, so an untouched output means the input matrix is unchanged.
        EXPECT_TRUE(sameBits(in_place, c.m));
    }
}

// [SECTION] Transform builders

TEST(MatrixBuilders, ScalingAndTranslation)
{
    D3DXMATRIX m = sentinel();
    EXPECT_EQ(D3DXMatrixScaling(&m, 2, -3, 0.5f), &m);
    // EXPECT_EQ uses the matrix ==, which compares each float exactly.
    EXPECT_EQ(m, D3DXMATRIX(2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1));

    m = sentinel();
    EXPECT_EQ(D3DXMatrixTranslation(&m, 4, -5, 6), &m);
    // The offsets sit at float indices 12, 13 and 14.
    const float* f = m;
    EXPECT_EQ(f[12], 4.0f);
    EXPECT_EQ(f[13], -5.0f);
    EXPECT_EQ(f[14], 6.0f);
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, -5, 6, 1));
    expectPointNear({4, -5, 6}, transformPoint(m, {0, 0, 0}));
    // (1, 2, 3) + (4, -5, 6) = (5, -3, 9).
    expectPointNear({5, -3, 9}, transformPoint(m, {1, 2, 3}));
}

TEST(MatrixBuilders, AxisRotationsTurnCounterClockwiseAboutTheirAxis)
{
    struct Case {
        const char* what;
        // Matches the one-angle builder signature, so each case stores the library function
        // directly.
        D3DXMATRIX* (*build)(D3DXMATRIX*, float);
        Vec axis;
    };
    const Case cases[] = {
        {"RotationX", D3DXMatrixRotationX, {1, 0, 0}},
        {"RotationY", D3DXMatrixRotationY, {0, 1, 0}},
        {"RotationZ", D3DXMatrixRotationZ, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Covers a negative angle, a quarter turn and 4.0, beyond a half turn.
        for (float angle : {0.3f, -2.0f, D3DX_PI / 2, 4.0f}) {
            SCOPED_TRACE(testing::Message() << c.what << " angle " << angle);
            D3DXMATRIX m = sentinel();
            EXPECT_EQ(c.build(&m, angle), &m);
            // The unit vectors check each row of the 3x3 block; (1, -2, 3) mixes all of them.
            for (Vec p : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{1, -2, 3}})
                expectPointNear(rotate(p, c.axis, angle), transformPoint(m, p), 1e-6);
            // The last column must be (0, 0, 0, 1), so w stays 1 and the rotation stays affine.
            EXPECT_EQ(m._14, 0.0f);
            EXPECT_EQ(m._24, 0.0f);
            EXPECT_EQ(m._34, 0.0f);
            EXPECT_EQ(m._44, 1.0f);
        }
    }
}

TEST(MatrixBuilders, RotationAxisNormalisesTheAxis)
{
    const float angle = 0.7f;
    struct Case {
        const char* what;
        D3DXVECTOR3 axis;
        D3DXMATRIX* (*same_as)(D3DXMATRIX*, float);
        float sameAngle;
    };
    // Negating the axis turns the other way, hence -angle for the backward z axis.
    const Case cases[] = {
        {"(0, 2, 0) is RotationY", {0, 2, 0}, D3DXMatrixRotationY, angle},
        {"(5, 0, 0) is RotationX", {5, 0, 0}, D3DXMatrixRotationX, angle},
        {"(0, 0, -0.5) is RotationZ backwards", {0, 0, -0.5f}, D3DXMatrixRotationZ, -angle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX m = sentinel(), expected;
        EXPECT_EQ(D3DXMatrixRotationAxis(&m, &c.axis, angle), &m);
        c.same_as(&expected, c.sameAngle);
        // Normalising the axis adds float rounding, so the bound is a few units in the last place
        // rather than exact.
        expectMatrixNear(toDouble(expected), m, 4e-7);
    }

    // A general axis against Rodrigues; the axis itself stays put.
    D3DXVECTOR3 axis(1, 2, 3);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, angle);
    // The oracle normalises the same axis in double.
    Vec unit = normalized({1, 2, 3});
    for (Vec p : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{-4, 0.5, 2}})
        expectPointNear(rotate(p, unit, angle), transformPoint(m, p), 1e-6);
    // Points on the axis are fixed by any rotation about it.
    expectPointNear({1, 2, 3}, transformPoint(m, {1, 2, 3}), 1e-6);

    // A zero axis stays zero: only the cosine terms remain.
    D3DXVECTOR3 zero(0, 0, 0);
    D3DXMatrixRotationAxis(&m, &zero, angle);
    float c = std::cos(angle);
    // The diagonal must equal the float cosine under ==, so the library's cosine has to round to
    // the same float as std::cos.
    EXPECT_EQ(m, D3DXMATRIX(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1));

    // The caller's axis is not changed.
    EXPECT_EQ(axis, D3DXVECTOR3(1, 2, 3));
}

TEST(MatrixBuilders, RotationQuaternionMatchesTheAxisAngleRotation)
{
    // Includes axes off the coordinate axes and 3.1, close to a half turn; the axes are unit in
    // double and rounded only inside toQuaternion.
    const AxisAngle rotations[] = {
        {{0, 0, 1}, 0.5},
        {{1, 0, 0}, -1.2},
        {normalized({1, -2, 0.5}), 2.5},
        {normalized({-3, 1, 1}), 3.1},
    };
    for (const AxisAngle& r : rotations) {
        SCOPED_TRACE(testing::Message() << "angle " << r.angle);
        D3DXQUATERNION q = toQuaternion(r);
        D3DXMATRIX m = sentinel();
        EXPECT_EQ(D3DXMatrixRotationQuaternion(&m, &q), &m);
        for (Vec p : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{2, -1, 0.5}})
            expectPointNear(rotate(p, r.axis, r.angle), transformPoint(m, p), 1e-6);
    }

    // The identity quaternion gives the identity exactly.
    D3DXQUATERNION identity(0, 0, 0, 1);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &identity);
    // Exact: with x, y and z zero every off-diagonal term vanishes.
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));

    // The quaternion is used as given, not normalised: (2, 0, 0, 0) gives
    // 1 - 2 * 4 = -7 on the y and z diagonal.
    D3DXQUATERNION long_q(2, 0, 0, 0);
    D3DXMatrixRotationQuaternion(&m, &long_q);
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, -7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1));
}

TEST(MatrixBuilders, YawPitchRollAppliesRollThenPitchThenYaw)
{
    struct Case {
        float yaw, pitch, roll;
    };
    // The first three cases turn one angle at a time; the last two combine all three.
    const Case cases[] = {{0.3f, 0, 0}, {0, -0.8f, 0}, {0, 0, 1.1f}, {0.4f, 0.7f, -1.3f}, {2.5f, -0.2f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll);
        D3DXMATRIX m = sentinel();
        EXPECT_EQ(D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll), &m);
        for (Vec p : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}}) {
            // The innermost call applies roll about z, then pitch about x, then yaw about y.
            Vec expected = rotate(rotate(rotate(p, {0, 0, 1}, c.roll), {1, 0, 0}, c.pitch), {0, 1, 0}, c.yaw);
            expectPointNear(expected, transformPoint(m, p), 1e-6);
        }
        // Both the last column and the translation row must be empty: a pure rotation.
        EXPECT_EQ(m._14, 0.0f);
        EXPECT_EQ(m._24, 0.0f);
        EXPECT_EQ(m._34, 0.0f);
        EXPECT_EQ(m._41, 0.0f);
        EXPECT_EQ(m._42, 0.0f);
        EXPECT_EQ(m._43, 0.0f);
        EXPECT_EQ(m._44, 1.0f);
    }
}

// [SECTION] Composite transforms

// What D3DXMatrixTransformation does to a point, step by step: scale about
// the scaling centre in the frame of the scaling rotation, rotate about the
// rotation centre, then translate. Null arguments are left out.
struct TransformationArgs {
    // Each pointer mirrors the library argument in the same order; null means the argument is left
    // out.
    const Vec* scalingCenter;
    const AxisAngle* scalingRotation;
    const Vec* scaling;
    const Vec* rotationCenter;
    const AxisAngle* rotation;
    const Vec* translation;
};

Vec transformationOracle(const TransformationArgs& a, Vec p)
{
    if (a.scaling) {
        // The scaling centre only applies with a scaling rotation.
        Vec center = (a.scalingRotation && a.scalingCenter) ? *a.scalingCenter : Vec{0, 0, 0};
        // The point is moved into the scaling rotation's frame (rotate by -angle), scaled along
        // that frame's axes, rotated back and moved back by the centre.
        p = sub(p, center);
        if (a.scalingRotation)
            p = rotate(p, a.scalingRotation->axis, -a.scalingRotation->angle);
        p = {p[0] * (*a.scaling)[0], p[1] * (*a.scaling)[1], p[2] * (*a.scaling)[2]};
        if (a.scalingRotation)
            p = rotate(p, a.scalingRotation->axis, a.scalingRotation->angle);
        p = add(p, center);
    }
    if (a.rotation) {
        Vec center = a.rotationCenter ? *a.rotationCenter : Vec{0, 0, 0};
        // Rotation about a centre: shift the centre to the origin, rotate, shift back; without a
        // rotation the rotation centre is ignored.
        p = add(rotate(sub(p, center), a.rotation->axis, a.rotation->angle), center);
    }
    if (a.translation)
        p = add(p, *a.translation);
    return p;
}

// Each component is rounded to float once, the same input the library gets.
D3DXVECTOR3 toFloat(const Vec& v) { return D3DXVECTOR3(float(v[0]), float(v[1]), float(v[2])); }

TEST(MatrixTransformation, EveryCombinationOfArgumentsMovesPointsAsComposed)
{
    const Vec scaling_center{1, -2, 0.5}, scaling{2, 0.5, -3}, rotation_center{-1, 3, 2}, translation{5, -6, 7};
    const AxisAngle scaling_rotation{normalized({1, 1, 0}), 0.6};
    const AxisAngle rotation{normalized({0, -1, 2}), -1.1};

    const D3DXVECTOR3 f_scaling_center = toFloat(scaling_center), f_scaling = toFloat(scaling),
                      f_rotation_center = toFloat(rotation_center), f_translation = toFloat(translation);
    const D3DXQUATERNION q_scaling_rotation = toQuaternion(scaling_rotation), q_rotation = toQuaternion(rotation);

    // All 64 ways of leaving arguments out.
    for (int mask = 0; mask < 64; ++mask) {
        // Bit 1 is the scaling centre, 2 the scaling rotation, 4 the scaling, 8 the rotation
        // centre, 16 the rotation and 32 the translation; e.g. mask 20 gives scaling and rotation
        // without centres.
        SCOPED_TRACE(testing::Message() << "arguments given (bit mask) " << mask);
        TransformationArgs args{
            (mask & 1) ? &scaling_center : nullptr, (mask & 2) ? &scaling_rotation : nullptr,
            (mask & 4) ? &scaling : nullptr,        (mask & 8) ? &rotation_center : nullptr,
            (mask & 16) ? &rotation : nullptr,      (mask & 32) ? &translation : nullptr,
        };
        D3DXMATRIX m = sentinel();
        // The same mask picks the float arguments, so the library and the oracle see the same null
        // pattern.
        EXPECT_EQ(D3DXMatrixTransformation(&m, (mask & 1) ? &f_scaling_center : nullptr,
                                           (mask & 2) ? &q_scaling_rotation : nullptr,
                                           (mask & 4) ? &f_scaling : nullptr, (mask & 8) ? &f_rotation_center : nullptr,
                                           (mask & 16) ? &q_rotation : nullptr, (mask & 32) ? &f_translation : nullptr),
                  &m);
        // The origin is included so the translation and the centre offsets show directly.
        for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{-2, 3, 4}})
            expectPointNear(transformationOracle(args, p), transformPoint(m, p));
        // Whatever the combination, the result must stay affine.
        EXPECT_EQ(m._14, 0.0f);
        EXPECT_EQ(m._24, 0.0f);
        EXPECT_EQ(m._34, 0.0f);
        EXPECT_EQ(m._44, 1.0f);
    }
}

TEST(MatrixTransformation, ScalingCentreWithoutScalingRotationIsThePlainScaling)
{
    D3DXVECTOR3 center(4, -5, 6), scaling(2, 3, 0.5f);
    D3DXMATRIX m, expected;
    D3DXMatrixTransformation(&m, &center, nullptr, &scaling, nullptr, nullptr, nullptr);
    D3DXMatrixScaling(&expected, 2, 3, 0.5f);
    // Bit for bit the plain scaling matrix: without a scaling rotation the centre has no effect at
    // all.
    EXPECT_TRUE(sameBits(m, expected));

    // No scaling: the centre and scaling rotation are not used either.
    D3DXQUATERNION spin(0, 0, 1, 0);
    D3DXMatrixTransformation(&m, &center, &spin, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(MatrixTransformation, CentresStayFixed)
{
    // Scaling about a centre with a scaling rotation leaves the centre where
    // it is; so does rotating about a rotation centre.
    D3DXVECTOR3 scaling_center(1, 2, 3), scaling(3, 0.5f, 2), rotation_center(-4, 0, 2);
    D3DXQUATERNION q = toQuaternion({normalized({1, 2, 2}), 0.9});
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &scaling_center, &q, &scaling, nullptr, nullptr, nullptr);
    // Scaling about its own centre in any frame leaves the centre where it is.
    expectPointNear({1, 2, 3}, transformPoint(m, {1, 2, 3}));
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &rotation_center, &q, nullptr);
    expectPointNear({-4, 0, 2}, transformPoint(m, {-4, 0, 2}));
}

TEST(MatrixAffineTransformation, ScalesRotatesAboutTheCentreAndTranslates)
{
    const Vec rotation_center{-1, 3, 2}, translation{5, -6, 7};
    const AxisAngle rotation{normalized({2, -1, 1}), 0.8};
    const D3DXVECTOR3 f_center = toFloat(rotation_center), f_translation = toFloat(translation);
    const D3DXQUATERNION q = toQuaternion(rotation);
    const float s = 2.5f;

    // Bit 1 is the rotation centre, 2 the rotation and 4 the translation; the uniform scale is
    // always given.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(testing::Message() << "arguments given (bit mask) " << mask);
        D3DXMATRIX m = sentinel();
        EXPECT_EQ(D3DXMatrixAffineTransformation(&m, s, (mask & 1) ? &f_center : nullptr, (mask & 2) ? &q : nullptr,
                                                 (mask & 4) ? &f_translation : nullptr),
                  &m);
        for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{-2, 3, 4}}) {
            Vec expected = scale(p, s);
            if (mask & 2) {
                // As in the oracle, the centre only matters when there is a rotation.
                Vec center = (mask & 1) ? rotation_center : Vec{0, 0, 0};
                expected = add(rotate(sub(expected, center), rotation.axis, rotation.angle), center);
            }
            if (mask & 4)
                expected = add(expected, translation);
            expectPointNear(expected, transformPoint(m, p));
        }
    }

    D3DXMATRIX m;
    D3DXMatrixAffineTransformation(&m, s, nullptr, nullptr, nullptr);
    // All optional arguments null: exactly the uniform scaling.
    EXPECT_EQ(m, D3DXMATRIX(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1));
}

// [SECTION] Shadow and reflection

TEST(MatrixShadow, ProjectsPointsOntoThePlaneAwayFromTheLight)
{
    struct Case {
        const char* what;
        D3DXVECTOR4 light;
        D3DXPLANE plane; // not normalised: the builder normalises it
    };
    // w = 1 marks a point light, w = 0 a directional light whose xyz is the direction.
    const Case cases[] = {
        {"point light over the ground", {0, 10, 0, 1}, {0, 2, 0, 0}},
        {"point light, tilted plane", {3, 8, -2, 1}, {1, 2, -0.5f, 3}},
        {"directional light", {1, 2, 0.5f, 0}, {0, 1, 0, 1}},
        {"directional light, tilted plane", {-0.5f, 3, 1, 0}, {0.2f, 1, 0.3f, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX m = sentinel();
        EXPECT_EQ(D3DXMatrixShadow(&m, &c.light, &c.plane), &m);

        // Dividing both the normal and d by the same length leaves the plane unchanged and makes n
        // . x + d the signed distance.
        Vec n{c.plane.a, c.plane.b, c.plane.c};
        double length = std::sqrt(dot(n, n));
        n = scale(n, 1 / length);
        double d = c.plane.d / length;
        Vec light{c.light.x, c.light.y, c.light.z};

        for (Vec p : {Vec{1, 2, 3}, Vec{-2, 0.5, 1}, Vec{0, 4, 0}}) {
            SCOPED_TRACE(testing::Message() << "point " << p[0] << ", " << p[1] << ", " << p[2]);
            // Where the ray from the light through p (or along the light's
            // direction through p) meets the plane.
            Vec direction = c.light.w != 0 ? sub(p, light) : light;
            // t solves n . (p + t direction) + d = 0. Example, first case: n = (0, 1, 0), d = 0, p
            // = (1, 2, 3), direction (1, -8, 3), t = 0.25, giving (1.25, 0, 3.75).
            double t = -(dot(n, p) + d) / dot(n, direction);
            Vec expected = add(p, scale(direction, t));
            // The shadow matrix is projective, so transformPoint's division by w does the
            // projection.
            Vec shadow = transformPoint(m, p);
            expectPointNear(expected, shadow, 1e-5);
            // A separate check that the shadow lies on the plane, independent of the expected
            // point.
            EXPECT_NEAR(dot(n, shadow) + d, 0.0, 1e-4);
        }
    }
}

TEST(MatrixReflect, MirrorsPointsInTheNormalisedPlane)
{
    const D3DXPLANE planes[] = {
        {0, 1, 0, -1},    // y = 1
        {0, 4, 0, -4},    // the same, not normalised
        {1, -2, 2, 3},    // tilted
        {-0.5f, 0, 0, 0}, // x = 0, normal pointing back
    };
    for (const D3DXPLANE& plane : planes) {
        SCOPED_TRACE(testing::Message() << "plane " << plane.a << ", " << plane.b << ", " << plane.c << ", "
                                        << plane.d);
        D3DXMATRIX m = sentinel();
        EXPECT_EQ(D3DXMatrixReflect(&m, &plane), &m);
        // A reflection is affine: the last column must be (0, 0, 0, 1).
        EXPECT_EQ(m._14, 0.0f);
        EXPECT_EQ(m._24, 0.0f);
        EXPECT_EQ(m._34, 0.0f);
        EXPECT_EQ(m._44, 1.0f);

        Vec n{plane.a, plane.b, plane.c};
        double length = std::sqrt(dot(n, n));
        n = scale(n, 1 / length);
        double d = plane.d / length;
        for (Vec p : {Vec{3, 5, 7}, Vec{0, 0, 0}, Vec{-1, 2, -3}}) {
            // p minus twice its signed distance along the unit normal. Example for y = 1: (-1, 2,
            // -3) is at distance 1, giving (-1, 0, -3).
            Vec expected = sub(p, scale(n, 2 * (dot(n, p) + d)));
            expectPointNear(expected, transformPoint(m, p));
        }

        // Reflecting twice gives the identity back.
        D3DXMATRIX twice;
        D3DXMatrixMultiply(&twice, &m, &m);
        // Reflecting twice restores every point, so the square must be the identity.
        expectMatrixNear(toDouble(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)), twice, 1e-6);
    }

    // y = 1 exactly: (3, 5, 7) goes to (3, -3, 7).
    D3DXPLANE y1(0, 1, 0, -1);
    D3DXMATRIX m;
    D3DXMatrixReflect(&m, &y1);
    // _22 = 1 - 2 * 1 * 1 = -1 and _42 = -2 * d * b = -2 * -1 * 1 = 2.
    EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1));
}

// [SECTION] D3DXMATRIX members

TEST(MatrixOperators, ConstructionAndElementAccess)
{
    float values[16];
    for (int k = 0; k < 16; ++k)
        values[k] = float(k) - 7.5f;
    D3DXMATRIX m(values);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The call operator, m and the array all index row-major as 4 * i + j.
            EXPECT_EQ(m(i, j), values[4 * i + j]);
            EXPECT_EQ(m.m[i][j], values[4 * i + j]);
        }
    // _41 is row 4, column 1, index 12.
    EXPECT_EQ(m._41, values[12]);
}

TEST(MatrixOperators, ProductGoesThroughMatrixMultiply)
{
    D3DXMATRIX expected;
    D3DXMatrixMultiply(&expected, &kA, &kB);
    // The operator product must match D3DXMatrixMultiply bit for bit.
    EXPECT_TRUE(sameBits(kA * kB, expected));

    D3DXMATRIX a = kA;
    // *= returns a reference to its left operand.
    EXPECT_EQ(&(a *= kB), &a);
    EXPECT_TRUE(sameBits(a, expected));

    D3DXMATRIX square;
    D3DXMatrixMultiply(&square, &kA, &kA);
    a = kA;
    // Self-assignment: the right operand aliases the result.
    a *= a;
    EXPECT_TRUE(sameBits(a, square));
}

TEST(MatrixOperators, ElementWiseArithmetic)
{
    // kA and kB hold quarters and small integers, so sums, differences and products by 3 are exact
    // and EXPECT_EQ applies.
    const D3DXMATRIX sum = kA + kB, difference = kA - kB, negated = -kA, plus = +kA;
    const D3DXMATRIX times = kA * 3.0f, times_left = 3.0f * kA;
    D3DXMATRIX accumulate = kA;
    accumulate += kB;
    D3DXMATRIX reduce = kA;
    reduce -= kB;
    D3DXMATRIX scaled = kA;
    scaled *= 3.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(testing::Message() << i << ", " << j);
            EXPECT_EQ(sum(i, j), kA(i, j) + kB(i, j));
            EXPECT_EQ(accumulate(i, j), kA(i, j) + kB(i, j));
            EXPECT_EQ(difference(i, j), kA(i, j) - kB(i, j));
            EXPECT_EQ(reduce(i, j), kA(i, j) - kB(i, j));
            EXPECT_EQ(negated(i, j), -kA(i, j));
            EXPECT_EQ(plus(i, j), kA(i, j));
            EXPECT_EQ(times(i, j), kA(i, j) * 3.0f);
            EXPECT_EQ(times_left(i, j), kA(i, j) * 3.0f);
            EXPECT_EQ(scaled(i, j), kA(i, j) * 3.0f);
        }
}

TEST(MatrixOperators, DivisionMultipliesByOneReciprocal)
{
    // 1, 2, ..., 16 over 3: some quotients differ from the product with the
    // rounded reciprocal, which is what a single reciprocal gives.
    float values[16];
    for (int k = 0; k < 16; ++k)
        values[k] = float(k + 1);
    const D3DXMATRIX m(values);
    // The quotient must equal v * inv, the product with this one rounded reciprocal, not v / 3.0f.
    const float inv = 1.0f / 3.0f;
    bool some_differ = false;
    for (float v : values)
        some_differ |= (v / 3.0f != v * inv);
    // ASSERT stops the test if every quotient matched the reciprocal product, since then the
    // checks below could not tell the two methods apart.
    ASSERT_TRUE(some_differ);

    D3DXMATRIX quotient = m / 3.0f;
    D3DXMATRIX in_place = m;
    in_place /= 3.0f;
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(static_cast<const float*>(quotient)[k], values[k] * inv);
        EXPECT_EQ(static_cast<const float*>(in_place)[k], values[k] * inv);
    }
}

TEST(MatrixOperators, EqualityComparesFloats)
{
    D3DXMATRIX a = kA, b = kA;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // nextafter moves _34 by one unit in the last place towards 100, the smallest change == can
    // see.
    b._34 = std::nextafter(b._34, 100.0f);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    // Positive and negative zero are equal; not-a-number equals nothing.
    D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // -zero flips each zero's sign; == compares floats, so -0 equals +0, whereas sameBits would
    // tell them apart.
    EXPECT_TRUE(zero == -zero);
    D3DXMATRIX with_nan = kA;
    with_nan._22 = std::numeric_limits<float>::quiet_NaN();
    // A NaN element makes == false even for a matrix compared with itself, and != true.
    EXPECT_FALSE(with_nan == with_nan);
    EXPECT_TRUE(with_nan != with_nan);
}

} // namespace
