// Internal to pixel/: the shape shared by the ordinary codecs and the
// factories of the format families. Not part of the public headers.
//
// Each ordinary format is a Layout: a plain struct with static decode and
// encode of one pixel, inlined into the row loops of LayoutCodec, so a row
// costs one virtual call and no per-pixel branch on the format.
#pragma once

#include "pixel/format_table.h"
#include "pixel/pixel_codec.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace quillon {

// Each makes a codec when the format belongs to its family and answers
// true, leaving codec null when the heap refuses; false for a format of
// another family.
bool newUnsignedCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newLuminanceCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newPaletteCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newSignedCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newFloatCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newBlockCodec(const ImageRegion& region, PixelCodecPtr& codec);
bool newPackedPairCodec(const ImageRegion& region, PixelCodecPtr& codec);

namespace codec_detail {

// Whether the whole-row loops of 512-bit vectors may run: the processor and
// the system both support AVX-512 F and BW. Decided once per process; a test
// can switch the loops off to check the narrower ones.
bool wideVectors();
void setWideVectorsForTesting(bool allowed);

// Little-endian pixels of 1 to 8 bytes (the host is little-endian).
template <typename Word, unsigned kBytes>
inline Word loadPixel(const BYTE* p)
{
    static_assert(kBytes <= sizeof(Word));
    Word v = 0;
    std::memcpy(&v, p, kBytes);
    return v;
}

template <typename Word, unsigned kBytes>
inline void storePixel(BYTE* p, Word v)
{
    std::memcpy(p, &v, kBytes);
}

constexpr std::uint32_t fieldMask(unsigned bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// The float nearest 1/M: single division is correctly rounded.
constexpr float unsignedScale(unsigned bits) { return static_cast<float>(fieldMask(bits)); }
constexpr float signedScale(unsigned bits) { return static_cast<float>((1u << (bits - 1)) - 1u); }

// truncate(single(c * M + d)): the sum is rounded to float first (no fused
// multiply-add is allowed), then cut toward zero. Out of range (and NaN) the
// processor's truncation gives 0x80000000, as the four-lane form does; a
// plain cast would leave that undefined.
inline std::int32_t quantize(float c, float scale, float offset)
{
    const float t = c * scale + offset;
    return _mm_cvtt_ss2si(_mm_set_ss(t));
}

inline float decodeUnsigned(std::uint32_t field, unsigned bits)
{
    return static_cast<float>(field) * (1.0f / unsignedScale(bits));
}

// Sign-extends an n-bit field; the most negative code reads as -S, like -S itself.
inline float decodeSigned(std::uint32_t field, unsigned bits)
{
    const unsigned shift = 32 - bits;
    std::int32_t s = static_cast<std::int32_t>(field << shift) >> shift;
    const auto lowest = -static_cast<std::int32_t>((1u << (bits - 1)) - 1u);
    s = s < lowest ? lowest : s;
    return static_cast<float>(s) * (1.0f / signedScale(bits));
}

// [SECTION] Four pixels at a time (SSE2)
//
// The same formulas on four lanes: cvtdq2ps and mulps round like their scalar
// forms and cvttps2dq truncates like the cast, so the results are identical.

// Four pixels of kSize (1, 2 or 4) bytes, each widened to a 32-bit lane.
template <unsigned kSize>
inline __m128i loadWords4(const BYTE* p)
{
    if constexpr (kSize == 4) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (kSize == 2) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    } else {
        static_assert(kSize == 1);
        std::int32_t bytes;
        std::memcpy(&bytes, p, 4);
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    }
}

// Stores the low kSize bytes of each lane; the lanes hold no higher bits.
template <unsigned kSize>
inline void storeWords4(BYTE* p, __m128i words)
{
    if constexpr (kSize == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
    } else {
        // Sign-extending the low halves lets the signed pack keep them whole.
        const __m128i halves = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
        const __m128i packed = _mm_packs_epi32(halves, halves);
        if constexpr (kSize == 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        } else {
            static_assert(kSize == 1);
            const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
            std::memcpy(p, &bytes, 4);
        }
    }
}

// Channel vectors (r, g, b, a of four pixels) to four colours and back.
inline void storeColors4(D3DXCOLOR* out, __m128 r, __m128 g, __m128 b, __m128 a)
{
    _MM_TRANSPOSE4_PS(r, g, b, a);
    float* p = &out->r;
    _mm_storeu_ps(p, r);
    _mm_storeu_ps(p + 4, g);
    _mm_storeu_ps(p + 8, b);
    _mm_storeu_ps(p + 12, a);
}

inline void loadColors4(const D3DXCOLOR* in, __m128 c[4])
{
    const float* p = &in->r;
    c[0] = _mm_loadu_ps(p);
    c[1] = _mm_loadu_ps(p + 4);
    c[2] = _mm_loadu_ps(p + 8);
    c[3] = _mm_loadu_ps(p + 12);
    _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
}

inline __m128 decodeUnsigned4(__m128i fields, unsigned bits)
{
    return _mm_mul_ps(_mm_cvtepi32_ps(fields), _mm_set1_ps(1.0f / unsignedScale(bits)));
}

// The lanes' quantised values, masked to the field and moved into place.
inline __m128i encodeField4(__m128 c, float scale, __m128 offsets, unsigned bits, unsigned shift)
{
    const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(scale)), offsets));
    return _mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(static_cast<int>(fieldMask(bits)))), static_cast<int>(shift));
}

