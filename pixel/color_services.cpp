#include "pixel/color_services.h"

#include "math/inv_sqrt_table.h"

#include <cstdint>

namespace quillon {

namespace {

// Linear interpolation in a 256-entry table at position t = x' * 254. The
// index is clamped to the last full segment (253) so that t >= 254 still
// reads entries 253 and 254 and values above 1 continue the curve.
float interpolate(const float* table, float t)
{
    if (!(t < 254.0f)) {
        if (t != t)
            return t;
        const float low = table[253];
        return low + (table[254] - low) * (t - 253.0f);
    }
    // t >= 0 here for every caller, so truncation toward zero is the floor.
    const auto i = static_cast<std::uint32_t>(t);
    const float low = table[i];
    return low + (table[i + 1] - low) * (t - static_cast<float>(i));
}

} // namespace

float EncodeGamma(float x)
{
    if (!(x > 0.0f))
        return x < 0.0f ? 0.0f : x; // 0 and NaN pass through; the root is undefined below 0
    const float s = x * tableInvSqrt(x);
    return interpolate(GammaEncodeTable, s * 254.0f);
}

float DecodeGamma(float x)
{
    const float t = x * x * 254.0f;
    return interpolate(GammaDecodeTable, t);
}

void ApplyColorKey(D3DXCOLOR* row, UINT width, const D3DXCOLOR& key)
{
    for (UINT x = 0; x < width; ++x) {
        D3DXCOLOR& c = row[x];
        if (c.r == key.r && c.g == key.g && c.b == key.b && c.a == key.a)
            c = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace quillon
