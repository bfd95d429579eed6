/*
 * Tests the resampling blitter's linear, triangle and box filters, and the weight tables behind
 * them, against slow references written straight from the formulas. referenceTaps and
 * referenceTent rebuild the weights for one axis. referenceLinear gathers each destination pixel
 * from two taps per axis, while referenceTentBlit scatters each source pixel over its tent and
 * then applies the source class's clamp. Seeded random images go through Blitter::Blt, and the
 * stored destination floats must match the reference bit for bit with one, two and four vector
 * lanes. Further tests cover flattened edges, infinities, clamping, refused allocations and empty
 * regions.
 */
#include "base/heap.h"
#include "pixel/blitter.h"
#include "pixel/resample_weights.h"
#include "testing/test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// [SECTION] Images

struct Size3 {
    // Width, height and depth in pixels; depth 1 is a surface, and any greater depth is a volume.
    UINT w, h, d;
};

// Four-channel float pixels in [lo, hi].
TestImage floatImage(Size3 size, unsigned seed, float lo = 0.0f, float hi = 1.0f)
{
    // Sixteen bytes per pixel, four floats; the fixed seed gives each case the same pixels on
    // every run.
    TestImage image = makeImage(D3DFMT_A32B32G32R32F, 16, size.w, size.h, size.d);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> values(lo, hi);
    // Sized from the byte count, so the copy below fills the whole buffer with random values.
    std::vector<float> floats(image.bytes.size() / sizeof(float));
    for (float& f : floats)
        f = values(rng);
    std::memcpy(image.bytes.data(), floats.data(), image.bytes.size());
    return image;
}

// Every byte, padding and alpha included, gets a value from the seeded generator; meant for
// four-byte formats.
TestImage byteImage(D3DFORMAT format, Size3 size, unsigned seed)
{
    TestImage image = makeImage(format, 4, size.w, size.h, size.d);
    std::mt19937 rng(seed);
    for (BYTE& b : image.bytes)
        b = static_cast<BYTE>(rng());
    return image;
}

// What the pixels of an image decode to, slice by slice and row by row.
std::vector<D3DXCOLOR> decodeAll(const TestImage& image)
{
    PixelCodecPtr codec;
    EXPECT_EQ(CreatePixelCodec(image.region, codec), S_OK);
    // A missing codec has already failed the test above; the empty result then fails any
    // comparison, because firstDifference reports a size mismatch as index 0.
    if (!codec)
        return {};
    std::vector<D3DXCOLOR> out(static_cast<std::size_t>(codec->width) * codec->height * codec->depth);
    for (UINT z = 0; z < codec->depth; ++z)
        for (UINT y = 0; y < codec->height; ++y)
            codec->DecodeRow(y, z, &out[(static_cast<std::size_t>(z) * codec->height + y) * codec->width]);
    return out;
}

// The float values of an A32B32G32R32F image, r first.
std::vector<D3DXCOLOR> storedFloats(const TestImage& image)
{
    std::vector<D3DXCOLOR> out(image.bytes.size() / sizeof(D3DXCOLOR));
    std::memcpy(out.data(), image.bytes.data(), image.bytes.size());
    return out;
}

// Compares raw bits, so NaNs with equal bits match while +0 and -0 do not; bit equality is what
// these tests demand.
bool sameBits(const D3DXCOLOR& a, const D3DXCOLOR& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Index of the first pixel whose bits differ, or -1.
long firstDifference(const std::vector<D3DXCOLOR>& actual, const std::vector<D3DXCOLOR>& expected)
{
    // A size mismatch returns 0 rather than -1, so a test expecting -1 still fails.
    if (actual.size() != expected.size())
        return 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!sameBits(actual[i], expected[i]))
            return static_cast<long>(i);
    }
    return -1;
}

// A new Blitter for every blit, so no state carries from one call into the next.
HRESULT blit(TestImage& destination, TestImage& source, DWORD filter)
{
    Blitter blitter;
    return blitter.Blt(destination.region, source.region, filter);
}

// [SECTION] Reference weights
//
// Written straight from the formulas, in double loops with plain vectors.

using Pairs = std::vector<std::pair<UINT, float>>;

// Two source indices and their weights for one destination sample; w0 + w1 is 1 by construction.
struct ReferenceTap {
    UINT i0;
    float w0;
    UINT i1;
    float w1;
};

