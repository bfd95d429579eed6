// The linear paths: each destination sample blends the two nearest source
// samples along each axis (bilinear on surfaces, trilinear on volumes).
#include "pixel/blit_bands.h"
#include "pixel/blitter.h"
#include "pixel/resample_weights.h"

#include <emmintrin.h>

#include <cstdint>
#include <utility>

namespace quillon {

LinearTaps BuildLinearTaps(UINT source_size, UINT destination_size, bool wrap)
{
    LinearTaps taps(
        static_cast<LinearTap*>(heapAllocate(sizeof(LinearTap) * static_cast<std::size_t>(destination_size))));
    if (!taps)
        return taps;
    const float scale = static_cast<float>(source_size) / static_cast<float>(destination_size);
    const std::int64_t last = static_cast<std::int64_t>(source_size) - 1;
    for (UINT i = 0; i < destination_size; ++i) {
        // m is the sample's centre in source units, plus 0.5: its integer
        // part is the right-hand sample. m > 0, so truncation is floor.
        const float m = (static_cast<float>(i) + 0.5f) * scale + 0.5f;
        std::int64_t right = static_cast<std::int64_t>(m);
        std::int64_t left = right - 1;
        const float weight0 = static_cast<float>(right + 1) - m;
        if (left < 0)
            left = wrap ? last : 0;
        if (right > last)
            right = wrap ? 0 : last;
        taps[i] = LinearTap{static_cast<UINT>(left), weight0, static_cast<UINT>(right), 1.0f - weight0};
    }
    return taps;
}

namespace {

constexpr UINT kNoRow = ~0u;

inline __m128 load(const D3DXCOLOR& c) { return _mm_loadu_ps(&c.r); }

// wx0 * row[x0] + wx1 * row[x1], per channel.
inline __m128 blendX(const D3DXCOLOR* row, const LinearTap& tx)
{
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(tx.weight0), load(row[tx.index0])),
                      _mm_mul_ps(_mm_set1_ps(tx.weight1), load(row[tx.index1])));
}

// w0 * a + w1 * b, per channel.
inline __m128 blend(__m128 a, __m128 b, float w0, float w1)
{
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(w0), a), _mm_mul_ps(_mm_set1_ps(w1), b));
}

// Two decoded source rows of one slice: upper holds row y0 of a tap, lower
// row y1. Moving down, the old lower row usually becomes the new upper one,
// so the buffers swap instead of decoding again.
class RowPair {
public:
    RowPair(D3DXCOLOR* upper, D3DXCOLOR* lower) : upper_(upper), lower_(lower) {}

    void forget() { upperRow_ = lowerRow_ = kNoRow; }

    void load(PixelCodec& source, UINT y0, UINT y1, UINT z)
    {
        if (y0 == lowerRow_) {
            std::swap(upper_, lower_);
            std::swap(upperRow_, lowerRow_);
        }
        if (y0 != upperRow_) {
            source.DecodeRow(y0, z, upper_);
            upperRow_ = y0;
        }
        if (y1 != lowerRow_) {
            source.DecodeRow(y1, z, lower_);
            lowerRow_ = y1;
        }
    }

    const D3DXCOLOR* upper() const { return upper_; }
    const D3DXCOLOR* lower() const { return lower_; }

private:
    D3DXCOLOR* upper_;
    D3DXCOLOR* lower_;
    UINT upperRow_ = kNoRow;
    UINT lowerRow_ = kNoRow;
};

} // namespace

