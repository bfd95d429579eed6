// Index of this file:
// [SECTION] Helpers
// [SECTION] Depth
// [SECTION] Texture stage
// [SECTION] Alpha test
// [SECTION] Blending and colour writes
// [SECTION] The fused route for constant colours
// [SECTION] Choosing the steps
// [SECTION] Running a chunk

#include "platform/d3d9/pixel_pipeline.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace quillon {

#endif

namespace {

using Targets = PixelPipeline::Targets;
// The fragment chunk length: every per-channel array below (colours, factors, packed words, table
// steps) holds N entries.
constexpr int N = kFragmentChunk;

// [SECTION] Helpers

// Clamps to [0, 1]; NaN becomes 0.
float saturate(float x)
{
    // A NaN fails x > 0, so it lands on 0 before the upper clamp.
    x = x > 0.0f ? x : 0.0f;
    return x < 1.0f ? x : 1.0f;
}

UINT toByte(float x) { return static_cast<UINT>(saturate(x) * 255.0f + 0.5f); }

template <typename T, bool Scattered>
T* pixelAt(BYTE* bits, UINT pitch, const FragmentChunk& chunk, int i)
{
    if constexpr (Scattered) {
        // Scattered fragments (lines, points) carry their own px and py. A span shares row chunk.y
        // and runs from chunk.x. The row offset is widened to size_t before the multiply by the
        // byte pitch.
        return reinterpret_cast<T*>(bits + static_cast<std::size_t>(chunk.py[i]) * pitch) + chunk.px[i];
    } else {
        return reinterpret_cast<T*>(bits + static_cast<std::size_t>(chunk.y) * pitch) + chunk.x + i;
    }
}

// Func is a template argument, so the switch folds to one comparison per instantiation. ALWAYS and
// any unknown value pass.
template <DWORD Func>
bool compare(UINT value, UINT reference)
{
    switch (Func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// Instantiates Make<Func>::get() for a comparison state; unknown values
// compare as ALWAYS.
template <template <DWORD> class Make>
auto forCompare(DWORD func)
{
    // Every branch returns the same function-pointer type from Make<Func>::get(), so a runtime
    // state picks a compile-time comparison.
    switch (func) {
    case D3DCMP_NEVER: return Make<D3DCMP_NEVER>::get();
    case D3DCMP_LESS: return Make<D3DCMP_LESS>::get();
    case D3DCMP_EQUAL: return Make<D3DCMP_EQUAL>::get();
    case D3DCMP_LESSEQUAL: return Make<D3DCMP_LESSEQUAL>::get();
    case D3DCMP_GREATER: return Make<D3DCMP_GREATER>::get();
    case D3DCMP_NOTEQUAL: return Make<D3DCMP_NOTEQUAL>::get();
    case D3DCMP_GREATEREQUAL: return Make<D3DCMP_GREATEREQUAL>::get();
    default: return Make<D3DCMP_ALWAYS>::get();
    }
}

// [SECTION] Depth
//
// D16 holds the depth in 16 bits; D24S8, D24X8 and D24X4S4 hold it in the
// top 24 bits of a 32-bit word whose low byte (stencil) a depth write keeps.

int noDepthTest(const Targets&, FragmentChunk& chunk)
{
    // With no depth path every fragment is live; the count of live fragments is returned, as
    // depthTest returns it.
    std::memset(chunk.live, 1, static_cast<std::size_t>(chunk.count));
    return chunk.count;
}

template <typename T, int Shift, DWORD Func, bool Scattered>
int depthTest(const Targets& targets, FragmentChunk& chunk)
{
    int live = 0;
    for (int i = 0; i < chunk.count; ++i) {
        // The shift drops the stencil byte of a 24-bit format: 0x12345678 >> 8 gives the depth
        // 0x123456 compared with chunk.depth.
        UINT stored =
            static_cast<UINT>(*pixelAt<T, Scattered>(targets.depthBits, targets.depthPitch, chunk, i)) >> Shift;
        // The incoming depth is the left operand, so LESS passes when the fragment is nearer than
        // what is stored.
        BYTE pass = compare<Func>(chunk.depth[i], stored) ? 1 : 0;
        chunk.live[i] = pass;
        live += pass;
    }
    return live;
}

template <typename T, int Shift, bool Scattered>
void depthWrite(const Targets& targets, const FragmentChunk& chunk)
{
    for (int i = 0; i < chunk.count; ++i) {
        if (!chunk.live[i])
            continue;
        T* p = pixelAt<T, Scattered>(targets.depthBits, targets.depthPitch, chunk, i);
        // Keeps the low Shift bits of the old word. With z 0x123456 over 0xABCDEF7F it writes
        // 0x1234567F, and the stencil byte 0x7F survives.
        if constexpr (Shift != 0)
            *p = static_cast<T>((chunk.depth[i] << Shift) | (*p & ((1u << Shift) - 1)));
        else
            *p = static_cast<T>(chunk.depth[i]);
    }
}

// DepthTestFor binds the format and addressing, leaving Make<Func> as the one-parameter template
// that forCompare expects.
template <typename T, int Shift, bool Scattered>
struct DepthTestFor {
    template <DWORD Func>
    struct Make {
        static PixelPipeline::DepthTest get() { return &depthTest<T, Shift, Func, Scattered>; }
    };
};

// [SECTION] Texture stage
//
// Each operation's result is clamped to [0, 1], as the fixed-function
// combiners saturate.

template <DWORD Op>
void combineLoop(const float* a, const float* b, float* out, int count)
{
    // Op is fixed at compile time, so each instantiation is a plain loop. MODULATE2X of 0.6 and
    // 0.7 gives 0.84, while 0.8 and 0.9 gives 1.44 and saturates to 1.
    for (int i = 0; i < count; ++i) {
        float r;
        switch (Op) {
        case D3DTOP_SELECTARG2: r = b[i]; break;
        case D3DTOP_MODULATE: r = a[i] * b[i]; break;
        case D3DTOP_MODULATE2X: r = 2.0f * (a[i] * b[i]); break;
        case D3DTOP_MODULATE4X: r = 4.0f * (a[i] * b[i]); break;
        case D3DTOP_ADD: r = a[i] + b[i]; break;
        default: r = a[i]; break;
        }
        out[i] = saturate(r);
    }
}

PixelPipeline::Combine chooseCombine(DWORD op)
{
    switch (op) {
    case D3DTOP_SELECTARG2: return &combineLoop<D3DTOP_SELECTARG2>;
    case D3DTOP_MODULATE: return &combineLoop<D3DTOP_MODULATE>;
    case D3DTOP_MODULATE2X: return &combineLoop<D3DTOP_MODULATE2X>;
    case D3DTOP_MODULATE4X: return &combineLoop<D3DTOP_MODULATE4X>;
    case D3DTOP_ADD: return &combineLoop<D3DTOP_ADD>;
    default: return &combineLoop<D3DTOP_SELECTARG1>;
    }
}

// In d3d9 SELECTARG1 through ADD are the consecutive values 2 to 7. DISABLE (1) and any operation
// without a loop here fall outside, and prepare turns the stage off for them.
bool knownOp(DWORD op) { return op >= D3DTOP_SELECTARG1 && op <= D3DTOP_ADD; }
// Unknown operations count as reading both arguments; they never run, since such a stage is
// disabled.
bool usesArg1(DWORD op) { return op != D3DTOP_SELECTARG2; }
bool usesArg2(DWORD op) { return op != D3DTOP_SELECTARG1; }

PixelPipeline::Arg decodeArg(DWORD value)
{
    // Sources 0 to 4 (DIFFUSE, CURRENT, TEXTURE, TFACTOR, SPECULAR) index the table in combine and
    // the reads array in prepare. Clamping larger values to CURRENT keeps both indices in range.
    DWORD source = value & D3DTA_SELECTMASK;
    if (source > D3DTA_SPECULAR)
        source = D3DTA_CURRENT; // temp and constant registers are not kept: read the current colour
    // The modifier bits ride above the select mask and are decoded independently of the source.
    return {source, (value & D3DTA_COMPLEMENT) != 0, (value & D3DTA_ALPHAREPLICATE) != 0};
}

// With no texture to read, an operation that takes the texture takes its
// other argument alone, and one that reads nothing but the texture passes
// the current colour on: an untextured draw shows its diffuse colour.
void dropTexture(DWORD* op, PixelPipeline::Arg* args)
{
    if (!knownOp(*op))
        return;
    // An argument counts as a texture read only if the operation reads it.
    bool t1 = usesArg1(*op) && args[0].source == D3DTA_TEXTURE;
    bool t2 = usesArg2(*op) && args[1].source == D3DTA_TEXTURE;
    if (!t1 && !t2)
        return;
    bool binary = usesArg1(*op) && usesArg2(*op);
    // MODULATE with arg1 TEXTURE and arg2 DIFFUSE becomes SELECTARG2, the diffuse alone. When
    // every argument read is the texture, as with SELECTARG1 of TEXTURE or MODULATE of TEXTURE by
    // TEXTURE, the stage becomes SELECTARG1 of CURRENT.
    if (binary && t1 != t2) {
        *op = t1 ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
        return;
    }
    *op = D3DTOP_SELECTARG1;
    args[0] = {D3DTA_CURRENT, false, false};
}

// Points channel c of an argument at its source, after the modifiers;
// complemented values go to temp.
const float* resolveChannel(const PixelPipeline::Arg& arg, const float* const (*sources)[4], int channel, int count,
                            float* temp)
{
    // Alpha replication reads channel 3 for every channel. The table is indexed by arg.source,
    // which decodeArg has clamped.
    const float* in = sources[arg.source][arg.replicate ? 3 : channel];
    if (!arg.complement)
        return in;
    // The complement is written to the caller's scratch, so two complemented arguments need two
    // distinct buffers, as combine gives them.
    for (int i = 0; i < count; ++i)
        temp[i] = 1.0f - in[i];
    return temp;
}

// [SECTION] Alpha test

// The alpha test compares the 8-bit alpha, as the hardware does, with the
// low byte of ALPHAREF.
template <DWORD Func>
void alphaTest(FragmentChunk& chunk, int reference)
{
    // The &= keeps fragments already dead from the depth test dead. An alpha of 0.5 compares as
    // 128 against the reference byte.
    for (int i = 0; i < chunk.count; ++i)
        chunk.live[i] &= compare<Func>(toByte(chunk.color[3][i]), static_cast<UINT>(reference)) ? 1 : 0;
}

template <DWORD Func>
struct AlphaTestMake {
    static PixelPipeline::AlphaTest get() { return &alphaTest<Func>; }
};

// [SECTION] Blending and colour writes

template <DWORD Factor>
void blendFactor(const float (*src)[N], const float (*dst)[N], int count, float (*factor)[N])
{
    // All four channels get a factor; the alpha-based factors repeat src[3] or dst[3] across
    // channels.
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < count; ++i) {
            float f;
            switch (Factor) {
            case D3DBLEND_ZERO: f = 0.0f; break;
            case D3DBLEND_SRCCOLOR: f = src[c][i]; break;
            case D3DBLEND_INVSRCCOLOR: f = 1.0f - src[c][i]; break;
            case D3DBLEND_SRCALPHA: f = src[3][i]; break;
            case D3DBLEND_INVSRCALPHA: f = 1.0f - src[3][i]; break;
            case D3DBLEND_DESTALPHA: f = dst[3][i]; break;
            case D3DBLEND_INVDESTALPHA: f = 1.0f - dst[3][i]; break;
            case D3DBLEND_DESTCOLOR: f = dst[c][i]; break;
            case D3DBLEND_INVDESTCOLOR: f = 1.0f - dst[c][i]; break;
            // SRCALPHASAT takes min(As, 1 - Ad) for colour and 1 for alpha. With As 0.7 and Ad 0.6
            // the colour factor is 0.4.
            case D3DBLEND_SRCALPHASAT: f = c == 3 ? 1.0f : std::min(src[3][i], 1.0f - dst[3][i]); break;
            default: f = 1.0f; break;
            }
            factor[c][i] = f;
        }
    }
}

// ONE and every unknown factor value fall to the default, a factor of 1.
PixelPipeline::BlendFactor chooseBlendFactor(DWORD factor)
{
    switch (factor) {
    case D3DBLEND_ZERO: return &blendFactor<D3DBLEND_ZERO>;
    case D3DBLEND_SRCCOLOR: return &blendFactor<D3DBLEND_SRCCOLOR>;
    case D3DBLEND_INVSRCCOLOR: return &blendFactor<D3DBLEND_INVSRCCOLOR>;
    case D3DBLEND_SRCALPHA: return &blendFactor<D3DBLEND_SRCALPHA>;
    case D3DBLEND_INVSRCALPHA: return &blendFactor<D3DBLEND_INVSRCALPHA>;
    case D3DBLEND_DESTALPHA: return &blendFactor<D3DBLEND_DESTALPHA>;
    case D3DBLEND_INVDESTALPHA: return &blendFactor<D3DBLEND_INVDESTALPHA>;
    case D3DBLEND_DESTCOLOR: return &blendFactor<D3DBLEND_DESTCOLOR>;
    case D3DBLEND_INVDESTCOLOR: return &blendFactor<D3DBLEND_INVDESTCOLOR>;
    case D3DBLEND_SRCALPHASAT: return &blendFactor<D3DBLEND_SRCALPHASAT>;
    default: return &blendFactor<D3DBLEND_ONE>;
    }
}

// MIN and MAX compare the colours themselves; the factors do not apply.
template <DWORD Op>
void blendOp(const float* src, const float* src_factor, const float* dst, const float* dst_factor, float* out,
             int count)
{
    // Each side is weighted first. ADD with SRCALPHA and INVSRCALPHA, source 1.0 at alpha 0.25
    // over 0.2, gives 0.25 + 0.15 = 0.4, then saturates.
    for (int i = 0; i < count; ++i) {
        float s = src[i] * src_factor[i];
        float d = dst[i] * dst_factor[i];
        float r;
        switch (Op) {
        case D3DBLENDOP_SUBTRACT: r = s - d; break;
        case D3DBLENDOP_REVSUBTRACT: r = d - s; break;
        case D3DBLENDOP_MIN: r = std::min(src[i], dst[i]); break;
        case D3DBLENDOP_MAX: r = std::max(src[i], dst[i]); break;
        default: r = s + d; break;
        }
        out[i] = saturate(r);
    }
}

PixelPipeline::BlendOp chooseBlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return &blendOp<D3DBLENDOP_SUBTRACT>;
    case D3DBLENDOP_REVSUBTRACT: return &blendOp<D3DBLENDOP_REVSUBTRACT>;
    case D3DBLENDOP_MIN: return &blendOp<D3DBLENDOP_MIN>;
    case D3DBLENDOP_MAX: return &blendOp<D3DBLENDOP_MAX>;
    default: return &blendOp<D3DBLENDOP_ADD>;
    }
}

