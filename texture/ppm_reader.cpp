// The PPM reader: portable pixmaps in the plain ("P3", decimal text) and
// raw ("P6", bytes) forms, as X8R8G8B8 pixels.
//
// Every read is checked against the end of the data: numbers, comments and
// samples may all run into it, and then the file is merely short.
#include "base/refusal.h"
#include "texture/decoded_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

// The C library's white space in its own locale: blank, tab, line feed,
// vertical tab, form feed, carriage return. Written out so that a program
// that changes its locale reads files the same way.
bool isSpace(BYTE c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A sample s scaled from 0..maximum to 0..255, rounded down. A sample above
// the maximum scales past 255; its high bits spill into the next channel
// when the channels are combined.
std::uint32_t scaled(std::uint32_t sample, std::uint32_t maximum)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(sample) * 255 / maximum);
}

// The channels are ORed in, so a spilling channel never carries into the
// opaque top byte.
std::uint32_t pixelOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The samples of a raw file from at on: three bytes a pixel.
HRESULT readRawSamples(const BYTE* bytes, std::size_t size, std::size_t at, UINT maximum, std::uint32_t* pixels,
                       std::size_t count)
{
    if (maximum > 255)
        return refuse(E_FAIL, "PPM: raw samples of more than a byte (maximum %u) are not read", maximum);
    // One white-space byte ends the maximum; a CR LF pair counts as one.
    at += bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n' ? 2 : 1;
    std::uint32_t scale[256];
    for (std::uint32_t s = 0; s < 256; ++s)
        scale[s] = scaled(s, maximum);
    const std::size_t available = (size - at) / 3;
    const std::size_t n = available < count ? available : count;
    const BYTE* sample = bytes + at;
    for (std::size_t i = 0; i < n; ++i, sample += 3)
        pixels[i] = pixelOf(scale[sample[0]], scale[sample[1]], scale[sample[2]]);
    if (n < count)
        return refuse(E_FAIL, "PPM: the data ends after %zu of %zu pixels", n, count);
    return S_OK;
}

} // namespace

HRESULT ReadPpm(DecodedImage& image, const void* data, UINT size, bool)
{
    // The pixels are always decoded: the whole file must be read to know
    // whether it is whole, and only the decoded samples say so.
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes == nullptr || size < 2 || bytes[0] != 'P' || (bytes[1] != '3' && bytes[1] != '6'))
        return E_FAIL;
    const bool raw = bytes[1] == '6';
    if (size == 2)
        return refuse(E_FAIL, "PPM: nothing follows the signature");

    // Fields in order: width, height, maximum, then (plain form) red, green
    // and blue of each pixel in turn.
    UINT field = 0;
    UINT width = 0;
    UINT height = 0;
    UINT maximum = 255;
    std::uint32_t* pixels = nullptr;
    std::size_t count = 0;
    std::size_t pixel = 0;
    std::size_t at = 2;
    while (at < size) {
        if (raw && field == 3)
            return readRawSamples(bytes, size, at, maximum, pixels, count);
        if (isSpace(bytes[at])) {
            ++at;
            continue;
        }
        if (bytes[at] == '#') {
            const void* line_feed = std::memchr(bytes + at, '\n', size - at);
            at =
                line_feed != nullptr ? static_cast<std::size_t>(static_cast<const BYTE*>(line_feed) - bytes) + 1 : size;
            continue;
        }
        const std::size_t start = at;
        std::uint64_t number = 0;
        for (; at < size && !isSpace(bytes[at]); ++at) {
            const BYTE digit = bytes[at];
            if (digit < '0' || digit > '9')
                return refuse(E_FAIL, "PPM: byte 0x%02X at offset %zu inside a number", digit, at);
            number = number * 10 + (digit - '0');
            if (number > UINT32_MAX)
                return refuse(E_FAIL, "PPM: the number at offset %zu does not fit in 32 bits", start);
        }
        const auto value = static_cast<std::uint32_t>(number);
        switch (field) {
        case 0:
            if (value == 0)
                return refuse(E_FAIL, "PPM: the width is 0");
            width = value;
            break;
        case 1: {
            if (value == 0)
                return refuse(E_FAIL, "PPM: the height is 0");
            height = value;
            // The most pixels the rest could fill: three bytes each in the
            // raw form, three samples of a digit and a separator each in the
            // plain form (the last needs no separator).
            const std::size_t rest = size - at;
            const std::uint64_t fillable = raw ? rest / 3 : (static_cast<std::uint64_t>(rest) + 1) / 6;
            std::size_t bytes_needed = 0;
            if (!imageWithinLimit("PPM", width, height, 1, 4ull * width, fillable, &bytes_needed))
                return E_FAIL;
            if (!image.AllocatePixels(bytes_needed))
                return refuse(E_OUTOFMEMORY, "PPM: no memory for %zu bytes of pixels", bytes_needed);
            image.format = D3DFMT_X8R8G8B8;
            image.width = width;
            image.height = height;
            image.depth = 1;
            image.rowPitch = width * 4;
            image.slicePitch = 0;
            pixels = reinterpret_cast<std::uint32_t*>(image.ownedPixels.get());
            count = static_cast<std::size_t>(width) * height;
            break;
        }
        case 2:
            if (value == 0)
                return refuse(E_FAIL, "PPM: the maximum sample value is 0");
            maximum = value;
            break;
        case 3: pixels[pixel] = pixelOf(scaled(value, maximum), 0, 0); break;
        case 4: pixels[pixel] |= scaled(value, maximum) << 8; break;
        default:
            pixels[pixel] |= scaled(value, maximum);
            if (++pixel == count)
                return S_OK; // anything after the last sample is not read
            field = 2;       // the next pixel's red
            break;
        }
        ++field;
    }
    if (count == 0)
        return refuse(E_FAIL, "PPM: the data ends inside the header");
    return refuse(E_FAIL, "PPM: the data ends after %zu of %zu pixels", pixel, count);
}

} // namespace quillon
