// The unsigned colour formats: every stored channel of n bits is
// truncate(c * (2^n - 1) + d) on the way in and q / (2^n - 1) on the way out.
#include "pixel/codec_families.h"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace quillon {

using namespace codec_detail;

namespace {

constexpr unsigned R = 0, G = 1, B = 2, A = 3;

template <typename Word, unsigned kSize, Field... kFields>
using Unsigned = PackedLayout<ValueClass::Unsigned, Word, kSize, false, kFields...>;

// Shared by the 512-bit row loops of the 8-bit formats, four pixels per
// vector, each in a quarter of it.

// The four pixels' offsets, each over its pixel's four lanes.
__attribute__((target("avx512f"))) inline __m512 pixelOffsetLanes(const float offsets[4])
{
    return _mm512_setr_ps(offsets[0], offsets[0], offsets[0], offsets[0], offsets[1], offsets[1], offsets[1],
                          offsets[1], offsets[2], offsets[2], offsets[2], offsets[2], offsets[3], offsets[3],
                          offsets[3], offsets[3]);
}

// One 128-bit value per quarter, first to last.
__attribute__((target("avx512f"))) inline __m512i laneQuarters(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return _mm512_inserti32x4(_mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(a), b, 1), c, 2), d, 3);
}

// Four pixels' channels of 0 to 255, one per 32-bit lane, stored as colours.
__attribute__((target("avx512f"))) inline void storeByteLanes(D3DXCOLOR* out, __m512i fields)
{
    _mm512_storeu_ps(&out->r, _mm512_mul_ps(_mm512_cvtepi32_ps(fields), _mm512_set1_ps(1.0f / 255.0f)));
}