// The colour buffer is A8R8G8B8 or X8R8G8B8: bytes B, G, R, A in memory.
// An X8R8G8B8 buffer reads alpha as 1 and gets 0xFF in its unused byte.
template <bool Opaque, bool Scattered>
void readColor(const Targets& targets, const FragmentChunk& chunk, float (*out)[N])
{
    // The word is read as a DWORD, so on little-endian memory B, G, R, A land as the low to high
    // bytes, as the shifts extract them.
    for (int i = 0; i < chunk.count; ++i) {
        DWORD p = *pixelAt<DWORD, Scattered>(targets.colorBits, targets.colorPitch, chunk, i);
        out[0][i] = kByteToUnit[(p >> 16) & 0xFF];
        out[1][i] = kByteToUnit[(p >> 8) & 0xFF];
        out[2][i] = kByteToUnit[p & 0xFF];
        // An X8R8G8B8 target ignores its top byte and reads alpha as 1, which makes DESTALPHA
        // factors behave as for an opaque target.
        out[3][i] = Opaque ? 1.0f : kByteToUnit[p >> 24];
    }
}

// The shaded colours as A8R8G8B8 words, four at a time where SSE2 is
// there: the same saturate, scale and round as toByte.
template <bool Opaque>
void packColors(const FragmentChunk& chunk, DWORD* out)
{
    int i = 0;
#if defined(__SSE2__)
    auto bytes = [](const float* p) {
        // max before min maps NaN to 0, because maxps returns its second operand when one is NaN,
        // matching saturate.
        __m128 t = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        // Truncation after adding 0.5 rounds as toByte's cast does, so the SIMD and scalar paths
        // give the same bytes.
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    };
    // Groups of four while they fit; the scalar loop below finishes the remainder, for example
    // indices 8 and 9 of a 10-fragment chunk.
    for (; i + 4 <= chunk.count; i += 4) {
        // The opaque target gets 0xFF in its unused byte, as readColor assumes.
        __m128i a = Opaque ? _mm_set1_epi32(0xFF) : bytes(chunk.color[3] + i);
        __m128i argb =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(bytes(chunk.color[0] + i), 16)),
                         _mm_or_si128(_mm_slli_epi32(bytes(chunk.color[1] + i), 8), bytes(chunk.color[2] + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), argb);
    }
