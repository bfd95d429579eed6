// Sines and cosines of four single-precision values at once, the kernel of
// the SSE rotation builders. Accurate while |x| * 2/pi stays below 2^22.
#pragma once

namespace quillon {

// in, sines and cosines each point to four floats on a 16-byte boundary.
void SinCos4(const float* in, float* sines, float* cosines);

} // namespace quillon
