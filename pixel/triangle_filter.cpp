// The tent paths: every source sample is spread over the destination with a
// triangular kernel one source sample wide on each side, so neighbouring
// tents add up to 1 everywhere. The last paths of the blit: they finish
// every resize the cheaper paths left, whatever the filter type.
#include "base/parallel_for.h"
#include "pixel/blit_bands.h"
#include "pixel/blitter.h"
#include "pixel/resample_weights.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace quillon {

// [SECTION] Weights

namespace {

// Pairs of this weight or less are dropped.
constexpr float kSmallestWeight = 0.00001f;

// Walks one source sample's tent over the destination: rising half, then
// falling half, each in steps of whole destination samples.
class TentWalker {
public:
    TentWalker(UINT source_size, UINT destination_size, bool wrap)
        : sourceSize_(source_size)
        , destinationSize_(destination_size)
        , wrap_(wrap)
        , scale_(static_cast<float>(destination_size) / static_cast<float>(source_size))
        , half_(0.5f / scale_)
    {}

    // Calls emit(destination index, weight) for each pair of record j.
    template <typename Emit>
    void record(UINT j, Emit&& emit) const
    {
        const auto d = static_cast<std::int64_t>(destinationSize_);
        const auto d_float = static_cast<float>(destinationSize_);
        const auto s_float = static_cast<float>(sourceSize_);
        std::int64_t collected = -1;
        float sum = 0.0f;
        for (UINT h = 0; h < 2; ++h) {
            // lo is where this half starts, in source units; the rising
            // half's height at destination position p is p / scale - lo.
            const float lo = static_cast<float>(h + j) - 0.5f;
            float start = lo * scale_;
            float end = start + scale_;
            if (!wrap_) {
                start = std::max(start, 0.0f);
                end = std::min(end, d_float);
            }
            for (auto m = static_cast<std::int64_t>(std::floor(start)); static_cast<float>(m) < end; ++m) {
                const std::int64_t u = m < 0 ? m + d : m < d ? m : m - d;
                if (u != collected) {
                    if (sum > kSmallestWeight)
                        emit(static_cast<UINT>(collected), sum);
                    collected = u;
                    sum = 0.0f;
                }
                const float v = std::max(static_cast<float>(m), start);
                const float e = std::min(static_cast<float>(m + 1), end);
                // Mean height of the tent over [v, e]. Without wrap the outer
                // halves of the first and last tents are flat, so the edges
                // still receive full weight.
                float t = (v + e) * half_ - lo;
                if (!wrap_) {
                    if (lo < 0.0f)
                        t = 1.0f;
                    else if (lo + 1.0f >= s_float)
                        t = 0.0f;
                }
                if (h == 1)
                    t = 1.0f - t;
                sum += (e - v) * t;
            }
        }
        if (sum > kSmallestWeight)
            emit(static_cast<UINT>(collected), sum);
    }

private:
    UINT sourceSize_;
    UINT destinationSize_;
    bool wrap_;
    float scale_;
    float half_;
};

} // namespace

TriangleWeightsPtr BuildTriangleWeights(UINT source_size, UINT destination_size, bool wrap)
{
    if (source_size == 0 || destination_size == 0)
        return nullptr;
    const TentWalker walker(source_size, destination_size, wrap);

    // Walk twice: count, then fill one block of the exact size.
    std::size_t count = 0;
    for (UINT j = 0; j < source_size; ++j)
        walker.record(j, [&count](UINT, float) { ++count; });
    if (count > UINT32_MAX)
        return nullptr;

    constexpr std::size_t pairs_offset =
        (sizeof(TriangleWeights) + alignof(TentPair) - 1) / alignof(TentPair) * alignof(TentPair);
    const std::size_t offsets_offset = pairs_offset + count * sizeof(TentPair);
    const std::size_t bytes = offsets_offset + (static_cast<std::size_t>(source_size) + 1) * sizeof(UINT);
    auto* block = static_cast<unsigned char*>(heapAllocate(bytes));
    if (block == nullptr)
        return nullptr;
    TriangleWeightsPtr weights(new (block) TriangleWeights{});
    weights->sourceSize = source_size;
    weights->destinationSize = destination_size;
    weights->pairCount = static_cast<UINT>(count);
    weights->pairs = reinterpret_cast<TentPair*>(block + pairs_offset);
    weights->offsets = reinterpret_cast<UINT*>(block + offsets_offset);

    TentPair* pairs = weights->pairs;
    UINT n = 0;
    for (UINT j = 0; j < source_size; ++j) {
        weights->offsets[j] = n;
        walker.record(j, [pairs, &n](UINT index, float weight) { pairs[n++] = TentPair{index, weight}; });
    }
    weights->offsets[source_size] = n;
    return weights;
}

