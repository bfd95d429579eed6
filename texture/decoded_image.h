// The in-memory form of an image file: its pixels, an optional palette, its
// size, and for files that carry them further mip levels and cube faces as
// linked records. The image readers fill it; texture creation and the
// file-based loaders read it.
#pragma once

#include "texture/image_info.h"

#include <cstdint>

struct DecodedImage {
    DecodedImage() = default;
    ~DecodedImage() { Destroy(); }
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Frees what the record owns, its further levels and faces included,
    // and leaves it empty.
    void Destroy();

    // Tries the readers in their fixed order until one accepts the bytes.
    // info may be null; with info null and decodePixels 0 nothing is read.
    HRESULT Load(const void* data, UINT size, D3DXIMAGE_INFO* info, BOOL decode_pixels);

    D3DFORMAT format = D3DFMT_UNKNOWN;
    void* pixels = nullptr;          // the top row; may point into the caller's bytes
    PALETTEENTRY* palette = nullptr; // 256 entries, or null
    UINT width = 0;
    UINT height = 0;
    UINT depth = 0;
    D3DBOX box = {};
    UINT rowPitch = 0;               // between rows of 4 x 4 blocks for DXT
    UINT slicePitch = 0;             // 0 for flat images
    BOOL ownsPixels = FALSE;
    BOOL ownsPalette = FALSE;
    BOOL decodePixels = FALSE;
    D3DRESOURCETYPE resourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    DecodedImage* nextLevel = nullptr;
    DecodedImage* nextFace = nullptr;

private:
    void releaseAttachments();
};

// The format callers see: the readers' own AL16 and R16 report as A8L8 and R8G8B8.
D3DFORMAT ReportedFormat(D3DFORMAT format);

// The readers. Each returns S_OK or a failure (E_FAIL for data it does not
// accept, E_OUTOFMEMORY), may leave memory attached on failure (Load frees
// it), and sets format, sizes and pitches, and the pixels when asked.
// JPEG images of more than kMaxJpegPixels pixels (8192 x 8192) are refused.
inline constexpr std::uint64_t kMaxJpegPixels = 8192ull * 8192ull;
HRESULT ReadJpeg(DecodedImage& image, const void* data, UINT size);
