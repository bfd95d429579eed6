#include <d3dx/matrix.h>
#include <d3dx/quaternion.h>

#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The rotation by angle about the axis, built in double and rounded once, so
// that it does not depend on the code under test.
D3DXQUATERNION rotation(double x, double y, double z, double angle)
{
    double length = std::sqrt(x * x + y * y + z * z);
    double s = std::sin(angle / 2) / length;
    return D3DXQUATERNION(static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s),
                          static_cast<float>(std::cos(angle / 2)));
}

D3DXMATRIX matrixOf(const D3DXQUATERNION& q)
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

D3DXMATRIX product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &a, &b);
    return m;
}

D3DXMATRIX rotationX(float angle)
{
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, angle);
    return m;
}

D3DXMATRIX rotationY(float angle)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, angle);
    return m;
}

D3DXMATRIX rotationZ(float angle)
{
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, angle);
    return m;
}

void expectNear(const D3DXQUATERNION& actual, const D3DXQUATERNION& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The upper 3x3 block, which is all a rotation quaternion describes.
void expectRotationNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "element (" << i + 1 << ", " << j + 1 << ")";
}

// Same rotation: q and -q both qualify.
void expectSameRotation(const D3DXQUATERNION& actual, const D3DXQUATERNION& expected, float tolerance)
{
    float sign = D3DXQuaternionDot(&actual, &expected) < 0 ? -1.0f : 1.0f;
    expectNear(actual * sign, expected, tolerance);
}

// [SECTION] Product