// Destination sample i's centre maps to source position p = (i + 0.5) * s / d, and the two taps
// are the source samples whose centres lie on either side of p.
std::vector<ReferenceTap> referenceTaps(UINT s, UINT d, bool wrap)
{
    std::vector<ReferenceTap> taps;
    const float scale = static_cast<float>(s) / static_cast<float>(d);
    for (UINT i = 0; i < d; ++i) {
        // The added 0.5 makes floor(m) the first source sample whose centre, right + 0.5, is at or
        // past p. For example, 2 -> 4 with i = 0 gives scale 0.5, m = 0.75 and right = 0.
        const float m = (static_cast<float>(i) + 0.5f) * scale + 0.5f;
        const long right = static_cast<long>(std::floor(m));
        // The left tap's weight is the distance from p to the right sample's centre: 0.25 for m =
        // 0.75, leaving 0.75 for the right tap.
        const float w0 = static_cast<float>(right + 1) - m;
        // A left tap before sample 0 wraps to the last sample (index 1 in the 2 -> 4 example) or,
        // when mirrored, stays on sample 0.
        const long l = right - 1 < 0 ? (wrap ? static_cast<long>(s) - 1 : 0) : right - 1;
        // m is at least 0.5, so right is never negative and only its upper end needs wrapping or
        // clamping.
        const long r = right >= static_cast<long>(s) ? (wrap ? 0 : static_cast<long>(s) - 1) : right;
        taps.push_back({static_cast<UINT>(l), w0, static_cast<UINT>(r), 1.0f - w0});
    }
    return taps;
}

// Each source sample's tent cut into pieces, one per destination sample it
// overlaps, then consecutive pieces of one index summed and small sums cut.
std::vector<Pairs> referenceTent(UINT s, UINT d, bool wrap)
{
    // Destination samples per source sample, so one half of a source tent spans scale destination
    // samples.
    const float scale = static_cast<float>(d) / static_cast<float>(s);
    // s / (2d): multiplying the sum of two destination positions by this gives their midpoint in
    // source units.
    const float half = 0.5f / scale;
    std::vector<Pairs> records(s);
    for (UINT j = 0; j < s; ++j) {
        Pairs pieces;
        for (int h = 0; h < 2; ++h) {
            // Source j's tent runs from j - 0.5 to j + 1.5 and peaks at its centre j + 0.5; h = 0
            // is the rising half starting at lo = j - 0.5, and h = 1 is the falling half starting
            // at lo = j + 0.5.
            const float lo = static_cast<float>(static_cast<int>(j) + h) - 0.5f;
            float start = lo * scale;
            float end = start + scale;
            // When mirrored, the parts of a half outside [0, d) are cut off; when wrapped they are
            // kept and folded back by the modulo below.
            if (!wrap) {
                start = std::max(start, 0.0f);
                end = std::min(end, static_cast<float>(d));
            }
            // One piece for each destination sample m the half overlaps, starting at floor(start)
            // and stopping once m reaches end.
            for (long m = static_cast<long>(std::floor(start)); static_cast<float>(m) < end; ++m) {
                const float v = std::max(static_cast<float>(m), start);
                const float e = std::min(static_cast<float>(m + 1), end);
                // The half is linear, so its height at the overlap's midpoint, as a fraction, is
                // its mean height there. For 2 -> 4, j = 0, h = 1: lo = 0.5, overlap [1, 2), so t
                // = 3 * 0.25 - 0.5 = 0.25.
                float t = (v + e) * half - lo;
                // When mirrored, the outer half of the first sample is flat at full height, so
                // sample 0 alone covers the start of the axis.
                if (!wrap && lo < 0.0f)
                    t = 1.0f;
                // The last sample's outer half is flattened too; its 0 becomes 1 after the flip
                // below. With s = 1 both halves are flat, giving weight 1 at every destination
                // sample.
                if (!wrap && lo + 1.0f >= static_cast<float>(s))
                    t = 0.0f;
                // The falling half reads the rising height backwards, so the 0.25 above becomes
                // 0.75 and that piece weighs 1 * 0.75.
                if (h == 1)
                    t = 1.0f - t;
                // Folds any m, negative or past the end, into [0, d); for example m = -1 with d =
                // 4 gives 3.
                const long u = ((m % static_cast<long>(d)) + static_cast<long>(d)) % static_cast<long>(d);
                pieces.emplace_back(static_cast<UINT>(u), (e - v) * t);
            }
        }
        // Only runs of equal indices merge. A wrapped tent longer than the axis can name one index
        // twice with other indices in between, and both entries stay.
        std::size_t k = 0;
        while (k < pieces.size()) {
            const UINT index = pieces[k].first;
            float sum = 0.0f;
            for (; k < pieces.size() && pieces[k].first == index; ++k)
                sum += pieces[k].second;
            // Sums at or below 1e-5 are dropped; the builder's records must drop exactly the same
            // ones.
            if (sum > 0.00001f)
                records[j].emplace_back(index, sum);
        }
    }
    return records;
}

// Copies record j of the built weights into pairs, so it compares directly with referenceTent's
// records.
Pairs recordOf(const TriangleWeights& weights, UINT j)
{
    Pairs pairs;
    for (const TentPair* p = weights.begin(j); p != weights.end(j); ++p)
        pairs.emplace_back(p->index, p->weight);
    return pairs;
}

// An axis wraps unless the filter has that axis's mirror flag set.
bool wrapsAxis(DWORD filter, DWORD mirror_bit) { return (filter & mirror_bit) == 0; }

// [SECTION] Reference filters

D3DXCOLOR scaled(const D3DXCOLOR& c, float w) { return D3DXCOLOR(c.r * w, c.g * w, c.b * w, c.a * w); }

