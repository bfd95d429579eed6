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

// The one limit on the images a file can make a reader allocate or describe,
// shared by every reader: more than kMaxImagePixels pixels (an area of
// 8192 x 8192, in any shape), more than kMaxImageBytes bytes of pixels, or
// more pixels than the file's data could fill are refused, so that a few
// bytes claiming a huge size cost nothing. Load then says D3DXERR_INVALIDDATA.
inline constexpr std::uint64_t kMaxImagePixels = 8192ull * 8192ull;
inline constexpr std::uint64_t kMaxImageBytes = 1ull << 30;
// Lowers (or restores) the pixel limit for the whole process: fuzz targets
// keep each input cheap with it. Never above kMaxImagePixels.
void setImagePixelLimit(std::uint64_t pixels);

// For data that can fill any size (the JPEG stream's; its scans are bounded).
inline constexpr std::uint64_t kFillsAnySize = UINT64_MAX;

// True when width x height x depth pixels, stored as height x depth rows of
// row_bytes (computed by the caller from the width in 64 bits), are within
// the limit and no more than fillable_pixels, the most the data could fill;
// bytes (may be null) receives the rows' total. A refusal is traced as the
// reader's.
bool imageWithinLimit(const char* reader, UINT width, UINT height, UINT depth, std::uint64_t row_bytes,
                      std::uint64_t fillable_pixels, std::size_t* bytes);

// JPEG streams of more than kMaxJpegScans scans are refused: every scan of a
// progressive stream passes over the whole image, so a small file of many
// scans could demand minutes. Encoders write about ten.
inline constexpr int kMaxJpegScans = 256;

// The readers. Each is given an empty record and returns S_OK or a failure
// (E_FAIL for data it does not accept, E_OUTOFMEMORY). On success it has set
// format, sizes and pitches, and with decode_pixels the pixels (and the
// palette of palettised formats); on failure it may leave memory attached,
// which goes with the record.
HRESULT ReadJpeg(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
HRESULT ReadPng(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
// A bitmap file, and the bare device-independent bitmap without its file
// header (the form bitmap resources take).
HRESULT ReadBmp(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
HRESULT ReadDib(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
HRESULT ReadTga(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
// Flat, cube and volume files with all their levels; nothing is copied, so
// the records point into data, decode_pixels or not.
HRESULT ReadDds(DecodedImage& image, const void* data, UINT size, bool decode_pixels);
// Always decodes the pixels, decode_pixels or not.
HRESULT ReadPpm(DecodedImage& image, const void* data, UINT size, bool decode_pixels);

} // namespace quillon
