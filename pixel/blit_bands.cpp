/*
 * Decides how many threads a blit gets and runs it band by band. threadsForBlit falls back to one
 * thread for small work, a single piece, or overlapping images, which imagesOverlap detects by
 * comparing the byte ranges imageSpan computes. ThreadCodecs::make must build the extra codec
 * pairs before forEachBand starts. forEachBand numbers bands across all slices, lets a
 * BackgroundJob split them among threads, and passes each call the slot whose codecs it may use.
 * Band edges are shifted by the region's offset within a four-row block, so they fall on the
 * image's block rows.
 */
#include "pixel/blit_bands.h"

#include "pixel/format_table.h"

#include <algorithm>

namespace quillon {

namespace {

// Below this much work a second thread costs more than it saves.
constexpr std::uint64_t kWorkWorthSplitting = 1u << 16;

// The bytes from an image's first pixel to past its last row.
std::uint64_t imageSpan(const ImageRegion& image)
{
    // Block-compressed formats hold four pixel rows per row pitch, so a Bottom of 10 counts as 3
    // rows.
    const std::uint64_t rows = isBlockCompressed(image.format) ? (image.extent.Bottom + 3) / 4 : image.extent.Bottom;
    const std::uint64_t slices = image.extent.Back;
    // Every slice but the last counts a full slice pitch, and the last counts only its rows; zero
    // slices give a span of 0.
    return slices == 0 ? 0 : (slices - 1) * image.slicePitch + rows * image.rowPitch;
}

} // namespace

bool imagesOverlap(const ImageRegion& a, const ImageRegion& b)
{
    const auto first_a = reinterpret_cast<std::uintptr_t>(a.pixels);
    const auto first_b = reinterpret_cast<std::uintptr_t>(b.pixels);
    // Half-open ranges intersect only if each one starts before the other ends, so an image with a
    // span of 0 never overlaps.
    return first_a < first_b + imageSpan(b) && first_b < first_a + imageSpan(a);
}

unsigned threadsForBlit(const ImageRegion& source, const ImageRegion& destination, std::uint64_t work,
                        std::uint64_t pieces)
{
    // The cap keeps every slot index within the ThreadCodecs arrays.
    const unsigned threads = std::min(parallelThreads(), kMostParallelThreads);
    if (threads <= 1 || work < kWorkWorthSplitting || pieces < 2 || imagesOverlap(source, destination))
        return 1;
    return threads;
}

std::uint64_t bandCount(UINT height, UINT depth, UINT region_top)
{
    // Adding region_top & 3 accounts for the short first band. For a region starting at row 6 with
    // a height of 60: (60 + 2 + 31) / 32 = 2 bands per slice, times depth.
    return (static_cast<std::uint64_t>(height) + (region_top & 3u) + kBandRows - 1) / kBandRows * depth;
}

ThreadCodecs::ThreadCodecs(PixelCodec& source, PixelCodec& destination)
{
    sources_[0] = &source;
    destinations_[0] = &destination;
}

HRESULT ThreadCodecs::make(unsigned threads, const ImageRegion& source, const ImageRegion& destination)
{
    // The loop starts at threads_, so a later call with more threads makes only the missing slots;
    // after a failure, threads_ counts only the slots finished before it.
    for (unsigned t = threads_; t < threads; ++t) {
        HRESULT hr = CreatePixelCodec(destination, destinationOwners_[t]);
        if (SUCCEEDED(hr))
            hr = CreatePixelCodec(source, sourceOwners_[t]);
        if (SUCCEEDED(hr))
            hr = destinationOwners_[t]->ConvertFrom(*sourceOwners_[t]);
        if (FAILED(hr))
            return hr;
        sources_[t] = sourceOwners_[t].get();
        destinations_[t] = destinationOwners_[t].get();
        sources_[t]->srgb = sources_[0]->srgb;
        destinations_[t]->srgb = destinations_[0]->srgb;
        // A slot counts only once both of its codecs exist and are linked.
        threads_ = t + 1;
    }
    return S_OK;
}

void forEachBand(unsigned threads, UINT height, UINT depth, UINT region_top,
                 const std::function<void(unsigned slot, UINT top, UINT bottom, UINT z)>& body)
{
    const UINT shift = region_top & 3u;
    const UINT bands_per_slice = (height + shift + kBandRows - 1) / kBandRows;
    BackgroundJob job;
    job.start(
        bandCount(height, depth, region_top), 1,
        [&](std::size_t first, std::size_t end, unsigned slot) {
            for (std::size_t band = first; band < end; ++band) {
                const auto z = static_cast<UINT>(band / bands_per_slice);
                const auto k = static_cast<UINT>(band % bands_per_slice);
                // With shift 2 (for example region_top 6), band 0 is rows 0..30 and band 1 is rows
                // 30..62; row 30 is image row 36, a multiple of four.
                const UINT top = k == 0 ? 0 : k * kBandRows - shift;
                // The last band of each slice stops at height.
                const UINT bottom = std::min(height, (k + 1) * kBandRows - shift);
                body(slot, top, bottom, z);
            }
        },
        threads);
    // Blocks until every band has run, so body and the captured references stay valid throughout.
    job.finish();
}

} // namespace quillon
