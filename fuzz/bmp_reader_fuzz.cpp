// Any bytes through the bitmap readers, as a file and as a bare bitmap, with
// and without decoding: each must refuse cleanly or give a record whose
// rows all lie in memory it owns or in the bytes it was given.
#include "image_limit.h"
#include "pixel/format_table.h"
#include "texture/decoded_image.h"

#include <cstdint>

using namespace quillon;

namespace {

unsigned touchRows(const DecodedImage& image, const std::uint8_t* data, std::size_t size)
{
    const std::size_t row_bytes =
        (static_cast<std::size_t>(image.width) * GetPixelFormatInfo(image.format).bitsPerPixel + 7) / 8;
    const auto* pixels = static_cast<const volatile std::uint8_t*>(image.pixels);
    unsigned sum = 0;
    for (UINT y = 0; y < image.height && row_bytes > 0; ++y)
        sum += pixels[static_cast<std::size_t>(y) * image.rowPitch + row_bytes - 1];
    // Borrowed rows lie within the input.
    if (!image.ownedPixels && image.pixels != nullptr) {
        const auto* first = static_cast<const std::uint8_t*>(image.pixels);
        if (first < data || first + (image.height - 1ull) * image.rowPitch + row_bytes > data + size)
            __builtin_trap();
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX)
        return 0;
    unsigned sum = 0;
    for (auto reader : {&ReadBmp, &ReadDib}) {
        DecodedImage header;
        if (FAILED(reader(header, data, static_cast<UINT>(size), false)))
            continue;
        DecodedImage image;
        if (SUCCEEDED(reader(image, data, static_cast<UINT>(size), true)))
            sum += touchRows(image, data, size);
    }
    return static_cast<int>(sum & 0);
}
