// Makes PNG files in memory for the tests and benchmarks, with the same
// library the reader uses.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

// samples: width x height pixels of `channels` bytes each (3 RGB, 4 RGBA),
// rows packed. The library's default compression; 8 bits per sample. Empty
// when libpng refuses.
std::vector<std::uint8_t> writePng(int width, int height, int channels, const std::uint8_t* samples);

} // namespace quillon