#endif
    for (; i < chunk.count; ++i) {
        DWORD alpha = Opaque ? 0xFFu : toByte(chunk.color[3][i]);
        out[i] =
            alpha << 24 | toByte(chunk.color[0][i]) << 16 | toByte(chunk.color[1][i]) << 8 | toByte(chunk.color[2][i]);
    }
}

template <bool Opaque, bool Scattered>
void writeColor(const Targets& targets, const FragmentChunk& chunk)
{
    // Every fragment is packed, live or not, so the packing runs without masks; only live ones are
    // stored.
    DWORD packed[N];
    packColors<Opaque>(chunk, packed);
    for (int i = 0; i < chunk.count; ++i)
        if (chunk.live[i])
            *pixelAt<DWORD, Scattered>(targets.colorBits, targets.colorPitch, chunk, i) = packed[i];
}

// [SECTION] The fused route for constant colours
//
// One pass per span: depth test and write, texture coordinates, the
// wrapped point sample, and the stage's result from the tables. Each value
// is computed by the same expressions, in the same order, as the general
// path (the rasterizer's attribute steps, the sampler's addressing), so the
// two agree to the bit.

template <bool HasDepth, typename T, int Shift, DWORD Func, bool Textured>
class FlatKernel {
public:
    // Everything in members copied out of the inputs: the colour and depth
    // stores could otherwise alias them and force a reload per pixel.
    FlatKernel(const PixelPipeline::FlatRoute& route, const FlatTables& tables, const FlatSpan& span)
        : color_(reinterpret_cast<DWORD*>(route.colorBits + static_cast<std::size_t>(span.y) * route.colorPitch) +
                 span.x)
        , ramp_(span.z, span.dz, route.depthMax)
        , q_(span.q)
        , dq_(span.dq)
        , u_(span.u)
        , du_(span.du)
        , v_(span.v)
        , dv_(span.dv)
        , width_(route.width)
        , height_(route.height)
        , width_mask_(route.widthMask)
        , heightMask_(route.heightMask)
        , texels_(route.texels)
        , texelPitch_(route.texelPitch)
        , outR_(tables.out[0])
        , outG_(tables.out[1])
        , outB_(tables.out[2])
        , outA_(tables.out[3])
    {
        // The depth row pointer is set only when the route has depth; otherwise depth_ stays null
        // and is never read.
        if constexpr (HasDepth)
            depth_ =
                reinterpret_cast<T*>(route.depthBits + static_cast<std::size_t>(span.y) * route.depthPitch) + span.x;
        // An untextured route reads every table at entry 0: its result does not depend on the
        // texel, and flatFragments reads the same entry with a texel of 0.
        constant_ = static_cast<DWORD>(outA_[0]) << 24 | static_cast<DWORD>(outR_[0]) << 16 |
                    static_cast<DWORD>(outG_[0]) << 8 | outB_[0];
    }