// [SECTION] Accumulating

namespace {

inline __m128 load(const D3DXCOLOR& c) { return _mm_loadu_ps(&c.r); }

// Clamps rows to the range of the source's value class, so that what the
// destination receives is what it would have received from a plain copy.
class RangeClamp {
public:
    explicit RangeClamp(ValueClass value_class)
    {
        switch (value_class) {
        case ValueClass::Unsigned: set(0.0f, 0.0f, 1.0f); break;
        case ValueClass::SignedRgb: set(-1.0f, 0.0f, 1.0f); break;
        case ValueClass::Signed: set(-1.0f, -1.0f, 1.0f); break;
        default: break; // Float values are unbounded
        }
    }

    void apply(D3DXCOLOR* row, UINT width) const
    {
        if (!active_)
            return;
        UINT x = 0;
        switch (resampleLanes()) {
        case 4: x = applyQuads(row, width); break;
        case 2: x = applyPairs(row, width); break;
        default: break;
        }
        for (; x < width; ++x)
            _mm_storeu_ps(&row[x].r, _mm_min_ps(_mm_max_ps(load(row[x]), lo_), hi_));
    }

private:
    // Two or four pixels at once, each lane as the single pixel's: the
    // comparisons pick the same operand, NaN included. Return the first
    // pixel left.
    __attribute__((target("avx2"))) UINT applyPairs(D3DXCOLOR* row, UINT width) const
    {
        const __m256 lo = _mm256_broadcast_ps(&lo_), hi = _mm256_broadcast_ps(&hi_);
        UINT x = 0;
        for (; x + 2 <= width; x += 2)
            _mm256_storeu_ps(&row[x].r, _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(&row[x].r), lo), hi));
        return x;
    }

    __attribute__((target("avx512f"))) UINT applyQuads(D3DXCOLOR* row, UINT width) const
    {
        // Built from the values: GCC 12 warns of the broadcast's placeholder
        // operand (its bug 105593).
        float l[4];
        _mm_storeu_ps(l, lo_);
        const __m512 lo = _mm512_setr4_ps(l[0], l[1], l[2], l[3]), hi = _mm512_set1_ps(_mm_cvtss_f32(hi_));
        UINT x = 0;
        for (; x + 4 <= width; x += 4)
            _mm512_storeu_ps(&row[x].r, _mm512_min_ps(_mm512_max_ps(_mm512_loadu_ps(&row[x].r), lo), hi));
        return x;
    }

    void set(float rgb_lo, float a_lo, float hi)
    {
        lo_ = _mm_setr_ps(rgb_lo, rgb_lo, rgb_lo, a_lo);
        hi_ = _mm_set1_ps(hi);
        active_ = true;
    }

    __m128 lo_ = _mm_setzero_ps();
    __m128 hi_ = _mm_setzero_ps();
    bool active_ = false;
};

bool wraps(DWORD filter, DWORD mirror_bit) { return (filter & mirror_bit) == 0; }