D3DXCOLOR plus(const D3DXCOLOR& a, const D3DXCOLOR& b) { return D3DXCOLOR(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }

// Each destination pixel is blended from two taps per axis: x within a row, then y across two such
// rows, then z across two such slices. This order of float operations is what the bit-exact tests
// hold the blitter to.
std::vector<D3DXCOLOR> referenceLinear(const std::vector<D3DXCOLOR>& src, Size3 s, Size3 d, DWORD filter)
{
    const auto tx = referenceTaps(s.w, d.w, wrapsAxis(filter, D3DX_FILTER_MIRROR_U));
    const auto ty = referenceTaps(s.h, d.h, wrapsAxis(filter, D3DX_FILTER_MIRROR_V));
    const auto tz = referenceTaps(s.d, d.d, wrapsAxis(filter, D3DX_FILTER_MIRROR_W));
    auto at = [&](UINT x, UINT y, UINT z) { return src[(static_cast<std::size_t>(z) * s.h + y) * s.w + x]; };
    std::vector<D3DXCOLOR> out;
    for (UINT k = 0; k < d.d; ++k) {
        for (UINT i = 0; i < d.h; ++i) {
            for (UINT j = 0; j < d.w; ++j) {
                const ReferenceTap& x = tx[j];
                const ReferenceTap& y = ty[i];
                const ReferenceTap& z = tz[k];
                auto xblend = [&](UINT row, UINT slice) {
                    return plus(scaled(at(x.i0, row, slice), x.w0), scaled(at(x.i1, row, slice), x.w1));
                };
                auto yblend = [&](UINT slice) {
                    return plus(scaled(xblend(y.i0, slice), y.w0), scaled(xblend(y.i1, slice), y.w1));
                };
                // Surface to surface skips the z blend, so no multiply by a z weight enters; a
                // surface sent to a volume still blends slice 0 with itself.
                if (s.d == 1 && d.d == 1)
                    out.push_back(yblend(0));
                else
                    out.push_back(plus(scaled(yblend(z.i0), z.w0), scaled(yblend(z.i1), z.w1)));
            }
        }
    }
    return out;
}

// Every source pixel is added into a full-size destination, source slice,
// row and pixel in order, with weight (wx * wy) * wz; a surface has no z
// factor. Then the range of the source's class is applied.
std::vector<D3DXCOLOR> referenceTentBlit(const std::vector<D3DXCOLOR>& src, Size3 s, Size3 d, DWORD filter,
                                         ValueClass source_class)
{
    const auto wx = referenceTent(s.w, d.w, wrapsAxis(filter, D3DX_FILTER_MIRROR_U));
    const auto wy = referenceTent(s.h, d.h, wrapsAxis(filter, D3DX_FILTER_MIRROR_V));
    const auto wz = referenceTent(s.d, d.d, wrapsAxis(filter, D3DX_FILTER_MIRROR_W));
    // On surfaces the z weight is left out of the product rather than multiplied in as 1.
    const bool surface = s.d == 1 && d.d == 1;
    std::vector<D3DXCOLOR> out(static_cast<std::size_t>(d.w) * d.h * d.d, D3DXCOLOR(0, 0, 0, 0));
    // The loops run over source slice, row and column in that order, which fixes the order of
    // additions into each destination pixel and so its final float bits.
    for (UINT sz = 0; sz < s.d; ++sz)
        for (UINT sy = 0; sy < s.h; ++sy)
            for (UINT sx = 0; sx < s.w; ++sx) {
                const D3DXCOLOR& p = src[(static_cast<std::size_t>(sz) * s.h + sy) * s.w + sx];
                for (const auto& [dz, z_weight] : wz[sz])
                    for (const auto& [dy, y_weight] : wy[sy])
                        for (const auto& [dx, x_weight] : wx[sx]) {
                            // Grouped as (wx * wy) * wz; another grouping could round differently.
                            const float w = surface ? x_weight * y_weight : x_weight * y_weight * z_weight;
                            D3DXCOLOR& o = out[(static_cast<std::size_t>(dz) * d.h + dy) * d.w + dx];
                            o = plus(o, scaled(p, w));
                        }
            }
    // Unsigned keeps all channels in [0, 1]; SignedRgb keeps colour in [-1, 1] and alpha in [0,
    // 1]; Signed keeps all four in [-1, 1].
    float rgb_lo = 0, a_lo = 0, hi = 0;
    switch (source_class) {
    case ValueClass::Unsigned: rgb_lo = 0, a_lo = 0, hi = 1; break;
    case ValueClass::SignedRgb: rgb_lo = -1, a_lo = 0, hi = 1; break;
    case ValueClass::Signed: rgb_lo = -1, a_lo = -1, hi = 1; break;
    // Any other class, Float among them, returns the sums unclamped.
    default: return out;
    }
    for (D3DXCOLOR& c : out) {
        c.r = std::clamp(c.r, rgb_lo, hi);
        c.g = std::clamp(c.g, rgb_lo, hi);
        c.b = std::clamp(c.b, rgb_lo, hi);
        c.a = std::clamp(c.a, a_lo, hi);
    }
    return out;
}

// [SECTION] Linear taps

TEST(LinearTaps, KnownTaps)
{
    struct Case {
        UINT s, d;
        bool wrap;
        UINT i;
        LinearTap expected;
    };
    // Every entry follows referenceTaps. For example, 3 -> 2 at sample 0 gives m = 0.5 * 1.5 + 0.5
    // = 1.25, so the taps are 0 and 1 with weights 0.75 and 0.25.
    const Case cases[] = {
        // Upsampling 2 -> 4: the first sample lies a quarter sample before
        // the centre of source 0, so a quarter comes from the far edge...
        {2, 4, true, 0, {1, 0.25f, 0, 0.75f}},
        // ...or from the edge sample itself when mirrored.
        {2, 4, false, 0, {0, 0.25f, 0, 0.75f}},
        {2, 4, true, 1, {0, 0.75f, 1, 0.25f}},
        {2, 4, true, 3, {1, 0.75f, 0, 0.25f}},
        {2, 4, false, 3, {1, 0.75f, 1, 0.25f}},
        // Downsampling lands between two samples.
        {4, 2, true, 0, {0, 0.5f, 1, 0.5f}},
        {4, 2, true, 1, {2, 0.5f, 3, 0.5f}},
        {3, 2, true, 0, {0, 0.75f, 1, 0.25f}},
        {3, 2, false, 1, {1, 0.25f, 2, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + " -> " + std::to_string(c.d) + (c.wrap ? " wrap" : " mirror") + " sample " +
                     std::to_string(c.i));
        LinearTaps taps = BuildLinearTaps(c.s, c.d, c.wrap);
        ASSERT_TRUE(taps);
        EXPECT_EQ(taps[c.i].index0, c.expected.index0);
        // Weights are compared exactly, so the builder must evaluate the same float expression as
        // the reference.
        EXPECT_EQ(taps[c.i].weight0, c.expected.weight0);
        EXPECT_EQ(taps[c.i].index1, c.expected.index1);
        EXPECT_EQ(taps[c.i].weight1, c.expected.weight1);
    }
}

TEST(LinearTaps, MatchTheFormulaAndStayInside)
{
    // Every pair of sizes from 1 to 12, including 1 -> 1 and sizes that divide neither way.
    for (UINT s = 1; s <= 12; ++s)
        for (UINT d = 1; d <= 12; ++d)
            for (bool wrap : {true, false}) {
                SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(d) + (wrap ? " wrap" : " mirror"));
                LinearTaps taps = BuildLinearTaps(s, d, wrap);
                ASSERT_TRUE(taps);
                const auto expected = referenceTaps(s, d, wrap);
                for (UINT i = 0; i < d; ++i) {
                    EXPECT_EQ(taps[i].index0, expected[i].i0) << i;
                    EXPECT_EQ(taps[i].index1, expected[i].i1) << i;
                    EXPECT_EQ(taps[i].weight0, expected[i].w0) << i;
                    EXPECT_EQ(taps[i].weight1, expected[i].w1) << i;
                    // Besides matching the reference, both indices must name real source samples.
                    EXPECT_LT(taps[i].index0, s);
                    EXPECT_LT(taps[i].index1, s);
                }
            }
}

TEST(LinearTaps, NullWhenTheHeapRefuses)
{
    ScopedHeapFailure refuse(0);
    EXPECT_FALSE(BuildLinearTaps(4, 8, true));
    // Exactly one refused allocation: the builder returned nothing after its first refusal instead
    // of trying again.
    EXPECT_EQ(refuse.failures(), 1);
}

// [SECTION] Tent weights

TEST(TriangleWeights, KnownRecords)
{
    struct Case {
        UINT s, d;
        bool wrap;
        std::vector<Pairs> expected;
    };
    // Worked by hand.
    const Case cases[] = {
        // 2 -> 4: each half of a tent covers two destination samples with
        // mean heights 1/4 and 3/4; mirrored, the outer halves are flat.
        {2, 4, false, {{{0, 1.0f}, {1, 0.75f}, {2, 0.25f}}, {{1, 0.25f}, {2, 0.75f}, {3, 1.0f}}}},
        {2,
         4,
         true,
         {{{3, 0.25f}, {0, 0.75f}, {1, 0.75f}, {2, 0.25f}}, {{1, 0.25f}, {2, 0.75f}, {3, 0.75f}, {0, 0.25f}}}},
        // A single source sample flattened at both edges covers everything.
        {1, 4, false, {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}}}},
        // 4 -> 2: each half spans half a destination sample, so both halves
        // of a tent mostly land in one destination sample and merge there.
        {4, 2, false, {{{0, 0.5f}}, {{0, 0.4375f}, {1, 0.0625f}}, {{0, 0.0625f}, {1, 0.4375f}}, {{1, 0.5f}}}},
    };
    // Record 1 of 4 -> 2 worked through: with scale 0.5 and half 1, the rising half puts 0.25 on
    // index 0, and the falling half puts 0.1875 on 0 and 0.0625 on 1, so index 0 merges to 0.4375.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + " -> " + std::to_string(c.d) + (c.wrap ? " wrap" : " mirror"));
        TriangleWeightsPtr weights = BuildTriangleWeights(c.s, c.d, c.wrap);
        ASSERT_TRUE(weights);
        for (UINT j = 0; j < c.s; ++j)
            EXPECT_EQ(recordOf(*weights, j), c.expected[j]) << "record " << j;
    }
}