// The four dither offsets of a row: across the lanes (pixels x to x + 3),
// and each one on all lanes (for layouts that work one pixel per vector).
struct RowOffsets4 {
    explicit RowOffsets4(const float d[4])
        : lanes(_mm_loadu_ps(d)), each{_mm_set1_ps(d[0]), _mm_set1_ps(d[1]), _mm_set1_ps(d[2]), _mm_set1_ps(d[3])}
    {}
    __m128 lanes;
    __m128 each[4];
};

// 1024 bytes past p, computed as an address rather than as a pointer into
// the row, which it may leave.
inline const char* prefetchAddress(const void* p)
{
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 1024);
}

// One channel of a packed word: the row channel it feeds (0 r, 1 g, 2 b,
// 3 a), its position and width, and whether it is two's complement.
struct Field {
    unsigned channel;
    unsigned shift;
    unsigned bits;
    bool isSigned = false;
};

// [SECTION] Whole rows through 512-bit vectors
//
// Four pixels per vector, lane 4k + c holding channel c (r, g, b, a) of
// pixel k, so a row is read and written in place, without transposing.
// Each lane runs the scalar formula of its field: shifts and masks on the
// integer, then the same conversion, product and sum, then the same
// truncation.

#define QUILLON_WIDE_VECTORS __attribute__((target("avx512f,avx512bw")))

// One packed layout's per-lane constants; lanes of channels it does not
// store have no field.
struct WideFieldTable {
    std::int32_t toTop[16];  // left shift that puts the field's top bit at bit 31
    std::int32_t down[16];   // right shift that brings it back: 32 - bits
    std::int32_t shift[16];  // the field's position
    std::int32_t mask[16];   // its width, as a mask (0: no field)
    std::int32_t lowest[16]; // the most negative code read, for signed fields
    float decodeScale[16];   // 1 / M or 1 / S
    float encodeScale[16];   // M or S
    float fill[16];          // what a lane without a field reads as
    std::uint16_t stored;    // lanes with a field
    std::uint16_t signedLanes;
};

// fields: channel, shift, bits, signed, for up to four channels; fill: the
// value of channels without one.
template <std::size_t kCount>
constexpr WideFieldTable makeWideFieldTable(const Field (&fields)[kCount], float colour_fill)
{
    WideFieldTable t{};
    for (int lane = 0; lane < 16; ++lane) {
        const unsigned channel = static_cast<unsigned>(lane % 4);
        t.fill[lane] = channel == 3 ? 1.0f : colour_fill;
        for (const Field& f : fields) {
            if (f.channel != channel)
                continue;
            t.toTop[lane] = static_cast<std::int32_t>(32 - f.shift - f.bits);
            t.down[lane] = static_cast<std::int32_t>(32 - f.bits);
            t.shift[lane] = static_cast<std::int32_t>(f.shift);
            t.mask[lane] = static_cast<std::int32_t>(fieldMask(f.bits));
            t.lowest[lane] = f.isSigned ? -static_cast<std::int32_t>((1u << (f.bits - 1)) - 1u) : 0;
            t.decodeScale[lane] = f.isSigned ? 1.0f / signedScale(f.bits) : 1.0f / unsignedScale(f.bits);
            t.encodeScale[lane] = f.isSigned ? signedScale(f.bits) : unsignedScale(f.bits);
            t.stored = static_cast<std::uint16_t>(t.stored | (1u << lane));
            if (f.isSigned)
                t.signedLanes = static_cast<std::uint16_t>(t.signedLanes | (1u << lane));
        }
    }
    return t;
}

