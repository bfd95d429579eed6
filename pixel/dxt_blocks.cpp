/*
 * Converts 4x4 blocks of the DXT1 to DXT5 formats to and from 16 D3DXCOLOR pixels, where pixel i
 * uses the i-th index in each block. The decoders rebuild a block's palette from its two endpoints
 * and look up 2-bit colour indices and either 4-bit explicit or 3-bit interpolated alpha. In DXT3
 * and DXT5 an alpha block comes before the colour block. The encoders round with the error
 * diffused across the block, fit the endpoints with the Optimize functions, rebuild the palette
 * the decoder will see and pick each pixel's index from it. DXT2 and DXT4 wrap DXT3 and DXT5 with
 * premultiplied alpha.
 */
#include "pixel/dxt_blocks.h"

#include "pixel/codec_families.h"

#include <bit>
#include <cfloat>
#include <cstring>
#include <utility>

namespace quillon {

using codec_detail::quantize;

namespace {

// The exact bits of the red and blue weights and their inverses are checked at compile time, so
// any edit to these constants fails to build.
static_assert(std::bit_cast<std::uint32_t>(kWeights.r) == 0x3E981530u &&
              std::bit_cast<std::uint32_t>(kWeights.b) == 0x3DCE6734u);
static_assert(std::bit_cast<std::uint32_t>(kInverseWeights.r) == 0x4057762Eu &&
              std::bit_cast<std::uint32_t>(kInverseWeights.b) == 0x411EC1DDu);

// Little-endian words of a block.
inline std::uint16_t load16(const BYTE* p) { return codec_detail::loadPixel<std::uint16_t, 2>(p); }
inline std::uint32_t load32(const BYTE* p) { return codec_detail::loadPixel<std::uint32_t, 4>(p); }
inline void store16(BYTE* p, std::uint16_t v) { codec_detail::storePixel<std::uint16_t, 2>(p, v); }
inline void store32(BYTE* p, std::uint32_t v) { codec_detail::storePixel<std::uint32_t, 4>(p, v); }

// a + (b - a) * t on all four channels.
D3DXCOLOR between(const D3DXCOLOR& a, const D3DXCOLOR& b, float t)
{
    return D3DXCOLOR(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

WeightedRgb between(const WeightedRgb& a, const WeightedRgb& b, float t)
{
    return WeightedRgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Scales each channel by its weight, so distances in this space count red, green and blue
// unequally.
WeightedRgb weighted(const D3DXCOLOR& c) { return {c.r * kWeights.r, c.g * kWeights.g, c.b * kWeights.b}; }

// An index from a rounded position; only NaN positions fall outside.
int roundedStep(float position, int steps)
{
    // A scale of 1 with offset 0.5 rounds the position to the nearest step, and the clamp keeps
    // the result a valid index for a palette of steps entries.
    const int k = quantize(position, 1.0f, 0.5f);
    return k < 0 ? 0 : k > steps - 1 ? steps - 1 : k;
}

void decodeColorBlock(D3DXCOLOR out[16], const BYTE* block)
{
    const std::uint16_t c0 = load16(block), c1 = load16(block + 2);
    D3DXCOLOR colors[4];
    colors[0] = Color565ToFloat(c0);
    colors[1] = Color565ToFloat(c1);
    // When c0 > c1, the block has four opaque colours at 0, 1/3, 2/3 and 1 of the way from c0 to
    // c1. Otherwise index 2 is the midpoint and index 3 is transparent black, which is how
    // EncodeColorBlock marks transparent pixels.
    if (c0 > c1) {
        colors[2] = between(colors[0], colors[1], kOneThird);
        colors[3] = between(colors[0], colors[1], kTwoThirds);
    } else {
        colors[2] = between(colors[0], colors[1], 0.5f);
        colors[3] = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Each out[i] gets all four channels, including an alpha that DecodeDXT3Block and
    // DecodeDXT5Block overwrite afterwards.
    const std::uint32_t indices = load32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = colors[(indices >> (2 * i)) & 3];
}

void decodeExplicitAlpha(D3DXCOLOR out[16], const BYTE* block)
{
    const std::uint32_t words[2] = {load32(block), load32(block + 4)};
    // Pixels 0 to 7 are read from the first word and 8 to 15 from the second, four bits each from
    // the low end. Only alpha is written, so the colour must already be in out.
    for (int i = 0; i < 16; ++i)
        out[i].a = static_cast<float>((words[i >> 3] >> (4 * (i & 7))) & 15) * k15;
}

void decodeInterpolatedAlpha(D3DXCOLOR out[16], const BYTE* block)
{
    float values[8];
    values[0] = static_cast<float>(block[0]) * k255;
    values[1] = static_cast<float>(block[1]) * k255;
    // The order of the endpoint bytes picks the mode. A larger first byte gives eight levels
    // evenly spaced from the first endpoint to the second.
    if (block[0] > block[1]) {
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = (static_cast<float>(7 - i) * values[0] + static_cast<float>(i) * values[1]) * k7;
    } else {
        // Otherwise there are six levels between the endpoints, and codes 6 and 7 are fixed at 0
        // and 1.
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = (static_cast<float>(5 - i) * values[0] + static_cast<float>(i) * values[1]) * 0.2f;
        values[6] = 0.0f;
        values[7] = 1.0f;
    }
    for (int half = 0; half < 2; ++half) {
        const BYTE* p = block + 2 + 3 * half;
        // Each half holds eight 3-bit indices in 24 bits, read little-endian from bytes 2-4 or
        // 5-7.
        const std::uint32_t indices = p[0] | p[1] << 8 | p[2] << 16;
        for (int i = 0; i < 8; ++i)
            out[8 * half + i].a = values[(indices >> (3 * i)) & 7];
    }
}

// The 3-bit alpha indices of 16 pixels into bytes 2 to 7 of an alpha block.
void storeAlphaIndices(BYTE* block, const int indices[16])
{
    // Writes the inverse of the read in decodeInterpolatedAlpha. Each index must lie in 0 to 7,
    // because a larger value would spill into the neighbouring index.
    for (int half = 0; half < 2; ++half) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint32_t>(indices[8 * half + i]) << (3 * i);
        BYTE* p = block + 2 + 3 * half;
        p[0] = static_cast<BYTE>(bits);
        p[1] = static_cast<BYTE>(bits >> 8);
        p[2] = static_cast<BYTE>(bits >> 16);
    }
}

} // namespace

// [SECTION] Endpoints

D3DXCOLOR Color565ToFloat(std::uint16_t word)
{
    // Red is in bits 11-15, green in 5-10 and blue in 0-4. Each field is scaled by k31 or k63, and
    // alpha is always 1.
    return D3DXCOLOR(static_cast<float>(word >> 11) * k31, static_cast<float>((word >> 5) & 63) * k63,
                     static_cast<float>(word & 31) * k31, 1.0f);
}

std::uint16_t FloatToColor565(const D3DXCOLOR& color)
{
    // NaN takes 0 with the values below 0, so every field stays in range.
    auto unit = [](float c) { return c > 1.0f ? 1.0f : c >= 0.0f ? c : 0.0f; };
    const auto r = static_cast<std::uint32_t>(quantize(unit(color.r), 31.0f, 0.5f));
    const auto g = static_cast<std::uint32_t>(quantize(unit(color.g), 63.0f, 0.5f));
    const auto b = static_cast<std::uint32_t>(quantize(unit(color.b), 31.0f, 0.5f));
    // Packs the fields in the layout Color565ToFloat reads, with red highest.
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// [SECTION] Decoders

void DecodeDXT1Block(D3DXCOLOR out[16], const void* block) { decodeColorBlock(out, static_cast<const BYTE*>(block)); }

void DecodeDXT3Block(D3DXCOLOR out[16], const void* block)
{
    const auto* bytes = static_cast<const BYTE*>(block);
    // The colour block is decoded first because decodeColorBlock also writes alpha, and the
    // explicit alpha must overwrite it.
    decodeColorBlock(out, bytes + kAlphaBlockBytes);
    decodeExplicitAlpha(out, bytes);
}

void DecodeDXT5Block(D3DXCOLOR out[16], const void* block)
{
    const auto* bytes = static_cast<const BYTE*>(block);
    decodeColorBlock(out, bytes + kAlphaBlockBytes);
    decodeInterpolatedAlpha(out, bytes);
}

void DecodeDXT2Block(D3DXCOLOR out[16], const void* block)
{
    DecodeDXT3Block(out, block);
    // The encoder stores DXT2 colour premultiplied by alpha, so here the alpha is divided back
    // out.
    UnpremultiplyAlpha(out);
}

void DecodeDXT4Block(D3DXCOLOR out[16], const void* block)
{
    DecodeDXT5Block(out, block);
    UnpremultiplyAlpha(out);
}

void PremultiplyAlpha(const D3DXCOLOR in[16], D3DXCOLOR out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = D3DXCOLOR(in[i].r * in[i].a, in[i].g * in[i].a, in[i].b * in[i].a, in[i].a);
}

void UnpremultiplyAlpha(D3DXCOLOR pixels[16])
{
    for (int i = 0; i < 16; ++i) {
        D3DXCOLOR& p = pixels[i];
        // With zero alpha there is no colour to recover, so the channels become 0 and no division
        // by zero takes place.
        if (p.a == 0.0f) {
            p.r = p.g = p.b = 0.0f;
        } else if (p.a < 1.0f) {
            const float reciprocal = 1.0f / p.a;
            for (float* c : {&p.r, &p.g, &p.b})
                *c = p.a > *c ? *c * reciprocal : 1.0f;
        }
    }
}

// [SECTION] Endpoint fits

void OptimizeColorEndpoints(WeightedRgb& x, WeightedRgb& y, const WeightedRgb points[16], int steps)
{
    // Any value of steps other than 3 uses the four-step weights. Step k lies at x * c[k] + y *
    // d[k].
    const StepWeights& weights = steps == 3 ? kThreeSteps : kFourSteps;
    x = kWeights;
    y = {0.0f, 0.0f, 0.0f};
    // Finds the bounding box of the points, with the minimum starting from kWeights and the
    // maximum from 0.
    for (int i = 0; i < 16; ++i) {
        const WeightedRgb& p = points[i];
        x = {p.r < x.r ? p.r : x.r, p.g < x.g ? p.g : x.g, p.b < x.b ? p.b : x.b};
        y = {p.r > y.r ? p.r : y.r, p.g > y.g ? p.g : y.g, p.b > y.b ? p.b : y.b};
    }
    const WeightedRgb ab = {y.r - x.r, y.g - x.g, y.b - x.b};
    const float f = (ab.b * ab.b + ab.g * ab.g) + ab.r * ab.r;
    // The box has no extent, so x and y are returned as its corners.
    if (f < FLT_MIN)
        return;

    // Which diagonal of the bounding box the points follow: swapping green
    // or blue between the corners turns the main diagonal into another.
    const float inverse = 1.0f / f;
    // Dividing by f instead of its root scales all four sums by the same factor, which does not
    // change which one is largest.
    const WeightedRgb dir = {ab.r * inverse, ab.g * inverse, ab.b * inverse};
    const WeightedRgb mid = {(x.r + y.r) * 0.5f, (x.g + y.g) * 0.5f, (x.b + y.b) * 0.5f};
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 16; ++i) {
        const WeightedRgb p = {(points[i].r - mid.r) * dir.r, (points[i].g - mid.g) * dir.g,
                               (points[i].b - mid.b) * dir.b};
        // Each s[k] projects a point onto one diagonal of the box, with green and blue signs
        // flipped as the swaps below do. For example, points running from high green to high red
        // give the largest r - g sums, so green is swapped.
        const float s[4] = {p.r + p.g + p.b, p.r + p.g - p.b, p.r - p.g + p.b, p.r - p.g - p.b};
        for (int k = 0; k < 4; ++k)
            sums[k] += s[k] * s[k];
    }
    int diagonal = 0;
    for (int k = 1; k < 4; ++k) {
        if (sums[k] > sums[diagonal])
            diagonal = k;
    }
    if (diagonal & 2)
        std::swap(x.g, y.g);
    if (diagonal & 1)
        std::swap(x.b, y.b);
    // Boxes smaller than this keep the chosen corners without any refinement.
    if (f < 1.0f / 4096.0f)
        return;

    // Newton's method on the squared distance of each point to its nearest
    // step, for both ends at once.
    const float last = static_cast<float>(steps - 1);
    // Each round gives every point its nearest step. Then x and y each take one Newton step, both
    // worked out from the same sums. There are at most eight rounds.
    for (int round = 0; round < 8; ++round) {
        WeightedRgb at[4];
        for (int k = 0; k < steps; ++k)
            at[k] = {x.r * weights.c[k] + y.r * weights.d[k], x.g * weights.c[k] + y.g * weights.d[k],
                     x.b * weights.c[k] + y.b * weights.d[k]};
        WeightedRgb d = {y.r - x.r, y.g - x.g, y.b - x.b};
        const float length = (d.b * d.b + d.g * d.g) + d.r * d.r;
        if (length < 1.0f / 4096.0f)
            break;
        // Scales d so that a point's projection reads 0 at x and steps - 1 at y. Rounding that
        // projection then gives the point's nearest step.
        const float scale = last / length;
        d = {d.r * scale, d.g * scale, d.b * scale};

        WeightedRgb dx = {0.0f, 0.0f, 0.0f}, dy = {0.0f, 0.0f, 0.0f};
        float d2x = 0.0f, d2y = 0.0f;
        for (int i = 0; i < 16; ++i) {
            const WeightedRgb& p = points[i];
            const float dot = ((p.b - x.b) * d.b + (p.g - x.g) * d.g) + (p.r - x.r) * d.r;
            const int k = dot >= last ? steps - 1 : roundedStep(dot, steps);
            const WeightedRgb diff = {at[k].r - p.r, at[k].g - p.g, at[k].b - p.b};
            // The factor 0.125 cancels in each step, -dx / d2x, but it shrinks the gradients that
            // the settled test compares with 1/65536.
            const float fc = weights.c[k] * 0.125f, fd = weights.d[k] * 0.125f;
            d2x += fc * weights.c[k];
            dx = {dx.r + fc * diff.r, dx.g + fc * diff.g, dx.b + fc * diff.b};
            d2y += fd * weights.d[k];
            dy = {dy.r + fd * diff.r, dy.g + fd * diff.g, dy.b + fd * diff.b};
        }
        // d2x is zero only when no point sits on a step that x feeds; x then keeps its value.
        if (d2x > 0.0f) {
            const float step = -1.0f / d2x;
            x = {x.r + dx.r * step, x.g + dx.g * step, x.b + dx.b * step};
        }
        if (d2y > 0.0f) {
            const float step = -1.0f / d2y;
            y = {y.r + dy.r * step, y.g + dy.g * step, y.b + dy.b * step};
        }
        constexpr float kSettled = 1.0f / 65536.0f;
        if (dx.r * dx.r < kSettled && dx.g * dx.g < kSettled && dx.b * dx.b < kSettled && dy.r * dy.r < kSettled &&
            dy.g * dy.g < kSettled && dy.b * dy.b < kSettled)
            break;
    }
}

void OptimizeAlphaEndpoints(float& x, float& y, const float points[16], int steps)
{
    // Six steps is the alpha mode with 0 and 1 as extra fixed levels. Any other value of steps is
    // treated as 8.
    const StepWeights& weights = steps == 6 ? kSixSteps : kEightSteps;
    const bool fixed_ends = steps == 6;
    x = 1.0f;
    y = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float p = points[i];
        // With 6 steps, 0 and 1 are steps of their own and do not pull the ends.
        if (fixed_ends && !(p > 0.0f && p < 1.0f))
            continue;
        if (p < x)
            x = p;
        if (p > y)
            y = p;
    }

    const float last = static_cast<float>(steps - 1);
    for (int round = 0; round < 8; ++round) {
        // The fit stops once the ends are within 1/256 of each other. This also covers x > y, as
        // when no point set the ends and x = 1, y = 0 are kept.
        if (y - x < 1.0f / 256.0f)
            break;
        const float scale = last / (y - x);
        float at[8];
        for (int k = 0; k < steps; ++k)
            at[k] = x * weights.c[k] + y * weights.d[k];

        float dx = 0.0f, dy = 0.0f, d2x = 0.0f, d2y = 0.0f;
        for (int i = 0; i < 16; ++i) {
            const float p = points[i];
            const float dot = (p - x) * scale;
            int k;
            // A point past an end snaps to that end. In six-step mode, a point nearer the fixed 0
            // or 1 is left out. For example, with x = 0.3, p = 0.1 is skipped because 0.15 >= 0.1.
            if (dot <= 0.0f) {
                if (fixed_ends && x * 0.5f >= p)
                    continue; // nearer the fixed 0
                k = 0;
            } else if (dot >= last) {
                if (fixed_ends && (y + 1.0f) * 0.5f <= p)
                    continue; // nearer the fixed 1
                k = steps - 1;
            } else {
                k = roundedStep(dot, steps);
            }
            const float diff = p - at[k];
            dx += diff * weights.c[k];
            d2x += weights.c[k] * weights.c[k];
            dy += diff * weights.d[k];
            d2y += weights.d[k] * weights.d[k];
        }
        if (d2x > 0.0f)
            x -= dx / d2x;
        if (d2y > 0.0f)
            y -= dy / d2y;
        // Keeps x as the lower end, so the next round's scale stays positive.
        if (x > y)
            std::swap(x, y);
        // The ends count as settled once both gradients are below 1/8 in size.
        if (dx * dx < 1.0f / 64.0f && dy * dy < 1.0f / 64.0f)
            break;
    }
    // The ends are clamped to [0, 1] so the caller can round them to bytes from 0 to 255.
    x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
    y = y < 0.0f ? 0.0f : y > 1.0f ? 1.0f : y;
}

// [SECTION] Encoders

void EncodeColorBlock(const D3DXCOLOR pixels[16], void* out, bool allow_transparent)
{
    auto* block = static_cast<BYTE*>(out);
    // Four steps are used unless transparency is allowed and some pixel has alpha below 0.5. In
    // that case the three-colour mode frees index 3 for transparent black.
    int steps = 4;
    if (allow_transparent) {
        int transparent = 0;
        for (int i = 0; i < 16; ++i)
            transparent += pixels[i].a < 0.5f ? 1 : 0;
        if (transparent == 16) {
            // With c0 = 0 and c1 = 0xFFFF, c0 <= c1 holds, so every index 3 decodes to transparent
            // black.
            store16(block, 0x0000);
            store16(block + 2, 0xFFFF);
            store32(block + 4, 0xFFFFFFFFu);
            return;
        }
        if (transparent > 0)
            steps = 3;
    }

    // The points to fit: each pixel rounded to 5-6-5 with its error passed
    // on, so the fit sees the colours the block can hold.
    WeightedRgb points[16];
    float error[16][3] = {};
    for (int i = 0; i < 16; ++i) {
        const float c[3] = {pixels[i].r + error[i][0], pixels[i].g + error[i][1], pixels[i].b + error[i][2]};
        const float q[3] = {static_cast<float>(quantize(c[0], 31.0f, 0.5f)) * k31,
                            static_cast<float>(quantize(c[1], 63.0f, 0.5f)) * k63,
                            static_cast<float>(quantize(c[2], 31.0f, 0.5f)) * k31};
        const float e[3] = {c[0] - q[0], c[1] - q[1], c[2] - q[2]};
        DiffuseBlockError<3>(error, i, e);
        points[i] = {q[0] * kWeights.r, q[1] * kWeights.g, q[2] * kWeights.b};
    }

    WeightedRgb x, y;
    OptimizeColorEndpoints(x, y, points, steps);
    // Converts back out of the weighted space with kInverseWeights and then to 5-6-5. The ends are
    // in fit order, not yet in the order the mode needs.
    const std::uint16_t ca =
        FloatToColor565(D3DXCOLOR(x.r * kInverseWeights.r, x.g * kInverseWeights.g, x.b * kInverseWeights.b, 1.0f));
    const std::uint16_t cb =
        FloatToColor565(D3DXCOLOR(y.r * kInverseWeights.r, y.g * kInverseWeights.g, y.b * kInverseWeights.b, 1.0f));
    // Equal words are read by the decoder as the three-colour mode, and all-zero indices give that
    // one colour to every pixel.
    if (steps == 4 && ca == cb) {
        store16(block, ca);
        store16(block + 2, cb);
        store32(block + 4, 0);
        return;
    }

    // Four colours need c0 > c1, three need c0 <= c1.
    WeightedRgb palette[4];
    std::uint16_t c0 = ca, c1 = cb;
    palette[0] = weighted(Color565ToFloat(ca));
    palette[1] = weighted(Color565ToFloat(cb));
    // For example, with ca = 0x1234 and cb = 0x5678, four steps swap them and three keep them; the
    // palette is swapped along with them.
    if ((steps == 3) != (cb >= ca)) {
        std::swap(c0, c1);
        std::swap(palette[0], palette[1]);
    }
    // The map turns a rounded position along the line into a palette slot, because the slots hold
    // both ends first and the in-between colours after.
    const int* map = steps == 3 ? kThreeMap : kFourMap;
    if (steps == 3) {
        // The palette is rebuilt from the 5-6-5 words with the decoder's fractions, so pixels are
        // matched against the colours they will decode to.
        palette[2] = between(palette[0], palette[1], 0.5f);
    } else {
        palette[2] = between(palette[0], palette[1], kOneThird);
        palette[3] = between(palette[0], palette[1], kTwoThirds);
    }
    WeightedRgb dir = {palette[1].r - palette[0].r, palette[1].g - palette[0].g, palette[1].b - palette[0].b};
    // Three steps can leave ca == cb. dir then stays zero, every dot is 0 and each opaque pixel
    // takes index 0, with no division by zero.
    if (ca != cb) {
        const float scale = static_cast<float>(steps - 1) / (dir.r * dir.r + dir.g * dir.g + dir.b * dir.b);
        dir = {dir.r * scale, dir.g * scale, dir.b * scale};
    } else {
        dir = {0.0f, 0.0f, 0.0f};
    }

    const float last = static_cast<float>(steps - 1);
    std::uint32_t indices = 0;
    float weighted_error[16][3] = {};
    for (int i = 0; i < 16; ++i) {
        int index;
        // In this mode, transparent pixels take the transparent-black slot and pass no error on.
        if (steps == 3 && pixels[i].a < 0.5f) {
            index = 3;
        } else {
            // Each pixel is matched as the original colour plus the diffused index error, not as
            // the rounded points the fit used.
            const WeightedRgb c = {kWeights.r * pixels[i].r + weighted_error[i][0],
                                   kWeights.g * pixels[i].g + weighted_error[i][1],
                                   kWeights.b * pixels[i].b + weighted_error[i][2]};
            const float dot =
                (c.r - palette[0].r) * dir.r + (c.g - palette[0].g) * dir.g + (c.b - palette[0].b) * dir.b;
            // A position at or past either end takes that end's slot directly.
            index = dot <= 0.0f ? 0 : dot >= last ? 1 : map[roundedStep(dot, steps)];
            const float e[3] = {c.r - palette[index].r, c.g - palette[index].g, c.b - palette[index].b};
            DiffuseBlockError<3>(weighted_error, i, e);
        }
        // Two bits per pixel, with pixel 0 lowest, as decodeColorBlock reads them.
        indices |= static_cast<std::uint32_t>(index) << (2 * i);
    }
    store16(block, c0);
    store16(block + 2, c1);
    store32(block + 4, indices);
}

void EncodeDXT1Block(void* block, const D3DXCOLOR in[16])
{
    // Alpha to one bit, dithered across the block.
    D3DXCOLOR copy[16];
    // Rounds alpha to 0 or 1 with its error diffused, so the alpha < 0.5 test in EncodeColorBlock
    // sees a dithered mask.
    float error[16][1] = {};
    for (int i = 0; i < 16; ++i) {
        copy[i] = in[i];
        const float v = in[i].a + error[i][0];
        const float q = static_cast<float>(quantize(v, 1.0f, 0.5f));
        copy[i].a = q;
        DiffuseBlockError<1>(error, i, {v - q});
    }
    // Only alpha differs from the input, and colour goes in unchanged.
    EncodeColorBlock(copy, block, true);
}

void EncodeDXT3Block(void* block, const D3DXCOLOR in[16])
{
    auto* bytes = static_cast<BYTE*>(block);
    std::uint32_t words[2] = {0, 0};
    float error[16][1] = {};
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + error[i][0];
        int q = quantize(v, 15.0f, 0.5f);
        q = q < 0 ? 0 : q > 15 ? 15 : q; // the diffused error keeps it in range; the nibble must be
        // Pixels enter at the top nibble and move down, so pixel 0 ends lowest.
        std::uint32_t& word = words[i >> 3];
        word = word >> 4 | static_cast<std::uint32_t>(q) << 28;
        DiffuseBlockError<1>(error, i, {v - static_cast<float>(q) * k15});
    }
    store32(bytes, words[0]);
    store32(bytes + 4, words[1]);
    // Passing false keeps the colour block out of the three-colour mode, whose index 3 would
    // decode to black whatever the alpha block says.
    EncodeColorBlock(in, bytes + kAlphaBlockBytes, false);
}

void EncodeDXT5Block(void* block, const D3DXCOLOR in[16])
{
    auto* bytes = static_cast<BYTE*>(block);
    float alphas[16];
    float error[16][1] = {};
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + error[i][0];
        // Rounds each alpha to an 8-bit level with the error diffused. The range of these levels
        // then chooses the mode.
        alphas[i] = static_cast<float>(quantize(v, 255.0f, 0.5f)) * k255;
        if (i == 0) {
            lowest = highest = alphas[0];
        } else if (alphas[i] < lowest) {
            lowest = alphas[i];
        } else if (alphas[i] > highest) {
            highest = alphas[i];
        }
        DiffuseBlockError<1>(error, i, {v - alphas[i]});
    }
    // The colour block is written before any early return, so every path fills both halves.
    EncodeColorBlock(in, bytes + kAlphaBlockBytes, false);

