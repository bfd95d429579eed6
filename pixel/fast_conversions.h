// Same-size conversions between the commonest formats, straight from the
// source's bytes to the destination's: no rows of floats in between. Each
// writes exactly the bytes that the codecs' DecodeRow and EncodeRow write,
// unused bytes and ordered dither included; the blitter takes one whenever
// the pair has it and nothing set on the codecs makes the general path
// differ.
#pragma once

#include "pixel/pixel_codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillon {

namespace fast_conversion_detail {

// What a row loop needs besides its bytes; fixed for the whole blit.
struct RowParams {
    // Byte gathers: for each destination byte of four pixels, the byte of
    // the four source pixels it copies, or -1 for a byte set from fill.
    std::int8_t pattern[16];
    // The same as masks on a source pixel widened to a 32-bit word w:
    // (w & keep) | (w rotated by 16 bits & swap) | fill.
    std::uint32_t keep, swap;
    std::uint32_t fill; // ORed into every destination pixel
    // Indexed sources: each index's destination pixel.
    std::uint32_t table[256];
};

// offsets: per column phase (x & 3), floor(255 d) + 1 for the dither or
// rounding offset d of the row.
using RowLoop = void (*)(const BYTE* from, BYTE* to, UINT width, const RowParams& params,
                         const std::uint16_t offsets[4]);

} // namespace fast_conversion_detail

class FastRowConverter {
public:
    // Converts row y of slice z (relative to the regions). Safe to call from
    // several threads at once for different rows.
    void convertRow(UINT y, UINT z) const;
    // The same, built in scratch (destinationRowBytes() of it) and copied
    // into place: for images that overlap, where the general path reads a
    // whole row before it writes any of it.
    void convertRowThrough(UINT y, UINT z, BYTE* scratch) const;
    std::size_t destinationRowBytes() const { return destinationRowBytes_; }

private:
    friend std::optional<FastRowConverter> findFastConversion(const PixelCodec& source, const PixelCodec& destination);
    FastRowConverter() = default;
    void convertRowInto(UINT y, UINT z, BYTE* to) const;

    fast_conversion_detail::RowLoop loop_ = nullptr;
    fast_conversion_detail::RowParams params_ = {};
    const DitherTable* ditherTable_ = nullptr;
    const BYTE* sourcePixels_ = nullptr;
    BYTE* destinationPixels_ = nullptr;
    UINT sourceRowPitch_ = 0, sourceSlicePitch_ = 0;
    UINT destinationRowPitch_ = 0, destinationSlicePitch_ = 0;
    UINT width_ = 0;
    std::size_t destinationRowBytes_ = 0;
};

// The converter for a same-size conversion between the codecs' regions, or
// none when the pair has no fast path or the general path would do more
// than move values: a key on the source, gamma on either side, another
// value class, a region without pixels. Ask once the codecs are set up for
// the blit (ConvertFrom done, gamma passed through where both sides have it).
std::optional<FastRowConverter> findFastConversion(const PixelCodec& source, const PixelCodec& destination);

// Whether the AVX2 loops may run where the processor has them; a test turns
// them off to check the SSE2 ones on any processor.
void setFastConversionVectorsForTesting(bool allowed);

} // namespace quillon
