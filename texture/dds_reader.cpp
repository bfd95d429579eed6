// The DDS reader: flat textures, cube maps and volumes in any format of its
// table, with every stored level of every face. Nothing is copied: each
// record points into the caller's bytes, so every size and offset is
// checked against them first, in 64 bits.
#include "base/refusal.h"
#include "pixel/format_table.h"
#include "texture/dds_format.h"
#include "texture/decoded_image.h"

#include <algorithm>
#include <bit>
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

DWORD field(const BYTE* file, std::size_t at)
{
    DWORD v;
    std::memcpy(&v, file + at, 4);
    return v;
}

// The levels of a full chain from these sizes: no file needs more.
UINT fullChain(UINT width, UINT height, UINT depth)
{
    return std::max(1u, static_cast<UINT>(std::bit_width(std::max({width, height, depth}))));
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
    const D3DFORMAT format = matchDdsFormat(file + 76);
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
            ddsLevelLayout(format, width, height, row_bytes, rows);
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