// The byte order that gives every lane of pixel k that pixel's whole word.
template <unsigned kSize>
QUILLON_WIDE_VECTORS inline __m512i wordsToLanesOrder()
{
    // Byte b of pixel k is byte kSize * k + b; -1 gives 0.
    auto pick = [](int k) {
        char b[16];
        for (int d = 0; d < 4; ++d)
            for (int i = 0; i < 4; ++i)
                b[4 * d + i] = i < static_cast<int>(kSize) ? static_cast<char>(static_cast<int>(kSize) * k + i) : -1;
        return _mm_setr_epi8(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                             b[14], b[15]);
    };
    return _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(pick(0)), pick(1), 1), pick(2), 2), pick(3), 3);
}

// Four pixels of kSize bytes; each lane gets its pixel's whole word.
template <unsigned kSize>
QUILLON_WIDE_VECTORS inline __m512i loadWordsToLanes(const BYTE* p, __m512i order)
{
    __m128i words;
    if constexpr (kSize == 4) {
        words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (kSize == 2) {
        words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    } else {
        std::int32_t bytes;
        std::memcpy(&bytes, p, 4);
        words = _mm_cvtsi32_si128(bytes);
    }
    return _mm512_shuffle_epi8(_mm512_broadcast_i32x4(words), order);
}

// Writes the four pixels whose words sit (as the OR of their lanes' bits)
// in the lanes of each pixel.
template <unsigned kSize>
QUILLON_WIDE_VECTORS inline void storeLanesToWords(BYTE* p, __m512i fields)
{
    __m512i words = _mm512_or_si512(fields, _mm512_shuffle_epi32(fields, _MM_PERM_CDAB));
    words = _mm512_or_si512(words, _mm512_shuffle_epi32(words, _MM_PERM_BADC));
    // Word k to dword k, the rest zero.
    const __m512i four = _mm512_maskz_compress_epi32(0x1111, words);
    if constexpr (kSize == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_castsi512_si128(four));
    } else if constexpr (kSize == 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(_mm512_cvtepi32_epi16(four)));
    } else {
        const std::int32_t bytes = _mm_cvtsi128_si32(_mm512_cvtepi32_epi8(four));
        std::memcpy(p, &bytes, 4);
    }
}

// A table's lanes, loaded once per row rather than once per four pixels
// (the rows written are floats, which the compiler must assume may alias
// the table's).
struct WideFieldVectors {
    QUILLON_WIDE_VECTORS explicit WideFieldVectors(const WideFieldTable& t)
        : toTop(_mm512_loadu_si512(t.toTop))
        , down(_mm512_loadu_si512(t.down))
        , shift(_mm512_loadu_si512(t.shift))
        , mask(_mm512_loadu_si512(t.mask))
        , lowest(_mm512_loadu_si512(t.lowest))
        , decodeScale(_mm512_loadu_ps(t.decodeScale))
        , encodeScale(_mm512_loadu_ps(t.encodeScale))
        , fill(_mm512_loadu_ps(t.fill))
        , stored(t.stored)
        , signedLanes(t.signedLanes)
    {}
    __m512i toTop, down, shift, mask, lowest;
    __m512 decodeScale, encodeScale, fill;
    __mmask16 stored, signedLanes;
};

// Decodes four pixels' lanes of words. Layouts without signed fields skip
// the sign extension and the clamp (512-bit arithmetic has two ports only).
template <bool kHasSigned>
QUILLON_WIDE_VECTORS inline __m512 decodeLanes(__m512i words, const WideFieldVectors& t)
{
    const __m512i top = _mm512_sllv_epi32(words, t.toTop);
    __m512i v = _mm512_srlv_epi32(top, t.down);
    if constexpr (kHasSigned) {
        v = _mm512_mask_srav_epi32(v, t.signedLanes, top, t.down);
        v = _mm512_mask_max_epi32(v, t.signedLanes, v, t.lowest);
    }
    const __m512 f = _mm512_mul_ps(_mm512_cvtepi32_ps(v), t.decodeScale);
    return _mm512_mask_mov_ps(t.fill, t.stored, f);
}

