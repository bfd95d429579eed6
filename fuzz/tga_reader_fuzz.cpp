// Any bytes through the TGA reader, with and without decoding: it must fail
// cleanly or give a record whose pixels (and palette) can all be read, and a
// file it decodes must also be one it can describe, with the same size.
#include "image_limit.h"
#include "texture/decoded_image.h"

#include <cstdint>
#include <cstdlib>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX)
        return 0;
    DecodedImage header;
    const HRESULT described = ReadTga(header, data, static_cast<UINT>(size), false);
    DecodedImage image;
    if (FAILED(ReadTga(image, data, static_cast<UINT>(size), true)))
        return 0;
    if (FAILED(described) || header.width != image.width || header.height != image.height ||
        header.rowPitch != image.rowPitch || image.pixels == nullptr ||
        (image.format == D3DFMT_P8) != (image.palette != nullptr))
        std::abort();
    // Touch the first and last byte of every row, so a short allocation, or
    // borrowed pixels past the caller's bytes, show.
    const auto* pixels = static_cast<const volatile std::uint8_t*>(image.pixels);
    unsigned sum = 0;
    for (UINT y = 0; y < image.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * image.rowPitch;
        sum += pixels[row] + pixels[row + image.rowPitch - 1];
    }
    if (image.palette != nullptr)
        sum += static_cast<const volatile PALETTEENTRY*>(image.palette)[255].peFlags;
    return static_cast<int>(sum & 0);
}
