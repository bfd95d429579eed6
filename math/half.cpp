#include <d3dx/half.h>

#include "math/portable.h"

#include <cstring>

using namespace quillon;

namespace {

std::uint32_t bitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float floatOf(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

std::uint16_t floatToHalf(float f)
{
    const std::uint32_t u = bitsOf(f);
    const std::uint32_t mag = u & 0x7FFFFFFFu;
    const std::uint32_t sign = (u >> 16) & 0x8000u;
    // 0x47FFEFFF is the largest float that still rounds to 131008; above it
    // (infinities and NaNs included) the result saturates.
    if (mag > 0x47FFEFFFu)
        return static_cast<std::uint16_t>(sign | 0x7FFFu);
    if (mag < 0x38800000u) {
        // Below 2^-14: a subnormal half. Restore the hidden bit and shift the
        // mantissa into place; 113 is the shift that puts 2^-24 at bit 13.
        const std::uint32_t shift = 113u - (mag >> 23);
        const std::uint32_t t = shift >= 24u ? 0u : ((mag & 0x7FFFFFu) | 0x800000u) >> shift;
        return static_cast<std::uint16_t>(sign | ((t + 0xFFFu + ((t >> 13) & 1u)) >> 13));
    }
    // Rebias the exponent from 127 to 15 (0x38000000 = 112 << 23) and round
    // to nearest even; a carry out of the mantissa lands in the exponent.
    return static_cast<std::uint16_t>(sign | ((mag - 0x38000000u + 0xFFFu + ((mag >> 13) & 1u)) >> 13));
}

float halfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(h >> 15) << 31;
    const std::uint32_t e = (h >> 10) & 0x1Fu;
    std::uint32_t m = h & 0x3FFu;
    if (e != 0)
        return floatOf(sign | ((e + 112u) << 23) | (m << 13));
    if (m == 0)
        return floatOf(sign);
    // Subnormal: normalise the mantissa until the hidden bit appears.
    int k = -14;
    while ((m & 0x400u) == 0) {
        m <<= 1;
        --k;
    }
    return floatOf(sign | (static_cast<std::uint32_t>(k + 127) << 23) | ((m & 0x3FFu) << 13));
}

} // namespace

D3DXFLOAT16::D3DXFLOAT16(float f) : value(floatToHalf(f)) {}

D3DXFLOAT16::operator float() const { return halfToFloat(value); }

namespace quillon::math_portable {

D3DXFLOAT16* Float32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n)
{
    for (UINT i = 0; i < n; ++i)
        pOut[i].value = floatToHalf(pIn[i]);
    return pOut;
}

FLOAT* Float16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n)
{
    for (UINT i = 0; i < n; ++i)
        pOut[i] = halfToFloat(pIn[i].value);
    return pOut;
}

} // namespace quillon::math_portable
