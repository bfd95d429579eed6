// The signed bump-map formats: n-bit two's complement channels scaled by
// S = 2^(n-1) - 1, with unsigned L or A channels where the format has them.
// Row channels r, g, b, a carry U, V, W and Q (or L, or A).
#include <d3dx/vector.h>

#include "pixel/codec_families.h"

#include <cmath>

namespace quillon {

using namespace codec_detail;

namespace {

// Row channel indexes: U, V, W and Q land in r, g, b and a.
constexpr unsigned U = 0, V = 1, W = 2, Q = 3;

// SignedRgb and SignedAll differ only in the ValueClass passed on. The first serves formats whose
// Q field is unsigned or absent; the second serves formats in which every field is signed.
template <typename Word, Field... kFields>
using SignedRgb = PackedLayout<ValueClass::SignedRgb, Word, sizeof(Word), false, kFields...>;
template <typename Word, Field... kFields>
using SignedAll = PackedLayout<ValueClass::Signed, Word, sizeof(Word), false, kFields...>;

using V8U8 = SignedRgb<std::uint16_t, Field{U, 0, 8, true}, Field{V, 8, 8, true}>;
using L6V5U5 = SignedRgb<std::uint16_t, Field{U, 0, 5, true}, Field{V, 5, 5, true}, Field{Q, 10, 6}>;
using X8L8V8U8 = SignedRgb<std::uint32_t, Field{U, 0, 8, true}, Field{V, 8, 8, true}, Field{Q, 16, 8}>;
using V16U16 = SignedRgb<std::uint32_t, Field{U, 0, 16, true}, Field{V, 16, 16, true}>;
using A2W10V10U10 =
    SignedRgb<std::uint32_t, Field{U, 0, 10, true}, Field{V, 10, 10, true}, Field{W, 20, 10, true}, Field{Q, 30, 2}>;
using Q8W8V8U8 =
    SignedAll<std::uint32_t, Field{U, 0, 8, true}, Field{V, 8, 8, true}, Field{W, 16, 8, true}, Field{Q, 24, 8, true}>;
using Q16W16V16U16 = SignedAll<std::uint64_t, Field{U, 0, 16, true}, Field{V, 16, 16, true}, Field{W, 32, 16, true},
                               Field{Q, 48, 16, true}>;

// U and V of a unit normal; the third component C is derived on reading.
struct CxV8U8 {
    static constexpr unsigned kBytes = 2;
    static constexpr ValueClass kClass = ValueClass::SignedRgb;

    // U is the low byte and V the high one. C is sqrt(1 - U^2 - V^2), or 0 when U and V lie
    // outside the unit circle: U = V = 1 gives t = -1 and C = 0.
    static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec&)
    {
        const std::uint16_t v = loadPixel<std::uint16_t, 2>(pixel);
        const float r = decodeSigned(v & 0xFFu, 8);
        const float g = decodeSigned(v >> 8, 8);
        const float t = (1.0f - r * r) - g * g;
        out = D3DXCOLOR(r, g, t > 0.0f ? std::sqrt(t) : 0.0f, 1.0f);
    }

    // Only the normalized direction is stored. For example, (3, 0, 4) becomes (0.6, 0, 0.8), and
    // only 0.6 and 0 are scaled by 127 with the offset; the third component is rebuilt by decode.
    static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec&)
    {
        const D3DXVECTOR3 vector(in.r, in.g, in.b);
        D3DXVECTOR3 normal;
        D3DXVec3Normalize(&normal, &vector);
        // Masking to a byte keeps each value within its own half of the 16-bit word.
        const std::uint32_t u = static_cast<std::uint32_t>(quantize(normal.x, 127.0f, offset)) & 0xFFu;
        const std::uint32_t v = static_cast<std::uint32_t>(quantize(normal.y, 127.0f, offset)) & 0xFFu;
        storePixel<std::uint16_t, 2>(pixel, static_cast<std::uint16_t>(u | v << 8));
    }
};

} // namespace

// Any format not listed returns false and leaves codec untouched.
bool newSignedCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_V8U8: return newLayoutCodec<V8U8>(region, codec);
    case D3DFMT_L6V5U5: return newLayoutCodec<L6V5U5>(region, codec);
    case D3DFMT_X8L8V8U8: return newLayoutCodec<X8L8V8U8>(region, codec);
    case D3DFMT_Q8W8V8U8: return newLayoutCodec<Q8W8V8U8>(region, codec);
    case D3DFMT_V16U16: return newLayoutCodec<V16U16>(region, codec);
    case D3DFMT_A2W10V10U10: return newLayoutCodec<A2W10V10U10>(region, codec);
    case D3DFMT_Q16W16V16U16: return newLayoutCodec<Q16W16V16U16>(region, codec);
    case D3DFMT_CxV8U8: return newLayoutCodec<CxV8U8>(region, codec);
    default: return false;
    }
}

} // namespace quillon
