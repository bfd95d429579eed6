// The blitter: moves the pixels of one region into another of any size and
// format, converting through the pixel codecs and resampling with the filter
// the caller names. A chain of paths, from the cheapest exact copy to the
// most general filter; the first that takes the blit ends it, done or failed.
#pragma once

#include <d3dx/filter.h>

#include "pixel/blit_bands.h"
#include "pixel/image_region.h"
#include "pixel/pixel_codec.h"

#include <cstdint>
#include <functional>

namespace quillon {

class Blitter {
public:
    // Overwrites the source's srgb and the destination's srgb and dither from
    // the filter word. S_OK; D3DERR_INVALIDCALL for a bad filter word; E_FAIL
    // when a format has no codec, an image is empty where pixels must be
    // read, or no path takes the blit; E_OUTOFMEMORY when memory runs out,
    // before anything is written.
    HRESULT Blt(ImageRegion& destination, ImageRegion& source, DWORD filter);

private:
    // What a path answers: the blit is not its case and the next path
    // tries, or the path took it, with S_OK or the failure that ends the blit.
    class PathResult {
    public:
        constexpr PathResult(HRESULT result) : taken_(true), result_(result) {}
        static constexpr PathResult notMyCase() { return PathResult(); }

        constexpr bool taken() const { return taken_; }
        constexpr HRESULT result() const { return result_; }

    private:
        constexpr PathResult() : taken_(false), result_(S_OK) {}
        bool taken_;
        HRESULT result_;
    };

    PathResult CopySameFormat();
    PathResult CopyConverted();
    PathResult FilterNone();
    PathResult FilterPoint();
    PathResult FilterBox2D();
    PathResult FilterBox3D();
    PathResult FilterLinear2D();
    PathResult FilterLinear3D();
    PathResult FilterTriangle2D();
    PathResult FilterTriangle3D();

    // The threads worth giving `work` units split into bands of the
    // destination's rows, and a codec pair made for each (S_OK, or the
    // failure of the first codec not made).
    unsigned BandThreads(std::uint64_t work) const;
    HRESULT MakeBandCodecs(std::uint64_t work, ThreadCodecs& codecs);
    // forEachBand over the destination's rows of every slice.
    void ForEachBand(unsigned threads, const std::function<void(unsigned, UINT, UINT, UINT)>& body) const;

    DWORD filterType() const { return filter_ & 0xFF; }
    // Width, height and depth equal on both sides.
    bool sameSize() const;
    // Both ends gamma-encoded: the paths that never mix pixels pass values
    // through unconverted.
    void passGammaThrough();

    // The regions the codecs describe, for paths that make more codecs.
    const ImageRegion* sourceRegion_ = nullptr;
    const ImageRegion* destinationRegion_ = nullptr;
    PixelCodec* sourceCodec_ = nullptr;
    PixelCodec* destinationCodec_ = nullptr;
    DWORD filter_ = 0;
};

} // namespace quillon