// The x weights turned destination-major: for each destination column, the
// (source column, weight) pairs that reach it, in the order the source-major
// walk adds them, so that summing a column's pairs in a register gives the
// same bits as adding them one at a time into memory. Every column has the
// same number of pairs, the shorter ones padded with a zero weight on a zero
// pixel just past the source row: a sum that starts at +0 is never -0, so
// adding +0 changes no bit, and the fixed count keeps the inner loop free of
// mispredicted branches.
class ColumnTaps {
public:
    explicit ColumnTaps(const TriangleWeights& wx) : counts_(wx.destinationSize)
    {
        if (!counts_)
            return;
        const UINT columns = wx.destinationSize;
        std::fill_n(counts_.get(), columns, 0u);
        const TentPair* const end = wx.pairs + wx.pairCount;
        for (const TentPair* p = wx.pairs; p != end; ++p)
            ++counts_[p->index];
        perColumn_ = *std::max_element(counts_.get(), counts_.get() + columns);
        taps_.reset(
            static_cast<TentPair*>(heapAllocate(static_cast<std::size_t>(columns) * perColumn_ * sizeof(TentPair))));
        if (!taps_)
            return;
        std::fill_n(counts_.get(), columns, 0u);
        for (UINT x = 0; x < wx.sourceSize; ++x) {
            for (const TentPair* p = wx.begin(x); p != wx.end(x); ++p)
                taps_[static_cast<std::size_t>(p->index) * perColumn_ + counts_[p->index]++] = TentPair{x, p->weight};
        }
        for (UINT v = 0; v < columns; ++v) {
            for (UINT k = counts_[v]; k < perColumn_; ++k)
                taps_[static_cast<std::size_t>(v) * perColumn_ + k] = TentPair{wx.sourceSize, 0.0f};
        }
        ok_ = true;
    }

    explicit operator bool() const { return ok_; }
    UINT perColumn() const { return perColumn_; }
    const TentPair* taps() const { return taps_.get(); }

private:
    HeapArray<UINT> counts_;
    std::unique_ptr<TentPair[], HeapDeleter> taps_;
    UINT perColumn_ = 0;
    bool ok_ = false;
};

// Destination rows one source row adds into, up to six at once (enlarged
// twofold, a source row reaches five), each with its y weight; on volumes
// every row takes the same z weight too.
struct RowTargets {
    static constexpr UINT kMost = 6;
    D3DXCOLOR* out[kMost];
    float weightY[kMost];
    bool fresh[kMost]; // the row holds no sums yet: they start from zero
    UINT count = 0;
    float weightZ = 1.0f;
};

// For every column v from first to end - 1 of each target row:
// out[v] += pixel x * weight over the column's pairs (x, wx) in order, where
// weight is wx * weight_y, times weight_z on volumes. The rows share the
// pixel and weight loads; each row's sums take the same steps in the same
// order as if it were added alone. kPerColumn 0 takes the count of pairs
// from columns. The loops over rows and pairs are unrolled by request: at
// -O2 GCC keeps them, and the sums with them, in memory.
template <UINT kRows, UINT kPerColumn, bool kVolume>
void addColumnsOf(const RowTargets& t, UINT first, UINT end, const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    const UINT count = kPerColumn != 0 ? kPerColumn : columns.perColumn();
    const TentPair* tap = columns.taps() + static_cast<std::size_t>(first) * count;
    __m128 wy[kRows];
#pragma GCC unroll 8
    for (UINT p = 0; p < kRows; ++p)
        wy[p] = _mm_set1_ps(t.weightY[p]);
    const __m128 wz = _mm_set1_ps(t.weightZ);
    for (UINT v = first; v < end; ++v) {
        __m128 sum[kRows];
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            sum[p] = t.fresh[p] ? _mm_setzero_ps() : load(t.out[p][v]);
#pragma GCC unroll 8
        for (UINT k = 0; k < count; ++k, ++tap) {
            const __m128 pixel = load(pixels[tap->index]);
            const __m128 wx = _mm_set1_ps(tap->weight);
#pragma GCC unroll 8
            for (UINT p = 0; p < kRows; ++p) {
                __m128 weight = _mm_mul_ps(wx, wy[p]);
                if (kVolume)
                    weight = _mm_mul_ps(weight, wz);
                sum[p] = _mm_add_ps(sum[p], _mm_mul_ps(pixel, weight));
            }
        }
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            _mm_storeu_ps(&t.out[p][v].r, sum[p]);
    }
}

