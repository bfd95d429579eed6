// Any bytes through the DDS reader: it must refuse cleanly or give records
// that all lie within the bytes it was given (it never copies, so it reads
// the same whether or not pixels are asked for).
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
    DecodedImage image;
    if (FAILED(ReadDds(image, data, static_cast<UINT>(size), true)))
        return 0;
    // Every level of every face: its bytes inside the input, its last byte read.
    unsigned sum = 0, records = 0;
    for (const DecodedImage* face = &image; face != nullptr; face = face->nextFace.get()) {
        for (const DecodedImage* level = face; level != nullptr; level = level->nextLevel.get()) {
            const auto* first = static_cast<const std::uint8_t*>(level->pixels);
            const std::uint64_t bytes = static_cast<std::uint64_t>(level->slicePitch) * level->depth;
            if (first < data || bytes > static_cast<std::uint64_t>(data + size - first) || ++records > 6 * 33)
                std::abort();
            if (bytes > 0)
                sum += static_cast<const volatile std::uint8_t*>(level->pixels)[bytes - 1];
            if (level->palette != nullptr &&
                (reinterpret_cast<const std::uint8_t*>(level->palette) < data ||
                 reinterpret_cast<const std::uint8_t*>(level->palette + 256) > data + size))
                std::abort();
        }
    }
    return static_cast<int>(sum & 0);
}