TEST(TriangleWeights, MatchTheReferenceRecordForRecord)
{
    // Each record must equal the reference exactly, in indices and float weights, for every size
    // pair up to 16 in both modes.
    for (UINT s = 1; s <= 16; ++s)
        for (UINT d = 1; d <= 16; ++d)
            for (bool wrap : {true, false}) {
                SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(d) + (wrap ? " wrap" : " mirror"));
                TriangleWeightsPtr weights = BuildTriangleWeights(s, d, wrap);
                ASSERT_TRUE(weights);
                const auto expected = referenceTent(s, d, wrap);
                for (UINT j = 0; j < s; ++j) {
                    const Pairs record = recordOf(*weights, j);
                    ASSERT_EQ(record, expected[j]) << "record " << j;
                    // Each kept pair names a real destination sample, lies above the cut, and has
                    // a different index from its neighbour, which shows the run was merged.
                    for (std::size_t k = 0; k < record.size(); ++k) {
                        EXPECT_LT(record[k].first, d);
                        EXPECT_GT(record[k].second, 0.00001f);
                        if (k > 0) {
                            EXPECT_NE(record[k].first, record[k - 1].first) << "unmerged neighbours";
                        }
                    }
                }
            }
}

TEST(TriangleWeights, EveryDestinationSampleReceivesOne)
{
    const std::pair<UINT, UINT> sizes[] = {{1, 1},       {1, 5},       {5, 1},     {2, 4},  {4, 2},  {3, 7},
                                           {7, 3},       {4, 3},       {3, 4},     {16, 5}, {5, 16}, {255, 256},
                                           {1080, 1024}, {1920, 2048}, {640, 480}, {100, 1}};
    for (auto [s, d] : sizes)
        for (bool wrap : {true, false}) {
            SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(d) + (wrap ? " wrap" : " mirror"));
            TriangleWeightsPtr weights = BuildTriangleWeights(s, d, wrap);
            ASSERT_TRUE(weights);
            // Totals are kept in double, so the summing adds almost no error beyond the float
            // weights themselves.
            std::vector<double> total(d, 0.0);
            for (UINT j = 0; j < s; ++j)
                for (const TentPair* p = weights->begin(j); p != weights->end(j); ++p)
                    total[p->index] += p->weight;
            // The tent's height subtracts the source position, so it is off
            // by up to about one float step at that position's magnitude.
            const float position = static_cast<float>(s);
            // Two float steps at the magnitude of s, plus a floor. For s = 1920 one step is 2^-13,
            // about 1.22e-4, so the tolerance is about 2.45e-4.
            const double tolerance = 2.0 * (std::nextafter(position, 1e30f) - position) + 1e-6;
            for (UINT u = 0; u < d; ++u)
                EXPECT_NEAR(total[u], 1.0, tolerance) << "destination " << u;
        }
}

