// The unsigned colour formats: every stored channel of n bits is
// truncate(c * (2^n - 1) + d) on the way in and q / (2^n - 1) on the way out.
#include "pixel/codec_families.h"

using namespace codec_detail;

namespace {

constexpr unsigned R = 0, G = 1, B = 2, A = 3;

template <typename Word, unsigned kSize, Field... kFields>
using Unsigned = PackedLayout<ValueClass::Unsigned, Word, kSize, false, kFields...>;

using R8G8B8 = Unsigned<std::uint32_t, 3, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}>;
using A8R8G8B8 = Unsigned<std::uint32_t, 4, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}, Field{A, 24, 8}>;
using X8R8G8B8 = Unsigned<std::uint32_t, 4, Field{B, 0, 8}, Field{G, 8, 8}, Field{R, 16, 8}>;
using A8B8G8R8 = Unsigned<std::uint32_t, 4, Field{R, 0, 8}, Field{G, 8, 8}, Field{B, 16, 8}, Field{A, 24, 8}>;
using X8B8G8R8 = Unsigned<std::uint32_t, 4, Field{R, 0, 8}, Field{G, 8, 8}, Field{B, 16, 8}>;
using R5G6B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 6}, Field{R, 11, 5}>;
using X1R5G5B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 5}, Field{R, 10, 5}>;
using A1R5G5B5 = Unsigned<std::uint16_t, 2, Field{B, 0, 5}, Field{G, 5, 5}, Field{R, 10, 5}, Field{A, 15, 1}>;
using A4R4G4B4 = Unsigned<std::uint16_t, 2, Field{B, 0, 4}, Field{G, 4, 4}, Field{R, 8, 4}, Field{A, 12, 4}>;
using X4R4G4B4 = Unsigned<std::uint16_t, 2, Field{B, 0, 4}, Field{G, 4, 4}, Field{R, 8, 4}>;
using R3G3B2 = Unsigned<std::uint8_t, 1, Field{B, 0, 2}, Field{G, 2, 3}, Field{R, 5, 3}>;
using A8R3G3B2 = Unsigned<std::uint16_t, 2, Field{B, 0, 2}, Field{G, 2, 3}, Field{R, 5, 3}, Field{A, 8, 8}>;
using A8 = PackedLayout<ValueClass::Unsigned, std::uint8_t, 1, true, Field{A, 0, 8}>;
using A2B10G10R10 =
    Unsigned<std::uint32_t, 4, Field{R, 0, 10}, Field{G, 10, 10}, Field{B, 20, 10}, Field{A, 30, 2}>;
using A2R10G10B10 =
    Unsigned<std::uint32_t, 4, Field{B, 0, 10}, Field{G, 10, 10}, Field{R, 20, 10}, Field{A, 30, 2}>;
using G16R16 = Unsigned<std::uint32_t, 4, Field{R, 0, 16}, Field{G, 16, 16}>;
using A16B16G16R16 =
    Unsigned<std::uint64_t, 8, Field{R, 0, 16}, Field{G, 16, 16}, Field{B, 32, 16}, Field{A, 48, 16}>;
using R16 = Unsigned<std::uint64_t, 6, Field{B, 0, 16}, Field{G, 16, 16}, Field{R, 32, 16}>;

} // namespace

PixelCodec* NewUnsignedCodec(const ImageRegion& region)
{
    switch (region.format) {
    case D3DFMT_R8G8B8: return newLayoutCodec<R8G8B8>(region);
    case D3DFMT_A8R8G8B8: return newLayoutCodec<A8R8G8B8>(region);
    case D3DFMT_X8R8G8B8: return newLayoutCodec<X8R8G8B8>(region);
    case D3DFMT_A8B8G8R8: return newLayoutCodec<A8B8G8R8>(region);
    case D3DFMT_X8B8G8R8: return newLayoutCodec<X8B8G8R8>(region);
    case D3DFMT_R5G6B5: return newLayoutCodec<R5G6B5>(region);
    case D3DFMT_X1R5G5B5: return newLayoutCodec<X1R5G5B5>(region);
    case D3DFMT_A1R5G5B5: return newLayoutCodec<A1R5G5B5>(region);
    case D3DFMT_A4R4G4B4: return newLayoutCodec<A4R4G4B4>(region);
    case D3DFMT_X4R4G4B4: return newLayoutCodec<X4R4G4B4>(region);
    case D3DFMT_R3G3B2: return newLayoutCodec<R3G3B2>(region);
    case D3DFMT_A8R3G3B2: return newLayoutCodec<A8R3G3B2>(region);
    case D3DFMT_A8: return newLayoutCodec<A8>(region);
    case D3DFMT_A2B10G10R10: return newLayoutCodec<A2B10G10R10>(region);
    case D3DFMT_A2R10G10B10: return newLayoutCodec<A2R10G10B10>(region);
    case D3DFMT_G16R16: return newLayoutCodec<G16R16>(region);
    case D3DFMT_A16B16G16R16: return newLayoutCodec<A16B16G16R16>(region);
    default: break;
    }
    if (region.format == D3DFMT_R16)
        return newLayoutCodec<R16>(region);
    return nullptr;
}
