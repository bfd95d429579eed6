// The float formats: channels stored as halves or single floats, values taken
// as they come (no class conversion, no rounding offsets). Absent channels
// decode as 1.
#include <d3dx/half.h>

#include "pixel/codec_families.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// kChannels of Storage (float or D3DXFLOAT16) per pixel, r first. A row is one
// contiguous run of kChannels * width values, converted in chunks through a
// small stack buffer; pixel memory is copied with memcpy, so it need not be
// aligned.
template <typename Storage, unsigned kChannels>
class FloatCodec final : public PixelCodec {
public:
    // The bit count passed on is the whole pixel, sizeof(Storage) * kChannels * 8: four halves
    // give 64 bits and one float gives 32.
    explicit FloatCodec(const ImageRegion& region)
        : PixelCodec(region, sizeof(Storage) * kChannels * 8, ValueClass::Float)
    {}

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        // Decodes one row in two stages. Where 512-bit vectors are available, four-channel halves
        // first go through decodeHalvesWide, which returns how many leading pixels it wrote (a
        // multiple of four). The chunked scalar loop then finishes the row from there. A width of
        // 10 gives 8 wide pixels and 2 scalar ones; a width of 150 without the wide path gives
        // chunks of 64, 64 and 22.
        const BYTE* src = pixelRow(y, z);
        UINT done = 0;
        if constexpr (kWideHalves) {
            if (codec_detail::wideVectors())
                done = decodeHalvesWide(src, row, width);
        }
        for (UINT first = done; first < width; first += kChunk) {
            const UINT count = std::min(kChunk, width - first);
            // Holds up to kChunk pixels of at most four channels, so count * kChannels never
            // exceeds its 256 floats.
            float values[kChunk * 4];
            toFloats(values, src + static_cast<std::size_t>(first) * bytesPerPixel, count * kChannels);
            for (UINT i = 0; i < count; ++i) {
                // Channels past kChannels keep their 1, so a two-channel pixel decodes as (r, g,
                // 1, 1).
                float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                for (unsigned k = 0; k < kChannels; ++k)
                    c[k] = values[i * kChannels + k];
                row[first + i] = D3DXCOLOR(c[0], c[1], c[2], c[3]);
            }
        }
        // Runs once on the whole row, after both the wide and the scalar pixels are in place.
        finishDecodeRow(row);
    }

    // Mirrors DecodeRow: the wide half path takes the leading multiple of four pixels and the
    // chunked scalar loop takes the rest.
    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        // Everything below reads the row returned here, not the caller's pointer.
        row = prepareEncodeRow(row);
        BYTE* dst = pixelRow(y, z);
        UINT done = 0;
        if constexpr (kWideHalves) {
            if (codec_detail::wideVectors())
                done = encodeHalvesWide(dst, row, width);
        }
        for (UINT first = done; first < width; first += kChunk) {
            const UINT count = std::min(kChunk, width - first);
            float values[kChunk * 4];
            for (UINT i = 0; i < count; ++i) {
                // Reads r, g, b and a as four consecutive floats of D3DXCOLOR and keeps only the
                // first kChannels, so encoding a two-channel format drops b and a.
                const float* c = &row[first + i].r;
                for (unsigned k = 0; k < kChannels; ++k)
                    values[i * kChannels + k] = c[k];
            }
            fromFloats(dst + static_cast<std::size_t>(first) * bytesPerPixel, values, count * kChannels);
        }
    }