    // For count 10, group covers pixels 0 to 3 and 4 to 7, and pixel covers 8 and 9.
    void run(int count)
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4)
            group(i);
#endif
        for (; i < count; ++i)
            pixel(i);
    }

private:
    // Writes the depth of pixel i when it passes.
    bool depthPasses(int i, UINT z)
    {
        // The test and the write are fused, since prepare picks this route only with depth writes
        // on.
        T stored = depth_[i];
        if (!compare<Func>(z, static_cast<UINT>(stored) >> Shift))
            return false;
        if constexpr (Shift != 0)
            depth_[i] = static_cast<T>((z << Shift) | (stored & ((1u << Shift) - 1)));
        else
            depth_[i] = static_cast<T>(z);
        return true;
    }

    DWORD texelColor(int x, int y) const
    {
        DWORD texel;
        // memcpy reads the 4-byte texel from the byte pointer without assuming alignment; x counts
        // whole texels, 4 bytes each.
        std::memcpy(&texel, texels_ + static_cast<std::size_t>(y) * texelPitch_ + 4 * static_cast<std::size_t>(x), 4);
        // Each texel byte indexes its own channel's table, which already holds the stage's result,
        // specular included, as a byte.
        return static_cast<DWORD>(outA_[texel >> 24]) << 24 | static_cast<DWORD>(outR_[(texel >> 16) & 0xFF]) << 16 |
               static_cast<DWORD>(outG_[(texel >> 8) & 0xFF]) << 8 | outB_[texel & 0xFF];
    }

    void pixel(int i)
    {
        if constexpr (HasDepth) {
            if (!depthPasses(i, ramp_.at(i)))
                return;
        }
        if constexpr (Textured) {
            // u, v and q step linearly across the span, and dividing by the interpolated q gives
            // the perspective-correct coordinate.
            auto step = static_cast<float>(i);
            float w = 1.0f / (q_ + step * dq_);
            float u = (u_ + step * du_) * w;
            float v = (v_ + step * dv_) * w;
            // The masks are the level size minus 1, so the AND wraps. With width 64, u 1.25 gives
            // texel 80 & 63 = 16, and u -0.1 gives floor(-6.4) = -7, then -7 & 63 = 57.
            color_[i] = texelColor(floorToInt(pinTexelPosition(u * width_)) & width_mask_,
                                   floorToInt(pinTexelPosition(v * height_)) & heightMask_);
        } else {
            color_[i] = constant_;
        }
    }