TEST(TriangleWeights, NullForAnEmptyAxisOrARefusedHeap)
{
    // A zero source or destination length yields no weights.
    EXPECT_FALSE(BuildTriangleWeights(0, 4, true));
    EXPECT_FALSE(BuildTriangleWeights(4, 0, false));
    ScopedHeapFailure refuse(0);
    EXPECT_FALSE(BuildTriangleWeights(4, 8, true));
    EXPECT_EQ(refuse.failures(), 1);
}

// [SECTION] Blits against the reference

struct BlitCase {
    // Shown in the failure trace together with the lane count.
    const char* name;
    DWORD filter;
    Size3 source;
    Size3 destination;
};

// Float to float: values pass through the codecs untouched, so the result
// must match the reference to the bit.
const BlitCase kLinearCases[] = {
    {"2x2 -> 4x4 wrapping", D3DX_FILTER_LINEAR, {2, 2, 1}, {4, 4, 1}},
    {"2x2 -> 4x4 mirrored", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, {2, 2, 1}, {4, 4, 1}},
    {"7x9 -> 3x4 skips rows", D3DX_FILTER_LINEAR, {7, 9, 1}, {3, 4, 1}},
    {"3x2 -> 8x11 reuses rows", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_V, {3, 2, 1}, {8, 11, 1}},
    {"5x5 -> 5x3 height only", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_U, {5, 5, 1}, {5, 3, 1}},
    {"volume depth 2 -> 1", D3DX_FILTER_LINEAR, {4, 4, 2}, {2, 2, 1}},
    {"volume depth 3 -> 2", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, {3, 4, 3}, {5, 2, 2}},
    {"volume depth 2 -> 5", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_W, {2, 3, 2}, {3, 3, 5}},
    {"surface to volume", D3DX_FILTER_LINEAR, {4, 4, 1}, {4, 4, 3}},
    // Widths that leave one to three columns past the widest vectors.
    {"17x5 -> 23x7", D3DX_FILTER_LINEAR, {17, 5, 1}, {23, 7, 1}},
    {"30x9 -> 13x4 mirrored", D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, {30, 9, 1}, {13, 4, 1}},
    {"volume 9x4x3 -> 14x3x5", D3DX_FILTER_LINEAR, {9, 4, 3}, {14, 3, 5}},
};