// The four-byte formats of 8-bit channels, the commonest of all, one pixel
// per vector: their channels are whole bytes, so unpacking and packing bytes
// replaces the per-field shifts, and a swap of the bytes of r and b on the
// stored words puts them in row order.
template <typename Packed, bool kRedInLowByte, bool kAlpha>
struct Bytes8888 : Packed {
    static void decode4(const BYTE* pixels, D3DXCOLOR* out)
    {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        if constexpr (!kRedInLowByte)
            words = swapLowAndThirdBytes(words);
        // An absent alpha reads as 255 / 255, which is exactly 1.
        static_assert(255.0f * (1.0f / 255.0f) == 1.0f);
        if constexpr (!kAlpha)
            words = _mm_or_si128(words, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_unpacklo_epi8(words, zero);
        const __m128i high = _mm_unpackhi_epi8(words, zero);
        const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
        float* p = &out->r;
        _mm_storeu_ps(p, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale));
        _mm_storeu_ps(p + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale));
        _mm_storeu_ps(p + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale));
        _mm_storeu_ps(p + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale));
    }

    static void encode4(BYTE* pixels, const D3DXCOLOR* in, const RowOffsets4& offsets)
    {
        const float* p = &in->r;
        const __m128 scale = _mm_set1_ps(255.0f);
        const __m128i byteMask = _mm_set1_epi32(0xFF);
        auto quantize = [&](int i) {
            const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(p + 4 * i), scale), offsets.each[i]);
            return _mm_and_si128(_mm_cvttps_epi32(t), byteMask);
        };
        // Every lane is a byte now, so the saturating packs keep them whole;
        // r and b trade places while they are 16-bit lanes.
        auto pair = [&](int i) {
            __m128i halves = _mm_packs_epi32(quantize(i), quantize(i + 1));
            if constexpr (!kRedInLowByte)
                halves =
                    _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            return halves;
        };
        __m128i words = _mm_packus_epi16(pair(0), pair(2));
        if constexpr (!kAlpha)
            words = _mm_and_si128(words, _mm_set1_epi32(0x00FFFFFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), words);
    }

    // Four pixels per 512-bit vector: the four pixels' bytes are copied to
    // every 128-bit lane and each lane picks one pixel's bytes, in row order,
    // into its four 32-bit fields; then the same conversion and product as
    // above.
    __attribute__((target("avx512f,avx512bw"))) static UINT decodeWide(const BYTE* pixels, D3DXCOLOR* out, UINT n)
    {
        // Byte indexes per lane (-1 gives 0): red, green, blue, alpha of pixel k.
        auto pick = [](int k) {
            const int r = kRedInLowByte ? 0 : 2, b = kRedInLowByte ? 2 : 0;
            return _mm_setr_epi8(static_cast<char>(4 * k + r), -1, -1, -1, static_cast<char>(4 * k + 1), -1, -1, -1,
                                 static_cast<char>(4 * k + b), -1, -1, -1, static_cast<char>(4 * k + 3), -1, -1, -1);
        };
        const __m512i order = laneQuarters(pick(0), pick(1), pick(2), pick(3));
        // An absent alpha reads as 255 / 255, which is exactly 1.
        const __m512i opaque = _mm512_set4_epi32(kAlpha ? 0 : 255, 0, 0, 0);
        UINT x = 0;
        for (; x + 16 <= n; x += 16) {
            const BYTE* line = pixels + 4 * static_cast<std::size_t>(x);
            _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
            for (UINT i = 0; i < 16; i += 4) {
                const __m512i four =
                    _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * i)));
                __m512i fields = _mm512_shuffle_epi8(four, order);
                if constexpr (!kAlpha)
                    fields = _mm512_or_si512(fields, opaque);
                storeByteLanes(out + x + i, fields);
            }
        }
        return x;
    }

    // The rounded or dithered offsets repeat every four pixels, one per
    // group of four lanes; the truncating narrow keeps each lane's low byte,
    // which is the field mask.
    __attribute__((target("avx512f,avx512bw"))) static UINT encodeWide(BYTE* pixels, const D3DXCOLOR* in, UINT n,
                                                                       const float offsets[4])
    {
        const __m512 scale = _mm512_set1_ps(255.0f);
        const __m512 d = pixelOffsetLanes(offsets);
        // From r, g, b, a per pixel to the stored byte order; an unused top
        // byte becomes 0 (index -1).
        const int r = kRedInLowByte ? 0 : 2, b = kRedInLowByte ? 2 : 0;
        auto place = [&](int k) {
            // Stored byte j of pixel k comes from row channel: 0 r, 1 g, 2 b, 3 a.
            char bytes[4];
            bytes[r] = static_cast<char>(4 * k);
            bytes[1] = static_cast<char>(4 * k + 1);
            bytes[b] = static_cast<char>(4 * k + 2);
            bytes[3] = kAlpha ? static_cast<char>(4 * k + 3) : static_cast<char>(-1);
            return std::array<char, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
        };
        const auto p0 = place(0), p1 = place(1), p2 = place(2), p3 = place(3);
        const __m128i order = _mm_setr_epi8(p0[0], p0[1], p0[2], p0[3], p1[0], p1[1], p1[2], p1[3], p2[0], p2[1], p2[2],
                                            p2[3], p3[0], p3[1], p3[2], p3[3]);
        UINT x = 0;
        for (; x + 16 <= n; x += 16) {
            BYTE* line = pixels + 4 * static_cast<std::size_t>(x);
            _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
            for (UINT i = 0; i < 16; i += 4) {
                const __m512 t = _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(&in[x + i].r), scale), d);
                const __m128i channels = _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(t));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4 * i), _mm_shuffle_epi8(channels, order));
            }
        }
        return x;
    }

private:
    static __m128i swapLowAndThirdBytes(__m128i words)
    {
        const __m128i keep = _mm_and_si128(words, _mm_set1_epi32(static_cast<int>(0xFF00FF00u)));
        const __m128i lowByte = _mm_set1_epi32(0xFF);
        const __m128i third = _mm_and_si128(_mm_srli_epi32(words, 16), lowByte);
        const __m128i low = _mm_slli_epi32(_mm_and_si128(words, lowByte), 16);
        return _mm_or_si128(keep, _mm_or_si128(third, low));
    }
};

