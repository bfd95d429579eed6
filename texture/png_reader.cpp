// The PNG reader, on libpng.
//
// libpng reports errors by calling the error callback, which jumps back
// into decode() through the library's jump buffer. Everything that must be
// released lives in a plain PngRead record owned by ReadPng, and decode()'s
// own frame holds nothing with a destructor, so a jump skips no clean-up and
// leaks nothing.
#include "base/refusal.h"
#include "pixel/format_table.h"
#include "texture/decoded_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quillon {

namespace {

// The bytes not yet read, and how many of them come before the next
// chunk's length and type (libpng reads every chunk whole, in order, and
// never across a chunk's end).
struct PngSource {
    const BYTE* next;
    std::size_t left;
    std::size_t beforeChunk;
};

// What the read needs released on every path, and the reason for a failure.
struct PngRead {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    PngSource source;
    char reason[160];
};

// deflate writes at most 1032 bytes for each byte it stores: the most a
// compressed stream could inflate to.
constexpr std::uint64_t kMostInflation = 1032;

// Ancillary chunks (text, profiles, unknown ones) may not inflate to more
// than this each, nor be kept in larger numbers; the pixels never go through
// them. (A chunk's stated length is reserved before this applies, so a
// length past the file's end is refused when its header is read.)
constexpr png_alloc_size_t kChunkMemoryMax = 8u << 20;
constexpr png_uint_32 kChunkCountMax = 256;

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "read error");
    // libpng allocates a chunk's length before it reads the contents, so a
    // small file could have it reserve gigabytes; no chunk can be longer
    // than the bytes that follow its header.
    if (source->beforeChunk == 0 && count >= 8) {
        const std::uint64_t length = png_get_uint_32(source->next);
        if (length + 4 > source->left - 8)
            png_error(png, "a chunk longer than the file");
        source->beforeChunk = static_cast<std::size_t>(12 + length);
    }
    std::memcpy(out, source->next, count);
    source->next += count;
    source->left -= count;
    source->beforeChunk -= std::min(count, source->beforeChunk);
}

[[noreturn]] void jumpBack(png_structp png, png_const_charp message)
{
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->reason, sizeof read->reason, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The channels libpng must deliver for each output format.
int channelsOf(D3DFORMAT format)
{
    if (format == D3DFMT_L8 || format == D3DFMT_P8 || format == D3DFMT_L16)
        return 1;
    if (format == D3DFMT_A8L8 || format == D3DFMT_AL16)
        return 2;
    if (format == D3DFMT_R16)
        return 3;
    return 4;
}

// The alpha variant a transparency chunk turns a grey or RGB format into.
D3DFORMAT withAlpha(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_L8: return D3DFMT_A8L8;
    case D3DFMT_L16: return D3DFMT_AL16;
    case D3DFMT_R8G8B8: return D3DFMT_A8R8G8B8;
    default: return format == D3DFMT_R16 ? D3DFMT_A16B16G16R16 : format;
    }
}

// The 256-entry palette: the stored entries with their colours through the
// gamma table (once; libpng corrects its own copy of the palette, which is
// why the entries are taken as the file stores them), their alpha from the
// transparency entries, the rest opaque white.
void buildPalette(PALETTEENTRY* palette, const png_color* stored, int count, const png_byte* alpha, int alpha_count,
                  double screen_gamma, double file_gamma)
{
    BYTE g[256];
    const bool correct = screen_gamma > 1e-6 && file_gamma > 1e-6;
    for (int i = 0; i < 256; ++i)
        g[i] = correct ? static_cast<BYTE>(std::pow(i / 255.0, 1.0 / (screen_gamma * file_gamma)) * 255.0 + 0.5)
                       : static_cast<BYTE>(i);
    for (int i = 0; i < 256; ++i) {
        if (i < count) {
            const BYTE a = i < alpha_count ? alpha[i] : 255;
            palette[i] = PALETTEENTRY{g[stored[i].red], g[stored[i].green], g[stored[i].blue], a};
        } else {
            palette[i] = PALETTEENTRY{255, 255, 255, 255};
        }
    }
}