private:
    static constexpr UINT kChunk = 64;
    // Four-channel halves go sixteen at a time (four pixels) through 512-bit
    // vectors, each lane converted exactly as the scalar converters do.
    static constexpr bool kWideHalves = sizeof(Storage) == 2 && kChannels == 4;

    // Each pixel is 8 bytes (four halves), so one 256-bit load is four pixels, widened to one
    // 32-bit lane per half and stored as four colours. The result is the number of pixels
    // converted; any remainder of n beyond the last multiple of four is left to the caller.
    QUILLON_WIDE_VECTORS static UINT decodeHalvesWide(const BYTE* stored, D3DXCOLOR* out, UINT n)
    {
        const __m512i low10 = _mm512_set1_epi32(0x3FF);
        const __m512 subnormalStep = _mm512_set1_ps(1.0f / 16777216.0f); // 2^-24
        UINT x = 0;
        for (; x + 4 <= n; x += 4) {
            _mm_prefetch(codec_detail::prefetchAddress(stored + 8 * std::size_t{x}), _MM_HINT_T0);
            const __m512i h = _mm512_cvtepu16_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stored + 8 * std::size_t{x})));
            // The sign moves from bit 15 to bit 31, and e and m are the 5-bit exponent and 10-bit
            // mantissa. The normal form adds 112 to rebias the exponent from 15 to 127 and widens
            // the mantissa by 13 bits. For example, 0x3C00 has e = 15 and m = 0 and becomes 127 <<
            // 23, the float 1.0.
            const __m512i sign = _mm512_slli_epi32(_mm512_srli_epi32(h, 15), 31);
            const __m512i e = _mm512_and_si512(_mm512_srli_epi32(h, 10), _mm512_set1_epi32(31));
            const __m512i m = _mm512_and_si512(h, low10);
            // Exponent 31 is an ordinary exponent here: no infinities or NaNs.
            const __m512i normal = _mm512_or_si512(
                _mm512_or_si512(sign, _mm512_slli_epi32(_mm512_add_epi32(e, _mm512_set1_epi32(112)), 23)),
                _mm512_slli_epi32(m, 13));
            // Exponent 0: m * 2^-24, exactly, with its sign.
            const __m512i tiny =
                _mm512_or_si512(sign, _mm512_castps_si512(_mm512_mul_ps(_mm512_cvtepi32_ps(m), subnormalStep)));
            // Lanes with a nonzero exponent take the normal form and the rest take the tiny one; m
            // = 1 with exponent 0 gives 2^-24.
            const __mmask16 ordinary = _mm512_test_epi32_mask(e, e);
            _mm512_storeu_si512(&out[x].r, _mm512_mask_mov_epi32(tiny, ordinary, normal));
        }
        return x;
    }

    // Converts four pixels of four floats per step, each narrowed to 16 bits and stored as 8 bytes
    // per pixel. Returns the number of pixels written, a multiple of four.
    QUILLON_WIDE_VECTORS static UINT encodeHalvesWide(BYTE* stored, const D3DXCOLOR* in, UINT n)
    {
        const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
        const __m512i rounding = _mm512_set1_epi32(0xFFF);
        const __m512i one = _mm512_set1_epi32(1);
        UINT x = 0;
        for (; x + 4 <= n; x += 4) {
            _mm_prefetch(codec_detail::prefetchAddress(stored + 8 * std::size_t{x}), _MM_HINT_T0);
            const __m512i u = _mm512_loadu_si512(&in[x].r);
            // mag is |f| as bits. In the normal case, subtracting 0x38000000 lowers the exponent
            // by 112, adding 0xFFF plus the lowest kept bit (bit 13) rounds half to even, and the
            // shift drops 13 mantissa bits. For example, 1.0f (0x3F800000) becomes 0x07800000 and
            // then 0x3C00.
            const __m512i mag = _mm512_and_si512(u, magnitude);
            // The float sign moves from bit 31 to bit 15 and is OR'd in last, after the magnitude
            // has been chosen and saturated.
            const __m512i sign = _mm512_and_si512(_mm512_srli_epi32(u, 16), _mm512_set1_epi32(0x8000));
            // Normal halves: rebias and round to nearest even.
            const __m512i normal = _mm512_srli_epi32(
                _mm512_add_epi32(_mm512_add_epi32(_mm512_sub_epi32(mag, _mm512_set1_epi32(0x38000000)), rounding),
                                 _mm512_and_si512(_mm512_srli_epi32(mag, 13), one)),
                13);
            // Below 2^-14: the magnitude's bits down to 2^-37 (a truncation
            // of |f| * 2^37, exact in floats), then the same rounding.
            const __m512i t =
                _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_castsi512_ps(mag), _mm512_set1_ps(137438953472.0f))); // 2^37
            // t already carries the 13 extra bits of the normal case, so the same add-and-shift
            // yields |f| * 2^24 rounded to nearest even, which is the subnormal half's mantissa.
            const __m512i small = _mm512_srli_epi32(
                _mm512_add_epi32(_mm512_add_epi32(t, rounding), _mm512_and_si512(_mm512_srli_epi32(t, 13), one)), 13);
            // Magnitudes below 0x38800000, the float 2^-14, take the subnormal result.
            __m512i half =
                _mm512_mask_mov_epi32(normal, _mm512_cmplt_epu32_mask(mag, _mm512_set1_epi32(0x38800000)), small);
            // Past the largest half (infinities and NaNs too): saturate.
            half = _mm512_mask_mov_epi32(half, _mm512_cmpgt_epu32_mask(mag, _mm512_set1_epi32(0x47FFEFFF)),
                                         _mm512_set1_epi32(0x7FFF));
            // The narrowing keeps each lane's low 16 bits, which hold the whole half once
            // saturation has capped it at 0x7FFF.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(stored + 8 * std::size_t{x}),
                                _mm512_cvtepi32_epi16(_mm512_or_si512(half, sign)));
        }
        return x;
    }

    // Copies through memcpy because stored need not be aligned. n is at most kChunk * 4, the size
    // of the half buffer.
    static void toFloats(float* out, const BYTE* stored, UINT n)
    {
        if constexpr (sizeof(Storage) == 2) {
            D3DXFLOAT16 halves[kChunk * 4];
            std::memcpy(halves, stored, n * sizeof(D3DXFLOAT16));
            D3DXFloat16To32Array(out, halves, n);
        } else {
            std::memcpy(out, stored, n * sizeof(float));
        }
    }

    // The reverse of toFloats, under the same bound on n.
    static void fromFloats(BYTE* stored, const float* in, UINT n)
    {
        if constexpr (sizeof(Storage) == 2) {
            D3DXFLOAT16 halves[kChunk * 4];
            D3DXFloat32To16Array(halves, in, n);
            std::memcpy(stored, halves, n * sizeof(D3DXFLOAT16));
        } else {
            std::memcpy(stored, in, n * sizeof(float));
        }
    }
};

template <typename Codec>
bool newCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    codec.reset(new (std::nothrow) Codec(region));
    return true;
}

} // namespace

// Returns false for any format outside this family and leaves codec untouched. D32F_LOCKABLE
// shares the one-float codec with R32F.
bool newFloatCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_R16F: return newCodec<FloatCodec<D3DXFLOAT16, 1>>(region, codec);
    case D3DFMT_G16R16F: return newCodec<FloatCodec<D3DXFLOAT16, 2>>(region, codec);
    case D3DFMT_A16B16G16R16F: return newCodec<FloatCodec<D3DXFLOAT16, 4>>(region, codec);
    case D3DFMT_R32F:
    case D3DFMT_D32F_LOCKABLE: return newCodec<FloatCodec<float, 1>>(region, codec);
    case D3DFMT_G32R32F: return newCodec<FloatCodec<float, 2>>(region, codec);
    case D3DFMT_A32B32G32R32F: return newCodec<FloatCodec<float, 4>>(region, codec);
    default: return false;
    }
}

} // namespace quillon
