// The one description of pixels in memory that loaders, codecs and the
// blitter share. It never owns the memory it describes. Beside it, the
// rectangle and box helpers every loader needs.
#pragma once

#include <d3d9/types.h>

#include <cstdint>

namespace quillon {

// Boxes (D3DBOX) are left, top, right, bottom, front, back with the far
// edges exclusive; a surface is a volume of depth 1 (front 0, back 1).
struct ImageRegion {
    void* pixels;                // pixel (0, 0, 0); the boxes are relative to it
    D3DFORMAT format;            // a Direct3D format or the pipeline's AL16 and R16
    UINT rowPitch;               // bytes between rows (between rows of 4 x 4 blocks for DXT)
    UINT slicePitch;             // bytes between slices; 0 for surfaces
    D3DBOX extent;               // the whole image
    D3DBOX region;               // the pixels to read or write
    BOOL dither;                 // dither when writing
    BOOL srgb;                   // the data is gamma-encoded
    D3DCOLOR colorKey;           // 0: none
    const PALETTEENTRY* palette; // 256 entries, or null
};

// pixels of one format, of which region is to be read or written, with the
// caller's palette and key; neither dithered nor gamma-encoded (the blitter
// sets both from its filter word).
inline ImageRegion describePixels(void* pixels, D3DFORMAT format, UINT row_pitch, UINT slice_pitch,
                                  const D3DBOX& extent, const D3DBOX& region, const PALETTEENTRY* palette = nullptr,
                                  D3DCOLOR color_key = 0)
{
    return ImageRegion{pixels, format, row_pitch, slice_pitch, extent, region, FALSE, FALSE, color_key, palette};
}

// The box of a rectangle: one slice, front 0.
inline D3DBOX boxOfRect(const RECT& rect)
{
    return D3DBOX{static_cast<UINT>(rect.left),
                  static_cast<UINT>(rect.top),
                  static_cast<UINT>(rect.right),
                  static_cast<UINT>(rect.bottom),
                  0,
                  1};
}

// The rectangle of a box's columns and rows.
inline RECT rectOfBox(const D3DBOX& box)
{
    return RECT{static_cast<LONG>(box.Left), static_cast<LONG>(box.Top), static_cast<LONG>(box.Right),
                static_cast<LONG>(box.Bottom)};
}

// Sizes for the checks below when the memory has no known bounds.
inline constexpr UINT kUnbounded = UINT32_MAX;

// The rectangle runs forwards, from (0, 0) or beyond, and ends within
// width x height.
inline bool rectWithin(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           static_cast<std::int64_t>(rect.right) <= width && static_cast<std::int64_t>(rect.bottom) <= height;
}

// The box runs forwards and ends within width x height x depth.
inline bool boxWithin(const D3DBOX& box, UINT width, UINT height, UINT depth)
{
    return box.Left <= box.Right && box.Top <= box.Bottom && box.Front <= box.Back && box.Right <= width &&
           box.Bottom <= height && box.Back <= depth;
}

} // namespace quillon
