// Any blit between small regions of any two formats: the blitter must finish
// or fail cleanly, touching no byte outside the two images. Each image takes
// exactly the bytes its format needs (rows of 4 x 4 blocks for DXT, whole
// pixel pairs for the pair formats), so a codec that reaches past them
// shows.
//
// Input: source and destination format (indexes into the format table),
// sizes, region corners, filter word, colour key, palette choice, then the
// source's pixel bytes (repeated to fill the image).
#include "pixel/blitter.h"
#include "pixel/format_table.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillon;

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }
    const std::uint8_t* rest(std::size_t* size) const
    {
        *size = size_ - at_;
        return data_ + at_;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Bytes of a row (of a row of blocks for DXT) and the number of such rows.
UINT rowBytes(D3DFORMAT format, UINT width)
{
    if (isBlockCompressed(format))
        return (width + 3) / 4 * blockBytes(format);
    if (isPairFormat(format))
        return (width + 1) / 2 * 4;
    for (const PixelFormatInfo& info : pixelFormatTable()) {
        if (info.format == format)
            return width * ((info.bitsPerPixel + 7) / 8);
    }
    return 0;
}

UINT rowCount(D3DFORMAT format, UINT height) { return isBlockCompressed(format) ? (height + 3) / 4 : height; }

struct Image {
    std::vector<BYTE> bytes;
    ImageRegion region{};
};

Image makeImage(Reader& in, bool fill_from_rest)
{
    Image image;
    const auto formats = pixelFormatTable();
    const D3DFORMAT format = formats[in.byte() % formats.size()].format;
    const UINT width = in.byte() % 17, height = in.byte() % 17, depth = 1 + in.byte() % 3;
    const UINT pitch = rowBytes(format, width), slice = pitch * rowCount(format, height);
    image.bytes.resize(static_cast<std::size_t>(slice) * depth);
    const D3DBOX extent = {0, 0, width, height, 0, depth};
    // A region inside the extent, possibly empty.
    const UINT left = width != 0 ? in.byte() % (width + 1) : 0, top = height != 0 ? in.byte() % (height + 1) : 0;
    const UINT right = left + (width - left != 0 ? in.byte() % (width - left + 1) : 0);
    const UINT bottom = top + (height - top != 0 ? in.byte() % (height - top + 1) : 0);
    const UINT front = in.byte() % depth;
    const UINT back = front + 1 + in.byte() % (depth - front);
    image.region =
        describePixels(image.bytes.data(), format, pitch, slice, extent, D3DBOX{left, top, right, bottom, front, back});
    if (fill_from_rest) {
        std::size_t size = 0;
        const std::uint8_t* rest = in.rest(&size);
        for (std::size_t i = 0; i < image.bytes.size() && size != 0; ++i)
            image.bytes[i] = rest[i % size];
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const DWORD filter = in.word();
    const D3DCOLOR key = in.byte() & 1 ? in.word() : 0;
    PALETTEENTRY palette[256];
    const bool with_palette = in.byte() & 1;
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7),
                                  static_cast<BYTE>(i * 3)};
    Image destination = makeImage(in, false);
    Image source = makeImage(in, true);
    source.region.colorKey = key;
    source.region.palette = with_palette ? palette : nullptr;
    destination.region.palette = with_palette ? palette : nullptr;
    Blitter blitter;
    blitter.Blt(destination.region, source.region, filter);
    return 0;
}
