// Splitting a blit among threads: the destination's rows in bands, each
// thread converting through codecs of its own, since codecs keep state
// between rows (block rows, decode caches, pair caches).
#pragma once

#include "base/parallel_for.h"
#include "pixel/image_region.h"
#include "pixel/pixel_codec.h"

#include <cstdint>
#include <functional>

namespace quillon {

// Rows of a band: a multiple of four, so that no two bands share a block row,
// and enough for a band to outweigh what starting it costs.
inline constexpr UINT kBandRows = 32;

// The threads worth giving a blit between these images of `work` units
// (about a destination pixel's worth of conversion each) in `pieces` that
// can run side by side: 1 when the work is small, when there is only one
// piece, or when the images share memory (an image written over itself
// must go in order).
unsigned threadsForBlit(const ImageRegion& source, const ImageRegion& destination, std::uint64_t work,
                        std::uint64_t pieces);

// Whether two images' memory overlaps (one written over the other).
bool imagesOverlap(const ImageRegion& a, const ImageRegion& b);

// The bands forEachBand makes of a region (below).
std::uint64_t bandCount(UINT height, UINT depth, UINT region_top);

// The codec pair of each thread: slot 0 holds the blit's own, the others
// are made alike, all before the first pixel is written.
class ThreadCodecs {
public:
    ThreadCodecs(PixelCodec& source, PixelCodec& destination);

    // Makes the pairs of slots 1 to threads - 1 from the regions the blit's
    // own were made from, with their sRGB flags as the blit's own have them
    // now. S_OK, or the failure of the first codec not made.
    HRESULT make(unsigned threads, const ImageRegion& source, const ImageRegion& destination);

    unsigned threads() const { return threads_; }
    PixelCodec& source(unsigned slot) const { return *sources_[slot]; }
    PixelCodec& destination(unsigned slot) const { return *destinations_[slot]; }

private:
    unsigned threads_ = 1;
    PixelCodec* sources_[kMostParallelThreads] = {};
    PixelCodec* destinations_[kMostParallelThreads] = {};
    PixelCodecPtr sourceOwners_[kMostParallelThreads];
    PixelCodecPtr destinationOwners_[kMostParallelThreads];
};

// Calls body(slot, top, bottom, z) for bands of rows [top, bottom) of each
// slice of a destination region `height` rows high whose first row is row
// `region_top` of its image, on up to `threads` threads, and returns when
// all are done. Band edges fall on the image's block rows.
void forEachBand(unsigned threads, UINT height, UINT depth, UINT region_top,
                 const std::function<void(unsigned slot, UINT top, UINT bottom, UINT z)>& body);

} // namespace quillon
