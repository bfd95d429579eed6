// The linear paths: each destination sample blends the two nearest source
// samples along each axis (bilinear on surfaces, trilinear on volumes).
#include "pixel/blit_bands.h"
#include "pixel/blitter.h"
#include "pixel/resample_weights.h"

#include <immintrin.h>

#include <algorithm>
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

// The source rows one destination row blends: upper and lower of slice z0,
// and on volumes of slice z1, with the y and z weights.
struct SourceRows {
    const D3DXCOLOR* upper0;
    const D3DXCOLOR* lower0;
    const D3DXCOLOR* upper1;
    const D3DXCOLOR* lower1;
    float y0, y1, z0, z1;
};

// Columns first to end - 1 of a destination row, one at a time.
template <bool kVolume>
void blendColumns(D3DXCOLOR* row, UINT first, UINT end, const LinearTap* tx, const SourceRows& s)
{
    for (UINT j = first; j < end; ++j) {
        const LinearTap& x = tx[j];
        __m128 value = blend(blendX(s.upper0, x), blendX(s.lower0, x), s.y0, s.y1);
        if (kVolume)
            value = blend(value, blend(blendX(s.upper1, x), blendX(s.lower1, x), s.y0, s.y1), s.z0, s.z1);
        _mm_storeu_ps(&row[j].r, value);
    }
}

#define QUILLON_AVX2 __attribute__((target("avx2")))
#define QUILLON_AVX512 __attribute__((target("avx512f")))

// Two columns' values of one channel set: pixel i in the low half, k in the
// high one, and the weights alike.
QUILLON_AVX2 inline __m256 pixelPair(const D3DXCOLOR* r, UINT i, UINT k)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(load(r[i])), load(r[k]), 1);
}

QUILLON_AVX2 inline __m256 weightPair(const float& a, const float& b)
{
    return _mm256_blend_ps(_mm256_broadcast_ss(&a), _mm256_broadcast_ss(&b), 0xF0);
}

// w0 * row[x0] + w1 * row[x1] for columns j and j + 1.
QUILLON_AVX2 inline __m256 acrossPair(const D3DXCOLOR* r, const LinearTap& a, const LinearTap& b, __m256 w0, __m256 w1)
{
    return _mm256_add_ps(_mm256_mul_ps(w0, pixelPair(r, a.index0, b.index0)),
                         _mm256_mul_ps(w1, pixelPair(r, a.index1, b.index1)));
}

// The same for two columns at once in the halves of 256-bit vectors, each
// half doing one column's operations in its order. Returns the first column
// left.
template <bool kVolume>
QUILLON_AVX2 UINT blendColumnPairs(D3DXCOLOR* row, UINT width, const LinearTap* tx, const SourceRows& s)
{
    const __m256 y0 = _mm256_set1_ps(s.y0), y1 = _mm256_set1_ps(s.y1);
    const __m256 z0 = _mm256_set1_ps(s.z0), z1 = _mm256_set1_ps(s.z1);
    UINT j = 0;
    for (; j + 2 <= width; j += 2) {
        const LinearTap& a = tx[j];
        const LinearTap& b = tx[j + 1];
        const __m256 w0 = weightPair(a.weight0, b.weight0);
        const __m256 w1 = weightPair(a.weight1, b.weight1);
        __m256 value = _mm256_add_ps(_mm256_mul_ps(y0, acrossPair(s.upper0, a, b, w0, w1)),
                                     _mm256_mul_ps(y1, acrossPair(s.lower0, a, b, w0, w1)));
        if (kVolume) {
            const __m256 back = _mm256_add_ps(_mm256_mul_ps(y0, acrossPair(s.upper1, a, b, w0, w1)),
                                              _mm256_mul_ps(y1, acrossPair(s.lower1, a, b, w0, w1)));
            value = _mm256_add_ps(_mm256_mul_ps(z0, value), _mm256_mul_ps(z1, back));
        }
        _mm256_storeu_ps(&row[j].r, value);
    }
    return j;
}

// Four columns' pixels of one row and their weights, in the quarters of
// 512-bit vectors.
QUILLON_AVX512 inline __m512 pixelQuad(const D3DXCOLOR* r, const LinearTap* t, UINT LinearTap::*index)
{
    __m512 p = _mm512_castps128_ps512(load(r[t[0].*index]));
    p = _mm512_insertf32x4(p, load(r[t[1].*index]), 1);
    p = _mm512_insertf32x4(p, load(r[t[2].*index]), 2);
    return _mm512_insertf32x4(p, load(r[t[3].*index]), 3);
}

QUILLON_AVX512 inline __m512 weightQuad(const LinearTap* t, float LinearTap::*weight)
{
    __m512 w = _mm512_set1_ps(t[0].*weight);
    w = _mm512_mask_broadcastss_ps(w, 0x00F0, _mm_load_ss(&(t[1].*weight)));
    w = _mm512_mask_broadcastss_ps(w, 0x0F00, _mm_load_ss(&(t[2].*weight)));
    return _mm512_mask_broadcastss_ps(w, 0xF000, _mm_load_ss(&(t[3].*weight)));
}

QUILLON_AVX512 inline __m512 acrossQuad(const D3DXCOLOR* r, const LinearTap* t, __m512 w0, __m512 w1)
{
    return _mm512_add_ps(_mm512_mul_ps(w0, pixelQuad(r, t, &LinearTap::index0)),
                         _mm512_mul_ps(w1, pixelQuad(r, t, &LinearTap::index1)));
}

