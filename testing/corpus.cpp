/*
 * Helpers for tests that use the shared corpus: finding its folder from the build-time
 * QUILLON_CORPUS_DIR, loading files whole, and decoding PNGs through libpng's simplified API.
 */
#include "testing/corpus.h"

#include <png.h>

#include <fstream>
#include <iterator>

namespace quillon {

std::optional<std::filesystem::path> corpusDirectory()
{
    const std::filesystem::path path = QUILLON_CORPUS_DIR;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing, and either way the
    // result is nothing.
    if (!std::filesystem::is_directory(path, error))
        return std::nullopt;
    return path;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

bool readPngArgb(const std::filesystem::path& path, std::vector<std::uint32_t>& pixels, unsigned& width,
                 unsigned& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // BGRA in memory is A8R8G8B8 as a little-endian value.
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    // A row stride of 0 means packed rows, so the buffer of width times height values fits
    // exactly.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

} // namespace quillon
