// The 2:1 box reduction done straight on packed pixels: each channel of a
// destination pixel is (a + b + c + d + 2) >> 2 of the 2 x 2 source pixels
// under it, computed on the integer fields without decoding.
#pragma once

#include <d3d9/types.h>

namespace quillon {

// Writes width x height destination pixels from the 2 * width x 2 * height
// source pixels; pitches are bytes between rows.
using HalveBoxRoutine = void (*)(const BYTE* source, UINT source_pitch, BYTE* destination, UINT destination_pitch,
                                 UINT width, UINT height);

// The routine for a format, or null when it has none. The four 8-bit
// four-channel formats use the SIMD routine when IsMmxAvailable says so
// (chosen once per process); it also averages the X8 formats' unused top
// byte, which the portable routine writes as 0.
HalveBoxRoutine HalveBox(D3DFORMAT format);

// The portable routine, whatever the processor (for comparisons).
HalveBoxRoutine portableHalveBox(D3DFORMAT format);

} // namespace quillon
