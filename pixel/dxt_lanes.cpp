/*
 * Encodes up to eight DXT blocks at once, one block per AVX2 lane, repeating the scalar encoders'
 * single-precision steps lane by lane. encodeLanes transposes the pixels into one vector per
 * channel and pixel, premultiplies colour for DXT2 and DXT4, and then writes the alpha half: one
 * dithered bit for DXT1, explicit nibbles for DXT2 and DXT3, or interpolated alpha for DXT4 and
 * DXT5. The colour half comes last from encodeColorBlocks, which dithers to 5-6-5, fits endpoints
 * with fitColorEndpoints and picks dithered indices. The lane results are spilled to arrays and
 * copied into each block's bytes.
 */
#include "pixel/dxt_lanes.h"

#include "pixel/dxt_blocks.h"
#include "pixel/vector_support.h"

#include <immintrin.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Every function here is compiled for AVX2 and called only after the
// processor was asked; nothing here is inline in a header.
#define QUILLON_LANES __attribute__((target("avx2")))

namespace quillon {

namespace {

using F = __m256;
using I = __m256i;

// [SECTION] Lane operations: each the single-precision operation of the
// scalar encoders on eight values; comparisons are false for NaN, as in C++.

QUILLON_LANES inline F splat(float v) { return _mm256_set1_ps(v); }
QUILLON_LANES inline I splatInt(int v) { return _mm256_set1_epi32(v); }
QUILLON_LANES inline F add(F a, F b) { return _mm256_add_ps(a, b); }
QUILLON_LANES inline F sub(F a, F b) { return _mm256_sub_ps(a, b); }
QUILLON_LANES inline F mul(F a, F b) { return _mm256_mul_ps(a, b); }
QUILLON_LANES inline F div(F a, F b) { return _mm256_div_ps(a, b); }
QUILLON_LANES inline F lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
QUILLON_LANES inline F le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
QUILLON_LANES inline F gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
QUILLON_LANES inline F ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
QUILLON_LANES inline F eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
QUILLON_LANES inline F both(F a, F b) { return _mm256_and_ps(a, b); }
QUILLON_LANES inline F either(F a, F b) { return _mm256_or_ps(a, b); }
// The operands of _mm256_andnot_ps are swapped so that butNot(keep, drop) reads as keep and not
// drop; butNot(allLanes(), m) is the lane-wise negation of m.
QUILLON_LANES inline F butNot(F keep, F drop) { return _mm256_andnot_ps(drop, keep); }
QUILLON_LANES inline F differ(F a, F b) { return _mm256_xor_ps(a, b); }
QUILLON_LANES inline F none() { return _mm256_setzero_ps(); }
// movemask gathers each lane's sign bit, and a comparison mask sets every bit of a true lane, so
// any set lane gives a nonzero result.
QUILLON_LANES inline bool any(F mask) { return _mm256_movemask_ps(mask) != 0; }
// mask ? a : b
QUILLON_LANES inline F pick(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
// A byte blend under a float mask is a lane blend only because comparison masks fill all 32 bits
// of each lane.
QUILLON_LANES inline I pickInt(F mask, I a, I b) { return _mm256_blendv_epi8(b, a, _mm256_castps_si256(mask)); }
// Integer comparisons come back cast to float masks so that pick and butNot can combine them with
// float comparisons.
QUILLON_LANES inline F sameInt(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b)); }
QUILLON_LANES inline F aboveInt(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, b)); }
QUILLON_LANES inline F toFloat(I v) { return _mm256_cvtepi32_ps(v); }
// truncate(single(c * scale + offset)), the scalar encoders' quantize.
QUILLON_LANES inline I quantize(F c, float scale, float offset)
{
    // The multiply and the add stay separate operations, so each rounds as in the scalar code.
    // cvtt truncates toward zero like a C++ conversion: for c = 0.5, 31 * 0.5 + 0.5 = 16.0 gives
    // 16.
    return _mm256_cvttps_epi32(add(mul(c, splat(scale)), splat(offset)));
}
// A step index from a position, as the scalar roundedStep.
QUILLON_LANES inline I roundedStep(F position, I last)
{
    // Adding 0.5 and truncating rounds a step position, and the clamp keeps it in [0, last]: 1.49
    // gives 1, 2.5 gives 3, -1.6 truncates to -1 and is clamped to 0. A NaN converts to the most
    // negative integer, which the max also raises to 0.
    return _mm256_max_epi32(_mm256_min_epi32(quantize(position, 1.0f, 0.5f), last), _mm256_setzero_si256());
}
// permutevar uses each index's low three bits, so the index must be 0 to 7; the padded eight-entry
// tables make every such index a valid entry.
QUILLON_LANES inline F lookup(const float (&table)[8], I index)
{
    return _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), index);
}
QUILLON_LANES inline I lookupInt(const int (&table)[8], I index)
{
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(table)), index);
}
// Every lane shifts by the same count. The callers use at most 30 bits for colour and 21 for
// alpha, so no index bits fall off the top.
QUILLON_LANES inline I shiftLeft(I v, int bits) { return _mm256_sll_epi32(v, _mm_cvtsi32_si128(bits)); }