TEST(QuaternionMultiply, FirstArgumentRotatesFirst)
{
    struct Case {
        const char* what;
        D3DXQUATERNION q1, q2;
        D3DXMATRIX expected;
    };
    const Case cases[] = {
        {"x then y", rotation(1, 0, 0, 0.7), rotation(0, 1, 0, 1.1), product(rotationX(0.7f), rotationY(1.1f))},
        {"y then x", rotation(0, 1, 0, 1.1), rotation(1, 0, 0, 0.7), product(rotationY(1.1f), rotationX(0.7f))},
        {"z then x", rotation(0, 0, 1, -2.5), rotation(1, 0, 0, 0.3), product(rotationZ(-2.5f), rotationX(0.3f))},
        {"general axes", rotation(1, 2, 3, 0.9), rotation(-2, 0.5, 1, 2.0),
         product(matrixOf(rotation(1, 2, 3, 0.9)), matrixOf(rotation(-2, 0.5, 1, 2.0)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXQUATERNION q;
        D3DXQuaternionMultiply(&q, &c.q1, &c.q2);
        expectRotationNear(matrixOf(q), c.expected, 2e-6f);
    }
}

TEST(QuaternionMultiply, MatchesHamiltonProductAndAllowsAliasing)
{
    // Not unit length: the product is plain algebra, q2 * q1.
    const D3DXQUATERNION a(1.5f, -2.0f, 0.25f, 3.0f);
    const D3DXQUATERNION b(-0.5f, 4.0f, 2.0f, -1.0f);
    double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
    const D3DXQUATERNION expected(static_cast<float>(bw * ax + bx * aw + by * az - bz * ay),
                                  static_cast<float>(bw * ay - bx * az + by * aw + bz * ax),
                                  static_cast<float>(bw * az + bx * ay - by * ax + bz * aw),
                                  static_cast<float>(bw * aw - bx * ax - by * ay - bz * az));

    D3DXQUATERNION q;
    EXPECT_EQ(D3DXQuaternionMultiply(&q, &a, &b), &q);
    EXPECT_EQ(q, expected); // small integers and quarters: exact

    D3DXQUATERNION first = a;
    D3DXQuaternionMultiply(&first, &first, &b);
    EXPECT_EQ(first, expected);
    D3DXQUATERNION second = b;
    D3DXQuaternionMultiply(&second, &a, &second);
    EXPECT_EQ(second, expected);

    EXPECT_EQ(a * b, expected);
    D3DXQUATERNION compound = a;
    compound *= b;
    EXPECT_EQ(compound, expected);
}

// [SECTION] Normalise and inverse

TEST(QuaternionNormalize, ScalesCopiesOrZeroes)
{
    const float below_one = 1.0f - 0x1p-24f; // squared: 1 - 2^-23, within the shortcut
    struct Case {
        const char* what;
        D3DXQUATERNION in, expected;
    };
    const Case cases[] = {
        {"zero stays zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"squared length below FLT_MIN", {1e-20f, 0, 0, 1e-20f}, {0, 0, 0, 0}},
        {"scaled", {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"scaled, all components", {1, -2, 2, 4}, {0.2f, -0.4f, 0.4f, 0.8f}},
        // Scaling by 1/sqrt would round w up to 1.
        {"nearly unit: copied", {0, 0, 0, below_one}, {0, 0, 0, below_one}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXQUATERNION q = c.in;
        EXPECT_EQ(D3DXQuaternionNormalize(&q, &q), &q);
        EXPECT_EQ(q, c.expected); // every case is exact
    }
}

TEST(QuaternionInverse, InvertsOrGivesZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        D3DXQUATERNION in, expected;
    };
    const Case cases[] = {
        {"zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"scalar 2", {0, 0, 0, 2}, {0, 0, 0, 0.5f}},
        {"unit: the conjugate", {0.6f, 0, -0.8f, 0}, {-0.6f, 0, 0.8f, 0}},
        {"squared length exactly 2^-63", {0x1p-32f, 0, 0, 0x1p-32f}, {0, 0, 0, 0}},
        {"squared length 5 * 2^-64", {0x1p-32f, 0, 0, 0x1p-31f}, {-0x1p32f / 5, 0, 0, 0x1p33f / 5}},
        {"not a number", {nan, 0, 0, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionInverse(&q, &c.in), &q);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }

    // A general quaternion times its inverse is the identity, in place too.
    const D3DXQUATERNION q(1, 2, -3, 4);
    D3DXQUATERNION inverse = q;
    D3DXQuaternionInverse(&inverse, &inverse);
    D3DXQUATERNION identity;
    D3DXQuaternionMultiply(&identity, &q, &inverse);
    expectNear(identity, D3DXQUATERNION(0, 0, 0, 1), 1e-6f);
}

// [SECTION] Logarithm and exponential

TEST(QuaternionLnExp, IdentityAndZero)
{
    const D3DXQUATERNION identity(0, 0, 0, 1);
    D3DXQUATERNION q;
    D3DXQuaternionLn(&q, &identity);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 0));

    // The w of the input plays no part in the exponential.
    for (float w : {0.0f, 1.0f, -3.0f, 100.0f}) {
        SCOPED_TRACE(w);
        const D3DXQUATERNION scalar(0, 0, 0, w);
        D3DXQuaternionExp(&q, &scalar);
        EXPECT_EQ(q, identity);
    }
}

TEST(QuaternionLnExp, SineNearZeroKeepsTheVectorPart)
{
    // A unit quaternion whose w has rounded up past 1: the logarithm takes
    // the vector part as it stands instead of an arc cosine of NaN.
    const D3DXQUATERNION rounded_up(1e-4f, 0, 0, 1.0f + 0x1p-23f);
    D3DXQUATERNION q;
    D3DXQuaternionLn(&q, &rounded_up);
    EXPECT_EQ(q, D3DXQUATERNION(1e-4f, 0, 0, 0));

    // The exponential likewise when sin |v| is within 2^-23 of 0, which at
    // |v| = pi (as a float) leaves v in place beside w = -1.
    const float pi = static_cast<float>(kPi);
    const D3DXQUATERNION half_turn(0, pi, 0, 0);
    D3DXQuaternionExp(&q, &half_turn);
    EXPECT_EQ(q, D3DXQUATERNION(0, pi, 0, -1));
}

TEST(QuaternionLnExp, LogarithmIsHalfAngleTimesAxis)
{
    const double axis[3] = {2, -1, 2}; // length 3
    for (double angle : {1e-3, 0.5, 2.0, 3.1, 6.0}) {
        SCOPED_TRACE(angle);
        const D3DXQUATERNION q = rotation(axis[0], axis[1], axis[2], angle);
        D3DXQUATERNION ln;
        D3DXQuaternionLn(&ln, &q);
        // A rotation past pi has w < 0: the logarithm is taken of that
        // quaternion as it stands, half angle up to pi.
        double half = angle / 2;
        expectNear(ln,
                   D3DXQUATERNION(static_cast<float>(axis[0] / 3 * half), static_cast<float>(axis[1] / 3 * half),
                                  static_cast<float>(axis[2] / 3 * half), 0),
                   2e-6f);

        D3DXQUATERNION back;
        D3DXQuaternionExp(&back, &ln);
        expectNear(back, q, 2e-6f);

        D3DXQuaternionExp(&ln, &ln); // in place
        EXPECT_EQ(ln, back);
    }
}

// [SECTION] Spherical interpolation

TEST(QuaternionSlerp, OppositeSignsOfOneRotationGiveItBack)
{
    const D3DXQUATERNION q = rotation(1, 2, 3, 1.2);
    const D3DXQUATERNION minus_q = -q;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.5f, 2.0f}) {
        SCOPED_TRACE(t);
        D3DXQUATERNION r;
        EXPECT_EQ(D3DXQuaternionSlerp(&r, &q, &minus_q, t), &r);
        expectNear(r, q, 4e-7f);
    }
}

TEST(QuaternionSlerp, EndpointsAndShorterArc)
{
    const D3DXQUATERNION q1 = rotation(0, 0, 1, 0.3);
    const D3DXQUATERNION q2 = rotation(1, 1, 0, 1.9);
    const D3DXQUATERNION minus_q2 = -q2;
    ASSERT_GT(D3DXQuaternionDot(&q1, &q2), 0);

    D3DXQUATERNION r;
    D3DXQuaternionSlerp(&r, &q1, &q2, 0);
    expectNear(r, q1, 1e-6f);
    D3DXQuaternionSlerp(&r, &q1, &q2, 1);
    expectNear(r, q2, 1e-6f);
    D3DXQuaternionSlerp(&r, &q1, &minus_q2, 1); // negative dot: lands on -(-q2)
    expectNear(r, q2, 1e-6f);

    // Negating one end changes nothing: the arc goes the short way either way.
    for (float t : {0.1f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        D3DXQUATERNION direct, flipped;
        D3DXQuaternionSlerp(&direct, &q1, &q2, t);
        D3DXQuaternionSlerp(&flipped, &q1, &minus_q2, t);
        EXPECT_EQ(direct, flipped);
    }
}

TEST(QuaternionSlerp, MovesAtConstantAngularSpeed)
{
    // Geometry, not the formula: the result stays on the unit sphere, a
    // fraction t of the arc from q1 and 1 - t from q2. The narrow arc is
    // still wide enough that a straight blend would leave the sphere.
    struct Case {
        const char* what;
        D3DXQUATERNION q1, q2;
    };
    const Case cases[] = {
        {"wide arc", rotation(1, 0, 0, 0.4), rotation(0, 1, 1, -2.2)},
        {"narrow arc", rotation(1, 0, 0, 0.4), rotation(1, 0, 0, 0.42)},
    };
    for (const Case& c : cases) {
        double arc = std::acos(static_cast<double>(D3DXQuaternionDot(&c.q1, &c.q2)));
        for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << c.what << ", t " << t);
            D3DXQUATERNION r;
            D3DXQuaternionSlerp(&r, &c.q1, &c.q2, t);
            EXPECT_NEAR(D3DXQuaternionLengthSq(&r), 1.0f, 2e-6f);
            EXPECT_NEAR(D3DXQuaternionDot(&r, &c.q1), std::cos(t * arc), 2e-6);
            EXPECT_NEAR(D3DXQuaternionDot(&r, &c.q2), std::cos((1 - t) * arc), 2e-6);
        }
    }

    const D3DXQUATERNION q1 = cases[0].q1;
    const D3DXQUATERNION q2 = cases[0].q2;
    // Nearly equal inputs blend linearly; aliasing either input is allowed.
    D3DXQUATERNION same = q1;
    D3DXQuaternionSlerp(&same, &same, &q1, 0.3f);
    expectNear(same, q1, 1e-7f);
    D3DXQUATERNION second = q2;
    D3DXQuaternionSlerp(&second, &q1, &second, 0.5f);
    D3DXQUATERNION expected;
    D3DXQuaternionSlerp(&expected, &q1, &q2, 0.5f);
    EXPECT_EQ(second, expected);
}

TEST(QuaternionBaryCentric, InterpolatesAnglesAboutOneAxis)
{
    // About one axis the rotations add: angle a + f (b - a) + g (c - a).
    const double a = 0.2, b = 1.0, c = -0.6;
    const D3DXQUATERNION q1 = rotation(1, -1, 2, a);
    const D3DXQUATERNION q2 = rotation(1, -1, 2, b);
    const D3DXQUATERNION q3 = rotation(1, -1, 2, c);
    struct Case {
        float f, g;
    };
    for (const Case& k : {Case{1, 0}, Case{0, 1}, Case{0.3f, 0.3f}, Case{0.5f, 0.25f}, Case{1.5f, -0.25f}}) {
        SCOPED_TRACE(testing::Message() << "f " << k.f << ", g " << k.g);
        D3DXQUATERNION r;
        EXPECT_EQ(D3DXQuaternionBaryCentric(&r, &q1, &q2, &q3, k.f, k.g), &r);
        expectNear(r, rotation(1, -1, 2, a + k.f * (b - a) + k.g * (c - a)), 2e-6f);
    }

    // f + g within 2^-23 of zero: Q1 itself.
    for (const Case& k : {Case{0, 0}, Case{0.5f, -0.5f}, Case{1e-8f, 0}}) {
        SCOPED_TRACE(testing::Message() << "f " << k.f << ", g " << k.g);
        D3DXQUATERNION r;
        D3DXQuaternionBaryCentric(&r, &q1, &q2, &q3, k.f, k.g);
        EXPECT_EQ(r, q1);
    }
}

// [SECTION] Spline

struct SquadControls {
    D3DXQUATERNION a, b, c;
};

SquadControls setup(const D3DXQUATERNION& q0, const D3DXQUATERNION& q1, const D3DXQUATERNION& q2,
                    const D3DXQUATERNION& q3)
{
    SquadControls s;
    D3DXQuaternionSquadSetup(&s.a, &s.b, &s.c, &q0, &q1, &q2, &q3);
    return s;
}

D3DXQUATERNION squad(const D3DXQUATERNION& q1, const SquadControls& s, float t)
{
    D3DXQUATERNION r;
    EXPECT_EQ(D3DXQuaternionSquad(&r, &q1, &s.a, &s.b, &s.c, t), &r);
    return r;
}

TEST(QuaternionSquad, EvenStepsAboutOneAxisAreUniform)
{
    // Equal steps about one axis: the control points collapse onto the keys
    // and the spline turns at constant speed.
    const double step = 0.7;
    D3DXQUATERNION keys[4];
    for (int i = 0; i < 4; ++i)
        keys[i] = rotation(0, 3, 4, step * i);
    SquadControls s = setup(keys[0], keys[1], keys[2], keys[3]);
    expectNear(s.a, keys[1], 2e-6f);
    expectNear(s.b, keys[2], 2e-6f);
    EXPECT_EQ(s.c, keys[2]);

    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        expectNear(squad(keys[1], s, t), rotation(0, 3, 4, step * (1 + t)), 3e-6f);
    }
}

TEST(QuaternionSquadSetup, FlipsNeighboursIntoOneHemisphere)
{
    // q and -q are one rotation: every sign pattern of the keys gives the
    // controls of the all-positive keys, negated when q1 is (every key then
    // follows q1 into its hemisphere). Each flip is tested against the key
    // before it as already flipped, so a flipped q2 keeps q3 as it is.
    const D3DXQUATERNION keys[4] = {rotation(1, 0, 0, 0.2), rotation(1, 1, 0, 0.9), rotation(0, 1, 2, 1.4),
                                    rotation(-1, 2, 1, 1.8)};
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(D3DXQuaternionDot(&keys[i], &keys[i + 1]), 0);
    const SquadControls reference = setup(keys[0], keys[1], keys[2], keys[3]);

    for (int pattern = 0; pattern < 16; ++pattern) {
        SCOPED_TRACE(testing::Message() << "negated keys, bit mask " << pattern);
        D3DXQUATERNION q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = (pattern >> i) & 1 ? -keys[i] : keys[i];
        SquadControls s = setup(q[0], q[1], q[2], q[3]);
        float sign = (pattern & 2) ? -1.0f : 1.0f;
        EXPECT_EQ(s.a, reference.a * sign);
        EXPECT_EQ(s.b, reference.b * sign);
        EXPECT_EQ(s.c, reference.c * sign);
    }
}

TEST(QuaternionSquad, SegmentsJoinWithMatchingTangents)
{
    // The point of the control points: at a shared key the slope of one
    // segment's end equals the slope of the next segment's start.
    const D3DXQUATERNION keys[5] = {rotation(0, 0, 1, 0.0), rotation(1, 0, 1, 0.8), rotation(0, 1, 0, 1.2),
                                    rotation(1, 1, 1, 2.0), rotation(-1, 0, 2, 1.0)};
    for (int i = 0; i < 4; ++i)
        ASSERT_GT(D3DXQuaternionDot(&keys[i], &keys[i + 1]), 0); // no flips, so the segments share keys
    const SquadControls first = setup(keys[0], keys[1], keys[2], keys[3]);
    const SquadControls second = setup(keys[1], keys[2], keys[3], keys[4]);

    expectNear(squad(keys[1], first, 0), keys[1], 1e-6f);
    expectNear(squad(keys[1], first, 1), keys[2], 1e-6f);
    expectNear(squad(keys[2], second, 0), keys[2], 1e-6f);

    const float h = 1.0f / 256;
    D3DXQUATERNION before = (squad(keys[1], first, 1) - squad(keys[1], first, 1 - h)) / h;
    D3DXQUATERNION after = (squad(keys[2], second, h) - squad(keys[2], second, 0)) / h;
    ASSERT_GT(std::sqrt(D3DXQuaternionLengthSq(&before)), 0.2f); // a real turn, not a standstill
    expectNear(after, before, 0.02f);
}

// [SECTION] Conversions

TEST(QuaternionToAxisAngle, ReportsVectorPartAndFullAngle)
{
    const D3DXQUATERNION q = rotation(0, 0, 1, 1.5);
    D3DXVECTOR3 axis;
    float angle;
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    EXPECT_EQ(axis, D3DXVECTOR3(q.x, q.y, q.z));
    EXPECT_NEAR(angle, 1.5f, 1e-6f);

    // The vector part is not normalised, and either output may be left out.
    const D3DXQUATERNION scaled(2, 0, 0, 0);
    D3DXQuaternionToAxisAngle(&scaled, &axis, nullptr);
    EXPECT_EQ(axis, D3DXVECTOR3(2, 0, 0));
    D3DXQuaternionToAxisAngle(&scaled, nullptr, &angle);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(kPi));
    D3DXQuaternionToAxisAngle(&scaled, nullptr, nullptr);
}

