// The luminance formats: one level replicated into r, g and b, with or
// without alpha. D16_LOCKABLE is read and written as 16-bit luminance.
#include "pixel/codec_families.h"

namespace quillon {

using namespace codec_detail;

namespace {

// The luminance weights as floats nearest to these decimals; the sum runs
// b, then g, then r.
constexpr float kWeightR = 0.2125f;
// The three decimals sum to 1, so white (1, 1, 1) weighs to a full level, up to float rounding.
constexpr float kWeightG = 0.7154f;
constexpr float kWeightB = 0.0721f;

// L in the low kLBits bits, alpha (when kABits is not 0) at kAShift.
template <typename Word, unsigned kLBits, unsigned kAShift = 0, unsigned kABits = 0>
struct LuminanceLayout {
    static constexpr unsigned kBytes = sizeof(Word);
    static constexpr ValueClass kClass = ValueClass::Unsigned;

    // For A8L8, the word 0x80FF gives l from 0xFF in bits 0-7 and a from 0x80 in bits 8-15.
    // Formats without alpha decode a as 1.
    static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec&)
    {
        const Word v = loadPixel<Word, kBytes>(pixel);
        const float l = decodeUnsigned(static_cast<std::uint32_t>(v) & fieldMask(kLBits), kLBits);
        float a = 1.0f;
        if constexpr (kABits != 0)
            a = decodeUnsigned((static_cast<std::uint32_t>(v) >> kAShift) & fieldMask(kABits), kABits);
        out = D3DXCOLOR(l, l, l, a);
    }

    // Weighs r, g and b into one level, summed b, g, r in the same order as encode4, so scalar and
    // four-wide pixels give identical floats. Each quantized field is masked to its width before
    // alpha is shifted in, so an out-of-range level cannot spill into the alpha bits.
    static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec&)
    {
        const float l = (kWeightB * in.b + kWeightG * in.g) + kWeightR * in.r;
        std::uint32_t v = static_cast<std::uint32_t>(quantize(l, unsignedScale(kLBits), offset)) & fieldMask(kLBits);
        if constexpr (kABits != 0)
            v |= (static_cast<std::uint32_t>(quantize(in.a, unsignedScale(kABits), offset)) & fieldMask(kABits))
                 << kAShift;
        storePixel<Word, kBytes>(pixel, static_cast<Word>(v));
    }

    // Handles four pixels at once with the same masks and shifts as decode.
    static void decode4(const BYTE* pixels, D3DXCOLOR* out)
    {
        const __m128i words = loadWords4<kBytes>(pixels);
        const __m128 l = decodeUnsigned4(_mm_and_si128(words, _mm_set1_epi32(fieldMask(kLBits))), kLBits);
        __m128 a = _mm_set1_ps(1.0f);
        if constexpr (kABits != 0)
            a = decodeUnsigned4(_mm_and_si128(_mm_srli_epi32(words, kAShift), _mm_set1_epi32(fieldMask(kABits))),
                                kABits);
        storeColors4(out, l, l, l, a);
    }

    static void encode4(BYTE* pixels, const D3DXCOLOR* in, const RowOffsets4& offsets)
    {
        __m128 c[4];
        loadColors4(in, c);
        const __m128 l =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(kWeightB), c[2]), _mm_mul_ps(_mm_set1_ps(kWeightG), c[1])),
                       _mm_mul_ps(_mm_set1_ps(kWeightR), c[0]));
        // offsets.lanes gives each of the four pixels its own offset, which is added before the
        // level is truncated.
        __m128i v = encodeField4(l, unsignedScale(kLBits), offsets.lanes, kLBits, 0);
        if constexpr (kABits != 0)
            v = _mm_or_si128(v, encodeField4(c[3], unsignedScale(kABits), offsets.lanes, kABits, kAShift));
        storeWords4<kBytes>(pixels, v);
    }
};

using L8 = LuminanceLayout<std::uint8_t, 8>;
using A8L8 = LuminanceLayout<std::uint16_t, 8, 8, 8>;
using A4L4 = LuminanceLayout<std::uint8_t, 4, 4, 4>;
using L16 = LuminanceLayout<std::uint16_t, 16>;
using AL16 = LuminanceLayout<std::uint32_t, 16, 16, 16>;

} // namespace

// D16_LOCKABLE shares the L16 layout. Any format not listed returns false and leaves codec
// untouched.
bool newLuminanceCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_L8: return newLayoutCodec<L8>(region, codec);
    case D3DFMT_A8L8: return newLayoutCodec<A8L8>(region, codec);
    case D3DFMT_A4L4: return newLayoutCodec<A4L4>(region, codec);
    case D3DFMT_L16:
    case D3DFMT_D16_LOCKABLE: return newLayoutCodec<L16>(region, codec);
    default: break;
    }
    if (region.format == D3DFMT_AL16)
        return newLayoutCodec<AL16>(region, codec);
    return false;
}

} // namespace quillon
