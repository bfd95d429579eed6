/*
 * Builds the picture pixel by pixel from sine and cosine bands over coordinates scaled to 0..1,
 * plus noise from a generator with a fixed seed, so equal sizes always give equal bytes. A fourth
 * channel, when asked for, holds alpha fading out around a centred ellipse.
 */
#include "testing/photo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

namespace quillon {

std::vector<std::uint8_t> photoSamples(int width, int height, int channels)
{
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * channels);
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            std::uint8_t* px = &samples[(static_cast<std::size_t>(y) * width + x) * channels];
            // Noise of -3..3 levels, the same for every channel of one pixel.
            const int noise = static_cast<int>(rng() % 7) - 3;
            auto level = [&](double t) { return static_cast<std::uint8_t>(std::clamp(t * 255.0 + noise, 0.0, 255.0)); };
            px[0] = level(0.5 + 0.4 * std::sin(9.0 * u + 4.0 * v));
            px[1] = level(0.5 + 0.4 * std::cos(7.0 * v - 3.0 * u * u));
            px[2] = level(u * (1.0 - v));
            if (channels == 4) {
                // r is 1 on an ellipse with half-axes 0.45 and 0.4; alpha is full up to r 0.7 and
                // 0 from r 1.2.
                const double r = std::hypot((u - 0.5) / 0.45, (v - 0.5) / 0.4);
                px[3] = level(std::clamp((1.2 - r) * 2.0, 0.0, 1.0));
            }
        }
    }
    return samples;
}

} // namespace quillon
