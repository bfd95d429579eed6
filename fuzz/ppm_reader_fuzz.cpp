// Any bytes through the PPM reader, with and without decoding (which read
// the same way): it must fail cleanly or give a record whose pixels can all
// be read, the same both times.
#include "image_limit.h"
#include "texture/decoded_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX)
        return 0;
    DecodedImage header;
    const HRESULT described = ReadPpm(header, data, static_cast<UINT>(size), false);
    DecodedImage image;
    const HRESULT decoded = ReadPpm(image, data, static_cast<UINT>(size), true);
    if (described != decoded)
        std::abort();
    if (FAILED(decoded))
        return 0;
    const std::size_t bytes = static_cast<std::size_t>(image.rowPitch) * image.height;
    if (image.format != D3DFMT_X8R8G8B8 || image.rowPitch != image.width * 4 || image.pixels == nullptr ||
        std::memcmp(image.pixels, header.pixels, bytes) != 0)
        std::abort();
    return 0;
}