// The same for two columns at once in the halves of 256-bit vectors: each
// half does the single column's operations in its order, so the bits are
// the same. Returns the first column left.
template <UINT kRows, UINT kPerColumn, bool kVolume>
__attribute__((target("avx2"))) UINT addColumnPairsOf(const RowTargets& t, UINT first, UINT end,
                                                      const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    const UINT count = kPerColumn != 0 ? kPerColumn : columns.perColumn();
    __m256 wy[kRows];
#pragma GCC unroll 8
    for (UINT p = 0; p < kRows; ++p)
        wy[p] = _mm256_set1_ps(t.weightY[p]);
    const __m256 wz = _mm256_set1_ps(t.weightZ);
    const TentPair* tap = columns.taps() + static_cast<std::size_t>(first) * count;
    UINT v = first;
    for (; v + 2 <= end; v += 2, tap += 2 * count) {
        const TentPair* const next = tap + count;
        __m256 sum[kRows];
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            sum[p] = t.fresh[p] ? _mm256_setzero_ps() : _mm256_loadu_ps(&t.out[p][v].r);
#pragma GCC unroll 8
        for (UINT k = 0; k < count; ++k) {
            const __m256 pixel = _mm256_insertf128_ps(_mm256_castps128_ps256(load(pixels[tap[k].index])),
                                                      load(pixels[next[k].index]), 1);
            const __m256 wx =
                _mm256_blend_ps(_mm256_broadcast_ss(&tap[k].weight), _mm256_broadcast_ss(&next[k].weight), 0xF0);
#pragma GCC unroll 8
            for (UINT p = 0; p < kRows; ++p) {
                __m256 weight = _mm256_mul_ps(wx, wy[p]);
                if (kVolume)
                    weight = _mm256_mul_ps(weight, wz);
                sum[p] = _mm256_add_ps(sum[p], _mm256_mul_ps(pixel, weight));
            }
        }
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            _mm256_storeu_ps(&t.out[p][v].r, sum[p]);
    }
    return v;
}

// Four columns at once in the quarters of 512-bit vectors, likewise.
template <UINT kRows, UINT kPerColumn, bool kVolume>
__attribute__((target("avx512f"))) UINT addColumnQuadsOf(const RowTargets& t, UINT first, UINT end,
                                                         const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    const UINT count = kPerColumn != 0 ? kPerColumn : columns.perColumn();
    __m512 wy[kRows];
#pragma GCC unroll 8
    for (UINT p = 0; p < kRows; ++p)
        wy[p] = _mm512_set1_ps(t.weightY[p]);
    const __m512 wz = _mm512_set1_ps(t.weightZ);
    const TentPair* tap = columns.taps() + static_cast<std::size_t>(first) * count;
    UINT v = first;
    for (; v + 4 <= end; v += 4, tap += 4 * count) {
        const TentPair* const t1 = tap + count;
        const TentPair* const t2 = t1 + count;
        const TentPair* const t3 = t2 + count;
        __m512 sum[kRows];
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            sum[p] = t.fresh[p] ? _mm512_setzero_ps() : _mm512_loadu_ps(&t.out[p][v].r);
#pragma GCC unroll 8
        for (UINT k = 0; k < count; ++k) {
            __m512 pixel = _mm512_castps128_ps512(load(pixels[tap[k].index]));
            pixel = _mm512_insertf32x4(pixel, load(pixels[t1[k].index]), 1);
            pixel = _mm512_insertf32x4(pixel, load(pixels[t2[k].index]), 2);
            pixel = _mm512_insertf32x4(pixel, load(pixels[t3[k].index]), 3);
            __m512 wx = _mm512_set1_ps(tap[k].weight);
            wx = _mm512_mask_broadcastss_ps(wx, 0x00F0, _mm_load_ss(&t1[k].weight));
            wx = _mm512_mask_broadcastss_ps(wx, 0x0F00, _mm_load_ss(&t2[k].weight));
            wx = _mm512_mask_broadcastss_ps(wx, 0xF000, _mm_load_ss(&t3[k].weight));
#pragma GCC unroll 8
            for (UINT p = 0; p < kRows; ++p) {
                __m512 weight = _mm512_mul_ps(wx, wy[p]);
                if (kVolume)
                    weight = _mm512_mul_ps(weight, wz);
                sum[p] = _mm512_add_ps(sum[p], _mm512_mul_ps(pixel, weight));
            }
        }
#pragma GCC unroll 8
        for (UINT p = 0; p < kRows; ++p)
            _mm512_storeu_ps(&t.out[p][v].r, sum[p]);
    }
    return v;
}

