// Internal to pixel/: the shape shared by the ordinary codecs and the
// factories of the format families. Not part of the public headers.
//
// Each ordinary format is a Layout: a plain struct with static decode and
// encode of one pixel, inlined into the row loops of LayoutCodec, so a row
// costs one virtual call and no per-pixel branch on the format.
#pragma once

#include "pixel/format_table.h"
#include "pixel/pixel_codec.h"

#include <cstdint>
#include <cstring>

// Each returns a new codec when the format belongs to its family, else null
// (also when the heap refuses).
PixelCodec* NewUnsignedCodec(const ImageRegion& region);
PixelCodec* NewLuminanceCodec(const ImageRegion& region);
PixelCodec* NewPaletteCodec(const ImageRegion& region);
PixelCodec* NewSignedCodec(const ImageRegion& region);
PixelCodec* NewFloatCodec(const ImageRegion& region);

namespace codec_detail {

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
// multiply-add is allowed), then cut toward zero.
inline std::int32_t quantize(float c, float scale, float offset)
{
    const float t = c * scale + offset;
    return static_cast<std::int32_t>(t);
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

// A Layout provides:
//   static constexpr unsigned kBytes;         bytes per pixel
//   static constexpr ValueClass kClass;
//   static void decode(const BYTE* pixel, D3DXCOLOR& out, const PixelCodec& codec);
//   static void encode(BYTE* pixel, const D3DXCOLOR& in, float offset, const PixelCodec& codec);
// Only the palette layouts look at the codec.
template <typename Layout>
class LayoutCodec final : public PixelCodec {
public:
    explicit LayoutCodec(const ImageRegion& region) : PixelCodec(region, Layout::kBytes * 8, Layout::kClass) {}

    void DecodeRow(UINT y, UINT z, D3DXCOLOR* row) override
    {
        const BYTE* src = pixelRow(y, z);
        const UINT n = width;
        for (UINT x = 0; x < n; ++x)
            Layout::decode(src + static_cast<std::size_t>(x) * Layout::kBytes, row[x], *this);
        finishDecodeRow(row);
    }

    void EncodeRow(UINT y, UINT z, const D3DXCOLOR* row) override
    {
        row = prepareEncodeRow(row);
        BYTE* dst = pixelRow(y, z);
        // The four offsets of this row, already shifted for the slice.
        const float* offsets = &(*ditherTable)[y & 3][z & 3];
        const float d[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
        const UINT n = width;
        UINT x = 0;
        // Four pixels per step, one per offset, so the offsets are constants
        // of the unrolled body and the loop can be vectorised across pixels.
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

// One channel of a packed word: the row channel it feeds (0 r, 1 g, 2 b,
// 3 a), its position and width, and whether it is two's complement.
struct Field {
    unsigned channel;
    unsigned shift;
    unsigned bits;
    bool isSigned = false;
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
};

template <typename Layout>
PixelCodec* newLayoutCodec(const ImageRegion& region)
{
    return new (std::nothrow) LayoutCodec<Layout>(region);
}

} // namespace codec_detail