// Four columns at once in the quarters of 512-bit vectors, likewise.
template <bool kVolume>
QUILLON_AVX512 UINT blendColumnQuads(D3DXCOLOR* row, UINT width, const LinearTap* tx, const SourceRows& s)
{
    const __m512 y0 = _mm512_set1_ps(s.y0), y1 = _mm512_set1_ps(s.y1);
    const __m512 z0 = _mm512_set1_ps(s.z0), z1 = _mm512_set1_ps(s.z1);
    UINT j = 0;
    for (; j + 4 <= width; j += 4) {
        const LinearTap* const t = tx + j;
        const __m512 w0 = weightQuad(t, &LinearTap::weight0);
        const __m512 w1 = weightQuad(t, &LinearTap::weight1);
        __m512 value = _mm512_add_ps(_mm512_mul_ps(y0, acrossQuad(s.upper0, t, w0, w1)),
                                     _mm512_mul_ps(y1, acrossQuad(s.lower0, t, w0, w1)));
        if (kVolume) {
            const __m512 back = _mm512_add_ps(_mm512_mul_ps(y0, acrossQuad(s.upper1, t, w0, w1)),
                                              _mm512_mul_ps(y1, acrossQuad(s.lower1, t, w0, w1)));
            value = _mm512_add_ps(_mm512_mul_ps(z0, value), _mm512_mul_ps(z1, back));
        }
        _mm512_storeu_ps(&row[j].r, value);
    }
    return j;
}

// A whole destination row, as many columns at once as the processor has
// lanes for.
template <bool kVolume>
void blendRow(D3DXCOLOR* row, UINT width, const LinearTap* tx, const SourceRows& s)
{
    UINT first = 0;
    switch (resampleLanes()) {
    case 4: first = blendColumnQuads<kVolume>(row, width, tx, s); break;
    case 2: first = blendColumnPairs<kVolume>(row, width, tx, s); break;
    default: break;
    }
    blendColumns<kVolume>(row, first, width, tx, s);
}

// Two decoded source rows of one slice: upper holds row y0 of a tap, lower
// row y1. Moving down, the old lower row usually becomes the new upper one,
// so the buffers swap instead of decoding again.
class RowPair {
public:
    RowPair(D3DXCOLOR* upper, D3DXCOLOR* lower) : upper_(upper), lower_(lower) {}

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
    ThreadCodecs codecs(src, dst);
    HRESULT hr = MakeBandCodecs(static_cast<std::uint64_t>(dst.width) * dst.height, codecs);
    if (FAILED(hr))
        return hr;
    const unsigned threads = codecs.threads();
    const std::size_t entries = static_cast<std::size_t>(dst.width) + 2 * static_cast<std::size_t>(src.width);
    HeapArray<D3DXCOLOR> scratch(entries * threads);
    if (!scratch)
        return E_OUTOFMEMORY;

    ForEachBand(threads, [&](unsigned slot, UINT top, UINT bottom, UINT) {
        D3DXCOLOR* const row = scratch.get() + entries * slot;
        RowPair rows(row + dst.width, row + dst.width + src.width);
        for (UINT i = top; i < bottom; ++i) {
            const LinearTap& y = ty[i];
            rows.load(codecs.source(slot), y.index0, y.index1, 0);
            const SourceRows from{rows.upper(), rows.lower(), nullptr, nullptr, y.weight0, y.weight1, 0.0f, 0.0f};
            blendRow<false>(row, dst.width, tx.get(), from);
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
    if (!tx || !ty || !tz)
        return E_OUTOFMEMORY;

    // Rows of every slice split among the threads, as on surfaces.
    ThreadCodecs codecs(src, dst);
    HRESULT hr = MakeBandCodecs(static_cast<std::uint64_t>(dst.width) * dst.height * dst.depth, codecs);
    if (FAILED(hr))
        return hr;
    const unsigned threads = codecs.threads();
    // Per thread: the destination row and two rows of each of two slices.
    const std::size_t entries = static_cast<std::size_t>(dst.width) + 4 * static_cast<std::size_t>(src.width);
    HeapArray<D3DXCOLOR> scratch(entries * threads);
    if (!scratch)
        return E_OUTOFMEMORY;

    ForEachBand(threads, [&](unsigned slot, UINT top, UINT bottom, UINT k) {
        D3DXCOLOR* const row = scratch.get() + entries * slot;
        D3DXCOLOR* const buffers = row + dst.width;
        RowPair rows0(buffers, buffers + src.width);                     // slice z0
        RowPair rows1(buffers + 2 * src.width, buffers + 3 * src.width); // slice z1
        const LinearTap& z = tz[k];
        for (UINT i = top; i < bottom; ++i) {
            const LinearTap& y = ty[i];
            rows0.load(codecs.source(slot), y.index0, y.index1, z.index0);
            rows1.load(codecs.source(slot), y.index0, y.index1, z.index1);
            const SourceRows from{rows0.upper(), rows0.lower(), rows1.upper(), rows1.lower(),
                                  y.weight0,     y.weight1,     z.weight0,     z.weight1};
            blendRow<true>(row, dst.width, tx.get(), from);
            codecs.destination(slot).EncodeRow(i, k, row);
        }
    });
    return S_OK;
}

} // namespace quillon
