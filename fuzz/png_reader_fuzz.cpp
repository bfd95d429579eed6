// Any bytes through the PNG reader, with and without decoding: it must fail
// cleanly (libpng's errors jump back through it) or give a record whose rows
// all lie in memory it owns, and a file it decodes must also be one it can
// describe, with the same size and format.
#include "texture/decoded_image.h"

#include <cstdint>
#include <cstdlib>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    DecodedImage header;
    const HRESULT described = ReadPng(header, data, static_cast<UINT>(size), false);
    DecodedImage image;
    if (FAILED(ReadPng(image, data, static_cast<UINT>(size), true)))
        return 0;
    if (FAILED(described) || header.width != image.width || header.height != image.height ||
        header.format != image.format || header.rowPitch != image.rowPitch || image.pixels == nullptr ||
        image.ownedPixels.get() != image.pixels || (image.format == D3DFMT_P8) != (image.palette != nullptr))
        std::abort();
    // Touch the last byte of every row, so a short allocation shows.
    const auto* pixels = static_cast<const volatile std::uint8_t*>(image.pixels);
    unsigned sum = 0;
    for (UINT y = 0; y < image.height; ++y)
        sum += pixels[static_cast<std::size_t>(y) * image.rowPitch + image.rowPitch - 1];
    if (image.palette != nullptr)
        sum += static_cast<const volatile PALETTEENTRY*>(image.palette)[255].peFlags;
    return static_cast<int>(sum & 0);
}
