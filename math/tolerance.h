// The tolerances every math function shares.
#pragma once

namespace quillon {

// 2^-23: the widest difference ApproxEqual still calls equal.
inline constexpr float kMathEpsilon = 1.1920929e-7f;
// 2^-126: squared lengths not above this normalise to zero.
inline constexpr float kMathMinNormal = 1.1754944e-38f;

// True when -2^-23 <= a - b <= 2^-23; false when either is not a number.
inline bool ApproxEqual(float a, float b)
{
    float d = a - b;
    return d >= -kMathEpsilon && d <= kMathEpsilon;
}

} // namespace quillon