#if defined(__SSE2__)
    // The texel index along one axis for four coordinates: pin, floor and
    // wrap, as pinTexelPosition and floorToInt do it one at a time (maxps
    // and minps pick their second operand for NaN, as the scalar tests do).
    static __m128i wrapIndex(__m128 coord, __m128 size, __m128i mask)
    {
        __m128 t = _mm_mul_ps(coord, size);
        // Clamping to the texel position limit keeps the value within the range the integer
        // conversion can hold.
        t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-kTexelPositionLimit)), _mm_set1_ps(kTexelPositionLimit));
        __m128i k = _mm_cvttps_epi32(t);
        // cvtt truncates toward zero. Where the result lies above t (a negative non-integer) the
        // compare gives -1, turning truncation into floor: -6.4 truncates to -6, then becomes -7.
        k = _mm_add_epi32(k, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(k), t)));
        return _mm_and_si128(k, mask);
    }

    // The depth ramp for two pixels, as DepthRamp::at computes it.
    __m128i depthPair(int i) const
    {
        // The ramp is evaluated in double, as DepthRamp::at does. _mm_set_pd puts pixel i in the
        // low lane and i + 1 in the high lane.
        __m128d d = _mm_add_pd(_mm_set1_pd(ramp_.first), _mm_mul_pd(_mm_set1_pd(ramp_.step), _mm_set_pd(i + 1, i)));
        // The clamp to [0, max] happens before truncation, so the result fits the depth format: at
        // most 0xFFFF for D16, 0xFFFFFF for D24.
        d = _mm_min_pd(_mm_max_pd(d, _mm_setzero_pd()), _mm_set1_pd(ramp_.max));
        return _mm_cvttpd_epi32(d);
    }

    // Pixels i to i + 3: the arithmetic four at a time, then the texel
    // reads and writes one by one.
    void group(int i)
    {
        // Bit k stands for pixel i + k. Without depth all four pass.
        int pass = 0xF;
        alignas(16) UINT z[4];
        if constexpr (HasDepth) {
            static_assert(Func == D3DCMP_LESS || Func == D3DCMP_LESSEQUAL, "the route tests LESS or LESSEQUAL");
            // Each depthPair fills the low two 32-bit lanes; joining two pairs gives the depths of
            // all four pixels.
            __m128i zv = _mm_unpacklo_epi64(depthPair(i), depthPair(i + 2));
            __m128i stored;
            // D16 loads four WORDs and widens them with zeros. D24 shifts the whole word right,
            // dropping the stencil byte as the scalar path does.
            if constexpr (sizeof(T) == 2)
                stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth_ + i)),
                                            _mm_setzero_si128());
            else
                stored = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth_ + i)), Shift);
            // Both sides are below 2^24: the signed comparisons are exact.
            __m128i ok = Func == D3DCMP_LESS ? _mm_cmplt_epi32(zv, stored)
                                             : _mm_andnot_si128(_mm_cmpgt_epi32(zv, stored), _mm_set1_epi32(-1));
            // movemask takes the sign bit of each lane's all-ones or all-zeros result, giving the
            // 4-bit pass mask.
            pass = _mm_movemask_ps(_mm_castsi128_ps(ok));
            // When no pixel passes, the texture coordinate arithmetic is skipped.
            if (pass == 0)
                return;
            _mm_store_si128(reinterpret_cast<__m128i*>(z), zv);
        }
        alignas(16) int x[4], y[4];
        if constexpr (Textured) {
            // The four lanes hold steps i to i + 3, low lane first, matching the scalar step of
            // each pixel.
            __m128 step = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f));
            __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(q_), _mm_mul_ps(step, _mm_set1_ps(dq_))));
            __m128 u = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(u_), _mm_mul_ps(step, _mm_set1_ps(du_))), w);
            __m128 v = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(v_), _mm_mul_ps(step, _mm_set1_ps(dv_))), w);
            _mm_store_si128(reinterpret_cast<__m128i*>(x),
                            wrapIndex(u, _mm_set1_ps(width_), _mm_set1_epi32(width_mask_)));
            _mm_store_si128(reinterpret_cast<__m128i*>(y),
                            wrapIndex(v, _mm_set1_ps(height_), _mm_set1_epi32(heightMask_)));
        }
        for (int k = 0; k < 4; ++k) {
            if (!(pass & (1 << k)))
                continue;
            if constexpr (HasDepth) {
                // Writes use the depths computed above and keep the stencil byte, as depthPasses
                // does.
                if constexpr (Shift != 0)
                    depth_[i + k] = static_cast<T>((z[k] << Shift) | (depth_[i + k] & ((1u << Shift) - 1)));
                else
                    depth_[i + k] = static_cast<T>(z[k]);
            }
            if constexpr (Textured)
                color_[i + k] = texelColor(x[k], y[k]);
            else
                color_[i + k] = constant_;
        }
    }
#endif

    DWORD* color_;
    T* depth_ = nullptr;
    // Depth start, step and maximum for the span.
    DepthRamp ramp_;
    // Perspective numerators u and v with their denominator q, and each one's step per pixel.
    float q_, dq_, u_, du_, v_, dv_;
    float width_, height_;
    int width_mask_, heightMask_;
    const BYTE* texels_;
    std::size_t texelPitch_;
    // The per-channel byte tables from buildFlatTables, indexed by the texel's channel byte.
    const BYTE* outR_;
    const BYTE* outG_;
    const BYTE* outB_;
    const BYTE* outA_;
    DWORD constant_;
};

template <bool HasDepth, typename T, int Shift, DWORD Func, bool Textured>
void flatKernel(const PixelPipeline::FlatRoute& route, const FlatTables& tables, const FlatSpan& span)
{
    // The kernel is built on the stack for one span, so its copied members live in registers
    // rather than being reloaded after each store.
    FlatKernel<HasDepth, T, Shift, Func, Textured>(route, tables, span).run(span.count);
}

// The same for scattered fragments (lines and points), one at a time.
template <bool HasDepth, typename T, int Shift, DWORD Func, bool Textured>
void flatFragments(const PixelPipeline::FlatRoute& route, const FlatTables& tables, const FragmentChunk& chunk)
{
    const BYTE* out_r = tables.out[0];
    const BYTE* out_g = tables.out[1];
    const BYTE* out_b = tables.out[2];
    const BYTE* out_a = tables.out[3];
    for (int i = 0; i < chunk.count; ++i) {
        if constexpr (HasDepth) {
            // Scattered fragments are addressed one by one through their own px and py.
            T* depth = pixelAt<T, true>(route.depthBits, route.depthPitch, chunk, i);
            T stored = *depth;
            UINT z = chunk.depth[i];
            if (!compare<Func>(z, static_cast<UINT>(stored) >> Shift))
                continue;
            if constexpr (Shift != 0)
                *depth = static_cast<T>((z << Shift) | (stored & ((1u << Shift) - 1)));
            else
                *depth = static_cast<T>(z);
        }
        // Untextured, the texel stays 0 and each table's entry 0 gives the constant colour.
        DWORD texel = 0;
        if constexpr (Textured) {
            // chunk.u and chunk.v are used as given; pin, floor and wrap match the span kernel's
            // scalar path.
            int x = floorToInt(pinTexelPosition(chunk.u[i] * route.width)) & route.widthMask;
            int y = floorToInt(pinTexelPosition(chunk.v[i] * route.height)) & route.heightMask;
            std::memcpy(&texel,
                        route.texels + static_cast<std::size_t>(y) * route.texelPitch + 4 * static_cast<std::size_t>(x),
                        4);
        }
        *pixelAt<DWORD, true>(route.colorBits, route.colorPitch, chunk, i) =
            static_cast<DWORD>(out_a[texel >> 24]) << 24 | static_cast<DWORD>(out_r[(texel >> 16) & 0xFF]) << 16 |
            static_cast<DWORD>(out_g[(texel >> 8) & 0xFF]) << 8 | out_b[texel & 0xFF];
    }
}

