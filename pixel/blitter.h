// The blitter: moves the pixels of one region into another of any size and
// format, converting through the pixel codecs and resampling with the filter
// the caller names. A chain of paths, from the cheapest exact copy to the
// most general filter; the first that succeeds ends the blit.
#pragma once

#include "pixel/filter_flags.h"
#include "pixel/image_region.h"
#include "pixel/pixel_codec.h"

class Blitter {
public:
    // Overwrites the source's srgb and the destination's srgb and dither from
    // the filter word. S_OK; D3DERR_INVALIDCALL for a bad filter word; E_FAIL
    // when a codec cannot be made or no path succeeds; E_OUTOFMEMORY when the
    // destination cannot prepare its conversion.
    HRESULT Blt(ImageRegion& destination, ImageRegion& source, DWORD filter);

private:
    // Each path returns S_OK, or a negative result that hands the blit on.
    HRESULT CopySameFormat();
    HRESULT CopyConverted();
    HRESULT FilterNone();
    HRESULT FilterPoint();
    HRESULT FilterBox2D();
    HRESULT FilterBox3D();
    HRESULT FilterLinear2D();
    HRESULT FilterLinear3D();
    HRESULT FilterTriangle2D();
    HRESULT FilterTriangle3D();

    DWORD filterType() const { return filter & 0xFF; }
    // Width, height and depth equal on both sides.
    bool sameSize() const;
    // Both ends gamma-encoded: the paths that never mix pixels pass values
    // through unconverted.
    void passGammaThrough();

    PixelCodec* sourceCodec = nullptr;
    PixelCodec* destinationCodec = nullptr;
    DWORD filter = 0;
};
