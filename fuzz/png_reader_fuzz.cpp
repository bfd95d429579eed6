// Any bytes through the PNG reader, with and without decoding: it must fail
// cleanly (libpng's errors jump back through it) or give a record whose rows
// all lie in memory it owns, and a file it decodes must also be one it can
// describe, with the same size and format.
#include "image_limit.h"
#include "texture/decoded_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

using namespace quillon;

#if defined(QUILLON_LIBFUZZER)
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Nearly every mutation lands inside a chunk and breaks its CRC, which
// libpng checks before it reads the contents. Put the CRCs of the chunks
// right again after most mutations, so that they reach the contents; leave
// them as they are after a few, so that bad CRCs are read too.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 8 == 0)
        return size;
    // After the eight-byte signature: length, type, contents, CRC of type and contents.
    for (std::size_t at = 8; size >= 12 && at <= size - 12;) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
        if (length > size - 12 - at)
            break;
        const uLong crc = crc32(crc32(0, nullptr, 0), data + at + 4, length + 4);
        std::uint8_t* stored = data + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            stored[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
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