using A8R8G8B8 = Bytes8888<Unsigned<std::uint32_t, 4, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}, Field{A, 24, 8}>,
                           false, true>;
using X8R8G8B8 = Bytes8888<Unsigned<std::uint32_t, 4, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}>, false, false>;

// Three bytes of 8-bit channels: the four-byte conversions above, the rows'
// bytes moved into and out of their layout. The rows hold no fourth byte, so
// nothing reads or writes past a pixel's three.
struct R8G8B8 : Unsigned<std::uint32_t, 3, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}> {
    static void decode4(const BYTE* pixels, D3DXCOLOR* out)
    {
        alignas(16) BYTE words[16] = {};
        for (int i = 0; i < 4; ++i)
            std::memcpy(words + 4 * i, pixels + 3 * i, 3);
        X8R8G8B8::decode4(words, out);
    }

    static void encode4(BYTE* pixels, const D3DXCOLOR* in, const RowOffsets4& offsets)
    {
        alignas(16) BYTE words[16];
        X8R8G8B8::encode4(words, in, offsets);
        for (int i = 0; i < 4; ++i)
            std::memcpy(pixels + 3 * i, words + 4 * i, 3);
    }

    // Four pixels per 512-bit vector as for four bytes, their twelve bytes
    // loaded and stored under a mask.
    __attribute__((target("avx512f,avx512bw"))) static UINT decodeWide(const BYTE* pixels, D3DXCOLOR* out, UINT n)
    {
        // Byte indexes per lane (-1 gives 0): red, green, blue of pixel k.
        auto pick = [](int k) {
            return _mm_setr_epi8(static_cast<char>(3 * k + 2), -1, -1, -1, static_cast<char>(3 * k + 1), -1, -1, -1,
                                 static_cast<char>(3 * k), -1, -1, -1, -1, -1, -1, -1);
        };
        const __m512i order = laneQuarters(pick(0), pick(1), pick(2), pick(3));
        // The absent alpha reads as 255 / 255, which is exactly 1.
        const __m512i opaque = _mm512_set4_epi32(255, 0, 0, 0);
        UINT x = 0;
        for (; x + 16 <= n; x += 16) {
            const BYTE* line = pixels + 3 * static_cast<std::size_t>(x);
            _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
            for (UINT i = 0; i < 16; i += 4) {
                const __m512i four =
                    _mm512_broadcast_i32x4(_mm512_castsi512_si128(_mm512_maskz_loadu_epi8(0x0FFF, line + 3 * i)));
                const __m512i fields = _mm512_or_si512(_mm512_shuffle_epi8(four, order), opaque);
                storeByteLanes(out + x + i, fields);
            }
        }
        return x;
    }

    __attribute__((target("avx512f,avx512bw"))) static UINT encodeWide(BYTE* pixels, const D3DXCOLOR* in, UINT n,
                                                                       const float offsets[4])
    {
        const __m512 scale = _mm512_set1_ps(255.0f);
        const __m512 d = pixelOffsetLanes(offsets);
        // Stored bytes b, g, r of pixel k from its r, g, b, a lanes.
        const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        UINT x = 0;
        for (; x + 16 <= n; x += 16) {
            BYTE* line = pixels + 3 * static_cast<std::size_t>(x);
            _mm_prefetch(prefetchAddress(line), _MM_HINT_T0);
            for (UINT i = 0; i < 16; i += 4) {
                const __m512 t = _mm512_add_ps(_mm512_mul_ps(_mm512_loadu_ps(&in[x + i].r), scale), d);
                const __m128i channels = _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(t));
                _mm512_mask_storeu_epi8(line + 3 * i, 0x0FFF,
                                        _mm512_castsi128_si512(_mm_shuffle_epi8(channels, order)));
            }
        }
        return x;
    }
};
using A8B8G8R8 =
    Bytes8888<Unsigned<std::uint32_t, 4, Field{R, 0, 8}, Field{G, 8, 8}, Field{B, 16, 8}, Field{A, 24, 8}>, true, true>;