template <UINT kRows, UINT kPerColumn, bool kVolume>
void addColumnsInLanes(const RowTargets& t, UINT width, const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    UINT first = 0;
    switch (resampleLanes()) {
    case 4: first = addColumnQuadsOf<kRows, kPerColumn, kVolume>(t, 0, width, pixels, columns); break;
    case 2: first = addColumnPairsOf<kRows, kPerColumn, kVolume>(t, 0, width, pixels, columns); break;
    default: break;
    }
    addColumnsOf<kRows, kPerColumn, kVolume>(t, first, width, pixels, columns);
}

// The usual tap counts get loops the compiler unrolls.
template <UINT kRows, bool kVolume>
void addColumnsFor(const RowTargets& t, UINT width, const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    switch (columns.perColumn()) {
    case 2: addColumnsInLanes<kRows, 2, kVolume>(t, width, pixels, columns); break;
    case 3: addColumnsInLanes<kRows, 3, kVolume>(t, width, pixels, columns); break;
    case 4: addColumnsInLanes<kRows, 4, kVolume>(t, width, pixels, columns); break;
    default: addColumnsInLanes<kRows, 0, kVolume>(t, width, pixels, columns); break;
    }
}

// Adds one decoded source row into every column of the targets, and
// empties them.
template <bool kVolume>
void addColumns(RowTargets& t, UINT width, const D3DXCOLOR* pixels, const ColumnTaps& columns)
{
    switch (t.count) {
    case 1: addColumnsFor<1, kVolume>(t, width, pixels, columns); break;
    case 2: addColumnsFor<2, kVolume>(t, width, pixels, columns); break;
    case 3: addColumnsFor<3, kVolume>(t, width, pixels, columns); break;
    case 4: addColumnsFor<4, kVolume>(t, width, pixels, columns); break;
    case 5: addColumnsFor<5, kVolume>(t, width, pixels, columns); break;
    case 6: addColumnsFor<6, kVolume>(t, width, pixels, columns); break;
    default: break;
    }
    t.count = 0;
}

// Queues a target row, adding the queue's rows first when it is full.
template <bool kVolume>
void addTarget(RowTargets& t, D3DXCOLOR* out, float weight_y, bool fresh, UINT width, const D3DXCOLOR* pixels,
               const ColumnTaps& columns)
{
    if (t.count == RowTargets::kMost)
        addColumns<kVolume>(t, width, pixels, columns);
    t.out[t.count] = out;
    t.weightY[t.count] = weight_y;
    t.fresh[t.count] = fresh;
    ++t.count;
}

// Adds a decoded source row pixel by pixel, as the single walk does for a
// record that names one destination row or slice twice: for each source
// column, each z and y pair whose row rowOf gives (null: not this caller's),
// each x pair, out += pixel * (wx * wy * wz). Surfaces pass one z pair of
// weight 1, which leaves every product as it was.
template <typename RowOf>
void spreadByPixel(const D3DXCOLOR* pixels, const TriangleWeights& wx, const TentPair* z_begin, const TentPair* z_end,
                   const TentPair* y_begin, const TentPair* y_end, RowOf&& rowOf)
{
    for (UINT x = 0; x < wx.sourceSize; ++x) {
        const __m128 pixel = load(pixels[x]);
        for (const TentPair* pz = z_begin; pz != z_end; ++pz) {
            for (const TentPair* py = y_begin; py != y_end; ++py) {
                D3DXCOLOR* const out = rowOf(*pz, *py);
                if (out == nullptr)
                    continue;
                for (const TentPair* px = wx.begin(x); px != wx.end(x); ++px) {
                    D3DXCOLOR& o = out[px->index];
                    const float weight = px->weight * py->weight * pz->weight;
                    _mm_storeu_ps(&o.r, _mm_add_ps(load(o), _mm_mul_ps(pixel, _mm_set1_ps(weight))));
                }
            }
        }
    }
}