// Floyd-Steinberg inside the block on one channel, as DiffuseBlockError;
// only lanes in mask take part.
QUILLON_LANES inline void addShare(F* error, int target, F e, float weight, F mask)
{
    // Lanes outside mask keep their error unchanged. The weight is multiplied first and added
    // after, with no fused operation.
    error[target] = pick(mask, add(error[target], mul(e, splat(weight))), error[target]);
}

// Passes 7/16 of the error to the right, 3/16 to the lower left, 5/16 below and 1/16 to the lower
// right. A pixel in column 3 has no right-hand neighbours, and from pixel 12 on there is no row
// below.
QUILLON_LANES inline void diffuse(F* error, int i, F e, F mask)
{
    const int x = i & 3;
    if (x != 3)
        addShare(error, i + 1, e, 0.4375f, mask);
    if (i < 12) {
        if (x != 0)
            addShare(error, i + 3, e, 0.1875f, mask);
        addShare(error, i + 4, e, 0.3125f, mask);
        if (x != 3)
            addShare(error, i + 5, e, 0.0625f, mask);
    }
}

// Every bit is set, which is true in every lane; as a float it is only ever used as a mask.
QUILLON_LANES inline F allLanes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }

// Structure of arrays: r[i] holds pixel i's red for all eight blocks, and lane l belongs to block
// l.
struct Pixels {
    F r[16], g[16], b[16], a[16];
};

// count must be at least 1, because lanes past count load block count - 1 again. Only the first
// eight blocks are read, and each pixel's r, g, b and a are loaded as four consecutive floats
// starting at r.
QUILLON_LANES void loadPixels(Pixels& px, const D3DXCOLOR (*blocks)[16], int count)
{
    for (int i = 0; i < 16; ++i) {
        __m128 lo[4], hi[4];
        for (int l = 0; l < 4; ++l) {
            lo[l] = _mm_loadu_ps(&blocks[l < count ? l : count - 1][i].r);
            hi[l] = _mm_loadu_ps(&blocks[l + 4 < count ? l + 4 : count - 1][i].r);
        }
        // Each transpose turns four pixels of the form r, g, b, a into four rows of one channel
        // each: lo covers blocks 0 to 3 and hi covers blocks 4 to 7.
        _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
        _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
        // _mm256_set_m128 puts its second argument in lanes 0 to 3, so block l lands in lane l.
        px.r[i] = _mm256_set_m128(hi[0], lo[0]);
        px.g[i] = _mm256_set_m128(hi[1], lo[1]);
        px.b[i] = _mm256_set_m128(hi[2], lo[2]);
        px.a[i] = _mm256_set_m128(hi[3], lo[3]);
    }
}

struct Rgb {
    F r, g, b;
};

QUILLON_LANES inline Rgb pickRgb(F mask, const Rgb& a, const Rgb& b)
{
    return {pick(mask, a.r, b.r), pick(mask, a.g, b.g), pick(mask, a.b, b.b)};
}

// FloatToColor565 on each lane.
QUILLON_LANES inline F unit(F v) { return pick(gt(v, splat(1.0f)), splat(1.0f), pick(ge(v, none()), v, none())); }

// unit clamps each channel to [0, 1], and a NaN fails both of its comparisons and becomes 0. Each
// channel is then rounded to its field and packed as r << 11 | g << 5 | b; r = 1 gives 31.5, which
// truncates to 31.
QUILLON_LANES I toColor565(const Rgb& c)
{
    const I r = quantize(unit(c.r), 31.0f, 0.5f), g = quantize(unit(c.g), 63.0f, 0.5f),
            b = quantize(unit(c.b), 31.0f, 0.5f);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), b);
}

// Color565ToFloat, then weighted, on each lane.
QUILLON_LANES Rgb weightedFrom565(I word)
{
    // Words hold only 16 bits, so red needs no mask after the shift. Each level is multiplied by
    // the reciprocal: a 5-bit 16 becomes 16 * k31. Multiplying green by 1 leaves it unchanged.
    const F r = mul(toFloat(_mm256_srli_epi32(word, 11)), splat(k31));
    const F g = mul(toFloat(_mm256_and_si256(_mm256_srli_epi32(word, 5), splatInt(63))), splat(k63));
    const F b = mul(toFloat(_mm256_and_si256(word, splatInt(31))), splat(k31));
    return {mul(r, splat(kWeights.r)), mul(g, splat(1.0f)), mul(b, splat(kWeights.b))};
}

// [SECTION] Colour blocks