using X8B8G8R8 = Bytes8888<Unsigned<std::uint32_t, 4, Field{R, 0, 8}, Field{G, 8, 8}, Field{B, 16, 8}>, true, false>;
using R5G6B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 6}, Field{R, 11, 5}>;
using X1R5G5B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 5}, Field{R, 10, 5}>;
using A1R5G5B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 5}, Field{R, 10, 5}, Field{A, 15, 1}>;
using A4R4G4B4 = Unsigned<std::uint16_t, 2, Field{B, 0, 4}, Field{G, 4, 4}, Field{R, 8, 4}, Field{A, 12, 4}>;
using X4R4G4B4 = Unsigned<std::uint16_t, 2, Field{B, 0, 4}, Field{G, 4, 4}, Field{R, 8, 4}>;
using R3G3B2 = Unsigned<std::uint8_t, 1, Field{B, 0, 2}, Field{G, 2, 3}, Field{R, 5, 3}>;
using A8R3G3B2 = Unsigned<std::uint16_t, 2, Field{B, 0, 2}, Field{G, 2, 3}, Field{R, 5, 3}, Field{A, 8, 8}>;
using A8 = PackedLayout<ValueClass::Unsigned, std::uint8_t, 1, true, Field{A, 0, 8}>;
using A2B10G10R10 = Unsigned<std::uint32_t, 4, Field{R, 0, 10}, Field{G, 10, 10}, Field{B, 20, 10}, Field{A, 30, 2}>;
using A2R10G10B10 = Unsigned<std::uint32_t, 4, Field{B, 0, 10}, Field{G, 10, 10}, Field{R, 20, 10}, Field{A, 30, 2}>;
using G16R16 = Unsigned<std::uint32_t, 4, Field{R, 0, 16}, Field{G, 16, 16}>;
using A16B16G16R16 = Unsigned<std::uint64_t, 8, Field{R, 0, 16}, Field{G, 16, 16}, Field{B, 32, 16}, Field{A, 48, 16}>;
using R16 = Unsigned<std::uint64_t, 6, Field{B, 0, 16}, Field{G, 16, 16}, Field{R, 32, 16}>;

} // namespace

bool newUnsignedCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_R8G8B8: return newLayoutCodec<R8G8B8>(region, codec);
    case D3DFMT_A8R8G8B8: return newLayoutCodec<A8R8G8B8>(region, codec);
    case D3DFMT_X8R8G8B8: return newLayoutCodec<X8R8G8B8>(region, codec);
    case D3DFMT_A8B8G8R8: return newLayoutCodec<A8B8G8R8>(region, codec);
    case D3DFMT_X8B8G8R8: return newLayoutCodec<X8B8G8R8>(region, codec);
    case D3DFMT_R5G6B5: return newLayoutCodec<R5G6B5>(region, codec);
    case D3DFMT_X1R5G5B5: return newLayoutCodec<X1R5G5B5>(region, codec);
    case D3DFMT_A1R5G5B5: return newLayoutCodec<A1R5G5B5>(region, codec);
    case D3DFMT_A4R4G4B4: return newLayoutCodec<A4R4G4B4>(region, codec);
    case D3DFMT_X4R4G4B4: return newLayoutCodec<X4R4G4B4>(region, codec);
    case D3DFMT_R3G3B2: return newLayoutCodec<R3G3B2>(region, codec);
    case D3DFMT_A8R3G3B2: return newLayoutCodec<A8R3G3B2>(region, codec);
    case D3DFMT_A8: return newLayoutCodec<A8>(region, codec);
    case D3DFMT_A2B10G10R10: return newLayoutCodec<A2B10G10R10>(region, codec);
    case D3DFMT_A2R10G10B10: return newLayoutCodec<A2R10G10B10>(region, codec);
    case D3DFMT_G16R16: return newLayoutCodec<G16R16>(region, codec);
    case D3DFMT_A16B16G16R16: return newLayoutCodec<A16B16G16R16>(region, codec);
    default: break;
    }
    if (region.format == D3DFMT_R16)
        return newLayoutCodec<R16>(region, codec);
    return false;
}

} // namespace quillon
