// The blit entry point and the paths that never resample: the copies, the
// clip-or-pad path and point sampling. The box, linear and tent paths live in
// their own files.
#include "pixel/blitter.h"

#include "base/heap.h"
#include "base/refusal.h"
#include "pixel/blit_bands.h"
#include "pixel/fast_conversions.h"
#include "pixel/format_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace quillon {

HRESULT Blitter::Blt(ImageRegion& destination, ImageRegion& source, DWORD filter)
{
    filter_ = filter;
    const DWORD type = filter_ & 0xFFFF;
    if (type == 0 || type > D3DX_FILTER_BOX || (filter_ & 0xFFC00000u) != 0)
        return refuse(D3DERR_INVALIDCALL, "filter 0x%lX is not a filter", static_cast<unsigned long>(filter_));

    source.srgb = (filter_ & D3DX_FILTER_SRGB_IN) != 0;
    destination.srgb = (filter_ & D3DX_FILTER_SRGB_OUT) != 0;
    destination.dither = (filter_ & D3DX_FILTER_DITHER) != 0;

    // Destroyed destination first, whatever the outcome.
    PixelCodecPtr sourceOwner;
    PixelCodecPtr destinationOwner;
    HRESULT hr = CreatePixelCodec(destination, destinationOwner);
    if (SUCCEEDED(hr))
        hr = CreatePixelCodec(source, sourceOwner);
    if (SUCCEEDED(hr))
        hr = destinationOwner->ConvertFrom(*sourceOwner);
    if (SUCCEEDED(hr)) {
        destinationRegion_ = &destination;
        sourceRegion_ = &source;
        destinationCodec_ = destinationOwner.get();
        sourceCodec_ = sourceOwner.get();
        using Path = PathResult (Blitter::*)();
        static constexpr Path kPaths[] = {
            &Blitter::CopySameFormat,   &Blitter::CopyConverted,    &Blitter::FilterNone,     &Blitter::FilterPoint,
            &Blitter::FilterBox2D,      &Blitter::FilterBox3D,      &Blitter::FilterLinear2D, &Blitter::FilterLinear3D,
            &Blitter::FilterTriangle2D, &Blitter::FilterTriangle3D,
        };
        hr = E_FAIL; // unless a path takes the blit
        for (Path path : kPaths) {
            const PathResult answer = (this->*path)();
            if (answer.taken()) {
                hr = answer.result();
                break;
            }
        }
    }
    destinationOwner.reset();
    sourceOwner.reset();
    destinationCodec_ = nullptr;
    sourceCodec_ = nullptr;
    destinationRegion_ = nullptr;
    sourceRegion_ = nullptr;
    return hr;
}

void Blitter::passGammaThrough()
{
    if (sourceCodec_->srgb && destinationCodec_->srgb) {
        sourceCodec_->srgb = false;
        destinationCodec_->srgb = false;
    }
}

unsigned Blitter::BandThreads(std::uint64_t work) const
{
    return threadsForBlit(
        *sourceRegion_, *destinationRegion_, work,
        bandCount(destinationCodec_->height, destinationCodec_->depth, destinationRegion_->region.Top));
}

HRESULT Blitter::MakeBandCodecs(std::uint64_t work, ThreadCodecs& codecs)
{
    return codecs.make(BandThreads(work), *sourceRegion_, *destinationRegion_);
}

void Blitter::ForEachBand(unsigned threads, const std::function<void(unsigned, UINT, UINT, UINT)>& body) const
{
    forEachBand(threads, destinationCodec_->height, destinationCodec_->depth, destinationRegion_->region.Top, body);
}

bool Blitter::sameSize() const
{
    return sourceCodec_->width == destinationCodec_->width && sourceCodec_->height == destinationCodec_->height &&
           sourceCodec_->depth == destinationCodec_->depth;
}

namespace {

bool samePalette(const PixelCodec& a, const PixelCodec& b)
{
    if (!a.hasPalette)
        return true;
    for (int i = 0; i < 256; ++i) {
        if (a.palette[i] != b.palette[i])
            return false;
    }
    return true;
}

// The region is whole blocks: it starts on a block boundary and ends on one
// or at the image's edge (where the last blocks hold fewer pixels).
bool blockAligned(const PixelCodec& codec)
{
    const D3DBOX& box = codec.regionBox;
    return ((box.Left | box.Top) & 3u) == 0 && ((box.Right & 3u) == 0 || box.Right == codec.extent.Right) &&
           ((box.Bottom & 3u) == 0 || box.Bottom == codec.extent.Bottom);
}

// The region is whole pixel pairs: it starts on an even column and ends on
// one or at the image's edge.
bool pairAligned(const PixelCodec& codec)
{
    const D3DBOX& box = codec.regionBox;
    return (box.Left & 1u) == 0 && ((box.Right & 1u) == 0 || box.Right == codec.extent.Right);
}

// Where row y of slice z of a pair-format region starts from its pixels.
std::size_t pairOffset(const PixelCodec& codec, UINT y, UINT z)
{
    const D3DBOX& box = codec.regionBox;
    return static_cast<std::size_t>(box.Top + y) * codec.rowPitch +
           static_cast<std::size_t>(box.Front + z) * codec.slicePitch + static_cast<std::size_t>(box.Left) * 2;
}

// Where the first block of a block-compressed region lies from its pixels.
std::size_t firstBlockOffset(const PixelCodec& codec, UINT block_bytes)
{
    const D3DBOX& box = codec.regionBox;
    return static_cast<std::size_t>(box.Top / 4) * codec.rowPitch +
           static_cast<std::size_t>(box.Front) * codec.slicePitch +
           static_cast<std::size_t>(box.Left / 4) * block_bytes;
}

} // namespace

