/*
 * Maps each pixel format code to one constant row giving its kind, bits per pixel, channel widths
 * and whether the format search may offer it in place of another format. All rows live in one
 * array whose order is significant, because the search walks it front to back and keeps the first
 * of equal scores. GetPixelFormatInfo scans that array and returns a reference into it, or a
 * fallback row when the code is absent. pixelFormatTable hands out the same array as a span. The
 * remaining helpers classify formats by code alone and never consult the table. Nothing here is
 * written after compile time.
 */
#include "pixel/format_table.h"

namespace quillon {

namespace {

// Short aliases keep the kind column of the table narrow.
constexpr FormatKind kRgb = FormatKind::Rgb;
constexpr FormatKind kPalettized = FormatKind::Palettized;
constexpr FormatKind kLuminance = FormatKind::Luminance;
constexpr FormatKind kSigned = FormatKind::Signed;
constexpr FormatKind kDepth = FormatKind::DepthStencil;

// The order matters: the format search keeps the first of equal scores.
// clang-format off
constexpr PixelFormatInfo kTable[] = {
    // format                 kind         bits extra  A   R   G   B  substitutable
    {D3DFMT_R8G8B8,           kRgb,        24,  0,     0,  8,  8,  8,  0},
    {D3DFMT_A8R8G8B8,         kRgb,        32,  0,     8,  8,  8,  8,  1},
    {D3DFMT_X8R8G8B8,         kRgb,        32,  0,     0,  8,  8,  8,  1},
    {D3DFMT_R5G6B5,           kRgb,        16,  0,     0,  5,  6,  5,  1},
    {D3DFMT_X1R5G5B5,         kRgb,        16,  0,     0,  5,  5,  5,  1},
    {D3DFMT_A8P8,             kPalettized, 16,  0,     8,  8,  8,  8,  1},
    {D3DFMT_P8,               kPalettized, 8,   0,     8,  8,  8,  8,  1},
    {D3DFMT_A1R5G5B5,         kRgb,        16,  0,     1,  5,  5,  5,  1},
    {D3DFMT_A4R4G4B4,         kRgb,        16,  0,     4,  4,  4,  4,  1},
    {D3DFMT_R3G3B2,           kRgb,        8,   0,     0,  3,  3,  2,  1},
    {D3DFMT_A8,               kRgb,        8,   0,     8,  0,  0,  0,  1},
    {D3DFMT_A8R3G3B2,         kRgb,        16,  0,     8,  3,  3,  2,  1},
    {D3DFMT_X4R4G4B4,         kRgb,        16,  0,     0,  4,  4,  4,  1},
    {D3DFMT_A2B10G10R10,      kRgb,        32,  0,     2,  10, 10, 10, 1},
    {D3DFMT_A8B8G8R8,         kRgb,        32,  0,     8,  8,  8,  8,  1},
    {D3DFMT_X8B8G8R8,         kRgb,        32,  0,     0,  8,  8,  8,  1},
    {D3DFMT_G16R16,           kRgb,        32,  0,     0,  16, 16, 0,  1},
    {D3DFMT_A2R10G10B10,      kRgb,        32,  0,     2,  10, 10, 10, 1},
    {D3DFMT_A16B16G16R16,     kRgb,        64,  0,     16, 16, 16, 16, 1},
    {D3DFMT_L8,               kLuminance,  8,   0,     0,  8,  8,  8,  1},
    {D3DFMT_A8L8,             kLuminance,  16,  0,     8,  8,  8,  8,  1},
    {D3DFMT_A4L4,             kLuminance,  8,   0,     4,  4,  4,  4,  1},
    {D3DFMT_L16,              kLuminance,  16,  0,     0,  16, 16, 16, 1},
    {D3DFMT_V8U8,             kSigned,     16,  0,     0,  0,  8,  8,  1},
    {D3DFMT_L6V5U5,           kSigned,     16,  6,     0,  0,  5,  5,  1},
    {D3DFMT_X8L8V8U8,         kSigned,     32,  8,     0,  0,  8,  8,  1},
    {D3DFMT_Q8W8V8U8,         kSigned,     32,  0,     8,  8,  8,  8,  1},
    {D3DFMT_V16U16,           kSigned,     32,  0,     0,  0,  16, 16, 1},
    {D3DFMT_A2W10V10U10,      kSigned,     32,  2,     0,  10, 10, 10, 1},
    {D3DFMT_Q16W16V16U16,     kSigned,     64,  0,     16, 16, 16, 16, 1},
    {D3DFMT_CxV8U8,           kSigned,     16,  8,     0,  0,  8,  8,  0},
    {D3DFMT_UYVY,             kRgb,        16,  0,     0,  8,  8,  8,  0},
    {D3DFMT_R8G8_B8G8,        kRgb,        16,  0,     0,  8,  8,  8,  0},
    {D3DFMT_YUY2,             kRgb,        16,  0,     0,  8,  8,  8,  0},
    {D3DFMT_G8R8_G8B8,        kRgb,        16,  0,     0,  8,  8,  8,  0},
    {D3DFMT_DXT1,             kRgb,        16,  0,     1,  5,  6,  5,  0},
    {D3DFMT_DXT2,             kRgb,        16,  0,     4,  5,  6,  5,  0},
    {D3DFMT_DXT3,             kRgb,        16,  0,     4,  5,  6,  5,  0},
    {D3DFMT_DXT4,             kRgb,        16,  0,     8,  5,  6,  5,  0},
    {D3DFMT_DXT5,             kRgb,        16,  0,     8,  5,  6,  5,  0},
    {D3DFMT_D16_LOCKABLE,     kDepth,      16,  1,     0,  0,  0,  16, 1},
    {D3DFMT_D32F_LOCKABLE,    kDepth,      32,  1,     0,  0,  0,  32, 0},
    {D3DFMT_D32,              kDepth,      32,  0,     0,  0,  0,  32, 1},
    {D3DFMT_D15S1,            kDepth,      16,  0,     0,  0,  1,  15, 1},
    {D3DFMT_D24S8,            kDepth,      32,  0,     0,  0,  8,  24, 1},
    {D3DFMT_D16,              kDepth,      16,  0,     0,  0,  0,  16, 1},
    {D3DFMT_D24X8,            kDepth,      32,  0,     0,  0,  0,  24, 1},
    {D3DFMT_D24X4S4,          kDepth,      32,  0,     0,  0,  4,  24, 1},
    {D3DFMT_D24FS8,           kDepth,      32,  0,     0,  0,  8,  24, 0},
    {D3DFMT_R16F,             kRgb,        16,  0,     0,  16, 0,  0,  0},
    {D3DFMT_G16R16F,          kRgb,        32,  0,     0,  16, 16, 0,  0},
    {D3DFMT_A16B16G16R16F,    kRgb,        64,  0,     16, 16, 16, 16, 0},
    {D3DFMT_R32F,             kRgb,        32,  0,     0,  32, 0,  0,  0},
    {D3DFMT_G32R32F,          kRgb,        64,  0,     0,  32, 32, 0,  0},
    {D3DFMT_A32B32G32R32F,    kRgb,        128, 0,     32, 32, 32, 32, 0},
    {D3DFMT_AL16,             kLuminance,  32,  0,     16, 16, 16, 16, 0},
    {D3DFMT_R16,              kRgb,        48,  0,     0,  16, 16, 16, 0},
};
// clang-format on

static_assert(std::size(kTable) == 57);

// Returned for every code the table lacks, so lookups never yield null. It describes a 32-bit,
// 8-bit-per-channel colour format that is never substitutable. Its format is D3DFMT_UNKNOWN, so
// row.format differs from the argument on a miss, except when D3DFMT_UNKNOWN itself was asked for.
constexpr PixelFormatInfo kFallback = {D3DFMT_UNKNOWN, kRgb, 32, 0, 8, 8, 8, 8, 0};

} // namespace

// Linear scan of the 57 rows, returning the first row whose code matches. Codes are unique, so
// that row is the only match. The reference points into static storage and stays valid for the
// life of the program.
const PixelFormatInfo& GetPixelFormatInfo(D3DFORMAT format)
{
    for (const PixelFormatInfo& row : kTable)
        if (row.format == format)
            return row;
    return kFallback;
}

// The static array itself, in table order, so callers see the same rows and addresses that
// GetPixelFormatInfo returns.
std::span<const PixelFormatInfo> pixelFormatTable() { return kTable; }

bool isBlockCompressed(D3DFORMAT format)
{
    // Decided by code, not by the table. The DXT rows' bitsPerPixel of 16 is a matching value, not
    // the storage size.
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

UINT blockBytes(D3DFORMAT format)
{
    if (!isBlockCompressed(format))
        return 0;
    // For example, DXT1 gives 8 bytes for 16 pixels, which is 4 bits per pixel, and DXT3 gives 16.
    // Any other code, pair formats included, gives 0.
    return format == D3DFMT_DXT1 ? 8 : 16;
}

bool isPairFormat(D3DFORMAT format)
{
    // Also decided by code alone, independent of the table rows.
    return format == D3DFMT_YUY2 || format == D3DFMT_UYVY || format == D3DFMT_R8G8_B8G8 || format == D3DFMT_G8R8_G8B8;
}

} // namespace quillon