Blitter::PathResult Blitter::FilterLinear2D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (filterType() != D3DX_FILTER_LINEAR || src.depth != 1 || dst.depth != 1)
        return PathResult::notMyCase();
    if (dst.empty())
        return S_OK;
    // An empty source leaves the taps naming samples that do not exist.
    if (src.empty())
        return E_FAIL;

    LinearTaps tx = BuildLinearTaps(src.width, dst.width, (filter_ & D3DX_FILTER_MIRROR_U) == 0);
    LinearTaps ty = BuildLinearTaps(src.height, dst.height, (filter_ & D3DX_FILTER_MIRROR_V) == 0);
    if (!tx || !ty)
        return E_OUTOFMEMORY;

    // Each destination row depends only on its taps and two source rows, so
    // large resizes split their rows among the threads, each thread reading
    // through codecs of its own.
    const std::uint64_t work = static_cast<std::uint64_t>(dst.width) * dst.height;
    const unsigned threads = threadsForBlit(*sourceRegion_, *destinationRegion_, work, dst.height);
    ThreadCodecs codecs(src, dst);
    HRESULT hr = codecs.make(threads, *sourceRegion_, *destinationRegion_);
    if (FAILED(hr))
        return hr;
    const std::size_t entries = static_cast<std::size_t>(dst.width) + 2 * static_cast<std::size_t>(src.width);
    HeapArray<D3DXCOLOR> scratch(entries * threads);
    if (!scratch)
        return E_OUTOFMEMORY;

    forEachBand(
        threads, dst.height, 1, destinationRegion_->region.Top, [&](unsigned slot, UINT top, UINT bottom, UINT) {
            D3DXCOLOR* const row = scratch.get() + entries * slot;
            RowPair rows(row + dst.width, row + dst.width + src.width);
            for (UINT i = top; i < bottom; ++i) {
                const LinearTap& y = ty[i];
                rows.load(codecs.source(slot), y.index0, y.index1, 0);
                for (UINT j = 0; j < dst.width; ++j) {
                    const LinearTap& x = tx[j];
                    _mm_storeu_ps(&row[j].r,
                                  blend(blendX(rows.upper(), x), blendX(rows.lower(), x), y.weight0, y.weight1));
                }
                codecs.destination(slot).EncodeRow(i, 0, row);
            }
        });
    return S_OK;
}

Blitter::PathResult Blitter::FilterLinear3D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (filterType() != D3DX_FILTER_LINEAR)
        return PathResult::notMyCase();
    if (dst.empty())
        return S_OK;
    if (src.empty())
        return E_FAIL;

    LinearTaps tx = BuildLinearTaps(src.width, dst.width, (filter_ & D3DX_FILTER_MIRROR_U) == 0);
    LinearTaps ty = BuildLinearTaps(src.height, dst.height, (filter_ & D3DX_FILTER_MIRROR_V) == 0);
    LinearTaps tz = BuildLinearTaps(src.depth, dst.depth, (filter_ & D3DX_FILTER_MIRROR_W) == 0);
    HeapArray<D3DXCOLOR> row(dst.width);
    HeapArray<D3DXCOLOR> buffers[4] = {HeapArray<D3DXCOLOR>(src.width), HeapArray<D3DXCOLOR>(src.width),
                                       HeapArray<D3DXCOLOR>(src.width), HeapArray<D3DXCOLOR>(src.width)};
    if (!tx || !ty || !tz || !row || !buffers[0] || !buffers[1] || !buffers[2] || !buffers[3])
        return E_OUTOFMEMORY;

    RowPair rows0(buffers[0].get(), buffers[1].get()); // slice z0
    RowPair rows1(buffers[2].get(), buffers[3].get()); // slice z1
    for (UINT k = 0; k < dst.depth; ++k) {
        const LinearTap& z = tz[k];
        rows0.forget();
        rows1.forget();
        for (UINT i = 0; i < dst.height; ++i) {
            const LinearTap& y = ty[i];
            rows0.load(src, y.index0, y.index1, z.index0);
            rows1.load(src, y.index0, y.index1, z.index1);
            for (UINT j = 0; j < dst.width; ++j) {
                const LinearTap& x = tx[j];
                const __m128 front = blend(blendX(rows0.upper(), x), blendX(rows0.lower(), x), y.weight0, y.weight1);
                const __m128 back = blend(blendX(rows1.upper(), x), blendX(rows1.lower(), x), y.weight0, y.weight1);
                _mm_storeu_ps(&row[j].r, blend(front, back, z.weight0, z.weight1));
            }
            dst.EncodeRow(i, k, row.get());
        }
    }
    return S_OK;
}

} // namespace quillon