// Box filters are checked against the same tent reference as triangle filters.
const BlitCase kTentCases[] = {
    {"box 4x4 -> 3x3 is not 2:1", D3DX_FILTER_BOX, {4, 4, 1}, {3, 3, 1}},
    {"triangle 4x4 -> 2x2 mirrored", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, {4, 4, 1}, {2, 2, 1}},
    {"triangle 5x3 -> 7x6 wrapping", D3DX_FILTER_TRIANGLE, {5, 3, 1}, {7, 6, 1}},
    {"triangle 2x2 -> 5x5 wraps over itself", D3DX_FILTER_TRIANGLE, {2, 2, 1}, {5, 5, 1}},
    {"triangle 13x11 -> 4x9", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U, {13, 11, 1}, {4, 9, 1}},
    {"box 6x6 -> 3x2", D3DX_FILTER_BOX | D3DX_FILTER_MIRROR_V, {6, 6, 1}, {3, 2, 1}},
    {"volume depth 2 -> 1", D3DX_FILTER_TRIANGLE, {4, 4, 2}, {2, 2, 1}},
    {"volume depth 3 -> 2 mirrored", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, {3, 5, 3}, {4, 3, 2}},
    // Wrapped tents wider than the axis name one slice or row twice.
    {"volume depth 1 -> 3", D3DX_FILTER_TRIANGLE, {3, 3, 1}, {2, 4, 3}},
    {"volume height 2 -> 5", D3DX_FILTER_TRIANGLE, {2, 2, 3}, {3, 5, 2}},
    {"box volume 4x4x3 -> 2x2x2", D3DX_FILTER_BOX, {4, 4, 3}, {2, 2, 2}},
    // Tall enough that finished rows and slices hand their buffers on.
    {"triangle 6x40 -> 5x27 recycles rows", D3DX_FILTER_TRIANGLE, {6, 40, 1}, {5, 27, 1}},
    {"triangle 9x30 -> 4x41 recycles rows", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_V, {9, 30, 1}, {4, 41, 1}},
    {"volume depth 12 -> 7 recycles slices", D3DX_FILTER_TRIANGLE, {3, 2, 12}, {2, 3, 7}},
    {"volume depth 5 -> 11 recycles slices", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_W, {2, 2, 5}, {3, 2, 11}},
    // Widths that leave one to three columns past the widest vectors.
    {"triangle 19x7 -> 23x5", D3DX_FILTER_TRIANGLE, {19, 7, 1}, {23, 5, 1}},
    // Enlarged almost fourfold, a source row reaches eight rows: more than
    // one sweep takes at once.
    {"triangle 5x3 -> 7x11", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_V, {5, 3, 1}, {7, 11, 1}},
    {"volume 5x3x2 -> 6x11x3", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, {5, 3, 2}, {6, 11, 3}},
    {"triangle 31x6 -> 13x9 mirrored", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, {31, 6, 1}, {13, 9, 1}},
    {"volume 21x4x3 -> 14x3x2", D3DX_FILTER_TRIANGLE, {21, 4, 3}, {14, 3, 2}},
};

// Every vector width the processor has (one, two or four columns at a
// time) gives the reference's bits.
TEST(ResampleBlit, LinearMatchesTheReference)
{
    // Forces one, two and four columns per vector step in turn; each width must reproduce the
    // reference exactly.
    for (UINT lanes : {1u, 2u, 4u}) {
        setResampleLanesForTesting(lanes);
        // The seed restarts for each width, so every width sees the same source pixels.
        unsigned seed = 1;
        for (const BlitCase& c : kLinearCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << resampleLanes() << " lanes");
            // Values from -1 to 3 would expose any clamp, because a float destination keeps them
            // as they are.
            TestImage source = floatImage(c.source, seed++, -1.0f, 3.0f);
            TestImage destination =
                makeImage(D3DFMT_A32B32G32R32F, 16, c.destination.w, c.destination.h, c.destination.d);
            ASSERT_EQ(blit(destination, source, c.filter), S_OK);
            // The reference reads the source's stored floats, exactly the bits the blitter read
            // through its codec.
            const auto expected = referenceLinear(storedFloats(source), c.source, c.destination, c.filter);
            EXPECT_EQ(firstDifference(storedFloats(destination), expected), -1);
        }
    }
    // Leaves the lane setting at four for the tests that follow.
    setResampleLanesForTesting(4);
}