template <bool HasDepth, typename T, int Shift, DWORD Func>
void chooseFlatKernel(bool scattered, bool textured, PixelPipeline::FlatKernel* span,
                      PixelPipeline::FlatFragmentKernel* fragments)
{
    // Only one of the two outputs is set; the other stays null, as prepare cleared it.
    if (scattered)
        *fragments =
            textured ? &flatFragments<HasDepth, T, Shift, Func, true> : &flatFragments<HasDepth, T, Shift, Func, false>;
    else
        *span = textured ? &flatKernel<HasDepth, T, Shift, Func, true> : &flatKernel<HasDepth, T, Shift, Func, false>;
}

} // namespace

// [SECTION] Choosing the steps

void PixelPipeline::prepare(const PipelineState& state, const PixelBuffer& color, const PixelBuffer* depth,
                            bool scattered)
{
    // Without a depth buffer the depth pointer and pitch are null and 0.
    targets_ = {color.bits, color.pitch, depth != nullptr ? depth->bits : nullptr, depth != nullptr ? depth->pitch : 0};

    // Depth. A format without a depth path here draws as if there were no
    // depth buffer.
    depthTest_ = &noDepthTest;
    depthWrite_ = nullptr;
    // depthMax_ 0 means no depth path. The fused-route choice below keys on it.
    depthMax_ = 0;
    // Any ZENABLE other than FALSE, D3DZB_USEW included, tests depth as TRUE. A buffer without
    // bits is treated as absent.
    if (depth != nullptr && depth->bits != nullptr && state.render[D3DRS_ZENABLE] != D3DZB_FALSE) {
        DWORD func = state.render[D3DRS_ZFUNC];
        bool write = state.render[D3DRS_ZWRITEENABLE] != FALSE;
        switch (depth->format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            // 0xFFFF and 0xFFFFFF are the largest depths D16 and the 24-bit formats hold; the flat
            // route clamps its ramp to depthMax_.
            depthMax_ = 0xFFFF;
            depthTest_ = scattered ? forCompare<DepthTestFor<WORD, 0, true>::Make>(func)
                                   : forCompare<DepthTestFor<WORD, 0, false>::Make>(func);
            if (write)
                depthWrite_ = scattered ? &depthWrite<WORD, 0, true> : &depthWrite<WORD, 0, false>;
            break;
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            depthMax_ = 0xFFFFFF;
            depthTest_ = scattered ? forCompare<DepthTestFor<DWORD, 8, true>::Make>(func)
                                   : forCompare<DepthTestFor<DWORD, 8, false>::Make>(func);
            if (write)
                depthWrite_ = scattered ? &depthWrite<DWORD, 8, true> : &depthWrite<DWORD, 8, false>;
            break;
        default: break;
        }
    }

    // Texture stage 0.
    textured_ = state.texture != nullptr && sampler_.bind(*state.texture, state.sampler);
    DWORD color_op = state.stage[D3DTSS_COLOROP];
    DWORD alpha_op = state.stage[D3DTSS_ALPHAOP];
    colorArg_[0] = decodeArg(state.stage[D3DTSS_COLORARG1]);
    colorArg_[1] = decodeArg(state.stage[D3DTSS_COLORARG2]);
    alphaArg_[0] = decodeArg(state.stage[D3DTSS_ALPHAARG1]);
    alphaArg_[1] = decodeArg(state.stage[D3DTSS_ALPHAARG2]);
    if (!textured_) {
        // Rewriting happens before knownOp is checked. dropTexture leaves unknown operations
        // alone, so a DISABLE stays disabled.
        dropTexture(&color_op, colorArg_);
        dropTexture(&alpha_op, alphaArg_);
    }
    // A disabled colour operation turns the whole stage off; so does an
    // operation this renderer does not have.
    stageDisabled_ = !knownOp(color_op);
    // A disabled colour operation disables alpha too; alpha may also be off on its own.
    alphaDisabled_ = stageDisabled_ || !knownOp(alpha_op);
    colorOp_ = chooseCombine(color_op);
    alphaOp_ = chooseCombine(alpha_op);
    colorReads_[0] = usesArg1(color_op);
    colorReads_[1] = usesArg2(color_op);
    alphaReads_[0] = usesArg1(alpha_op);
    alphaReads_[1] = usesArg2(alpha_op);

    // Marks which sources the live operations read; decodeArg keeps every source at or below
    // SPECULAR, so the indices stay in range.
    bool reads[D3DTA_SPECULAR + 1] = {};
    if (!stageDisabled_) {
        if (usesArg1(color_op))
            reads[colorArg_[0].source] = true;
        if (usesArg2(color_op))
            reads[colorArg_[1].source] = true;
    }
    if (!alphaDisabled_) {
        if (usesArg1(alpha_op))
            reads[alphaArg_[0].source] = true;
        if (usesArg2(alpha_op))
            reads[alphaArg_[1].source] = true;
    }
    specularAdd_ = state.render[D3DRS_SPECULARENABLE] != FALSE;
    needsTexcoords_ = textured_ && reads[D3DTA_TEXTURE];
    // Diffuse is also read when a disabled stage or alpha copies it, and through CURRENT, which in
    // stage 0 is the diffuse colour.
    needsDiffuse_ = stageDisabled_ || alphaDisabled_ || reads[D3DTA_DIFFUSE] || reads[D3DTA_CURRENT];
    needsSpecular_ = specularAdd_ || reads[D3DTA_SPECULAR];

    D3DCOLOR tfactor = state.render[D3DRS_TEXTUREFACTOR];
    // D3DCOLOR is ARGB, so red sits in bits 16 to 23 and alpha in the top byte. The factor is
    // spread across N entries so combine can read it as a per-fragment source.
    const float factor[4] = {kByteToUnit[(tfactor >> 16) & 0xFF], kByteToUnit[(tfactor >> 8) & 0xFF],
                             kByteToUnit[tfactor & 0xFF], kByteToUnit[tfactor >> 24]};
    for (int c = 0; c < 4; ++c)
        std::fill_n(tfactor_[c], N, factor[c]);

    // Alpha test: ALWAYS needs no pass.
    alphaTest_ = nullptr;
    DWORD alpha_func = state.render[D3DRS_ALPHAFUNC];
    if (state.render[D3DRS_ALPHATESTENABLE] != FALSE && alpha_func != D3DCMP_ALWAYS)
        alphaTest_ = forCompare<AlphaTestMake>(alpha_func);
    // Only the low byte of ALPHAREF is compared: 0x180 tests against 0x80.
    alphaRef_ = static_cast<int>(state.render[D3DRS_ALPHAREF] & 0xFF);

    // Blending. BOTHSRCALPHA (12) and BOTHINVSRCALPHA (13) as a source
    // factor set both factors.
    bool opaque = color.format == D3DFMT_X8R8G8B8;
    blending_ = state.render[D3DRS_ALPHABLENDENABLE] != FALSE;
    DWORD src = state.render[D3DRS_SRCBLEND];
    DWORD dst = state.render[D3DRS_DESTBLEND];
    // With source 12, src becomes SRCALPHA and dst INVSRCALPHA; 13 swaps them. dst is set first
    // because it reads the original src.
    if (src == 12 || src == 13) {
        dst = src == 12 ? D3DBLEND_INVSRCALPHA : D3DBLEND_SRCALPHA;
        src = src == 12 ? D3DBLEND_SRCALPHA : D3DBLEND_INVSRCALPHA;
    }
    srcFactor_ = chooseBlendFactor(src);
    dstFactor_ = chooseBlendFactor(dst);
    blendOp_ = chooseBlendOp(state.render[D3DRS_BLENDOP]);
    if (opaque) {
        readColor_ = scattered ? &readColor<true, true> : &readColor<true, false>;
        writeColor_ = scattered ? &writeColor<true, true> : &writeColor<true, false>;
    } else {
        readColor_ = scattered ? &readColor<false, true> : &readColor<false, false>;
        writeColor_ = scattered ? &writeColor<false, true> : &writeColor<false, false>;
    }
    opaqueTarget_ = opaque;

    // The fused route. The tables need each output channel to depend on its
    // own texel channel only: no texture argument may replicate alpha.
    flatKernel_ = nullptr;
    flatFragmentKernel_ = nullptr;
    // The tables map each texel channel byte to its output byte independently. A colour argument
    // that replicates texture alpha would make red, green and blue depend on alpha, so the route
    // is refused.
    bool separable = !(needsTexcoords_ && !stageDisabled_ &&
                       ((usesArg1(color_op) && colorArg_[0].source == D3DTA_TEXTURE && colorArg_[0].replicate) ||
                        (usesArg2(color_op) && colorArg_[1].source == D3DTA_TEXTURE && colorArg_[1].replicate)));
    // The fused kernels store colour directly with no per-pixel alpha test or read of the target,
    // so blending or an alpha test keeps the general path.
    if (blending_ || alphaTest_ != nullptr || !separable)
        return;
    flatRoute_ = {color.bits, color.pitch, targets_.depthBits, targets_.depthPitch, depthMax_, nullptr, 0, 0, 0,
                  0.0f,       0.0f};
    opaqueTexels_ = false;
    if (needsTexcoords_) {
        // Returns null when the texture cannot be sampled as a point-sampled, wrapped level, which
        // leaves both flat kernels null. It also reports whether texels have no alpha, which
        // buildFlatTables uses.
        const TextureSampler::Level* level = sampler_.pointWrapLevel(&opaqueTexels_);
        if (level == nullptr)
            return;
        flatRoute_.texels = level->bits;
        flatRoute_.texelPitch = level->pitch;
        // The AND-mask wrap gives a correct wrap only for power-of-two sizes; a 256-texel width
        // gives 255.
        flatRoute_.widthMask = level->width - 1;
        flatRoute_.heightMask = level->height - 1;
        flatRoute_.width = static_cast<float>(level->width);
        flatRoute_.height = static_cast<float>(level->height);
    }
    FlatKernel* span = &flatKernel_;
    FlatFragmentKernel* fragments = &flatFragmentKernel_;
    // With no depth path the kernel tests nothing; WORD, 0 and ALWAYS only fill template slots
    // that HasDepth false never reads.
    if (depthMax_ == 0) {
        chooseFlatKernel<false, WORD, 0, D3DCMP_ALWAYS>(scattered, needsTexcoords_, span, fragments);
        return;
    }
    DWORD func = state.render[D3DRS_ZFUNC];
    // The kernels test and write depth together and compare only as LESS or LESSEQUAL, so other
    // depth setups keep the general path.
    if (depthWrite_ == nullptr || (func != D3DCMP_LESS && func != D3DCMP_LESSEQUAL))
        return;
    bool less = func == D3DCMP_LESS;
    if (depthMax_ == 0xFFFF) {
        if (less)
            chooseFlatKernel<true, WORD, 0, D3DCMP_LESS>(scattered, needsTexcoords_, span, fragments);
        else
            chooseFlatKernel<true, WORD, 0, D3DCMP_LESSEQUAL>(scattered, needsTexcoords_, span, fragments);
    } else {
        if (less)
            chooseFlatKernel<true, DWORD, 8, D3DCMP_LESS>(scattered, needsTexcoords_, span, fragments);
        else
            chooseFlatKernel<true, DWORD, 8, D3DCMP_LESSEQUAL>(scattered, needsTexcoords_, span, fragments);
    }
}

