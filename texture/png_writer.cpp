// PNG writing through libpng: 8-bit grey or RGB, with alpha where it is
// kept, from the A8R8G8B8 rows (libpng takes colour rows in BGR order and
// drops the filler; grey rows are packed here from the blue byte).
// Errors jump back through the library's buffer to a frame of plain
// values; the file grows on the library's heap.
#include "base/heap.h"
#include "base/refusal.h"
#include "texture/image_writers.h"

#include <png.h>

#include <cstring>

namespace quillon {

namespace {

struct PngSink {
    BYTE* data;
    std::size_t size, capacity;
};

void appendBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (count > sink->capacity - sink->size) {
        std::size_t capacity = sink->capacity != 0 ? sink->capacity : 4096;
        while (capacity - sink->size < count)
            capacity *= 2;
        auto* grown = static_cast<BYTE*>(heapAllocate(capacity));
        if (grown == nullptr)
            png_error(png, "no memory for the file");
        if (sink->size != 0)
            std::memcpy(grown, sink->data, sink->size);
        heapFree(sink->data);
        sink->data = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->size, bytes, count);
    sink->size += count;
}

void noFlush(png_structp) {}

[[noreturn]] void jumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void ignoreWarning(png_structp, png_const_charp) {}

// Everything that may jump back; its frame holds plain values only.
HRESULT encode(png_structp png, png_infop info, const FlatImage& image, PngSink& sink, BYTE* grey)
{
    if (setjmp(png_jmpbuf(png)))
        return refuse(E_OUTOFMEMORY, "PNG: the file could not be written");
    png_set_write_fn(png, &sink, appendBytes, noFlush);
    const int colour_type = image.grey ? (image.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                       : (image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_set_IHDR(png, info, image.width, image.height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (image.grey) {
        // Grey from the blue byte (the three are equal), alpha beside it.
        for (UINT y = 0; y < image.height; ++y) {
            BYTE* row = grey;
            const BYTE* pixel = image.pixels + static_cast<std::size_t>(y) * image.rowPitch;
            for (UINT x = 0; x < image.width; ++x, pixel += 4) {
                *row++ = pixel[0];
                if (image.alpha)
                    *row++ = pixel[3];
            }
            png_write_row(png, grey);
        }
    } else {
        png_set_bgr(png);
        if (!image.alpha)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (UINT y = 0; y < image.height; ++y)
            png_write_row(png, const_cast<png_bytep>(image.pixels + static_cast<std::size_t>(y) * image.rowPitch));
    }
    png_write_end(png, info);
    return S_OK;
}

} // namespace

HRESULT WritePng(const FlatImage& image, BYTE** out, std::size_t* size)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    if (png == nullptr)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    PngSink sink = {nullptr, 0, 0};
    // A row of grey (and alpha) bytes, for pictures without colour.
    BYTE* grey = image.grey ? static_cast<BYTE*>(heapAllocate(2 * static_cast<std::size_t>(image.width))) : nullptr;
    const HRESULT hr =
        info != nullptr && (grey != nullptr || !image.grey) ? encode(png, info, image, sink, grey) : E_OUTOFMEMORY;
    png_destroy_write_struct(&png, &info);
    heapFree(grey);
    if (FAILED(hr)) {
        heapFree(sink.data);
        return hr;
    }
    *out = sink.data;
    *size = sink.size;
    return S_OK;
}

} // namespace quillon
