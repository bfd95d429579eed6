// A photograph-like picture for tests and benchmarks: smooth shapes with
// fine noise, so it compresses and filters like a photograph, and with four
// channels a soft-edged ellipse of alpha.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

// width x height pixels of `channels` bytes (3 RGB, 4 RGBA), rows packed.
std::vector<std::uint8_t> photoSamples(int width, int height, int channels);

} // namespace quillon
