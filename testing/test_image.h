// An image in memory for tests of the pixel paths: its bytes and the region
// describing them.
#pragma once

#include "pixel/image_region.h"

#include <vector>

namespace quillon {

struct TestImage {
    std::vector<BYTE> bytes;
    ImageRegion region;
};

// A width x height x depth image of one format, every byte `fill`, with the
// region covering all of it unless narrowed afterwards.
inline TestImage makeImage(D3DFORMAT format, UINT bytes_per_pixel, UINT width, UINT height = 1, UINT depth = 1,
                           BYTE fill = 0)
{
    TestImage image;
    const UINT row_pitch = width * bytes_per_pixel;
    const UINT slice_pitch = row_pitch * height;
    image.bytes.assign(static_cast<std::size_t>(slice_pitch) * depth, fill);
    const D3DBOX extent = {0, 0, width, height, 0, depth};
    image.region = describePixels(image.bytes.data(), format, row_pitch, slice_pitch, extent, extent);
    return image;
}

} // namespace quillon
