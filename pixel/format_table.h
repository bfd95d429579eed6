// What each pixel format holds and how wide its channels are, for matching
// formats against each other. Packing lives in the codecs, not here.
#pragma once

#include <d3d9/types.h>

#include <span>

namespace quillon {

enum class FormatKind : std::uint32_t {
    Rgb = 0, // unsigned and float colour, packed pairs, block-compressed
    Palettized = 1,
    Luminance = 2,
    Signed = 3, // signed bump-map formats
    DepthStencil = 4,
};

// A four-character code: the first character in the lowest byte.
constexpr DWORD makeFourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

// The pipeline's own formats, produced by the image readers only.
inline constexpr D3DFORMAT D3DFMT_AL16 = static_cast<D3DFORMAT>(makeFourCC('A', 'L', '1', '6'));
inline constexpr D3DFORMAT D3DFMT_R16 = static_cast<D3DFORMAT>(makeFourCC(' ', 'R', '1', '6'));

struct PixelFormatInfo {
    D3DFORMAT format;
    FormatKind kind;
    std::uint32_t bitsPerPixel;  // as used for matching: 16 for every four-character code
    std::uint32_t extraBits;     // a channel outside A, R, G, B (L, X, C; 1 for lockable depth)
    std::uint32_t alphaBits;     // A, or Q
    std::uint32_t redBits;       // R, or W
    std::uint32_t greenBits;     // G, or V; stencil for depth formats
    std::uint32_t blueBits;      // B, or U; depth for depth formats
    std::uint32_t substitutable; // 1: the format search may offer it for another format
};

static_assert(sizeof(PixelFormatInfo) == 36);

// The row of a format; the fallback row {UNKNOWN, Rgb, 32, 0, 8, 8, 8, 8, 0}
// for any code the table does not carry. Never fails.
const PixelFormatInfo& GetPixelFormatInfo(D3DFORMAT format);

// The 57 rows in table order, the order the format search walks.
std::span<const PixelFormatInfo> pixelFormatTable();

// DXT1 to DXT5: 4 x 4 blocks.
bool isBlockCompressed(D3DFORMAT format);
// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT2 to DXT5, 0 for the
// formats without blocks.
UINT blockBytes(D3DFORMAT format);
// YUY2, UYVY, R8G8_B8G8 and G8R8_G8B8: pixel pairs sharing chroma.
bool isPairFormat(D3DFORMAT format);

} // namespace quillon
