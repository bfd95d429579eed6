// Conversions between single-precision floats and D3DXFLOAT16. Every half
// converts to float exactly; a float converts to the nearest half (ties to
// even) and saturates to +-131008 beyond the range, infinities and NaNs included.
#pragma once

#include <d3dx/types.h>

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n);
FLOAT* D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n);