// Quantises four pixels' channel lanes: each lane's field, masked and in
// place.
QUILLON_WIDE_VECTORS inline __m512i encodeLanes(__m512 c, __m512 offsets, const WideFieldVectors& t)
{
    const __m512 scaled = _mm512_add_ps(_mm512_mul_ps(c, t.encodeScale), offsets);
    const __m512i q = _mm512_and_si512(_mm512_cvttps_epi32(scaled), t.mask);
    return _mm512_sllv_epi32(q, t.shift);
}

// The row's four offsets, each on its pixel's four lanes.
QUILLON_WIDE_VECTORS inline __m512 wideOffsets(const float d[4])
{
    return _mm512_setr_ps(d[0], d[0], d[0], d[0], d[1], d[1], d[1], d[1], d[2], d[2], d[2], d[2], d[3], d[3], d[3],
                          d[3]);
}

// Whole rows, sixteen pixels a step; the caller finishes the rest.
template <unsigned kSize, bool kHasSigned>
QUILLON_WIDE_VECTORS UINT decodeRowWide(const BYTE* pixels, D3DXCOLOR* out, UINT n, const WideFieldTable& table)
{
    const WideFieldVectors t(table);
    const __m512i order = wordsToLanesOrder<kSize>();
    UINT x = 0;
    for (; x + 16 <= n; x += 16) {
        const BYTE* line = pixels + static_cast<std::size_t>(x) * kSize;
        _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
        for (UINT i = 0; i < 16; i += 4)
            _mm512_storeu_ps(&out[x + i].r,
                             decodeLanes<kHasSigned>(loadWordsToLanes<kSize>(line + kSize * i, order), t));
    }
    return x;
}

template <unsigned kSize>
QUILLON_WIDE_VECTORS UINT encodeRowWide(BYTE* pixels, const D3DXCOLOR* in, UINT n, const float offsets[4],
                                        const WideFieldTable& table)
{
    const __m512 d = wideOffsets(offsets);
    const WideFieldVectors t(table);
    UINT x = 0;
    for (; x + 16 <= n; x += 16) {
        BYTE* line = pixels + static_cast<std::size_t>(x) * kSize;
        _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
        for (UINT i = 0; i < 16; i += 4)
            storeLanesToWords<kSize>(line + kSize * i, encodeLanes(_mm512_loadu_ps(&in[x + i].r), d, t));
    }
    return x;
}

// A Layout provides:
//   static constexpr unsigned kBytes;         bytes per pixel
//   static constexpr ValueClass kClass;
//   static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec& codec);
//   static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec& codec);
// and, where four pixels can be done at once,
//   static void decode4(const BYTE* pixels, D3DXCOLOR* out);
//   static void encode4(BYTE* pixels, const D3DXCOLOR* in, const RowOffsets4& offsets);
// and, where whole rows can go through 512-bit vectors (when wideVectors()),
//   static UINT decodeWide(const BYTE* pixels, D3DXCOLOR* out, UINT n);
//   static UINT encodeWide(BYTE* pixels, const D3DXCOLOR* in, UINT n, const float offsets[4]);
// which do a multiple of four pixels from the row's start and return how many.
// Only the palette layouts look at the codec.
template <typename Layout>
concept WholeRowsWide = requires(const BYTE* in, BYTE* out, D3DXCOLOR* colors, UINT n, const float* offsets)
{
    Layout::decodeWide(in, colors, n);
    Layout::encodeWide(out, colors, n, offsets);
};

template <typename Layout>
concept FourAtATime = requires(const BYTE* in, BYTE* out, D3DXCOLOR* colors, const RowOffsets4& offsets)
{
    Layout::decode4(in, colors);
    Layout::encode4(out, colors, offsets);
};