// OptimizeColorEndpoints on each lane; three marks the lanes of 3 steps.
QUILLON_LANES void fitColorEndpoints(Rgb& x, Rgb& y, const Rgb* points, F three)
{
    // last is the position of the final step, 2 for three steps and 3 for four; last_step is the
    // same value as an integer index.
    const F last = pick(three, splat(2.0f), splat(3.0f));
    const I last_step = pickInt(three, splatInt(2), splatInt(3));

    // x starts at the largest weighted value each channel can have, and y starts at 0, so the loop
    // leaves the per-channel minimum and maximum, the corners of the points' bounding box.
    x = {splat(kWeights.r), splat(1.0f), splat(kWeights.b)};
    y = {none(), none(), none()};
    for (int i = 0; i < 16; ++i) {
        const Rgb& p = points[i];
        x = {pick(lt(p.r, x.r), p.r, x.r), pick(lt(p.g, x.g), p.g, x.g), pick(lt(p.b, x.b), p.b, x.b)};
        y = {pick(gt(p.r, y.r), p.r, y.r), pick(gt(p.g, y.g), p.g, y.g), pick(gt(p.b, y.b), p.b, y.b)};
    }
    const Rgb ab = {sub(y.r, x.r), sub(y.g, x.g), sub(y.b, x.b)};
    const F f = add(add(mul(ab.b, ab.b), mul(ab.g, ab.g)), mul(ab.r, ab.r));
    // A box with a squared diagonal below FLT_MIN means all points coincide; such lanes skip both
    // the diagonal swap and the Newton rounds.
    F done = lt(f, splat(FLT_MIN));

    const F inverse = div(splat(1.0f), f);
    const Rgb dir = {mul(ab.r, inverse), mul(ab.g, inverse), mul(ab.b, inverse)};
    const Rgb mid = {mul(add(x.r, y.r), splat(0.5f)), mul(add(x.g, y.g), splat(0.5f)), mul(add(x.b, y.b), splat(0.5f))};
    F sums[4] = {none(), none(), none(), none()};
    // Each point is centred on the box, and each channel is divided by the diagonal's squared
    // length. s[k] measures the point along one of the box's four diagonals: bit 1 of k flips
    // green and bit 0 flips blue.
    for (int i = 0; i < 16; ++i) {
        const F pr = mul(sub(points[i].r, mid.r), dir.r), pg = mul(sub(points[i].g, mid.g), dir.g),
                pb = mul(sub(points[i].b, mid.b), dir.b);
        const F s[4] = {add(add(pr, pg), pb), sub(add(pr, pg), pb), add(sub(pr, pg), pb), sub(sub(pr, pg), pb)};
        for (int k = 0; k < 4; ++k)
            sums[k] = add(sums[k], mul(s[k], s[k]));
    }
    I diagonal = _mm256_setzero_si256();
    F best = sums[0];
    // The comparison is strict, so on a tie the lower k wins, and k = 0, the unflipped main
    // diagonal, wins every tie.
    for (int k = 1; k < 4; ++k) {
        const F larger = gt(sums[k], best);
        diagonal = pickInt(larger, splatInt(k), diagonal);
        best = pick(larger, sums[k], best);
    }
    // The chosen diagonal's flipped channels exchange their ends. In the test's points green rises
    // while blue falls, so s[1] wins, only blue is swapped, and the segment runs from low green
    // and high blue to high green and low blue.
    const F swap_g = butNot(sameInt(_mm256_and_si256(diagonal, splatInt(2)), splatInt(2)), done);
    const F swap_b = butNot(sameInt(_mm256_and_si256(diagonal, splatInt(1)), splatInt(1)), done);
    const F xg = x.g, xb = x.b;
    x.g = pick(swap_g, y.g, x.g);
    y.g = pick(swap_g, xg, y.g);
    x.b = pick(swap_b, y.b, x.b);
    y.b = pick(swap_b, xb, y.b);
    // Boxes whose squared diagonal is below 1/4096 keep their corners and get no Newton rounds.
    done = either(done, lt(f, splat(1.0f / 4096.0f)));

    F active = butNot(allLanes(), done);
    const F settled = splat(1.0f / 65536.0f);
    // At most eight rounds are run, and the loop ends early once no lane is still active.
    for (int round = 0; round < 8 && any(active); ++round) {
        Rgb d = {sub(y.r, x.r), sub(y.g, x.g), sub(y.b, x.b)};
        const F length = add(add(mul(d.b, d.b), mul(d.g, d.g)), mul(d.r, d.r));
        active = butNot(active, lt(length, splat(1.0f / 4096.0f)));
        // d is scaled by last / length, so the dot product of p - x with d places a point in step
        // units: 0 at x and last at y. With four steps, a point a third of the way along gives 1.
        const F scale = div(last, length);
        d = {mul(d.r, scale), mul(d.g, scale), mul(d.b, scale)};

        Rgb dx = {none(), none(), none()}, dy = {none(), none(), none()};
        F d2x = none(), d2y = none();
        for (int i = 0; i < 16; ++i) {
            const Rgb& p = points[i];
            const F dot = add(add(mul(sub(p.b, x.b), d.b), mul(sub(p.g, x.g), d.g)), mul(sub(p.r, x.r), d.r));
            // A point at or past y takes the last step; any other point is rounded and clamped by
            // roundedStep.
            const I k = pickInt(ge(dot, last), last_step, roundedStep(dot, last_step));
            const F c = pick(three, lookup(kThreeSteps.c, k), lookup(kFourSteps.c, k));
            const F e = pick(three, lookup(kThreeSteps.d, k), lookup(kFourSteps.d, k));
            const Rgb diff = {sub(add(mul(x.r, c), mul(y.r, e)), p.r), sub(add(mul(x.g, c), mul(y.g, e)), p.g),
                              sub(add(mul(x.b, c), mul(y.b, e)), p.b)};
            // The factor 0.125 scales the gradient and the curvature alike, so dx / d2x is the
            // same in exact arithmetic. The convergence test below works on the scaled dx.
            const F fc = mul(c, splat(0.125f)), fd = mul(e, splat(0.125f));
            d2x = add(d2x, mul(fc, c));
            dx = {add(dx.r, mul(fc, diff.r)), add(dx.g, mul(fc, diff.g)), add(dx.b, mul(fc, diff.b))};
            d2y = add(d2y, mul(fd, e));
            dy = {add(dy.r, mul(fd, diff.r)), add(dy.g, mul(fd, diff.g)), add(dy.b, mul(fd, diff.b))};
        }
        // An endpoint moves only if some point's step gives it weight. With four steps, if every
        // point sits at step 3 then c is 0 everywhere, d2x is 0, and x stays put.
        const F move_x = both(active, gt(d2x, none())), move_y = both(active, gt(d2y, none()));
        const F step_x = div(splat(-1.0f), d2x), step_y = div(splat(-1.0f), d2y);
        x = pickRgb(move_x, {add(x.r, mul(dx.r, step_x)), add(x.g, mul(dx.g, step_x)), add(x.b, mul(dx.b, step_x))}, x);
        y = pickRgb(move_y, {add(y.r, mul(dy.r, step_y)), add(y.g, mul(dy.g, step_y)), add(y.b, mul(dy.b, step_y))}, y);
        // A lane counts as converged once every squared gradient component of both endpoints is
        // below 1/65536.
        F converged = allLanes();
        for (F v : {dx.r, dx.g, dx.b, dy.r, dy.g, dy.b})
            converged = both(converged, lt(mul(v, v), settled));
        active = butNot(active, converged);
    }
}