void PixelPipeline::buildFlatTables(const float* diffuse, const float* specular, FlatTables* tables) const
{
    FragmentChunk chunk;
    TexelRun texel;
    // The real combine and addSpecular run over all 256 byte values in steps of N, with the draw's
    // constant diffuse and specular. Table lookups then give the same bytes as the general path.
    for (int first = 0; first < 256; first += N) {
        chunk.count = N;
        for (int i = 0; i < N; ++i) {
            // Texel byte first + i is fed to all three colour channels at once; that is valid only
            // because prepare required a separable stage.
            float value = kByteToUnit[static_cast<std::size_t>(first + i)];
            texel.r[i] = texel.g[i] = texel.b[i] = value;
            // A texture without alpha reads alpha as 1, so every alpha entry is computed from 1.0.
            texel.a[i] = opaqueTexels_ ? 1.0f : value;
            for (int c = 0; c < 4; ++c) {
                chunk.diffuse[c][i] = diffuse[c];
                chunk.specular[c][i] = specular[c];
            }
        }
        combine(chunk, texel);
        addSpecular(chunk);
        // An opaque target always gets 0xFF alpha, matching what packColors<true> writes.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < N; ++i)
                tables->out[c][first + i] =
                    static_cast<BYTE>(c == 3 && opaqueTarget_ ? 0xFF : toByte(chunk.color[c][i]));
    }
}