// Every vector width the processor has (one, two or four columns at a
// time) gives the reference's bits.
TEST(ResampleBlit, TentMatchesTheReference)
{
    for (UINT lanes : {1u, 2u, 4u}) {
        setResampleLanesForTesting(lanes);
        unsigned seed = 100;
        for (const BlitCase& c : kTentCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << resampleLanes() << " lanes");
            // Float sources are never clamped: values outside [0, 1] survive.
            TestImage source = floatImage(c.source, seed++, -1.0f, 3.0f);
            TestImage destination =
                makeImage(D3DFMT_A32B32G32R32F, 16, c.destination.w, c.destination.h, c.destination.d);
            ASSERT_EQ(blit(destination, source, c.filter), S_OK);
            const auto expected =
                referenceTentBlit(storedFloats(source), c.source, c.destination, c.filter, ValueClass::Float);
            EXPECT_EQ(firstDifference(storedFloats(destination), expected), -1);
        }
    }
    setResampleLanesForTesting(4);
}

TEST(ResampleBlit, InfiniteSourcePixelReachesOnlyItsTent)
{
    // 15 -> 16 gives destination columns two or three source columns each,
    // so the filter's bookkeeping for the shorter columns is exercised; an
    // infinity shows any read of a pixel outside a column's own tent.
    const Size3 s{15, 3, 1};
    const Size3 d{16, 2, 1};
    // Runs once wrapped and once mirrored, since the edge handling differs.
    for (DWORD filter : {D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR}) {
        SCOPED_TRACE(filter);
        TestImage source = floatImage(s, 9);
        for (UINT y = 0; y < s.h; ++y) {
            const float inf = std::numeric_limits<float>::infinity();
            // Each row starts at y * rowPitch; the first float there is the red channel of pixel
            // 0, set to infinity.
            std::memcpy(&source.bytes[y * source.region.rowPitch], &inf, sizeof inf);
        }
        TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, d.w, d.h);
        ASSERT_EQ(blit(destination, source, filter), S_OK);
        const auto out = storedFloats(destination);
        EXPECT_EQ(firstDifference(out, referenceTentBlit(storedFloats(source), s, d, filter, ValueClass::Float)), -1);
        // The middle column's tent lies far from source column 0 under either filter, so its red
        // value must stay finite.
        EXPECT_TRUE(std::isfinite(out[d.w / 2].r));
        // Destination column 0 lies under source column 0's tent, so the infinity must reach it.
        EXPECT_TRUE(std::isinf(out[0].r));
    }
}

TEST(ResampleBlit, MirroredTentWeightsOfEachPixelAddToOne)
{
    // A flat source stays flat when every pixel's weights add up to 1.
    TestImage source = makeImage(D3DFMT_A32B32G32R32F, 16, 4, 4);
    // 4x4 pixels of four floats each, all set to 0.5.
    std::vector<float> flat(4 * 16, 0.5f);
    std::memcpy(source.bytes.data(), flat.data(), source.bytes.size());
    TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, 2, 2);
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR), S_OK);
    for (const D3DXCOLOR& c : storedFloats(destination)) {
        EXPECT_NEAR(c.r, 0.5f, 1e-6f);
        EXPECT_NEAR(c.a, 0.5f, 1e-6f);
    }
}

TEST(ResampleBlit, OnePixelSpreadsUnchangedOverTheDestination)
{
    // With a single source pixel, every filter, wrapped or mirrored, has only that pixel to blend.
    for (DWORD filter : {D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, D3DX_FILTER_BOX,
                         D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR}) {
        SCOPED_TRACE(filter);
        TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 1, 1);
        // The four bytes are compared as one value after the blit, so every channel must come
        // through decoding, filtering and encoding unchanged.
        const std::uint32_t pixel = 0x80C0413Fu;
        std::memcpy(source.bytes.data(), &pixel, 4);
        TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 4, 4);
        ASSERT_EQ(blit(destination, source, filter), S_OK);
        for (UINT i = 0; i < 16; ++i) {
            std::uint32_t out;
            std::memcpy(&out, &destination.bytes[4 * i], 4);
            EXPECT_EQ(out, pixel) << "pixel " << i;
        }
    }
}

TEST(ResampleBlit, EightBitSourceDecodesOnceIntoTheReference)
{
    // A8R8G8B8 goes through the unsigned decoder and its clamp; the float
    // destination shows the unrounded result.
    const Size3 s{9, 7, 1};
    const Size3 d{4, 11, 1};
    for (DWORD filter : {D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR_V}) {
        SCOPED_TRACE(filter);
        TestImage source = byteImage(D3DFMT_A8R8G8B8, s, 7);
        TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, d.w, d.h);
        ASSERT_EQ(blit(destination, source, filter), S_OK);
        const auto decoded = decodeAll(source);
        // The low byte holds the filter kind and the mirror flags sit above it, so this chooses
        // the reference by kind alone.
        const auto expected = (filter & 0xFF) == D3DX_FILTER_LINEAR
                                  ? referenceLinear(decoded, s, d, filter)
                                  : referenceTentBlit(decoded, s, d, filter, ValueClass::Unsigned);
        EXPECT_EQ(firstDifference(storedFloats(destination), expected), -1);
    }
}