struct ColorBlocks {
    I c0, c1, indices;
};

// EncodeColorBlock on each lane.
QUILLON_LANES ColorBlocks encodeColorBlocks(const F* r, const F* g, const F* b, const F* a, bool allow_transparent)
{
    // Comparison masks are -1 in true lanes, so subtracting them counts the pixels whose alpha is
    // below 0.5. A count of 16 marks an all-transparent block, and any count above 0 selects
    // three-colour mode.
    const F half = splat(0.5f);
    F three = none(), all_transparent = none();
    if (allow_transparent) {
        I transparent = _mm256_setzero_si256();
        for (int i = 0; i < 16; ++i)
            transparent = _mm256_sub_epi32(transparent, _mm256_castps_si256(lt(a[i], half)));
        all_transparent = sameInt(transparent, splatInt(16));
        three = aboveInt(transparent, _mm256_setzero_si256());
    }
    const F last = pick(three, splat(2.0f), splat(3.0f));
    const I last_step = pickInt(three, splatInt(2), splatInt(3));

    Rgb points[16];
    F error_r[16], error_g[16], error_b[16];
    for (int i = 0; i < 16; ++i)
        error_r[i] = error_g[i] = error_b[i] = none();
    // The first pass dithers every pixel to its 5-6-5 levels, and the fit then sees those levels.
    // Red 0.5 gives 15.5 + 0.5, which truncates to 16, so the pixel becomes 16/31 and passes about
    // -0.016 on to its neighbours.
    for (int i = 0; i < 16; ++i) {
        const F cr = add(r[i], error_r[i]), cg = add(g[i], error_g[i]), cb = add(b[i], error_b[i]);
        const F qr = mul(toFloat(quantize(cr, 31.0f, 0.5f)), splat(k31));
        const F qg = mul(toFloat(quantize(cg, 63.0f, 0.5f)), splat(k63));
        const F qb = mul(toFloat(quantize(cb, 31.0f, 0.5f)), splat(k31));
        diffuse(error_r, i, sub(cr, qr), allLanes());
        diffuse(error_g, i, sub(cg, qg), allLanes());
        diffuse(error_b, i, sub(cb, qb), allLanes());
        points[i] = {mul(qr, splat(kWeights.r)), mul(qg, splat(1.0f)), mul(qb, splat(kWeights.b))};
    }

    Rgb x, y;
    fitColorEndpoints(x, y, points, three);
    // The fitted ends are turned back into plain colour and rounded to 5-6-5 words: ca comes from
    // x and cb from y.
    const I ca =
        toColor565({mul(x.r, splat(kInverseWeights.r)), mul(x.g, splat(1.0f)), mul(x.b, splat(kInverseWeights.b))});
    const I cb =
        toColor565({mul(y.r, splat(kInverseWeights.r)), mul(y.g, splat(1.0f)), mul(y.b, splat(kInverseWeights.b))});
    const F same = sameInt(ca, cb);
    // Only four-colour lanes with equal words are written as a solid block. Three-colour lanes
    // with equal words go on, and their zeroed direction sends every opaque pixel to index 0.
    const F solid = butNot(same, three);

    // Four colours need c0 > c1, three need c0 <= c1.
    const F swap = differ(three, butNot(allLanes(), aboveInt(ca, cb)));
    const Rgb wa = weightedFrom565(ca), wb = weightedFrom565(cb);
    // swap is three XOR not(ca > cb). A four-colour lane swaps when ca <= cb, so that c0 > c1; a
    // three-colour lane swaps when ca > cb, so that c0 <= c1.
    const I c0 = pickInt(swap, cb, ca), c1 = pickInt(swap, ca, cb);
    const Rgb p0 = pickRgb(swap, wb, wa), p1 = pickRgb(swap, wa, wb);
    // p2 and p3 are built as p0 + (p1 - p0) * t, the same form the decoder uses. In three-colour
    // lanes p2 is the midpoint, and index 3 is reached only by transparent pixels.
    const F t2 = pick(three, splat(0.5f), splat(kOneThird));
    const Rgb p2 = {add(p0.r, mul(sub(p1.r, p0.r), t2)), add(p0.g, mul(sub(p1.g, p0.g), t2)),
                    add(p0.b, mul(sub(p1.b, p0.b), t2))};
    const F t3 = splat(kTwoThirds);
    const Rgb p3 = {add(p0.r, mul(sub(p1.r, p0.r), t3)), add(p0.g, mul(sub(p1.g, p0.g), t3)),
                    add(p0.b, mul(sub(p1.b, p0.b), t3))};
    Rgb dir = {sub(p1.r, p0.r), sub(p1.g, p0.g), sub(p1.b, p0.b)};
    // When both words are equal, this division is by zero, and the next line replaces the result
    // with a zero direction, so every dot is 0.
    const F scale = div(last, add(add(mul(dir.r, dir.r), mul(dir.g, dir.g)), mul(dir.b, dir.b)));
    dir = pickRgb(same, {none(), none(), none()}, {mul(dir.r, scale), mul(dir.g, scale), mul(dir.b, scale)});

    I indices = _mm256_setzero_si256();
    for (int i = 0; i < 16; ++i)
        error_r[i] = error_g[i] = error_b[i] = none();
    // The second pass dithers the original weighted colours, not the first pass's levels, toward
    // the decoded palette p0 to p3.
    for (int i = 0; i < 16; ++i) {
        const F transparent = both(three, lt(a[i], half));
        const Rgb c = {add(mul(splat(kWeights.r), r[i]), error_r[i]), add(mul(splat(1.0f), g[i]), error_g[i]),
                       add(mul(splat(kWeights.b), b[i]), error_b[i])};
        const F dot = add(add(mul(sub(c.r, p0.r), dir.r), mul(sub(c.g, p0.g), dir.g)), mul(sub(c.b, p0.b), dir.b));
        const I step = roundedStep(dot, last_step);
        I index = pickInt(three, lookupInt(kThreeMap, step), lookupInt(kFourMap, step));
        // The ends override the map: a dot at or past last gives index 1 (p1), and a dot at or
        // below 0 gives index 0 (p0). A NaN dot passes neither test and takes roundedStep's 0.
        index = pickInt(ge(dot, last), splatInt(1), index);
        index = pickInt(le(dot, none()), _mm256_setzero_si256(), index);
        index = pickInt(transparent, splatInt(3), index);
        const F is1 = sameInt(index, splatInt(1)), is2 = sameInt(index, splatInt(2)), is3 = sameInt(index, splatInt(3));
        const Rgb chosen = pickRgb(is1, p1, pickRgb(is2, p2, pickRgb(is3, p3, p0)));
        // Transparent pixels pass no error on.
        const F opaque = butNot(allLanes(), transparent);
        diffuse(error_r, i, sub(c.r, chosen.r), opaque);
        diffuse(error_g, i, sub(c.g, chosen.g), opaque);
        diffuse(error_b, i, sub(c.b, chosen.b), opaque);
        // Pixel i takes bits 2i and 2i + 1; pixel 15 fills the sign bit, which storeColorBlocks
        // reads back unsigned.
        indices = _mm256_or_si256(indices, shiftLeft(index, 2 * i));
    }

    ColorBlocks out;
    out.c0 = pickInt(solid, ca, c0);
    out.c1 = pickInt(solid, cb, c1);
    out.indices = pickInt(solid, _mm256_setzero_si256(), indices);
    // All-transparent lanes override the solid case. They get c0 = 0, c1 = 0xFFFF and every index
    // 3, which is the test's 0000FFFFFFFFFFFF.
    out.c0 = pickInt(all_transparent, _mm256_setzero_si256(), out.c0);
    out.c1 = pickInt(all_transparent, splatInt(0xFFFF), out.c1);
    out.indices = pickInt(all_transparent, splatInt(-1), out.indices);
    return out;
}

