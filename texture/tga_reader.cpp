// The TGA reader: colour-mapped, true-colour and greyscale images, raw or
// run-length encoded, stored in any of the four orientations.
//
// TGA has no signature, so the header's few fields are the only test of
// whether the bytes are a TGA file at all; the reader is tried late, after
// the formats with stronger tests, and stays quiet until the header fits.
#include "base/refusal.h"
#include "texture/decoded_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillon {

namespace {

constexpr UINT kHeaderBytes = 18;
constexpr BYTE kRunLength = 0x08;   // image-type bit: run-length encoded
constexpr BYTE kRightToLeft = 0x10; // descriptor bit: pixels stored from the right
constexpr BYTE kTopFirst = 0x20;    // descriptor bit: rows stored from the top

UINT readU16(const BYTE* p) { return static_cast<UINT>(p[0]) | static_cast<UINT>(p[1]) << 8; }

// Where the decoder writes: rows and pixels in the order the file stores
// them, mapped to the picture's own order.
struct Layout {
    UINT width;
    UINT height;
    bool runLength;
    bool topFirst;
    bool rightToLeft;
};

// n copies of the B-byte pixel at value. One byte is a memset; two and four
// are word stores the compiler widens; three doubles what is already written.
template <std::size_t B>
void fillPixels(BYTE* to, const BYTE* value, std::size_t n)
{
    if constexpr (B == 1) {
        std::memset(to, *value, n);
    } else if constexpr (B == 2 || B == 4) {
        using Word = std::conditional_t<B == 2, std::uint16_t, std::uint32_t>;
        Word word;
        std::memcpy(&word, value, B);
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(to + i * B, &word, B);
    } else {
        std::memcpy(to, value, B);
        const std::size_t total = n * B;
        for (std::size_t done = B; done < total;) {
            const std::size_t chunk = std::min(done, total - done);
            std::memcpy(to + done, to, chunk);
            done += chunk;
        }
    }
}

// Decodes the pixel data into to (width x height pixels of B bytes, rows
// top down). A run-length packet that passes the end of a row goes on at
// the start of the next one; one that passes the end of the image is cut
// there. Every packet header and pixel is checked against the data left.
template <std::size_t B>
HRESULT decodeInto(const Layout& layout, const BYTE* data, std::size_t size, BYTE* to)
{
    const std::size_t row_bytes = static_cast<std::size_t>(layout.width) * B;
    std::size_t at = 0;
    UINT row = 0; // rows and pixels counted in stored order
    UINT x = 0;
    BYTE* out_row = to + (layout.topFirst ? 0 : (layout.height - 1) * row_bytes);
    while (row < layout.height) {
        UINT count = layout.width;
        bool repeat = false;
        const BYTE* value = nullptr;
        if (layout.runLength) {
            if (at >= size)
                return refuse(E_FAIL, "TGA: the run-length data ends at row %u of %u", row, layout.height);
            const BYTE head = data[at++];
            count = (head & 0x7Fu) + 1;
            repeat = (head & 0x80) != 0;
        }
        // Only the pixels the image has room for are read.
        const std::uint64_t left_in_image = static_cast<std::uint64_t>(layout.height - row) * layout.width - x;
        count = static_cast<UINT>(std::min<std::uint64_t>(count, left_in_image));
        if (repeat) {
            if (size - at < B)
                return refuse(E_FAIL, "TGA: a repeat packet at row %u runs past the end of the data", row);
            value = data + at;
            at += B;
        } else if ((size - at) / B < count) {
            return refuse(E_FAIL, "TGA: the pixel data ends in row %u of %u", row, layout.height);
        }
        while (count > 0) {
            const UINT run = std::min(count, layout.width - x);
            if (repeat) {
                const UINT first = layout.rightToLeft ? layout.width - x - run : x;
                fillPixels<B>(out_row + static_cast<std::size_t>(first) * B, value, run);
            } else if (!layout.rightToLeft) {
                std::memcpy(out_row + static_cast<std::size_t>(x) * B, data + at, static_cast<std::size_t>(run) * B);
                at += static_cast<std::size_t>(run) * B;
            } else {
                for (UINT i = 0; i < run; ++i, at += B)
                    std::memcpy(out_row + static_cast<std::size_t>(layout.width - 1 - x - i) * B, data + at, B);
            }
            count -= run;
            x += run;
            if (x == layout.width) {
                x = 0;
                ++row;
                if (row < layout.height)
                    out_row = layout.topFirst ? out_row + row_bytes : out_row - row_bytes;
            }
        }
    }
    return S_OK;
}

HRESULT decodePixels(UINT bytes_per_pixel, const Layout& layout, const BYTE* data, std::size_t size, BYTE* to)
{
    switch (bytes_per_pixel) {
    case 1: return decodeInto<1>(layout, data, size, to);
    case 2: return decodeInto<2>(layout, data, size, to);
    case 3: return decodeInto<3>(layout, data, size, to);
    default: return decodeInto<4>(layout, data, size, to);
    }
}

// Whether any of count pixels of the given size has the bits of mask set in
// its last byte (the alpha byte of A8R8G8B8, the top bit of A1R5G5B5).
bool anyAlpha(const BYTE* pixels, std::size_t count, std::size_t bytes_per_pixel, BYTE mask)
{
    const BYTE* last = pixels + bytes_per_pixel - 1;
    for (std::size_t i = 0; i < count; ++i)
        if ((last[i * bytes_per_pixel] & mask) != 0)
            return true;
    return false;
}

// 5-bit value x as 8 bits: its top bits repeat below it, so 31 becomes 255.
BYTE widen5(UINT x) { return static_cast<BYTE>((x << 3) | (x >> 2)); }

// The 256-entry palette of a colour-mapped image: the stored entries at
// first onwards, the rest opaque white. A map that stores no alpha at all
// (every alpha 0) means opaque.
HRESULT readPalette(DecodedImage& image, const BYTE* map, UINT first, UINT length, UINT entry_bits)
{
    if (first + length > 256)
        return refuse(E_FAIL, "TGA: colour-map entries %u to %u do not fit a palette of 256", first,
                      first + length - 1);
    image.ownedPalette.reset(static_cast<PALETTEENTRY*>(heapAllocate(256 * sizeof(PALETTEENTRY))));
    image.palette = image.ownedPalette.get();
    if (image.palette == nullptr)
        return refuse(E_OUTOFMEMORY, "TGA: no memory for the palette");
    for (UINT i = 0; i < 256; ++i)
        image.palette[i] = PALETTEENTRY{255, 255, 255, 255};
    const UINT entry_bytes = (entry_bits + 7) / 8;
    bool any_alpha = false;
    for (UINT k = 0; k < length; ++k) {
        const BYTE* e = map + static_cast<std::size_t>(k) * entry_bytes;
        PALETTEENTRY& to = image.palette[first + k];
        if (entry_bits == 24) {
            to = PALETTEENTRY{e[2], e[1], e[0], 255};
        } else if (entry_bits == 32) {
            to = PALETTEENTRY{e[2], e[1], e[0], e[3]};
        } else {
            const UINT v = readU16(e);
            const BYTE alpha = entry_bits == 15 || (v & 0x8000) != 0 ? 255 : 0;
            to = PALETTEENTRY{widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31), alpha};
        }
        any_alpha = any_alpha || to.peFlags != 0;
    }
    if (!any_alpha)
        for (UINT k = 0; k < length; ++k)
            image.palette[first + k].peFlags = 255;
    return S_OK;
}

} // namespace

