/*
 * Writes a 32-bit-per-pixel image, stored as bytes B, G, R, A in each pixel, as BMP, TGA or binary
 * PPM. Each format has a size function and a writer that must agree: the caller sizes a buffer
 * from BmpBytes, TgaBytes or PpmBytes, and the matching Write fills that many bytes. put16 and
 * put32 write multi-byte fields little-endian, and putRow drops the fourth byte when alpha is not
 * kept.
 */
#include "texture/image_writers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quillon {

namespace {

BYTE* put16(BYTE* out, std::uint32_t v)
{
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    return out + 2;
}

// The low half goes first, so 0x00020001 is written as 01 00 02 00.
BYTE* put32(BYTE* out, std::uint32_t v) { return put16(put16(out, v & 0xFFFF), v >> 16); }

// Row y's pixels in the file's byte order (B, G, R, and A when kept).
BYTE* putRow(const FlatImage& image, UINT y, bool alpha, BYTE* out)
{
    const BYTE* row = image.pixels + static_cast<std::size_t>(y) * image.rowPitch;
    if (alpha) {
        std::memcpy(out, row, 4 * static_cast<std::size_t>(image.width));
        return out + 4 * static_cast<std::size_t>(image.width);
    }
    for (UINT x = 0; x < image.width; ++x, out += 3)
        std::memcpy(out, row + 4 * static_cast<std::size_t>(x), 3);
    return out;
}

std::size_t bmpRowBytes(const FlatImage& image)
{
    // Rounds each row up to a multiple of 4 bytes. Width 2 at 3 bytes a pixel is 6 bytes, padded
    // to 8.
    return (static_cast<std::size_t>(image.width) * (image.alpha ? 4 : 3) + 3) & ~std::size_t{3};
}

int ppmHeader(const FlatImage& image, char (&text)[40])
{
    // Returns the length without the terminator, so PpmBytes and WritePpm count the same bytes. A
    // 2 by 2 image gives 11.
    return std::snprintf(text, sizeof text, "P6\n%u %u\n255\n", image.width, image.height);
}

} // namespace

std::size_t BmpBytes(const FlatImage& image, bool file_header)
{
    // A 2 by 2 image without alpha, with the file header, needs 14 + 40 + 8 x 2 = 70 bytes.
    return (file_header ? 14 : 0) + 40 + bmpRowBytes(image) * image.height;
}

void WriteBmp(const FlatImage& image, bool file_header, BYTE* out)
{
    const std::size_t row_bytes = bmpRowBytes(image), pixels = row_bytes * image.height;
    if (file_header) {
        *out++ = 'B';
        *out++ = 'M';
        out = put32(out, static_cast<std::uint32_t>(14 + 40 + pixels));
        out = put32(out, 0);
        out = put32(out, 14 + 40);
    }
    out = put32(out, 40);
    out = put32(out, image.width);
    out = put32(out, image.height); // positive: the bottom row first
    out = put16(out, 1);
    out = put16(out, image.alpha ? 32 : 24);
    out = put32(out, 0); // not compressed
    out = put32(out, static_cast<std::uint32_t>(pixels));
    out = put32(out, 2835); // 72 dots an inch
    out = put32(out, 2835);
    out = put32(out, 0);
    out = put32(out, 0);
    // Counts y down from height - 1 to 0, so the bottom row is written first as the positive
    // height declares. The memset zeroes each row's padding.
    for (UINT y = image.height; y-- > 0;) {
        BYTE* end = putRow(image, y, image.alpha, out);
        std::memset(end, 0, static_cast<std::size_t>(out + row_bytes - end));
        out += row_bytes;
    }
}

std::size_t TgaBytes(const FlatImage& image)
{
    return 18 + static_cast<std::size_t>(image.width) * image.height * (image.alpha ? 4 : 3);
}

void WriteTga(const FlatImage& image, BYTE* out)
{
    const BYTE header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // no id, no map, true colour
    std::memcpy(out, header, sizeof header);
    // Width and height follow the 12 fixed bytes as 16-bit little-endian fields.
    out = put16(out + sizeof header, image.width);
    out = put16(out, image.height);
    *out++ = image.alpha ? 32 : 24;
    *out++ = static_cast<BYTE>(0x20 | (image.alpha ? 8 : 0)); // the top row first; alpha bits
    for (UINT y = 0; y < image.height; ++y)
        out = putRow(image, y, image.alpha, out);
}

std::size_t PpmBytes(const FlatImage& image)
{
    char header[40];
    return static_cast<std::size_t>(ppmHeader(image, header)) +
           static_cast<std::size_t>(image.width) * image.height * 3;
}

void WritePpm(const FlatImage& image, BYTE* out)
{
    char header[40];
    const int length = ppmHeader(image, header);
    std::memcpy(out, header, static_cast<std::size_t>(length));
    out += length;
    // PPM stores red, green, blue, so each pixel's first and third bytes swap and its alpha is
    // dropped.
    for (UINT y = 0; y < image.height; ++y) {
        const BYTE* row = image.pixels + static_cast<std::size_t>(y) * image.rowPitch;
        for (UINT x = 0; x < image.width; ++x, out += 3) {
            const BYTE* p = row + 4 * static_cast<std::size_t>(x);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
}

} // namespace quillon