// [SECTION] Alpha

// OptimizeAlphaEndpoints on each lane; six marks the lanes of 6 steps.
QUILLON_LANES void fitAlphaEndpoints(F& x, F& y, const F* points, F six)
{
    // last is 5 for six steps and 7 for eight, the position of the final interpolated step.
    const F last = pick(six, splat(5.0f), splat(7.0f));
    const I last_step = pickInt(six, splatInt(5), splatInt(7));
    const F zero = none(), one = splat(1.0f), half = splat(0.5f);

    x = one;
    y = zero;
    for (int i = 0; i < 16; ++i) {
        const F p = points[i];
        // In six-step lanes only alphas strictly inside (0, 1) set the range, because 0 and 1 are
        // fixed steps. If none qualify, x stays 1 and y stays 0.
        const F counted = either(butNot(allLanes(), six), both(gt(p, zero), lt(p, one)));
        x = pick(both(counted, lt(p, x)), p, x);
        y = pick(both(counted, gt(p, y)), p, y);
    }

    F active = allLanes();
    for (int round = 0; round < 8 && any(active); ++round) {
        // Lanes whose range is below 1/256 stop, and so does the no-point case, where y - x is -1.
        // Those ends are only clamped, which gives the test's 1 and 0.
        active = butNot(active, lt(sub(y, x), splat(1.0f / 256.0f)));
        // The scale maps x to position 0 and y to position last.
        const F scale = div(last, sub(y, x));
        F dx = zero, dy = zero, d2x = zero, d2y = zero;
        for (int i = 0; i < 16; ++i) {
            const F p = points[i];
            const F dot = mul(sub(p, x), scale);
            const F low = le(dot, zero), high = butNot(ge(dot, last), low);
            // With 6 steps, points nearer the fixed 0 or 1 are left out.
            const F left_out =
                both(six, either(both(low, ge(mul(x, half), p)), both(high, le(mul(add(y, one), half), p))));
            // A point at or past y takes the last step, a point at or below x takes step 0, and
            // any point between is rounded.
            I k = pickInt(high, last_step, roundedStep(dot, last_step));
            k = pickInt(low, _mm256_setzero_si256(), k);
            const F c = pick(six, lookup(kSixSteps.c, k), lookup(kEightSteps.c, k));
            const F d = pick(six, lookup(kSixSteps.d, k), lookup(kEightSteps.d, k));
            const F diff = sub(p, add(mul(x, c), mul(y, d)));
            // A left-out point adds nothing to the sums. With y = 0.6, an alpha of 0.85 is at or
            // above (0.6 + 1) / 2 = 0.8, so the fixed 1 serves it.
            const F in = butNot(allLanes(), left_out);
            dx = pick(in, add(dx, mul(diff, c)), dx);
            d2x = pick(in, add(d2x, mul(c, c)), d2x);
            dy = pick(in, add(dy, mul(diff, d)), dy);
            d2y = pick(in, add(d2y, mul(d, d)), d2y);
        }
        x = pick(both(active, gt(d2x, zero)), sub(x, div(dx, d2x)), x);
        y = pick(both(active, gt(d2y, zero)), sub(y, div(dy, d2y)), y);
        // Ends that have crossed are exchanged, so each round starts with x <= y.
        const F swap = both(active, gt(x, y));
        const F old_x = x;
        x = pick(swap, y, x);
        y = pick(swap, old_x, y);
        const F quarter = splat(1.0f / 64.0f);
        // A lane stops once both squared gradient sums are below 1/64.
        active = butNot(active, both(lt(mul(dx, dx), quarter), lt(mul(dy, dy), quarter)));
    }
    x = pick(lt(x, zero), zero, pick(gt(x, one), one, x));
    y = pick(lt(y, zero), zero, pick(gt(y, one), one, y));
}

