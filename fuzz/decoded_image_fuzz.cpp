// Any bytes through the image readers: decoding must fail cleanly or give a
// record whose pixels can all be read.
#include "image_limit.h"
#include "pixel/format_table.h"
#include "texture/decoded_image.h"

#include <cstdint>
#include <cstdlib>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX)
        return 0;
    D3DXIMAGE_INFO info;
    {
        DecodedImage header;
        if (FAILED(header.Load(data, static_cast<UINT>(size), &info, false)))
            return 0;
    }
    DecodedImage image;
    if (FAILED(image.Load(data, static_cast<UINT>(size), &info, true)))
        return 0;
    // Touch the last byte of every row, so a short allocation shows; rows
    // borrowed from the file need not carry their padding. DXT rows are
    // rows of blocks, and DDS files lend every level whole.
    const bool blocks = isBlockCompressed(image.format);
    const UINT rows = blocks ? (image.height + 3) / 4 : image.height;
    const std::size_t row_bytes =
        image.ownedPixels || blocks || isPairFormat(image.format)
            ? image.rowPitch
            : (static_cast<std::size_t>(image.width) * GetPixelFormatInfo(image.format).bitsPerPixel + 7) / 8;
    const auto* pixels = static_cast<const volatile std::uint8_t*>(image.pixels);
    unsigned sum = 0;
    for (UINT y = 0; y < rows && row_bytes > 0; ++y)
        sum += pixels[static_cast<std::size_t>(y) * image.rowPitch + row_bytes - 1];
    return static_cast<int>(sum & 0);
}
