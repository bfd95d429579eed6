// The fuzz targets that read images keep every input cheap: pictures of at
// most 65,536 pixels (256 x 256), where the library allows 64 M. A few
// hundred bytes may rightly claim any size up to the limit, and inputs that
// only measure the allocator would slow a campaign to a crawl.
#pragma once

#include "texture/decoded_image.h"

#include <cstdint>

inline constexpr std::uint64_t kFuzzImagePixels = 1u << 16;

inline void limitImagesForFuzzing()
{
    static const bool limited = (quillon::setImagePixelLimit(kFuzzImagePixels), true);
    (void)limited;
}