Blitter::PathResult Blitter::CopySameFormat()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (src.format != dst.format || src.colorKey != 0 || !sameSize() || src.srgb != dst.srgb || !samePalette(src, dst))
        return PathResult::notMyCase();

    // Large copies split their rows among the threads: one core alone does
    // not reach the memory's bandwidth.
    const auto copyRows = [&](std::uint64_t row_bytes, const std::function<void(UINT, UINT, UINT)>& rows) {
        ForEachBand(BandThreads(row_bytes * src.height * src.depth / 16),
                    [&](unsigned, UINT top, UINT bottom, UINT z) { rows(top, bottom, z); });
    };

    if (src.byteAddressable) {
        src.srgb = false;
        dst.srgb = false;
        if (src.rowBytes == 0)
            return S_OK; // empty rows: nothing to copy, and maybe no memory
        copyRows(src.rowBytes, [&](UINT top, UINT bottom, UINT z) {
            for (UINT y = top; y < bottom; ++y) {
                std::memcpy(dst.pixels + static_cast<std::size_t>(y) * dst.rowPitch +
                                static_cast<std::size_t>(z) * dst.slicePitch,
                            src.pixels + static_cast<std::size_t>(y) * src.rowPitch +
                                static_cast<std::size_t>(z) * src.slicePitch,
                            src.rowBytes);
            }
        });
        return S_OK;
    }

    // Pair formats copy whole pairs when both regions start on one and end
    // on one or at the image's edge; anything else goes through the codec.
    if (isPairFormat(src.format)) {
        if (!pairAligned(src) || !pairAligned(dst))
            return PathResult::notMyCase();
        if (src.empty())
            return S_OK;
        const std::size_t pair_row = static_cast<std::size_t>((src.width + 1) / 2) * 4;
        copyRows(pair_row, [&](UINT top, UINT bottom, UINT z) {
            for (UINT y = top; y < bottom; ++y)
                std::memcpy(dst.pixels + pairOffset(dst, y, z), src.pixels + pairOffset(src, y, z), pair_row);
        });
        return S_OK;
    }

    // Block-compressed data copies whole blocks when both regions sit on
    // block boundaries.
    const UINT block_bytes = blockBytes(src.format);
    if (block_bytes == 0 || !blockAligned(src) || !blockAligned(dst))
        return PathResult::notMyCase();
    src.srgb = false;
    dst.srgb = false;
    if (src.empty())
        return S_OK; // nothing to copy, and maybe no memory
    const BYTE* from = src.pixels + firstBlockOffset(src, block_bytes);
    BYTE* to = dst.pixels + firstBlockOffset(dst, block_bytes);
    const std::size_t row_bytes = static_cast<std::size_t>((src.width + 3) / 4) * block_bytes;
    // Bands start on block rows: the region does, and bands are whole block
    // rows from there.
    copyRows(row_bytes / 4, [&](UINT top, UINT bottom, UINT z) {
        for (UINT y = top; y < bottom; y += 4) {
            std::memcpy(
                to + static_cast<std::size_t>(y / 4) * dst.rowPitch + static_cast<std::size_t>(z) * dst.slicePitch,
                from + static_cast<std::size_t>(y / 4) * src.rowPitch + static_cast<std::size_t>(z) * src.slicePitch,
                row_bytes);
        }
    });
    return S_OK;
}

