// The 2:1 box paths: straight on packed pixels where a routine exists and
// nothing else must happen to the values, else on decoded rows in float.
#include "base/heap.h"
#include "pixel/blit_bands.h"
#include "pixel/blitter.h"
#include "pixel/halve_box.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace quillon {

namespace {

// Destination size d fits source size s for 2:1 (or 1 to 1 at size 1).
bool halves(UINT s, UINT d) { return d == s / 2 || (s == 1 && d == 1); }

// An odd size above 1 loses its last row, column or slice.
UINT evenSize(UINT s) { return s > 1 ? s & ~1u : s; }

inline __m128 load(const D3DXCOLOR& c) { return _mm_loadu_ps(&c.r); }

} // namespace

Blitter::PathResult Blitter::FilterBox2D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (filterType() != D3DX_FILTER_BOX || !halves(src.width, dst.width) || !halves(src.height, dst.height) ||
        src.depth != 1 || dst.depth != 1)
        return PathResult::notMyCase();
    const UINT sw = evenSize(src.width);
    const UINT sh = evenSize(src.height);

    // Each destination row depends only on two source rows: large images
    // split their rows among the threads.
    const unsigned threads = BandThreads(static_cast<std::uint64_t>(dst.width) * dst.height);

    if ((filter_ & D3DX_FILTER_DITHER) == 0 && src.format == dst.format && sw >= 2 && sh >= 2 && !src.srgb &&
        !dst.srgb && src.colorKey == 0) {
        if (HalveBoxRoutine routine = HalveBox(src.format)) {
            ForEachBand(threads, [&](unsigned, UINT top, UINT bottom, UINT) {
                routine(src.pixels + 2 * static_cast<std::size_t>(top) * src.rowPitch, src.rowPitch,
                        dst.pixels + static_cast<std::size_t>(top) * dst.rowPitch, dst.rowPitch, dst.width,
                        bottom - top);
            });
            return S_OK;
        }
    }

    ThreadCodecs codecs(src, dst);
    HRESULT hr = codecs.make(threads, *sourceRegion_, *destinationRegion_);
    if (FAILED(hr))
        return hr;
    // Per thread: the destination row and the source's upper and lower rows.
    const std::size_t entries = static_cast<std::size_t>(dst.width) + 2 * static_cast<std::size_t>(src.width);
    HeapArray<D3DXCOLOR> scratch(entries * threads);
    if (!scratch)
        return E_OUTOFMEMORY;
    const UINT step = sw > 1 ? 1 : 0; // a source one pixel wide reads column 0 twice
    const __m128 quarter = _mm_set1_ps(0.25f);
    ForEachBand(threads, [&](unsigned slot, UINT top, UINT bottom, UINT) {
        D3DXCOLOR* const row = scratch.get() + entries * slot;
        D3DXCOLOR* const upper = row + dst.width;
        D3DXCOLOR* const lower = upper + src.width;
        const D3DXCOLOR* const second = sh > 1 ? lower : upper;
        PixelCodec& source = codecs.source(slot);
        for (UINT i = top; i < bottom; ++i) {
            source.DecodeRow(2 * i, 0, upper);
            if (sh > 1)
                source.DecodeRow(2 * i + 1, 0, lower);
            for (UINT j = 0; j < dst.width; ++j) {
                const UINT x = 2 * j;
                const __m128 sum =
                    _mm_add_ps(_mm_add_ps(_mm_add_ps(load(upper[x]), load(upper[x + step])), load(second[x])),
                               load(second[x + step]));
                _mm_storeu_ps(&row[j].r, _mm_mul_ps(sum, quarter));
            }
            codecs.destination(slot).EncodeRow(i, 0, row);
        }
    });
    return S_OK;
}

Blitter::PathResult Blitter::FilterBox3D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (filterType() != D3DX_FILTER_BOX || !halves(src.width, dst.width) || !halves(src.height, dst.height) ||
        dst.depth != src.depth / 2)
        return PathResult::notMyCase();
    const UINT sw = evenSize(src.width);
    const UINT sh = evenSize(src.height);

    // Rows of every slice split among the threads, as on surfaces.
    ThreadCodecs codecs(src, dst);
    HRESULT hr = MakeBandCodecs(static_cast<std::uint64_t>(dst.width) * dst.height * dst.depth, codecs);
    if (FAILED(hr))
        return hr;
    const unsigned threads = codecs.threads();
    // Per thread: the destination row and rows (2j, 2i), (2j, 2i+1),
    // (2j+1, 2i), (2j+1, 2i+1) as (row, slice); a source one row high reuses
    // the first two for the last two.
    const std::size_t rows_needed = sh > 1 ? 4 : 2;
    const std::size_t entries = static_cast<std::size_t>(dst.width) + rows_needed * src.width;
    HeapArray<D3DXCOLOR> scratch(entries * threads);
    if (!scratch)
        return E_OUTOFMEMORY;
    const UINT step = sw > 1 ? 1 : 0;
    const __m128 eighth = _mm_set1_ps(0.125f);
    ForEachBand(threads, [&](unsigned slot, UINT top, UINT bottom, UINT i) {
        D3DXCOLOR* const row = scratch.get() + entries * slot;
        D3DXCOLOR* r[4];
        for (std::size_t k = 0; k < 4; ++k)
            r[k] = row + dst.width + (k % rows_needed) * src.width;
        PixelCodec& source = codecs.source(slot);
        for (UINT j = top; j < bottom; ++j) {
            source.DecodeRow(2 * j, 2 * i, r[0]);
            source.DecodeRow(2 * j, 2 * i + 1, r[1]);
            if (sh > 1) {
                source.DecodeRow(2 * j + 1, 2 * i, r[2]);
                source.DecodeRow(2 * j + 1, 2 * i + 1, r[3]);
            }
            for (UINT k = 0; k < dst.width; ++k) {
                const UINT x = 2 * k;
                __m128 sum = _mm_add_ps(load(r[0][x]), load(r[0][x + step]));
                for (int n = 1; n < 4; ++n)
                    sum = _mm_add_ps(_mm_add_ps(sum, load(r[n][x])), load(r[n][x + step]));
                _mm_storeu_ps(&row[k].r, _mm_mul_ps(sum, eighth));
            }
            codecs.destination(slot).EncodeRow(j, i, row);
        }
    });
    return S_OK;
}

} // namespace quillon