struct AlphaBlocks {
    I alpha0, alpha1, low, high; // the two bytes and the 24 index bits of pixels 0-7 and 8-15
};

// The interpolated alpha half of EncodeDXT5Block on each lane.
QUILLON_LANES AlphaBlocks encodeAlphaBlocks(const F* a)
{
    // The first pass dithers alpha to 8-bit levels and tracks the lowest and highest quantized
    // values.
    const F zero = none(), one = splat(1.0f), half = splat(0.5f);
    F alphas[16], error[16];
    for (int i = 0; i < 16; ++i)
        error[i] = zero;
    F lowest = zero, highest = zero;
    for (int i = 0; i < 16; ++i) {
        const F v = add(a[i], error[i]);
        alphas[i] = mul(toFloat(quantize(v, 255.0f, 0.5f)), splat(k255));
        if (i == 0) {
            lowest = highest = alphas[0];
        } else {
            const F lower = lt(alphas[i], lowest);
            highest = pick(butNot(gt(alphas[i], highest), lower), alphas[i], highest);
            lowest = pick(lower, alphas[i], lowest);
        }
        diffuse(error, i, sub(v, alphas[i]), allLanes());
    }
    // A block whose every quantized alpha is 1 is written as 255, 255 with zero indices: the
    // FFFF000000000000 of the test.
    const F opaque = eq(lowest, one);
    // Six-step mode is used whenever the block reaches 0 or 1, so that those exact values are
    // available as the fixed steps.
    const F six = either(eq(lowest, zero), eq(highest, one));
    F x, y;
    fitAlphaEndpoints(x, y, alphas, six);
    const I lo = quantize(x, 255.0f, 0.5f), hi = quantize(y, 255.0f, 0.5f);
    const F fl = mul(toFloat(_mm256_and_si256(lo, splatInt(255))), splat(k255));
    const F fh = mul(toFloat(_mm256_and_si256(hi, splatInt(255))), splat(k255));
    // An eight-step lane whose ends round to the same byte is written as that byte twice with no
    // index bits.
    const F level = butNot(sameInt(lo, hi), six);

    F values[8];
    // The palette follows the decoder's index order. Eight-step lanes put the higher end first,
    // because alpha0 > alpha1 selects eight values. Six-step lanes put the lower end first, then
    // interpolate indices 2 to 5 and give index 6 the value 0 and index 7 the value 1. With ends
    // 255 and 0, index 2 is 6/7.
    values[0] = pick(six, fl, fh);
    values[1] = pick(six, fh, fl);
    for (int i = 1; i <= 6; ++i) {
        const F eight =
            mul(add(mul(splat(static_cast<float>(7 - i)), values[0]), mul(splat(static_cast<float>(i)), values[1])),
                splat(k7));
        F six_value = i == 5 ? zero : one;
        if (i <= 4)
            six_value =
                mul(add(mul(splat(static_cast<float>(5 - i)), values[0]), mul(splat(static_cast<float>(i)), values[1])),
                    splat(0.2f));
        values[i + 1] = pick(six, six_value, eight);
    }
    const F last = pick(six, splat(5.0f), splat(7.0f));
    const I last_step = pickInt(six, splatInt(5), splatInt(7));
    // Equal ends get a scale of 0 instead of a division by zero, and flat marks them.
    const F scale = pick(eq(values[0], values[1]), zero, div(last, sub(values[1], values[0])));
    const F flat = eq(scale, zero);

    I halves[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int i = 0; i < 16; ++i)
        error[i] = zero;
    for (int i = 0; i < 16; ++i) {
        const F v = add(a[i], error[i]);
        const F dot = mul(sub(v, values[0]), scale);
        const F low = le(dot, zero), high = butNot(ge(dot, last), low);
        const F near_one = both(six, le(mul(add(values[1], one), half), v));
        const I step = roundedStep(dot, last_step);
        I index = pickInt(six, lookupInt(kSixMap, step), lookupInt(kEightMap, step));
        // A point at or past values[1] takes index 1. In six-step lanes it takes the fixed 1,
        // index 7, when it lies at or above (values[1] + 1) / 2.
        index = pickInt(high, pickInt(near_one, splatInt(7), splatInt(1)), index);
        // On one level both ends sit there: a pixel nearer the fixed 1 takes it.
        const I at_low = pickInt(both(six, ge(mul(values[0], half), v)), splatInt(6),
                                 pickInt(both(flat, near_one), splatInt(7), _mm256_setzero_si256()));
        // A point at or below values[0] takes index 6, the fixed 0, in six-step lanes if it lies
        // at or below values[0] / 2. In the test's block of 0, 100/255 and 1, the 0 pixels take 6
        // and the opaque pixels take 7.
        index = pickInt(low, at_low, index);
        F chosen = values[0];
        for (int k = 1; k < 8; ++k)
            chosen = pick(sameInt(index, splatInt(k)), values[k], chosen);
        diffuse(error, i, sub(v, chosen), allLanes());
        // Each pixel takes three bits, so pixels 0 to 7 fill bits 0 to 23 of halves[0].
        halves[i >> 3] = _mm256_or_si256(halves[i >> 3], shiftLeft(index, 3 * (i & 7)));
    }

    AlphaBlocks out;
    out.alpha0 = pickInt(six, lo, hi);
    out.alpha1 = pickInt(six, hi, lo);
    out.low = pickInt(level, _mm256_setzero_si256(), halves[0]);
    out.high = pickInt(level, _mm256_setzero_si256(), halves[1]);
    // The level case is applied first and the opaque case last, so an opaque block always ends as
    // 255, 255.
    out.alpha0 = pickInt(level, lo, out.alpha0);
    out.alpha1 = pickInt(level, hi, out.alpha1);
    out.alpha0 = pickInt(opaque, splatInt(255), out.alpha0);
    out.alpha1 = pickInt(opaque, splatInt(255), out.alpha1);
    out.low = pickInt(opaque, _mm256_setzero_si256(), out.low);
    out.high = pickInt(opaque, _mm256_setzero_si256(), out.high);
    return out;
}

