// The palettized formats: an index into the codec's 256-entry float palette,
// chosen on encoding as the nearest entry by squared distance.
#include "pixel/codec_families.h"

#include <limits>

namespace quillon {

using namespace codec_detail;

namespace {

// The first entry of least squared distance over r, g, b (and a when
// kWithAlpha); entries replace the best only when strictly nearer.
template <bool kWithAlpha>
std::uint32_t nearestEntry(const D3DXCOLOR* palette, const D3DXCOLOR& c)
{
    float best = std::numeric_limits<float>::max();
    std::uint32_t best_index = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const float dr = c.r - palette[i].r;
        const float dg = c.g - palette[i].g;
        const float db = c.b - palette[i].b;
        float distance = dr * dr + dg * dg + db * db;
        if constexpr (kWithAlpha) {
            const float da = c.a - palette[i].a;
            distance += da * da;
        }
        if (distance < best) {
            best = distance;
            best_index = i;
        }
    }
    return best_index;
}

struct P8 {
    static constexpr unsigned kBytes = 1;
    static constexpr ValueClass kClass = ValueClass::Unsigned;

    static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec& codec) { out = codec.palette[*pixel]; }

    // No dithering: an index has no levels to round between.
    static void encode(BYTE* pixel, const D3DXCOLOR& in, float, const PixelCodec& codec)
    {
        *pixel = static_cast<BYTE>(nearestEntry<true>(codec.palette, in));
    }
};

// Index in bits 0-7 (chosen ignoring alpha), alpha as an 8-bit channel in 8-15.
struct A8P8 {
    static constexpr unsigned kBytes = 2;
    static constexpr ValueClass kClass = ValueClass::Unsigned;

    static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec& codec)
    {
        out = codec.palette[pixel[0]];
        out.a = decodeUnsigned(pixel[1], 8);
    }

    static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec& codec)
    {
        pixel[0] = static_cast<BYTE>(nearestEntry<false>(codec.palette, in));
        pixel[1] = static_cast<BYTE>(quantize(in.a, 255.0f, offset));
    }
};

} // namespace

bool newPaletteCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    switch (region.format) {
    case D3DFMT_P8: return newLayoutCodec<P8>(region, codec);
    case D3DFMT_A8P8: return newLayoutCodec<A8P8>(region, codec);
    default: return false;
    }
}

} // namespace quillon
