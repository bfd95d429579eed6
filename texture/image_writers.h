// Writers of the flat image file types: each takes 32-bit pixels in the
// A8R8G8B8 layout, rows top first, and stores the nearest form its type
// holds, keeping alpha where the type can. Each tells the file's size
// first, so the caller can allocate it and report a shortage, then writes
// exactly that many bytes.
#pragma once

#include <win32/types.h>

#include <cstddef>

namespace quillon {

struct FlatImage {
    const BYTE* pixels; // A8R8G8B8, rows top first
    UINT width, height, rowPitch;
    bool alpha; // the alpha channel carries something
    bool grey;  // the picture has no colour (red, green and blue are equal)
};

// A bitmap (with its file header) or a bare DIB: 32 bits a pixel with alpha,
// else 24; rows bottom first, padded to four bytes.
std::size_t BmpBytes(const FlatImage& image, bool file_header);
void WriteBmp(const FlatImage& image, bool file_header, BYTE* out);
// Uncompressed true colour, 32 bits with alpha (8 alpha bits), else 24; rows
// top first.
std::size_t TgaBytes(const FlatImage& image);
void WriteTga(const FlatImage& image, BYTE* out);
// 8-bit grey or RGB, with alpha or without, through libpng. *out is a block of the
// library's heap (heapFree). E_OUTOFMEMORY.
HRESULT WritePng(const FlatImage& image, BYTE** out, std::size_t* size);
// Baseline JPEG of the given quality (1 to 100) through libjpeg; no alpha.
// *out is allocated by libjpeg (free). E_OUTOFMEMORY.
HRESULT WriteJpeg(const FlatImage& image, int quality, unsigned char** out, unsigned long* size);
// "P6" with a maximum of 255; no alpha.
std::size_t PpmBytes(const FlatImage& image);
void WritePpm(const FlatImage& image, BYTE* out);

} // namespace quillon
