// The one description of pixels in memory that loaders, codecs and the
// blitter share. It never owns the memory it describes.
#pragma once

#include "platform/d3d9/types.h"

// Boxes (D3DBOX) are left, top, right, bottom, front, back with the far
// edges exclusive; a surface is a volume of depth 1 (front 0, back 1).
struct ImageRegion {
    void* pixels;         // pixel (0, 0, 0); the boxes are relative to it
    D3DFORMAT format;     // a Direct3D format or the pipeline's AL16 and R16
    UINT rowPitch;        // bytes between rows (between rows of 4 x 4 blocks for DXT)
    UINT slicePitch;      // bytes between slices; 0 for surfaces
    D3DBOX extent;      // the whole image
    D3DBOX region;      // the pixels to read or write
    BOOL dither;          // dither when writing
    BOOL srgb;            // the data is gamma-encoded
    D3DCOLOR colorKey;    // 0: none
    const PALETTEENTRY* palette;  // 256 entries, or null
};