    int indices[16] = {};
    // Every pixel rounded to opaque. Two 255 bytes select the six-level mode, where index 0 is
    // that endpoint, so zero indices decode to 1.
    if (lowest == 1.0f) {
        bytes[0] = bytes[1] = 255;
        storeAlphaIndices(bytes, indices);
        return;
    }
    // Blocks that reach 0 or 1 use the mode where both are fixed steps.
    const int steps = lowest == 0.0f || highest == 1.0f ? 6 : 8;
    // Six levels are used when the block reaches 0 or 1, since those values get the fixed codes 6
    // and 7; otherwise eight.
    float x, y;
    OptimizeAlphaEndpoints(x, y, alphas, steps);
    // Levels are rebuilt from the stored bytes, so they match what decodeInterpolatedAlpha
    // computes.
    const int lo = quantize(x, 255.0f, 0.5f), hi = quantize(y, 255.0f, 0.5f);
    const float fl = static_cast<float>(lo & 255) * k255, fh = static_cast<float>(hi & 255) * k255;
    // Equal bytes are read by the decoder as six-level mode with index 0 at that level, so
    // all-zero indices are correct.
    if (steps == 8 && lo == hi) {
        bytes[0] = static_cast<BYTE>(lo);
        bytes[1] = static_cast<BYTE>(hi);
        storeAlphaIndices(bytes, indices);
        return;
    }