// Everything that may jump back. Its frame holds plain values only.
HRESULT decode(PngRead& read, DecodedImage& image, bool decode_pixels)
{
    png_structp png = read.png;
    png_infop info = read.info;
    if (setjmp(png_jmpbuf(png)))
        return refuse(E_FAIL, "PNG: %s", read.reason);

    png_set_read_fn(png, &read.source, readBytes);
    png_set_chunk_malloc_max(png, kChunkMemoryMax);
    png_set_chunk_cache_max(png, kChunkCountMax);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);

    D3DFORMAT format = D3DFMT_UNKNOWN;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: format = D3DFMT_L8; break;
    case PNG_COLOR_TYPE_RGB: format = D3DFMT_R8G8B8; break;
    case PNG_COLOR_TYPE_PALETTE: format = D3DFMT_P8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: format = D3DFMT_A8L8; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: format = D3DFMT_A8R8G8B8; break;
    default: return refuse(E_FAIL, "PNG: colour type %d", colour_type);
    }
    if (bit_depth == 16) {
        png_set_swap(png);
        if (format == D3DFMT_P8)
            return refuse(E_FAIL, "PNG: a palette image of 16 bits");
        format = format == D3DFMT_R8G8B8     ? D3DFMT_R16
                 : format == D3DFMT_A8R8G8B8 ? D3DFMT_A16B16G16R16
                 : format == D3DFMT_L8       ? D3DFMT_L16
                                             : D3DFMT_AL16;
    } else if (bit_depth < 8) {
        png_set_packing(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY)
            png_set_expand_gray_1_2_4_to_8(png);
    }

    // The limit before libpng allocates anything for the rows: the stored
    // rows (a filter byte and the samples each) cannot be more than the
    // file's bytes could inflate to.
    const int stored_bits = bit_depth * png_get_channels(png, info);
    const std::uint64_t fillable = read.source.left * kMostInflation * 8 / static_cast<std::uint64_t>(stored_bits);
    if (!imageWithinLimit("PNG", width, height, 1, 8ull * width, fillable, nullptr))
        return E_FAIL;

    // A file in sRGB is shown as it is; otherwise a stated gamma is
    // corrected toward a screen of 2.2.
    double screen_gamma = 0.0, file_gamma = 0.0;
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0) {
        png_set_sRGB(png, info, intent);
    } else if (png_get_gAMA(png, info, &file_gamma) != 0) {
        screen_gamma = 2.2;
        png_set_gamma(png, screen_gamma, file_gamma);
    } else {
        file_gamma = 0.0;
    }

    if (colour_type != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
        format = withAlpha(format);
    }
    if (format == D3DFMT_R8G8B8 || format == D3DFMT_R16 || format == D3DFMT_A8R8G8B8)
        png_set_bgr(png);
    if (format == D3DFMT_R8G8B8) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        format = D3DFMT_X8R8G8B8;
    }

    // The palette as stored, before libpng's own gamma correction of it.
    png_colorp stored = nullptr;
    int stored_count = 0;
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    PALETTEENTRY palette[256];
    if (format == D3DFMT_P8) {
        if (png_get_valid(png, info, PNG_INFO_PLTE) != 0)
            png_get_PLTE(png, info, &stored, &stored_count);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
        buildPalette(palette, stored, stored_count, alpha, alpha_count, screen_gamma, file_gamma);
    }

    png_read_update_info(png, info);
    if (png_get_channels(png, info) != channelsOf(format))
        return refuse(E_FAIL, "PNG: %d channels where %d were asked for", png_get_channels(png, info),
                      channelsOf(format));
    const png_size_t row_bytes = png_get_rowbytes(png, info);
    image.format = format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = static_cast<UINT>(row_bytes);
    image.slicePitch = 0;
    if (!decode_pixels)
        return S_OK;

    read.rows = static_cast<png_bytep*>(heapAllocate(sizeof(png_bytep) * height));
    if (read.rows == nullptr || !image.AllocatePixels(row_bytes * height))
        return refuse(E_OUTOFMEMORY, "PNG: no memory for %u rows of %zu bytes", static_cast<unsigned>(height),
                      static_cast<std::size_t>(row_bytes));
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = image.ownedPixels.get() + y * row_bytes;
    png_read_image(png, read.rows);

    if (format == D3DFMT_P8) {
        image.ownedPalette.reset(static_cast<PALETTEENTRY*>(heapAllocate(sizeof palette)));
        if (!image.ownedPalette)
            return refuse(E_OUTOFMEMORY, "PNG: no memory for the palette");
        std::memcpy(image.ownedPalette.get(), palette, sizeof palette);
        image.palette = image.ownedPalette.get();
    }
    return S_OK;
}

} // namespace

HRESULT ReadPng(DecodedImage& image, const void* data, UINT size, bool decode_pixels)
{
    if (png_sig_cmp(static_cast<png_const_bytep>(data), 0, size) != 0)
        return E_FAIL;
    PngRead read = {};
    read.source = PngSource{static_cast<const BYTE*>(data), size, 8}; // the signature comes first
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, jumpBack, ignoreWarning);
    if (read.png == nullptr)
        return E_OUTOFMEMORY;
    read.info = png_create_info_struct(read.png);
    const HRESULT hr = read.info != nullptr ? decode(read, image, decode_pixels) : E_OUTOFMEMORY;
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    heapFree(read.rows);
    return hr;
}

} // namespace quillon
