// The row services every pixel codec shares: the offsets that turn
// truncation into rounding or ordered dithering, the table-driven sRGB
// curves, and colour keying of decoded rows.
#pragma once

#include <d3dx/types.h>

namespace quillon {

// 4 rows of 8 offsets; columns 4-7 repeat 0-3 so that a slice can shift the
// pattern by up to three columns without wrapping the index.
using DitherTable = float[4][8];

extern const DitherTable RoundingTable;      // 0.5 everywhere: round half up
extern const DitherTable OrderedDitherTable; // (2k + 1) / 32 over a 4 x 4 pattern
extern const float GammaDecodeTable[256];
extern const float GammaEncodeTable[256];

// The offset added before truncating a channel of pixel (x, y, z). Slices
// shift the pattern by one column each.
inline float DitherOffset(const DitherTable& table, UINT x, UINT y, UINT z) { return table[y & 3][(x & 3) + (z & 3)]; }

// About x^(1 / 2.2) and x^2.2, exact at 0 and 1. Inputs above 1 extrapolate
// along the last segment of the table; EncodeGamma gives 0 for negative x.
// NaN stays NaN.
float EncodeGamma(float x);
float DecodeGamma(float x);

// Turns every entry equal to key in all four channels into (0, 0, 0, 0).
// The comparison is exact, so a NaN never matches.
void ApplyColorKey(D3DXCOLOR* row, UINT width, const D3DXCOLOR& key);

} // namespace quillon