    float values[8];
    const int* map;
    // The six-level mode needs the first byte no larger than the second, so lo goes first.
    if (steps == 6) {
        bytes[0] = static_cast<BYTE>(lo);
        bytes[1] = static_cast<BYTE>(hi);
        values[0] = fl;
        values[1] = fh;
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = (static_cast<float>(5 - i) * values[0] + static_cast<float>(i) * values[1]) * 0.2f;
        values[6] = 0.0f;
        values[7] = 1.0f;
        map = kSixMap;
    } else {
        // The eight-level mode needs the first byte larger than the second, so hi goes first and
        // values[0] is the higher end.
        bytes[0] = static_cast<BYTE>(hi);
        bytes[1] = static_cast<BYTE>(lo);
        values[0] = fh;
        values[1] = fl;
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = (static_cast<float>(7 - i) * values[0] + static_cast<float>(i) * values[1]) * k7;
        map = kEightMap;
    }

    const float last = static_cast<float>(steps - 1);
    // Positions run from 0 at values[0] to steps - 1 at values[1], and scale is negative when
    // values[0] is the higher end. Equal ends give scale 0.
    const float scale = values[0] != values[1] ? last / (values[1] - values[0]) : 0.0f;
    float diffused[16][1] = {};
    for (int i = 0; i < 16; ++i) {
        const float v = in[i].a + diffused[i][0];
        const float dot = (v - values[0]) * scale;
        int index;
        if (dot <= 0.0f) {
            // With both ends on one level every dot is 0; a pixel nearer the
            // fixed 1 than that level must still take it, or an opaque
            // pixel is written partly transparent.
            if (steps == 6 && values[0] * 0.5f >= v)
                index = 6;
            else if (steps == 6 && scale == 0.0f && (values[1] + 1.0f) * 0.5f <= v)
                index = 7;
            else
                index = 0;
        } else if (dot >= last) {
            // Past the far end, a pixel takes the fixed 1 if it is nearer 1 than values[1]. For
            // example, values[1] = 0.8 sends 0.9 and above to code 7.
            index = steps == 6 && (values[1] + 1.0f) * 0.5f <= v ? 7 : 1;
        } else {
            // Codes 0 and 1 are the ends and 2 onwards are the in-between levels, so the map turns
            // the rounded position into a code.
            index = map[roundedStep(dot, steps)];
        }
        indices[i] = index;
        // The error is measured against the decoded level of the chosen code, including the fixed
        // 0 and 1.
        DiffuseBlockError<1>(diffused, i, {v - values[index]});
    }
    storeAlphaIndices(bytes, indices);
}

void EncodeDXT2Block(void* block, const D3DXCOLOR in[16])
{
    D3DXCOLOR premultiplied[16];
    // Both the alpha and the colour halves of the DXT3 block are built from the premultiplied
    // copy.
    PremultiplyAlpha(in, premultiplied);
    EncodeDXT3Block(block, premultiplied);
}

void EncodeDXT4Block(void* block, const D3DXCOLOR in[16])
{
    D3DXCOLOR premultiplied[16];
    PremultiplyAlpha(in, premultiplied);
    EncodeDXT5Block(block, premultiplied);
}

} // namespace quillon