template <typename Layout>
class LayoutCodec final : public PixelCodec {
public:
    explicit LayoutCodec(const ImageRegion& region) : PixelCodec(region, Layout::kBytes * 8, Layout::kClass) {}

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        const BYTE* src = pixelRow(y, z);
        const UINT n = width;
        UINT x = 0;
        if constexpr (WholeRowsWide<Layout>) {
            if (wideVectors())
                x = Layout::decodeWide(src, row, n);
        }
        if constexpr (FourAtATime<Layout>) {
            // Sixteen lines ahead of the one being read, a line at a time:
            // the hardware alone does not keep up with a loop this short.
            // Prefetching never faults, so the address may pass the end.
            // Whole groups of four, so that no group reads past the line.
            constexpr UINT kLinePixels = (64 / Layout::kBytes) & ~3u;
            for (; x + kLinePixels <= n; x += kLinePixels) {
                const BYTE* line = src + static_cast<std::size_t>(x) * Layout::kBytes;
                _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
                for (UINT i = 0; i < kLinePixels; i += 4)
                    Layout::decode4(line + static_cast<std::size_t>(i) * Layout::kBytes, row + x + i);
            }
            for (; x + 4 <= n; x += 4)
                Layout::decode4(src + static_cast<std::size_t>(x) * Layout::kBytes, row + x);
        }
        for (; x < n; ++x)
            Layout::decode(src + static_cast<std::size_t>(x) * Layout::kBytes, row[x], *this);
        finishDecodeRow(row);
    }

    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        row = prepareEncodeRow(row);
        BYTE* dst = pixelRow(y, z);
        // The pattern repeats every four columns: the offsets of the first
        // four pixels serve the whole row.
        const float d[4] = {DitherOffset(*ditherTable, 0, y, z), DitherOffset(*ditherTable, 1, y, z),
                            DitherOffset(*ditherTable, 2, y, z), DitherOffset(*ditherTable, 3, y, z)};
        const UINT n = width;
        UINT x = 0;
        // Four pixels per step, one per offset, so the offsets are constants
        // of the unrolled body and the loop can be vectorised across pixels.
        if constexpr (WholeRowsWide<Layout>) {
            if (wideVectors())
                x = Layout::encodeWide(dst, row, n, d);
        }
        if constexpr (FourAtATime<Layout>) {
            const RowOffsets4 offsets4(d);
            // Whole groups of four, so that each keeps the offsets' phase.
            constexpr UINT kLinePixels = (64 / Layout::kBytes) & ~3u;
            for (; x + kLinePixels <= n; x += kLinePixels) {
                BYTE* line = dst + static_cast<std::size_t>(x) * Layout::kBytes;
                _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
                for (UINT i = 0; i < kLinePixels; i += 4)
                    Layout::encode4(line + static_cast<std::size_t>(i) * Layout::kBytes, row + x + i, offsets4);
            }
            for (; x + 4 <= n; x += 4)
                Layout::encode4(dst + static_cast<std::size_t>(x) * Layout::kBytes, row + x, offsets4);
        }
        const float d0 = d[0], d1 = d[1], d2 = d[2], d3 = d[3];
        for (; x + 4 <= n; x += 4) {
            BYTE* out = dst + static_cast<std::size_t>(x) * Layout::kBytes;
            Layout::encode(out, row[x], d0, *this);
            Layout::encode(out + Layout::kBytes, row[x + 1], d1, *this);
            Layout::encode(out + 2 * Layout::kBytes, row[x + 2], d2, *this);
            Layout::encode(out + 3 * Layout::kBytes, row[x + 3], d3, *this);
        }
        for (; x < n; ++x)
            Layout::encode(dst + static_cast<std::size_t>(x) * Layout::kBytes, row[x], d[x & 3], *this);
    }
};

template <Field F, typename Word>
inline float decodeField(Word v)
{
    const auto field = static_cast<std::uint32_t>(v >> F.shift) & fieldMask(F.bits);
    if constexpr (F.isSigned)
        return decodeSigned(field, F.bits);
    else
        return decodeUnsigned(field, F.bits);
}

template <Field F, typename Word>
inline Word encodeField(float c, float offset)
{
    const float scale = F.isSigned ? signedScale(F.bits) : unsignedScale(F.bits);
    const auto q = static_cast<std::uint32_t>(quantize(c, scale, offset)) & fieldMask(F.bits);
    return static_cast<Word>(static_cast<Word>(q) << F.shift);
}

// A pixel of kSize bytes holding the listed fields. Channels the format does
// not store decode as 1 (as 0 for r, g, b when kZeroColour: the A8 format);
// bits outside the fields are written as 0.
template <ValueClass kValueClass, typename Word, unsigned kSize, bool kZeroColour, Field... kFields>
struct PackedLayout {
    static constexpr unsigned kBytes = kSize;
    static constexpr ValueClass kClass = kValueClass;

