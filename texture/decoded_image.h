// The in-memory form of an image file: its pixels, an optional palette, its
// size, and for files that carry them further mip levels and cube faces as
// linked records. The image readers fill it; texture creation and the
// file-based loaders read it.
#pragma once

#include <d3dx/image_info.h>

#include "base/heap.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillon {

struct DecodedImage {
    // Tries the readers in their fixed order until one accepts the bytes and
    // fills this (empty) record. info may be null; with info null and
    // decode_pixels false nothing is read. info is written only on success.
    HRESULT Load(const void* data, UINT size, D3DXIMAGE_INFO* info, bool decode_pixels);

    // Pixel memory of the record's own: bytes on the library's heap, with
    // pixels pointing at it. False when the heap refuses.
    bool AllocatePixels(std::size_t bytes);

    D3DFORMAT format = D3DFMT_UNKNOWN;
    void* pixels = nullptr;          // the top row: in ownedPixels, or in the caller's bytes
    PALETTEENTRY* palette = nullptr; // 256 entries, or null: in ownedPalette, or in the caller's bytes
    UINT width = 0;
    UINT height = 0;
    UINT depth = 0;
    D3DBOX box = {};
    UINT rowPitch = 0;   // between rows of 4 x 4 blocks for DXT
    UINT slicePitch = 0; // 0 for flat images
    D3DRESOURCETYPE resourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    std::unique_ptr<DecodedImage> nextLevel;
    std::unique_ptr<DecodedImage> nextFace;

    // What the record allocated; empty when it borrows the caller's bytes.
    std::unique_ptr<BYTE[], HeapDeleter> ownedPixels;
    std::unique_ptr<PALETTEENTRY[], HeapDeleter> ownedPalette;
};

// The format callers see: the readers' own AL16 and R16 report as A8L8 and R8G8B8.
D3DFORMAT ReportedFormat(D3DFORMAT format);

// The readers. Each is given an empty record and returns S_OK or a failure
// (E_FAIL for data it does not accept, E_OUTOFMEMORY). On success it has set
// format, sizes and pitches, and with decode_pixels the pixels (and the
// palette of palettised formats); on failure it may leave memory attached,
// which goes with the record.
// JPEG images of more than kMaxJpegPixels pixels (an area of 8192 x 8192) are
// refused, and so are streams of more than kMaxJpegScans scans: every scan of
// a progressive stream passes over the whole image, so a small file of many
// scans could demand minutes. Encoders write about ten.
inline constexpr std::uint64_t kMaxJpegPixels = 8192ull * 8192ull;
inline constexpr int kMaxJpegScans = 256;
HRESULT ReadJpeg(DecodedImage& image, const void* data, UINT size, bool decode_pixels);

} // namespace quillon
