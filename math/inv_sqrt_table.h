// The reciprocal-square-root table: a chord of 1/sqrt(m) for each of 512
// steps of the mantissa, and the table-driven reciprocal square root built
// on it (relative error within 1.5e-6).
#pragma once

#include <cstdint>
#include <cstring>

namespace quillon {

struct InvSqrtEntry {
    float slope;
    float intercept;
};

extern const InvSqrtEntry InvSqrtTable[512];

// 1/sqrt(l) for a positive, normal l. The mantissa with the lowest exponent
// bit becomes m in [0.5, 2), which picks the entry; the remaining exponent
// bits give the power of two to scale by.
inline float tableInvSqrt(float l)
{
    std::uint32_t b;
    std::memcpy(&b, &l, sizeof b);
    const std::uint32_t m_bits = (b & 0xFFFFFFu) | 0x3F000000u;
    // -(b) - 0x41000001, halved and cut to the exponent field: 2^(-(e - 127) / 2)
    // for the exponent e rounded down to even, in unsigned arithmetic.
    const std::uint32_t scale_bits = ((0u - b - 0x41000001u) >> 1) & 0xFF800000u;
    float m, scale;
    std::memcpy(&m, &m_bits, sizeof m);
    std::memcpy(&scale, &scale_bits, sizeof scale);
    const InvSqrtEntry& entry = InvSqrtTable[(b >> 15) & 0x1FFu];
    return (m * entry.slope + entry.intercept) * scale;
}

} // namespace quillon
