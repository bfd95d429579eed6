/*
 * Translates DDS pixel-format records to D3D formats and back, and sizes each level's data.
 * matchDdsFormat reads the 32-byte record's fields at fixed 4-byte offsets and scans one ordered
 * table for the first row that agrees. ddsFormatOf finds a format's row in that same table.
 * ddsLevelLayout gives bytes per row and row count, counting blocks of four rows for compressed
 * formats and two-pixel groups for pair formats.
 */
#include "texture/dds_format.h"

#include "pixel/format_table.h"

#include <cstring>
#include <iterator>

namespace quillon {

namespace {

// Bits of the record's flags field. A table row names the exact combination of these bits it
// requires.
constexpr DWORD kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kPaletteIndexed8 = 0x20, kRgb = 0x40, kZBuffer = 0x400,
                kLuminance = 0x20000, kBumpLuminance = 0x40000, kBumpDuDv = 0x80000;

// Searched in this order; the first row that matches gives the format. The
// two 10-bit rows name the formats as files written with these masks have
// always read back, though the masks suggest the other order.
// clang-format off
constexpr DdsFormat kFormats[] = {
    {D3DFMT_R8G8B8,        kRgb,                              0, 24, 0xFF0000,   0xFF00,     0xFF,     0},
    {D3DFMT_A8R8G8B8,      kAlphaPixels | kRgb,               0, 32, 0xFF0000,   0xFF00,     0xFF,     0xFF000000},
    {D3DFMT_X8R8G8B8,      kRgb,                              0, 32, 0xFF0000,   0xFF00,     0xFF,     0},
    {D3DFMT_R5G6B5,        kRgb,                              0, 16, 0xF800,     0x7E0,      0x1F,     0},
    {D3DFMT_X1R5G5B5,      kRgb,                              0, 16, 0x7C00,     0x3E0,      0x1F,     0},
    {D3DFMT_A1R5G5B5,      kAlphaPixels | kRgb,               0, 16, 0x7C00,     0x3E0,      0x1F,     0x8000},
    {D3DFMT_A4R4G4B4,      kAlphaPixels | kRgb,               0, 16, 0xF00,      0xF0,       0xF,      0xF000},
    {D3DFMT_R3G3B2,        kRgb,                              0, 8,  0xE0,       0x1C,       0x3,      0},
    {D3DFMT_A8,            kAlpha,                            0, 8,  0,          0,          0,        0xFF},
    {D3DFMT_A8R3G3B2,      kAlphaPixels | kRgb,               0, 16, 0xE0,       0x1C,       0x3,      0xFF00},
    {D3DFMT_X4R4G4B4,      kRgb,                              0, 16, 0xF00,      0xF0,       0xF,      0},
    {D3DFMT_A2B10G10R10,   kAlphaPixels | kRgb,               0, 32, 0x3FF00000, 0xFFC00,    0x3FF,    0xC0000000},
    {D3DFMT_A8B8G8R8,      kAlphaPixels | kRgb,               0, 32, 0xFF,       0xFF00,     0xFF0000, 0xFF000000},
    {D3DFMT_X8B8G8R8,      kRgb,                              0, 32, 0xFF,       0xFF00,     0xFF0000, 0},
    {D3DFMT_G16R16,        kRgb,                              0, 32, 0xFFFF,     0xFFFF0000, 0,        0},
    {D3DFMT_A2R10G10B10,   kAlphaPixels | kRgb,               0, 32, 0x3FF,      0xFFC00,    0x3FF00000, 0xC0000000},
    {D3DFMT_A8P8,          kAlphaPixels | kPaletteIndexed8,   0, 16, 0,          0,          0,        0xFF00},
    {D3DFMT_P8,            kPaletteIndexed8,                  0, 8,  0,          0,          0,        0},
    {D3DFMT_L8,            kLuminance,                        0, 8,  0xFF,       0,          0,        0},
    {D3DFMT_A8L8,          kAlphaPixels | kLuminance,         0, 16, 0xFF,       0,          0,        0xFF00},
    {D3DFMT_A4L4,          kAlphaPixels | kLuminance,         0, 8,  0xF,        0,          0,        0xF0},
    {D3DFMT_L16,           kLuminance,                        0, 16, 0xFFFF,     0,          0,        0},
    {D3DFMT_V8U8,          kBumpDuDv,                         0, 16, 0xFF,       0xFF00,     0,        0},
    {D3DFMT_L6V5U5,        kBumpLuminance,                    0, 16, 0x1F,       0x3E0,      0xFC00,   0},
    {D3DFMT_X8L8V8U8,      kBumpLuminance,                    0, 32, 0xFF,       0xFF00,     0xFF0000, 0},
    {D3DFMT_Q8W8V8U8,      kBumpDuDv,                         0, 32, 0xFF,       0xFF00,     0xFF0000, 0xFF000000},
    {D3DFMT_V16U16,        kBumpDuDv,                         0, 32, 0xFFFF,     0xFFFF0000, 0,        0},
    {D3DFMT_A2W10V10U10,   kAlphaPixels | kBumpDuDv,          0, 32, 0x3FF00000, 0xFFC00,    0x3FF,    0xC0000000},
    {D3DFMT_UYVY,          kFourCC, makeFourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0},
    {D3DFMT_R8G8_B8G8,     kFourCC, makeFourCC('R', 'G', 'B', 'G'), 0, 0, 0, 0, 0},
    {D3DFMT_YUY2,          kFourCC, makeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0},
    {D3DFMT_G8R8_G8B8,     kFourCC, makeFourCC('G', 'R', 'G', 'B'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT1,          kFourCC, makeFourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT2,          kFourCC, makeFourCC('D', 'X', 'T', '2'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT3,          kFourCC, makeFourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT4,          kFourCC, makeFourCC('D', 'X', 'T', '4'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT5,          kFourCC, makeFourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0},
    {D3DFMT_D16_LOCKABLE,  kZBuffer,                          0, 16, 0,          0xFFFF,     0,        0},
    // These store the format's own number in the four-character field.
    {D3DFMT_D32F_LOCKABLE, kFourCC, D3DFMT_D32F_LOCKABLE, 0, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16,  kFourCC, D3DFMT_A16B16G16R16, 0, 0, 0, 0, 0},
    {D3DFMT_Q16W16V16U16,  kFourCC, D3DFMT_Q16W16V16U16, 0, 0, 0, 0, 0},
    {D3DFMT_R16F,          kFourCC, D3DFMT_R16F, 0, 0, 0, 0, 0},
    {D3DFMT_G16R16F,       kFourCC, D3DFMT_G16R16F, 0, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16F, kFourCC, D3DFMT_A16B16G16R16F, 0, 0, 0, 0, 0},
    {D3DFMT_R32F,          kFourCC, D3DFMT_R32F, 0, 0, 0, 0, 0},
    {D3DFMT_G32R32F,       kFourCC, D3DFMT_G32R32F, 0, 0, 0, 0, 0},
    {D3DFMT_A32B32G32R32F, kFourCC, D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0},
    {D3DFMT_CxV8U8,        kFourCC, D3DFMT_CxV8U8, 0, 0, 0, 0, 0},
};
// clang-format on
static_assert(std::size(kFormats) == 48);

// memcpy reads the 4 bytes without any alignment requirement, in the machine's byte order.
DWORD field(const BYTE* record, std::size_t at)
{
    DWORD v;
    std::memcpy(&v, record + at, 4);
    return v;
}

} // namespace

D3DFORMAT matchDdsFormat(const BYTE* record)
{
    // Only a record whose first field is 32 is matched. Any other value yields D3DFMT_UNKNOWN.
    if (field(record, 0) != 32)
        return D3DFMT_UNKNOWN;
    DWORD flags = field(record, 4);
    // With the four-character flag set, every other flag is dropped. A record flagged kFourCC |
    // kRgb therefore competes only with the kFourCC rows.
    if (flags & kFourCC)
        flags = kFourCC;
    const DWORD four_cc = field(record, 8), bits = field(record, 12), red = field(record, 16),
                green = field(record, 20), blue = field(record, 24), alpha = field(record, 28);
    // The first row that agrees wins, so table order decides between rows that would both match.
    for (const DdsFormat& row : kFormats) {
        // Flags must be equal, not merely overlapping. A record with kRgb alone never matches
        // A8R8G8B8, whose row requires kAlphaPixels | kRgb.
        if (row.flags != flags)
            continue;
        // 0x4 is kFourCC. None of the masks below contains it, so four-character rows are compared
        // on the code alone.
        if ((flags & 0x4) && row.fourCC != four_cc)
            continue;
        // Each mask selects the flags for which that field counts. Example: a kRgb record of 32
        // bits with masks FF0000, FF00, FF fails R8G8B8 on bits (24) and matches X8R8G8B8. Alpha
        // is not compared for it, because kRgb is outside the alpha mask.
        if ((flags & 0xC4462) && row.bits != bits)
            continue;
        if ((flags & 0xE4040) && row.red != red)
            continue;
        if ((flags & 0xC4440) && row.green != green)
            continue;
        if ((flags & 0xC4040) && row.blue != blue)
            continue;
        if ((flags & 0x80003) && row.alpha != alpha)
            continue;
        return row.format;
    }
    // A record that no row matches yields D3DFMT_UNKNOWN.
    return D3DFMT_UNKNOWN;
}

// The table is scanned linearly, and the first row with this format is returned. A format with no
// row gives nullptr.
const DdsFormat* ddsFormatOf(D3DFORMAT format)
{
    for (const DdsFormat& row : kFormats) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

// Both results are 64-bit, so width times bytes per unit cannot overflow 32 bits.
void ddsLevelLayout(D3DFORMAT format, UINT width, UINT height, std::uint64_t& row_bytes, std::uint64_t& rows)
{
    if (isBlockCompressed(format)) {
        // Widths and heights round up to whole 4x4 blocks. For example, width 5 gives 2 blocks
        // across, and height 1 still gives 1 row of blocks.
        row_bytes = (static_cast<std::uint64_t>(width) + 3) / 4 * blockBytes(format);
        rows = (static_cast<std::uint64_t>(height) + 3) / 4;
    } else if (isPairFormat(format)) {
        // Pair formats store two pixels in 4 bytes, rounding up. For example, width 5 gives 3
        // pairs, which is 12 bytes.
        row_bytes = (static_cast<std::uint64_t>(width) + 1) / 2 * 4;
        rows = height;
    } else {
        // Other formats take whole bytes per pixel times the width, with one row per pixel row.
        row_bytes = static_cast<std::uint64_t>(GetPixelFormatInfo(format).bitsPerPixel / 8) * width;
        rows = height;
    }
}

} // namespace quillon