// [SECTION] Running a chunk

void PixelPipeline::combine(FragmentChunk& chunk, const TexelRun& texel) const
{
    // A disabled stage passes the diffuse colour through unchanged, alpha included.
    const int n = chunk.count;
    if (stageDisabled_) {
        for (int c = 0; c < 4; ++c)
            std::copy_n(chunk.diffuse[c], n, chunk.color[c]);
        return;
    }
    // Stage 0's current colour is the diffuse colour.
    const float* const sources[D3DTA_SPECULAR + 1][4] = {
        {chunk.diffuse[0], chunk.diffuse[1], chunk.diffuse[2], chunk.diffuse[3]},
        {chunk.diffuse[0], chunk.diffuse[1], chunk.diffuse[2], chunk.diffuse[3]},
        {texel.r, texel.g, texel.b, texel.a},
        {tfactor_[0], tfactor_[1], tfactor_[2], tfactor_[3]},
        {chunk.specular[0], chunk.specular[1], chunk.specular[2], chunk.specular[3]},
    };
    // An argument the operation does not read is not resolved: it may name
    // a texture that was not sampled.
    float temp[2][N];
    // Unread arguments yield null, which the combine loops never dereference, since each operation
    // reads only its own arguments.
    auto arg = [&](const Arg& a, bool read, int channel, float* scratch) {
        return read ? resolveChannel(a, sources, channel, n, scratch) : nullptr;
    };
    // Colour runs per channel 0 to 2; alpha uses its own operation and arguments below, reading
    // channel 3.
    for (int c = 0; c < 3; ++c) {
        const float* a = arg(colorArg_[0], colorReads_[0], c, temp[0]);
        const float* b = arg(colorArg_[1], colorReads_[1], c, temp[1]);
        colorOp_(a, b, chunk.color[c], n);
    }
    // With alpha disabled the diffuse alpha passes on.
    if (alphaDisabled_) {
        std::copy_n(chunk.diffuse[3], n, chunk.color[3]);
    } else {
        const float* a = arg(alphaArg_[0], alphaReads_[0], 3, temp[0]);
        const float* b = arg(alphaArg_[1], alphaReads_[1], 3, temp[1]);
        alphaOp_(a, b, chunk.color[3], n);
    }
}

void PixelPipeline::addSpecular(FragmentChunk& chunk) const
{
    if (!specularAdd_)
        return;
    // Specular is added to red, green and blue only; alpha is untouched. 0.7 + 0.5 saturates to 1.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < chunk.count; ++i)
            chunk.color[c][i] = saturate(chunk.color[c][i] + chunk.specular[c][i]);
}

void PixelPipeline::blend(FragmentChunk& chunk) const
{
    const int n = chunk.count;
    float dst[4][N], src_factor[4][N], dst_factor[4][N];
    // The target's colours are read once for all factors and operations.
    readColor_(targets_, chunk, dst);
    // Both factors are computed before blendOp overwrites chunk.color in place, so they see the
    // unblended source.
    srcFactor_(chunk.color, dst, n, src_factor);
    dstFactor_(chunk.color, dst, n, dst_factor);
    for (int c = 0; c < 4; ++c)
        blendOp_(chunk.color[c], src_factor[c], dst[c], dst_factor[c], chunk.color[c], n);
    writeColor_(targets_, chunk);
}

// chunk.live must already hold the depth test's result, since the alpha test ANDs into it and the
// depth and colour writes follow it.
void PixelPipeline::shadeAndWrite(FragmentChunk& chunk) const
{
    TexelRun texel;
    // When sampling is skipped, no argument that is read names the texture: dropTexture removed
    // them or no operation reads one. The unfilled texel run is therefore never read.
    if (needsTexcoords_)
        sampler_.sample(chunk.u, chunk.v, chunk.lod, chunk.count, &texel);
    combine(chunk, texel);
    addSpecular(chunk);
    if (alphaTest_ != nullptr)
        alphaTest_(chunk, alphaRef_);
    // Depth is written after the alpha test, so fragments it kills leave the depth buffer
    // unchanged.
    if (depthWrite_ != nullptr)
        depthWrite_(targets_, chunk);
    if (blending_)
        blend(chunk);
    else
        writeColor_(targets_, chunk);
}

} // namespace quillon