TEST(QuaternionRotationMatrix, PicksTheLargestComponent)
{
    // Half-turns have w = 0, so the diagonal decides which of x, y, z is
    // found first; that one comes out positive. Ties keep the lower index.
    struct Case {
        const char* what;
        D3DXMATRIX m;
        D3DXQUATERNION expected;
    };
    const float r = static_cast<float>(std::sqrt(0.5));
    const Case cases[] = {
        {"positive trace: w", matrixOf(rotation(1, 2, 3, 1.0)), rotation(1, 2, 3, 1.0)},
        {"half-turn about x", rotationX(D3DX_PI), {1, 0, 0, 0}},
        {"half-turn about y", rotationY(D3DX_PI), {0, 1, 0, 0}},
        {"half-turn about z", rotationZ(D3DX_PI), {0, 0, 1, 0}},
        // Half-turns about diagonals, 2nn^T - I written out exactly.
        {"x and y tie: x", {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {r, -r, 0, 0}},
        {"x and z tie: x", {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}, {r, 0, -r, 0}},
        {"y and z tie: y", {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, {0, r, -r, 0}},
        {"large turn about x", rotationX(3.0f), rotation(1, 0, 0, 3.0)},
        {"large turn about -y", rotationY(-3.0f), rotation(0, 1, 0, 2 * kPi - 3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionRotationMatrix(&q, &c.m), &q);
        expectNear(q, c.expected, 2e-6f);
    }
}

TEST(QuaternionRotationMatrix, RoundTripsThroughMatrices)
{
    // Random rotations reach every branch; converting back must give the
    // same matrix, and the quaternion the one that built it (up to sign).
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-1, 1), angle(-kPi, kPi);
    for (int i = 0; i < 200; ++i) {
        const D3DXQUATERNION q = rotation(coordinate(random), coordinate(random), coordinate(random), angle(random));
        const D3DXMATRIX m = matrixOf(q);
        SCOPED_TRACE(testing::Message() << "q = (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")");
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &m);
        expectSameRotation(back, q, 2e-6f);
        expectRotationNear(matrixOf(back), m, 3e-6f);
    }
}

TEST(QuaternionRotationAxis, NormalisesTheAxis)
{
    struct Case {
        const char* what;
        D3DXVECTOR3 axis;
        float angle;
        D3DXQUATERNION expected;
    };
    const Case cases[] = {
        {"unit axis", {0, 1, 0}, 1.0f, rotation(0, 1, 0, 1.0)},
        {"long axis", {0, 2, 0}, 1.0f, rotation(0, 1, 0, 1.0)},
        {"general axis", {3, -4, 12}, -2.0f, rotation(3, -4, 12, -2.0)},
        {"zero axis", {0, 0, 0}, 1.0f, {0, 0, 0, static_cast<float>(std::cos(0.5))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionRotationAxis(&q, &c.axis, c.angle), &q);
        expectNear(q, c.expected, 1e-6f);
    }

    // The same turn as the matrix builder.
    const D3DXVECTOR3 axis(1, 2, -2);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, 0.8f);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 0.8f);
    expectRotationNear(matrixOf(q), m, 2e-6f);
}

TEST(QuaternionRotationYawPitchRoll, RollThenPitchThenYaw)
{
    struct Case {
        float yaw, pitch, roll;
    };
    const Case cases[] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.3f, -1.2f, 2.0f}, {-2.5f, 0.7f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", pitch " << c.pitch << ", roll " << c.roll);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll), &q);
        EXPECT_NEAR(D3DXQuaternionLengthSq(&q), 1.0f, 1e-6f);
        D3DXMATRIX expected = product(product(rotationZ(c.roll), rotationX(c.pitch)), rotationY(c.yaw));
        expectRotationNear(matrixOf(q), expected, 2e-6f);
    }
}

} // namespace