Blitter::PathResult Blitter::CopyConverted()
{
    if (!sameSize())
        return PathResult::notMyCase();
    passGammaThrough();
    const UINT height = sourceCodec_->height;
    const UINT depth = sourceCodec_->depth;
    const std::uint64_t work = static_cast<std::uint64_t>(sourceCodec_->width) * height * depth;

    // The commonest pairs go straight from bytes to bytes, to the same bytes.
    // Their bands need nothing of their own; an image converted over itself
    // goes row by row through a row of scratch, since the codecs read a whole
    // row before they write any of it.
    if (const std::optional<FastRowConverter> fast = findFastConversion(*sourceCodec_, *destinationCodec_)) {
        if (imagesOverlap(*sourceRegion_, *destinationRegion_)) {
            HeapArray<BYTE> scratch(fast->destinationRowBytes());
            if (!scratch)
                return E_OUTOFMEMORY;
            for (UINT z = 0; z < depth; ++z) {
                for (UINT y = 0; y < height; ++y)
                    fast->convertRowThrough(y, z, scratch.get());
            }
            return S_OK;
        }
        ForEachBand(BandThreads(work), [&](unsigned, UINT first, UINT end, UINT z) {
            for (UINT y = first; y < end; ++y)
                fast->convertRow(y, z);
        });
        return S_OK;
    }

    // Otherwise bands of rows on several threads where the work pays for it,
    // each thread converting through codecs of its own, all made before the
    // first pixel is written.
    ThreadCodecs codecs(*sourceCodec_, *destinationCodec_);
    HRESULT hr = MakeBandCodecs(work, codecs);
    if (FAILED(hr))
        return hr;
    const unsigned threads = codecs.threads();
    const UINT width = sourceCodec_->width;
    HeapArray<D3DXCOLOR> rows(static_cast<std::size_t>(width) * threads);
    if (!rows)
        return E_OUTOFMEMORY;
    ForEachBand(threads, [&](unsigned slot, UINT first, UINT end, UINT z) {
        D3DXCOLOR* const row = rows.get() + static_cast<std::size_t>(width) * slot;
        for (UINT y = first; y < end; ++y) {
            codecs.source(slot).DecodeRow(y, z, row);
            codecs.destination(slot).EncodeRow(y, z, row);
        }
    });
    return S_OK;
}

Blitter::PathResult Blitter::FilterNone()
{
    if (filterType() != D3DX_FILTER_NONE)
        return PathResult::notMyCase();
    const PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    const UINT w = std::max(src.width, dst.width);
    const UINT h = std::min(src.height, dst.height);
    const UINT d = std::min(src.depth, dst.depth);
    HeapArray<D3DXCOLOR> work(w);
    HeapArray<D3DXCOLOR> zero(dst.width);
    if (!work || !zero)
        return E_OUTOFMEMORY;
    // A narrower source leaves the zero tail, so the destination is padded
    // with transparent black; a wider one is cut at the destination's edge.
    std::fill_n(work.get(), w, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    std::fill_n(zero.get(), dst.width, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    passGammaThrough();
    for (UINT z = 0; z < dst.depth; ++z) {
        for (UINT y = 0; y < dst.height; ++y) {
            if (z < d && y < h) {
                sourceCodec_->DecodeRow(y, z, work.get());
                dst.EncodeRow(y, z, work.get());
            } else {
                dst.EncodeRow(y, z, zero.get());
            }
        }
    }
    return S_OK;
}

Blitter::PathResult Blitter::FilterPoint()
{
    if (filterType() != D3DX_FILTER_POINT)
        return PathResult::notMyCase();
    const PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (dst.empty())
        return S_OK; // nothing to write
    // An empty source has no pixel to sample.
    if (src.empty())
        return E_FAIL;

    HeapArray<D3DXCOLOR> source_row(src.width);
    HeapArray<D3DXCOLOR> row(dst.width);
    if (!source_row || !row)
        return E_OUTOFMEMORY;
    passGammaThrough();

    // 16.16 fixed-point steps, held in 64 bits so that sizes of 65536 and
    // more do not overflow; below that the values are those of 32 bits.
    const std::uint64_t sx = (static_cast<std::uint64_t>(src.width) << 16) / dst.width;
    const std::uint64_t sy = (static_cast<std::uint64_t>(src.height) << 16) / dst.height;
    const std::uint64_t sz = (static_cast<std::uint64_t>(src.depth) << 16) / dst.depth;
    std::uint64_t fz = 0;
    for (UINT z = 0; z < dst.depth; ++z, fz += sz) {
        const auto source_z = static_cast<UINT>(fz >> 16);
        UINT decoded = UINT_MAX; // none yet in this slice
        std::uint64_t fy = 0;
        for (UINT y = 0; y < dst.height; ++y, fy += sy) {
            const auto source_y = static_cast<UINT>(fy >> 16);
            if (source_y != decoded) {
                sourceCodec_->DecodeRow(source_y, source_z, source_row.get());
                decoded = source_y;
            }
            std::uint64_t fx = 0;
            for (UINT x = 0; x < dst.width; ++x, fx += sx)
                row[x] = source_row[static_cast<std::size_t>(fx >> 16)];
            dst.EncodeRow(y, z, row.get());
        }
    }
    return S_OK;
}

} // namespace quillon