    static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec&)
    {
        const Word v = loadPixel<Word, kSize>(pixel);
        const float fill = kZeroColour ? 0.0f : 1.0f;
        float c[4] = {fill, fill, fill, 1.0f};
        ((c[kFields.channel] = decodeField<kFields>(v)), ...);
        out = D3DXCOLOR(c[0], c[1], c[2], c[3]);
    }

    static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec&)
    {
        const float c[4] = {in.r, in.g, in.b, in.a};
        Word v = 0;
        ((v |= encodeField<kFields, Word>(c[kFields.channel], offset)), ...);
        storePixel<Word, kSize>(pixel, v);
    }

    static void decode4(const BYTE* pixels, D3DXCOLOR* out) requires(kSize == 1 || kSize == 2 || kSize == 4)
    {
        const __m128i words = loadWords4<kSize>(pixels);
        const __m128 fill = _mm_set1_ps(kZeroColour ? 0.0f : 1.0f);
        __m128 c[4] = {fill, fill, fill, _mm_set1_ps(1.0f)};
        ((c[kFields.channel] = decodeField4<kFields>(words)), ...);
        storeColors4(out, c[0], c[1], c[2], c[3]);
    }

    static void encode4(BYTE* pixels, const D3DXCOLOR* in,
                        const RowOffsets4& offsets) requires(kSize == 1 || kSize == 2 || kSize == 4)
    {
        __m128 c[4];
        loadColors4(in, c);
        __m128i v = _mm_setzero_si128();
        ((v = _mm_or_si128(v, encodeField4(c[kFields.channel],
                                           kFields.isSigned ? signedScale(kFields.bits) : unsignedScale(kFields.bits),
                                           offsets.lanes, kFields.bits, kFields.shift))),
         ...);
        storeWords4<kSize>(pixels, v);
    }

    static UINT decodeWide(const BYTE* pixels, D3DXCOLOR* out, UINT n) requires(kSize == 1 || kSize == 2 || kSize == 4)
    {
        return decodeRowWide<kSize, kWideTable.signedLanes != 0>(pixels, out, n, kWideTable);
    }

    static UINT encodeWide(BYTE* pixels, const D3DXCOLOR* in, UINT n,
                           const float offsets[4]) requires(kSize == 1 || kSize == 2 || kSize == 4)
    {
        return encodeRowWide<kSize>(pixels, in, n, offsets, kWideTable);
    }

private:
    static constexpr Field kFieldList[] = {kFields...};
    static constexpr WideFieldTable kWideTable = makeWideFieldTable(kFieldList, kZeroColour ? 0.0f : 1.0f);

    template <Field F>
    static __m128 decodeField4(__m128i words)
    {
        static_assert(F.shift + F.bits <= 32);
        if constexpr (F.isSigned) {
            // Shift the field to the top, then arithmetically back down.
            const __m128i s = _mm_srai_epi32(_mm_slli_epi32(words, 32 - F.shift - F.bits), 32 - F.bits);
            const __m128i lowest = _mm_set1_epi32(-static_cast<std::int32_t>((1u << (F.bits - 1)) - 1u));
            const __m128i below = _mm_cmpgt_epi32(lowest, s);
            const __m128i clamped = _mm_or_si128(_mm_and_si128(below, lowest), _mm_andnot_si128(below, s));
            return _mm_mul_ps(_mm_cvtepi32_ps(clamped), _mm_set1_ps(1.0f / signedScale(F.bits)));
        } else {
            const __m128i field =
                _mm_and_si128(_mm_srli_epi32(words, F.shift), _mm_set1_epi32(static_cast<int>(fieldMask(F.bits))));
            return decodeUnsigned4(field, F.bits);
        }
    }
};

template <typename Layout>
bool newLayoutCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    codec.reset(new (std::nothrow) LayoutCodec<Layout>(region));
    return true;
}

// A codec that takes its memory when made (complete() says it got it): none
// when it did not, as when the heap refuses the codec itself, so that a blit
// reports the shortage instead of writing nothing.
template <typename Codec>
bool newCompleteCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    auto* made = new (std::nothrow) Codec(region);
    if (made != nullptr && !made->complete()) {
        delete made;
        made = nullptr;
    }
    codec.reset(made);
    return true;
}

} // namespace codec_detail

} // namespace quillon
