// Colour adjustments, the Fresnel reflectance term and the D3DXCOLOR
// conversions from and to packed ARGB. None of these is dispatched.
#include <d3dx/color.h>

#include "math/tolerance.h"

#include <cmath>

using namespace quillon;

namespace {

// 1/255 rounded to single precision; 255 of it make exactly 1.
constexpr float kInv255 = 1.0f / 255.0f;

// One channel to 8 bits: clamp to 0..1, then round half up. NaN counts as 0
// so that the conversion to an integer is always defined.
DWORD toByte(float channel)
{
    if (!(channel > 0.0f))
        channel = 0.0f;
    else if (channel > 1.0f)
        channel = 1.0f;
    return static_cast<DWORD>(channel * 255.0f + 0.5f);
}

} // namespace

// [SECTION] Packed ARGB

D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) * kInv255)
    , g(static_cast<float>((argb >> 8) & 0xFF) * kInv255)
    , b(static_cast<float>(argb & 0xFF) * kInv255)
    , a(static_cast<float>(argb >> 24) * kInv255)
{}

D3DXCOLOR::operator DWORD() const { return (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b); }

// [SECTION] Adjustments

// Blends each channel away from (s > 1) or towards (s < 1) the grey of equal
// luminance (weights close to the Rec. 709 luma coefficients). Alpha is kept.
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, float s)
{
    const D3DXCOLOR c = *pC;
    float grey = 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
    *pOut = D3DXCOLOR(grey + s * (c.r - grey), grey + s * (c.g - grey), grey + s * (c.b - grey), c.a);
    return pOut;
}

// Scales each channel's distance from mid-grey by c. Alpha is kept.
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, float c)
{
    const D3DXCOLOR in = *pC;
    *pOut = D3DXCOLOR(0.5f + c * (in.r - 0.5f), 0.5f + c * (in.g - 0.5f), 0.5f + c * (in.b - 0.5f), in.a);
    return pOut;
}

// [SECTION] Fresnel

// The Cook-Torrance form of the Fresnel equations for unpolarised light, with
// g = n * cos(refraction angle). Past the critical angle (n < 1) n^2 - e goes
// negative; its magnitude is used so the square root stays real, and the
// clamp keeps the result a reflectance.
float D3DXFresnelTerm(float CosTheta, float RefractionIndex)
{
    // Grazing incidence (and anything behind the surface) reflects everything.
    if (CosTheta < kMathMinNormal)
        return 1.0f;

    float c = CosTheta;
    float e = 1.0f - c * c;
    float g_sq = std::fabs(RefractionIndex * RefractionIndex - e);
    float g = std::sqrt(g_sq);

    float a = c * c + g_sq;
    float b = 2.0f * c * g;
    float cg = c * g;
    float k = (cg - e) / (cg + e);

    float f = 0.5f * (a - b) / (a + b) * (k * k + 1.0f);
    if (f < 0.0f)
        f = 0.0f;
    else if (f > 1.0f)
        f = 1.0f;
    return f;
}
