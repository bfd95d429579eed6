// The DDS reader: flat textures, cube maps and volumes in any format of its
// table, with every stored level of every face. Nothing is copied: each
// record points into the caller's bytes, so every size and offset is
// checked against them first, in 64 bits.
#include "base/refusal.h"
#include "pixel/format_table.h"
#include "texture/decoded_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace quillon {

namespace {

constexpr DWORD kHeaderBytes = 4 + 124;
constexpr DWORD kPaletteBytes = 256 * 4;

constexpr DWORD kDepthFlag = 0x800000; // the file is a volume texture
constexpr DWORD kFaceBits = 0xFC00;    // the six cube faces, +X to -Z

constexpr DWORD kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kPaletteIndexed8 = 0x20, kRgb = 0x40, kZBuffer = 0x400,
                kLuminance = 0x20000, kBumpLuminance = 0x40000, kBumpDuDv = 0x80000;

// A stored pixel format and the Direct3D format it reads as.
struct DdsFormat {
    D3DFORMAT format;
    DWORD flags, fourCC, bits, red, green, blue, alpha;
};

constexpr DWORD fourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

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
    {D3DFMT_UYVY,          kFourCC, fourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0},
    {D3DFMT_R8G8_B8G8,     kFourCC, fourCC('R', 'G', 'B', 'G'), 0, 0, 0, 0, 0},
    {D3DFMT_YUY2,          kFourCC, fourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0},
    {D3DFMT_G8R8_G8B8,     kFourCC, fourCC('G', 'R', 'G', 'B'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT1,          kFourCC, fourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT2,          kFourCC, fourCC('D', 'X', 'T', '2'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT3,          kFourCC, fourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT4,          kFourCC, fourCC('D', 'X', 'T', '4'), 0, 0, 0, 0, 0},
    {D3DFMT_DXT5,          kFourCC, fourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0},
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

DWORD field(const BYTE* file, std::size_t at)
{
    DWORD v;
    std::memcpy(&v, file + at, 4);
    return v;
}

// The table's format for a file's pixel format, or D3DFMT_UNKNOWN. Flags
// must be equal (a file with the FourCC bit counts as that bit alone); the
// other fields are compared where the flags say they mean something.
D3DFORMAT matchFormat(const BYTE* file)
{
    if (field(file, 76) != 32)
        return D3DFMT_UNKNOWN;
    DWORD flags = field(file, 80);
    if (flags & kFourCC)
        flags = kFourCC;
    const DWORD four_cc = field(file, 84), bits = field(file, 88), red = field(file, 92), green = field(file, 96),
                blue = field(file, 100), alpha = field(file, 104);
    for (const DdsFormat& row : kFormats) {
        if (row.flags != flags)
            continue;
        if ((flags & 0x4) && row.fourCC != four_cc)
            continue;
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
    return D3DFMT_UNKNOWN;
}

// Bytes of a row (of a row of blocks) and the number of such rows, in 64
// bits: a level may claim any 32-bit size.
void levelLayout(D3DFORMAT format, UINT width, UINT height, std::uint64_t& row_bytes, std::uint64_t& rows)
{
    if (isBlockCompressed(format)) {
        row_bytes = (static_cast<std::uint64_t>(width) + 3) / 4 * (format == D3DFMT_DXT1 ? 8 : 16);
        rows = (static_cast<std::uint64_t>(height) + 3) / 4;
    } else if (isPairFormat(format)) {
        row_bytes = (static_cast<std::uint64_t>(width) + 1) / 2 * 4;
        rows = height;
    } else {
        row_bytes = static_cast<std::uint64_t>(GetPixelFormatInfo(format).bitsPerPixel / 8) * width;
        rows = height;
    }
}

// The levels of a full chain from these sizes: no file needs more.
UINT fullChain(UINT width, UINT height, UINT depth)
{
    UINT largest = std::max({width, height, depth}), levels = 1;
    while (largest > 1) {
        largest /= 2;
        ++levels;
    }
    return levels;
}

} // namespace

HRESULT ReadDds(DecodedImage& image, const void* data, UINT size, bool)
{
    const auto* file = static_cast<const BYTE*>(data);
    if (size < kHeaderBytes || std::memcmp(file, "DDS ", 4) != 0)
        return E_FAIL;
    const bool volume = (field(file, 8) & kDepthFlag) != 0;
    const UINT top_height = field(file, 12), top_width = field(file, 16);
    const UINT top_depth = volume ? std::max<DWORD>(field(file, 24), 1) : 1;
    if (top_width == 0 || top_height == 0)
        return refuse(E_FAIL, "DDS: an image of %u x %u pixels", top_width, top_height);
    const DWORD face_bits = field(file, 112) & kFaceBits;
    if (face_bits != 0 && face_bits != kFaceBits)
        return refuse(E_FAIL, "DDS: a cube map of some faces only (0x%lX)", static_cast<unsigned long>(face_bits));
    const UINT faces = face_bits != 0 ? 6 : 1;
    const D3DFORMAT format = matchFormat(file);
    if (format == D3DFMT_UNKNOWN)
        return refuse(E_FAIL, "DDS: a pixel format the library does not read");
    // A claim past the full chain (up to 4 billion levels) would only repeat
    // the last level; the chain stops there.
    const UINT levels =
        std::min<UINT>(std::max<DWORD>(field(file, 28), 1), fullChain(top_width, top_height, top_depth));

    std::uint64_t at = kHeaderBytes;
    PALETTEENTRY* palette = nullptr;
    if (format == D3DFMT_P8 || format == D3DFMT_A8P8) {
        if (size - at < kPaletteBytes)
            return refuse(E_FAIL, "DDS: the palette is missing");
        palette = reinterpret_cast<PALETTEENTRY*>(const_cast<BYTE*>(file + at));
        at += kPaletteBytes;
    }
    // The shared limit on the pixels a file may describe; the bytes of every
    // level are checked against the data below.
    if (!imageWithinLimit("DDS", top_width, top_height, top_depth, 0, kFillsAnySize, nullptr))
        return E_FAIL;

    DecodedImage* face = &image;
    for (UINT f = 0; f < faces; ++f) {
        if (f > 0) {
            face->nextFace.reset(new (std::nothrow) DecodedImage);
            if (!face->nextFace)
                return E_OUTOFMEMORY;
            face = face->nextFace.get();
        }
        UINT width = top_width, height = top_height, depth = top_depth;
        DecodedImage* level = face;
        for (UINT l = 0; l < levels; ++l) {
            if (l > 0) {
                level->nextLevel.reset(new (std::nothrow) DecodedImage);
                if (!level->nextLevel)
                    return E_OUTOFMEMORY;
                level = level->nextLevel.get();
            }
            std::uint64_t row_bytes = 0, rows = 0;
            levelLayout(format, width, height, row_bytes, rows);
            const std::uint64_t slice = row_bytes * rows, bytes = slice * depth;
            if (bytes > size - at || row_bytes > UINT32_MAX)
                return refuse(E_FAIL, "DDS: face %u level %u needs %llu bytes; %llu remain", f, l,
                              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(size - at));
            level->format = format;
            level->width = width;
            level->height = height;
            level->depth = depth;
            level->rowPitch = static_cast<UINT>(row_bytes);
            level->slicePitch = static_cast<UINT>(slice);
            level->pixels = const_cast<BYTE*>(file + at);
            level->palette = palette;
            level->resourceType = volume       ? D3DRTYPE_VOLUMETEXTURE
                                  : faces == 6 ? D3DRTYPE_CUBETEXTURE
                                               : D3DRTYPE_TEXTURE;
            level->fileFormat = D3DXIFF_DDS;
            at += bytes;
            width = std::max<UINT>(width / 2, 1);
            height = std::max<UINT>(height / 2, 1);
            depth = std::max<UINT>(depth / 2, 1);
        }
    }
    return S_OK;
}

} // namespace quillon