// Marks the records of a weight table that name one destination index twice
// (a wrapped tent wider than the axis). A row or slice named twice takes two
// weights from one source pixel, which must interleave by source column as
// the source-major walk does; the column loop would add them one weight
// after the other.
bool markRepeats(const TriangleWeights& weights, HeapArray<bool>& repeats)
{
    HeapArray<UINT> last_record(weights.destinationSize);
    if (!repeats || !last_record)
        return false;
    std::fill_n(last_record.get(), weights.destinationSize, ~0u);
    for (UINT r = 0; r < weights.sourceSize; ++r) {
        repeats[r] = false;
        for (const TentPair* p = weights.begin(r); p != weights.end(r); ++p) {
            if (last_record[p->index] == r)
                repeats[r] = true;
            last_record[p->index] = r;
        }
    }
    return true;
}

// The 2D tent split into bands of destination rows. A destination row sums
// the source rows that reach it in source order, whichever band holds it,
// so each band walks the source rows that name any of its rows (decoding
// those on a band's edges twice) and adds only into its own rows: every sum
// is made of the same terms in the same order as in the single walk. A row
// no source row reaches is left unwritten, as there.
HRESULT triangle2DInBands(ThreadCodecs& codecs, const ImageRegion& destination_region, const TriangleWeights& wx,
                          const TriangleWeights& wy, const ColumnTaps& columns, const HeapArray<bool>& repeats_y,
                          const RangeClamp& clamp)
{
    const UINT source_width = codecs.source(0).width;
    const UINT width = codecs.destination(0).width;
    const UINT height = codecs.destination(0).height;
    const unsigned threads = codecs.threads();
    const std::size_t band_entries = static_cast<std::size_t>(kBandRows) * width;
    HeapArray<D3DXCOLOR> sums(band_entries * threads);
    HeapArray<D3DXCOLOR> source_rows((static_cast<std::size_t>(source_width) + 1) * threads);
    HeapArray<bool> reached(height);
    if (!sums || !source_rows || !reached)
        return E_OUTOFMEMORY;
    std::fill_n(reached.get(), height, false);
    for (const TentPair* p = wy.pairs; p != wy.pairs + wy.pairCount; ++p)
        reached[p->index] = true;

    forEachBand(threads, height, 1, destination_region.region.Top, [&](unsigned slot, UINT top, UINT bottom, UINT) {
        D3DXCOLOR* const band = sums.get() + band_entries * slot;
        D3DXCOLOR* const pixels = source_rows.get() + (static_cast<std::size_t>(source_width) + 1) * slot;
        pixels[source_width] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
        bool started[kBandRows] = {}; // rows holding sums
        const auto inBand = [top, bottom](const TentPair& p) { return p.index >= top && p.index < bottom; };
        for (UINT r = 0; r < wy.sourceSize; ++r) {
            const TentPair* const y_begin = wy.begin(r);
            const TentPair* const y_end = wy.end(r);
            if (std::none_of(y_begin, y_end, inBand))
                continue;
            codecs.source(slot).DecodeRow(r, 0, pixels);
            if (!repeats_y[r]) {
                RowTargets targets;
                for (const TentPair* py = y_begin; py != y_end; ++py) {
                    if (!inBand(*py))
                        continue;
                    const UINT i = py->index - top;
                    addTarget<false>(targets, band + static_cast<std::size_t>(i) * width, py->weight, !started[i],
                                     width, pixels, columns);
                    started[i] = true;
                }
                addColumns<false>(targets, width, pixels, columns);
                continue;
            }
            for (const TentPair* py = y_begin; py != y_end; ++py) {
                const UINT i = py->index - top;
                if (inBand(*py) && !started[i]) {
                    std::memset(static_cast<void*>(band + static_cast<std::size_t>(i) * width), 0,
                                sizeof(D3DXCOLOR) * width);
                    started[i] = true;
                }
            }
            static constexpr TentPair kFlat{0, 1.0f};
            spreadByPixel(pixels, wx, &kFlat, &kFlat + 1, y_begin, y_end, [&](const TentPair&, const TentPair& py) {
                return inBand(py) ? band + static_cast<std::size_t>(py.index - top) * width : nullptr;
            });
        }
        for (UINT v = top; v < bottom; ++v) {
            if (!reached[v])
                continue;
            D3DXCOLOR* const row = band + static_cast<std::size_t>(v - top) * width;
            clamp.apply(row, width);
            codecs.destination(slot).EncodeRow(v, 0, row);
        }
    });
    return S_OK;
}