// The explicit alpha half of EncodeDXT3Block on each lane: two words.
QUILLON_LANES void encodeExplicitAlpha(const F* a, I words[2])
{
    F error[16];
    for (int i = 0; i < 16; ++i)
        error[i] = none();
    words[0] = words[1] = _mm256_setzero_si256();
    for (int i = 0; i < 16; ++i) {
        const F v = add(a[i], error[i]);
        // The accumulated error can push v below 0 or above 1, so the level is clamped to 0 to 15.
        const I q = _mm256_max_epi32(_mm256_min_epi32(quantize(v, 15.0f, 0.5f), splatInt(15)), _mm256_setzero_si256());
        I& word = words[i >> 3];
        word = _mm256_or_si256(_mm256_srli_epi32(word, 4), _mm256_slli_epi32(q, 28));
        diffuse(error, i, sub(v, mul(toFloat(q), splat(k15))), allLanes());
    }
}

// [SECTION] Blocks out

struct Lanes {
    // _mm256_store_si256 needs 32-byte alignment.
    alignas(32) std::int32_t v[8];
};

QUILLON_LANES Lanes spill(I v)
{
    Lanes out;
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.v), v);
    return out;
}

// Only the first count lanes are written. c0 goes in the low 16 bits and c1 in the high 16 bits,
// and the indices follow; at is 0 for DXT1 and kAlphaBlockBytes after an alpha half.
QUILLON_LANES void storeColorBlocks(const ColorBlocks& blocks, BYTE* const* out, int count, unsigned at)
{
    const Lanes c0 = spill(blocks.c0), c1 = spill(blocks.c1), indices = spill(blocks.indices);
    for (int l = 0; l < count; ++l) {
        BYTE* p = out[l] + at;
        const std::uint32_t words[2] = {static_cast<std::uint32_t>(c0.v[l]) | static_cast<std::uint32_t>(c1.v[l]) << 16,
                                        static_cast<std::uint32_t>(indices.v[l])};
        std::memcpy(p, words, 8);
    }
}

