// Colour adjustments and the Fresnel reflectance term.
#pragma once

#include <d3dx/types.h>

D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, float s);
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, float c);
// Reflectance of unpolarised light, clamped to 0..1.
float D3DXFresnelTerm(float CosTheta, float RefractionIndex);