// The 3D tent split by destination slices: each thread sums whole slices,
// walking the source slices that name its slice in order and adding only
// into it, so every sum takes the same terms in the same order as in the
// single walk (source slices a slice shares with another are decoded by
// both). A slice no source slice reaches is left unwritten, as there.
HRESULT triangle3DBySlices(ThreadCodecs& codecs, const TriangleWeights& wx, const TriangleWeights& wy,
                           const TriangleWeights& wz, const ColumnTaps& columns, const HeapArray<bool>& repeats_y,
                           const HeapArray<bool>& repeats_z, const RangeClamp& clamp)
{
    const UINT source_width = codecs.source(0).width;
    const UINT source_height = codecs.source(0).height;
    const std::size_t source_entries = static_cast<std::size_t>(source_width) + 1; // with the zero pixel
    const UINT width = codecs.destination(0).width;
    const UINT height = codecs.destination(0).height;
    const UINT depth = codecs.destination(0).depth;
    const unsigned threads = codecs.threads();
    const std::size_t slice_entries = static_cast<std::size_t>(width) * height;
    HeapArray<D3DXCOLOR> sums(slice_entries * threads);
    HeapArray<D3DXCOLOR> source_rows(source_entries * threads);
    HeapArray<bool> reached(depth);
    if (!sums || !source_rows || !reached)
        return E_OUTOFMEMORY;
    std::fill_n(reached.get(), depth, false);
    for (const TentPair* p = wz.pairs; p != wz.pairs + wz.pairCount; ++p)
        reached[p->index] = true;

    BackgroundJob job;
    job.start(
        depth, 1,
        [&](std::size_t first, std::size_t end, unsigned slot) {
            D3DXCOLOR* const slice = sums.get() + slice_entries * slot;
            D3DXCOLOR* const pixels = source_rows.get() + source_entries * slot;
            pixels[source_width] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
            PixelCodec& source = codecs.source(slot);
            for (auto k = static_cast<UINT>(first); k < end; ++k) {
                if (!reached[k])
                    continue;
                std::memset(static_cast<void*>(slice), 0, sizeof(D3DXCOLOR) * slice_entries);
                const auto ofK = [k](const TentPair& p) { return p.index == k; };
                for (UINT s = 0; s < wz.sourceSize; ++s) {
                    const TentPair* const z_begin = wz.begin(s);
                    const TentPair* const z_end = wz.end(s);
                    if (std::none_of(z_begin, z_end, ofK))
                        continue;
                    for (UINT r = 0; r < source_height; ++r) {
                        source.DecodeRow(r, s, pixels);
                        const TentPair* const y_begin = wy.begin(r);
                        const TentPair* const y_end = wy.end(r);
                        if (!repeats_z[s] && !repeats_y[r]) {
                            for (const TentPair* pz = z_begin; pz != z_end; ++pz) {
                                if (pz->index != k)
                                    continue;
                                RowTargets targets;
                                targets.weightZ = pz->weight;
                                for (const TentPair* py = y_begin; py != y_end; ++py)
                                    addTarget<true>(targets, slice + static_cast<std::size_t>(py->index) * width,
                                                    py->weight, false, width, pixels, columns);
                                addColumns<true>(targets, width, pixels, columns);
                            }
                            continue;
                        }
                        spreadByPixel(
                            pixels, wx, z_begin, z_end, y_begin, y_end, [&](const TentPair& pz, const TentPair& py) {
                                return pz.index == k ? slice + static_cast<std::size_t>(py.index) * width : nullptr;
                            });
                    }
                }
                for (UINT y = 0; y < height; ++y) {
                    D3DXCOLOR* const row = slice + static_cast<std::size_t>(y) * width;
                    clamp.apply(row, width);
                    codecs.destination(slot).EncodeRow(y, k, row);
                }
            }
        },
        threads);
    job.finish();
    return S_OK;
}

} // namespace