// [SECTION] The value-class clamp

// A row of sizes whose tent weights add to a little more than 1 for some
// destination pixel, so that a source of all ones sums past 1.
std::pair<UINT, UINT> overshootingWidths()
{
    for (UINT s = 2; s <= 64; ++s)
        for (UINT d = 2; d <= 64; ++d) {
            // Wrapping, as for the plain triangle filter used in the test below.
            const auto weights = referenceTent(s, d, true);
            std::vector<float> total(d, 0.0f);
            for (const Pairs& record : weights)
                for (const auto& [u, w] : record)
                    total[u] += 1.0f * (w * 1.0f);
            if (std::any_of(total.begin(), total.end(), [](float t) { return t > 1.0f; }))
                return {s, d};
        }
    // No overshooting pair was found; the test below asserts against this result.
    return {0, 0};
}

TEST(ResampleBlit, TentClampsToTheSourceClassBeforeEncoding)
{
    const auto [sw, dw] = overshootingWidths();
    ASSERT_NE(sw, 0u) << "no width pair overshoots; the clamp cannot be observed";
    const Size3 s{sw, 1, 1};
    const Size3 d{dw, 1, 1};

    struct Case {
        const char* name;
        D3DFORMAT format;
        UINT bytes;
        BYTE fill; // every byte of the source
        ValueClass valueClass;
    };
    const Case cases[] = {
        {"unsigned ones", D3DFMT_A8R8G8B8, 4, 0xFF, ValueClass::Unsigned},
        {"signed ones", D3DFMT_Q8W8V8U8, 4, 0x7F, ValueClass::Signed},
        {"signed minus ones", D3DFMT_Q8W8V8U8, 4, 0x81, ValueClass::Signed},
        {"signed colour, unsigned alpha", D3DFMT_X8L8V8U8, 4, 0x81, ValueClass::SignedRgb},
        {"float ones stay unclamped", D3DFMT_A32B32G32R32F, 16, 0, ValueClass::Float},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every source byte is c.fill; for the float format the fill is replaced just below.
        TestImage source = makeImage(c.format, c.bytes, s.w, 1, 1, c.fill);
        if (c.format == D3DFMT_A32B32G32R32F) {
            std::vector<float> ones(4 * s.w, 1.0f);
            std::memcpy(source.bytes.data(), ones.data(), source.bytes.size());
        }
        const auto decoded = decodeAll(source);
        TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, d.w, 1);
        // Plain triangle, so both axes wrap, as they did when the widths were chosen.
        ASSERT_EQ(blit(destination, source, D3DX_FILTER_TRIANGLE), S_OK);

        // Both references start from the decoded source, the values the blitter works with.
        const auto unclamped = referenceTentBlit(decoded, s, d, D3DX_FILTER_TRIANGLE, ValueClass::Float);
        const auto expected = referenceTentBlit(decoded, s, d, D3DX_FILTER_TRIANGLE, c.valueClass);
        ASSERT_EQ(firstDifference(storedFloats(destination), expected), -1);
        // Only meaningful where the clamp changed something.
        EXPECT_EQ(firstDifference(unclamped, expected) >= 0, c.valueClass != ValueClass::Float);
    }
}

// [SECTION] Empty regions

TEST(ResampleBlit, EmptySourceFailsAndLeavesTheDestinationAlone)
{
    // Depth 1 reaches the surface paths, depth 2 the volume paths.
    for (DWORD filter : {D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX}) {
        for (UINT depth : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(filter) + " depth " + std::to_string(depth));
            TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 4, 4, depth, 0x55);
            // Setting Right equal to Left leaves the source region with zero width.
            source.region.region.Right = source.region.region.Left; // no columns
            TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 3, 3, depth, 0xAB);
            EXPECT_EQ(blit(destination, source, filter), E_FAIL);
            // Every destination byte still holds the 0xAB fill, so nothing was written before the
            // failure was found.
            EXPECT_TRUE(
                std::all_of(destination.bytes.begin(), destination.bytes.end(), [](BYTE b) { return b == 0xAB; }));
        }
    }
}

TEST(ResampleBlit, EmptyDestination)
{
    TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 4, 4);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 3, 3);
    // Setting Bottom equal to Top leaves the destination region with zero rows.
    destination.region.region.Bottom = destination.region.region.Top;
    // Linear has nothing to write; the tent cannot build weights for no rows.
    EXPECT_EQ(blit(destination, source, D3DX_FILTER_LINEAR), S_OK);
    EXPECT_EQ(blit(destination, source, D3DX_FILTER_TRIANGLE), E_FAIL);
}

} // namespace
