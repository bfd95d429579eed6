// The shared corpus of real files (BMP Suite, PngSuite) that lies beside a
// checkout on the project's own machines but not in a user's clone, and the
// reference pictures that come with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The corpus folder, or nothing when this checkout has none beside it.
std::optional<std::filesystem::path> corpusDirectory();

// A file's bytes in a buffer of exactly their length (so that the sanitizers
// see any read past the end); empty when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

// A PNG file decoded by libpng to A8R8G8B8 values, rows top down. False when
// libpng cannot read it.
bool readPngArgb(const std::filesystem::path& path, std::vector<std::uint32_t>& pixels, unsigned& width,
                 unsigned& height);

} // namespace quillon