// [SECTION] Surfaces

Blitter::PathResult Blitter::FilterTriangle2D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (src.depth != 1 || dst.depth != 1)
        return PathResult::notMyCase();
    // No weights can spread an empty axis, nor onto one.
    if (src.empty() || dst.empty())
        return E_FAIL;
    TriangleWeightsPtr wx = BuildTriangleWeights(src.width, dst.width, wraps(filter_, D3DX_FILTER_MIRROR_U));
    TriangleWeightsPtr wy = BuildTriangleWeights(src.height, dst.height, wraps(filter_, D3DX_FILTER_MIRROR_V));
    if (!wx || !wy)
        return E_OUTOFMEMORY;

    const ColumnTaps columns(*wx);
    HeapArray<bool> repeats_y(src.height);
    if (!columns || !markRepeats(*wy, repeats_y))
        return E_OUTOFMEMORY;
    const RangeClamp clamp(src.valueClass);

    // Large resizes split their destination rows among the threads; small
    // ones take the same road on the caller alone.
    ThreadCodecs codecs(src, dst);
    const HRESULT hr = MakeBandCodecs(static_cast<std::uint64_t>(dst.width) * dst.height * columns.perColumn(), codecs);
    return FAILED(hr) ? hr : triangle2DInBands(codecs, *destinationRegion_, *wx, *wy, columns, repeats_y, clamp);
}

// [SECTION] Volumes

Blitter::PathResult Blitter::FilterTriangle3D()
{
    PixelCodec& src = *sourceCodec_;
    PixelCodec& dst = *destinationCodec_;
    if (src.empty() || dst.empty())
        return E_FAIL;
    TriangleWeightsPtr wx = BuildTriangleWeights(src.width, dst.width, wraps(filter_, D3DX_FILTER_MIRROR_U));
    TriangleWeightsPtr wy = BuildTriangleWeights(src.height, dst.height, wraps(filter_, D3DX_FILTER_MIRROR_V));
    TriangleWeightsPtr wz = BuildTriangleWeights(src.depth, dst.depth, wraps(filter_, D3DX_FILTER_MIRROR_W));
    if (!wx || !wy || !wz)
        return E_OUTOFMEMORY;

    const ColumnTaps columns(*wx);
    HeapArray<bool> repeats_y(src.height);
    HeapArray<bool> repeats_z(src.depth);
    if (!columns || !markRepeats(*wy, repeats_y) || !markRepeats(*wz, repeats_z))
        return E_OUTOFMEMORY;
    const RangeClamp clamp(src.valueClass);

    // Large volumes split their destination slices among the threads; small
    // ones take the same road on the caller alone.
    const std::uint64_t work = static_cast<std::uint64_t>(dst.width) * dst.height * dst.depth * columns.perColumn();
    ThreadCodecs codecs(src, dst);
    const HRESULT hr = codecs.make(threadsForBlit(*sourceRegion_, *destinationRegion_, work, dst.depth), *sourceRegion_,
                                   *destinationRegion_);
    return FAILED(hr) ? hr : triangle3DBySlices(codecs, *wx, *wy, *wz, columns, repeats_y, repeats_z, clamp);
}

} // namespace quillon
