// Makes JPEG files in memory for the tests, with the same library the
// reader uses.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon_testing {

// samples: width x height pixels of `components` bytes each (1 grey, 3 RGB,
// 4 CMYK), rows packed.
std::vector<std::uint8_t> writeJpeg(int width, int height, int components, const std::uint8_t* samples,
                                    int quality = 95);

} // namespace quillon_testing