HRESULT ReadTga(DecodedImage& image, const void* data, UINT size, bool decode_pixels)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes == nullptr || size < kHeaderBytes)
        return E_FAIL;
    const UINT id_length = bytes[0];
    const UINT map_type = bytes[1];
    const UINT image_type = bytes[2];
    const UINT map_first = readU16(bytes + 3);
    const UINT map_length = readU16(bytes + 5);
    const UINT map_entry_bits = bytes[7];
    const UINT width = readU16(bytes + 12);
    const UINT height = readU16(bytes + 14);
    const UINT pixel_bits = bytes[16];
    const UINT descriptor = bytes[17];
    if (map_type > 1 || (image_type & ~0x0Bu) != 0 || width == 0 || height == 0)
        return E_FAIL;

    // From here on the header is a TGA header, and a refusal says why.
    if (map_type == 1 && map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32)
        return refuse(E_FAIL, "TGA: colour-map entries of %u bits are not read", map_entry_bits);
    const UINT kind = image_type & 3;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (kind == 1 && map_type == 1 && pixel_bits == 8)
        format = D3DFMT_P8;
    else if (kind == 2 && pixel_bits == 15)
        format = D3DFMT_X1R5G5B5;
    else if (kind == 2 && pixel_bits == 16)
        format = D3DFMT_A1R5G5B5;
    else if (kind == 2 && pixel_bits == 24)
        format = D3DFMT_R8G8B8;
    else if (kind == 2 && pixel_bits == 32)
        format = D3DFMT_A8R8G8B8;
    else if (kind == 3 && pixel_bits == 8)
        format = D3DFMT_L8;
    if (format == D3DFMT_UNKNOWN)
        return refuse(E_FAIL, "TGA: image type %u with %u-bit pixels (colour-map type %u) is not read", image_type,
                      pixel_bits, map_type);

    // The image ID, then the colour map (present only with colour-map type 1).
    const UINT map_entry_bytes = (map_entry_bits + 7) / 8;
    const std::uint64_t map_bytes = map_type == 1 ? static_cast<std::uint64_t>(map_length) * map_entry_bytes : 0;
    const std::uint64_t pixel_offset = kHeaderBytes + id_length + map_bytes;
    if (pixel_offset > size)
        return refuse(E_FAIL, "TGA: the image ID and colour map need %llu bytes of the %u there are",
                      static_cast<unsigned long long>(pixel_offset), size);
    const BYTE* pixel_data = bytes + pixel_offset;
    const std::size_t pixel_data_size = size - static_cast<std::size_t>(pixel_offset);

    // The most pixels the data could fill: a raw pixel takes b bytes, a
    // run-length packet of 1 + b bytes gives at most 128.
    const UINT b = (pixel_bits + 7) / 8;
    const bool run_length = (image_type & kRunLength) != 0;
    const std::uint64_t fillable =
        run_length ? static_cast<std::uint64_t>(pixel_data_size / (1 + b)) * 128 : pixel_data_size / b;
    std::size_t total_bytes = 0;
    if (!imageWithinLimit("TGA", width, height, 1, static_cast<std::uint64_t>(width) * b, fillable, &total_bytes))
        return E_FAIL;

    if (decode_pixels && format == D3DFMT_P8) {
        const HRESULT hr = readPalette(image, bytes + kHeaderBytes + id_length, map_first, map_length, map_entry_bits);
        if (FAILED(hr))
            return hr;
    }
    image.format = format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = width * b;
    image.slicePitch = 0;
    image.pixels = const_cast<BYTE*>(pixel_data);
    if (!decode_pixels)
        return S_OK;

    const Layout layout{width, height, run_length, (descriptor & kTopFirst) != 0, (descriptor & kRightToLeft) != 0};
    if (layout.runLength || !layout.topFirst || layout.rightToLeft) {
        if (!image.AllocatePixels(total_bytes))
            return refuse(E_OUTOFMEMORY, "TGA: no memory for %zu bytes of pixels", total_bytes);
        const HRESULT hr = decodePixels(b, layout, pixel_data, pixel_data_size, image.ownedPixels.get());
        if (FAILED(hr))
            return hr;
    }
    // A raw image stored top down, left to right, is read where it lies; the
    // limit above has made sure all of it is there.

    const std::size_t count = static_cast<std::size_t>(width) * height;
    const auto* pixels = static_cast<const BYTE*>(image.pixels);
    if (format == D3DFMT_A8R8G8B8 && !anyAlpha(pixels, count, 4, 0xFF))
        image.format = D3DFMT_X8R8G8B8;
    else if (format == D3DFMT_A1R5G5B5 && !anyAlpha(pixels, count, 2, 0x80))
        image.format = D3DFMT_X1R5G5B5;
    return S_OK;
}

} // namespace quillon
