#include "math/sincos4.h"

#include <cmath>
#include <cstdint>

namespace quillon {

namespace {

// Reduction by a multiple of pi/2 split into four parts, each exact when
// multiplied by a small integer, so the reduced argument keeps its bits.
constexpr float kPiOver2Part1 = 1.5703125f;
constexpr float kPiOver2Part2 = 0.0004837512969970703f;
constexpr float kPiOver2Part3 = 7.549533620476723e-08f;
constexpr float kPiOver2Part4 = 2.5633440682570896e-12f;
constexpr float kTwoOverPi = 0.636619772f;
// Adding and subtracting 2^23 rounds a float below 2^22 to the nearest integer.
constexpr float kRoundingBias = 8388608.0f;

// Minimax polynomials for sin and cos on [-pi/4, pi/4].
constexpr float kSin1 = -0.16666655242443085f;
constexpr float kSin2 = 0.00833216030150652f;
constexpr float kSin3 = -0.00019515282474458218f;
constexpr float kCos1 = -0.5f;
constexpr float kCos2 = 0.04166664555668831f;
constexpr float kCos3 = -0.0013887316454201937f;
constexpr float kCos4 = 2.44331567955669e-05f;

void sinCosLane(float x, float* sine, float* cosine)
{
    const float a = std::fabs(x);
    const float n = (a * kTwoOverPi + kRoundingBias) - kRoundingBias;
    const auto q = static_cast<std::int32_t>(n);
    const float r = a - n * kPiOver2Part1 - n * kPiOver2Part2 - n * kPiOver2Part3 - n * kPiOver2Part4;
    const float z = r * r;
    const float s = r * (1.0f + z * (kSin1 + z * (kSin2 + z * kSin3)));
    const float c = 1.0f + z * (kCos1 + z * (kCos2 + z * (kCos3 + z * kCos4)));

    // Odd quadrants swap the two; the quadrant then fixes the signs.
    float sin_value = (q & 1) ? c : s;
    float cos_value = (q & 1) ? s : c;
    bool sine_negative = std::signbit(x) != (((q - (q & 1)) & 2) != 0);
    bool cosine_negative = ((q + (q & 1)) & 2) != 0;
    *sine = sine_negative ? -sin_value : sin_value;
    *cosine = cosine_negative ? -cos_value : cos_value;
}

} // namespace

void SinCos4(const float* in, float* sines, float* cosines)
{
    for (int lane = 0; lane < 4; ++lane)
        sinCosLane(in[lane], &sines[lane], &cosines[lane]);
}

} // namespace quillon