QUILLON_LANES void encodeLanes(D3DFORMAT format, const D3DXCOLOR (*blocks)[16], BYTE* const* out, int count)
{
    Pixels px;
    loadPixels(px, blocks, count);
    // DXT2 and DXT4 premultiply the colour before encoding, while alpha itself is left unchanged.
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
        for (int i = 0; i < 16; ++i) {
            px.r[i] = mul(px.r[i], px.a[i]);
            px.g[i] = mul(px.g[i], px.a[i]);
            px.b[i] = mul(px.b[i], px.a[i]);
        }
    }
    if (format == D3DFMT_DXT1) {
        // Alpha to one bit, dithered across the block.
        F alpha[16], error[16];
        for (int i = 0; i < 16; ++i)
            error[i] = none();
        for (int i = 0; i < 16; ++i) {
            const F v = add(px.a[i], error[i]);
            // v + 0.5 truncated gives 0 or 1: 0.5 gives 1 and passes -0.5 on. encodeColorBlocks
            // then treats any alpha below 0.5 as transparent.
            alpha[i] = toFloat(quantize(v, 1.0f, 0.5f));
            diffuse(error, i, sub(v, alpha[i]), allLanes());
        }
        storeColorBlocks(encodeColorBlocks(px.r, px.g, px.b, alpha, true), out, count, 0);
        return;
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        I words[2];
        encodeExplicitAlpha(px.a, words);
        const Lanes w0 = spill(words[0]), w1 = spill(words[1]);
        for (int l = 0; l < count; ++l) {
            std::memcpy(out[l], &w0.v[l], 4);
            std::memcpy(out[l] + 4, &w1.v[l], 4);
        }
    } else {
        // Bytes 0 and 1 hold the alpha endpoints, bytes 2 to 4 hold the index bits of pixels 0 to
        // 7, and bytes 5 to 7 hold those of pixels 8 to 15, lowest byte first.
        const AlphaBlocks alpha = encodeAlphaBlocks(px.a);
        const Lanes a0 = spill(alpha.alpha0), a1 = spill(alpha.alpha1), low = spill(alpha.low),
                    high = spill(alpha.high);
        for (int l = 0; l < count; ++l) {
            BYTE* p = out[l];
            p[0] = static_cast<BYTE>(a0.v[l]);
            p[1] = static_cast<BYTE>(a1.v[l]);
            for (int k = 0; k < 3; ++k) {
                p[2 + k] = static_cast<BYTE>(low.v[l] >> (8 * k));
                p[5 + k] = static_cast<BYTE>(high.v[l] >> (8 * k));
            }
        }
    }
    // The colour half of DXT2 to DXT5 never enters three-colour mode, so c0 >= c1 always holds.
    storeColorBlocks(encodeColorBlocks(px.r, px.g, px.b, px.a, false), out, count, kAlphaBlockBytes);
}

} // namespace

// Every function above is compiled for AVX2, so the lane encoder may run only where this returns
// true.
bool laneEncodingAvailable() { return processorHasAvx2(); }

// count must be 1 to 8, the number of lanes; out[l] receives the encoding of blocks[l].
void EncodeDXTBlocksInLanes(D3DFORMAT format, const D3DXCOLOR (*blocks)[16], BYTE* const* out, int count)
{
    encodeLanes(format, blocks, out, count);
}

} // namespace quillon
