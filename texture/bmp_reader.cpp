// The BMP and DIB reader: a device-independent bitmap, with or without the
// file header in front of it.
//
// Every offset and size is computed in 64 bits from 32-bit fields, so no
// header, however hostile, can make a product wrap; pixel memory is only
// allocated once the data is known to hold the rows (or, run-length encoded,
// to be able to fill them).
#include "base/refusal.h"
#include "texture/decoded_image.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

constexpr UINT kFileHeaderBytes = 14;
constexpr DWORD kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

std::uint16_t read16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t read32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The fields of either header form; the core header's missing ones are 0.
struct DibHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: stored top row first
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {}; // red, green, blue, alpha
    bool core = false;
    // Bytes between the header and the palette: the three masks of a
    // 40-byte header follow it.
    std::uint32_t masksAfter = 0;
};

struct MaskFormat {
    std::uint32_t bitCount;
    std::uint32_t red, green, blue, alpha;
    D3DFORMAT format;
};

// clang-format off
constexpr MaskFormat kMaskFormats[] = {
    {16, 0xF800,       0x7E0,      0x1F,       0,          D3DFMT_R5G6B5},
    {16, 0x7C00,       0x3E0,      0x1F,       0,          D3DFMT_X1R5G5B5},
    {16, 0x7C00,       0x3E0,      0x1F,       0x8000,     D3DFMT_A1R5G5B5},
    {16, 0xF00,        0xF0,       0xF,        0xF000,     D3DFMT_A4R4G4B4},
    {16, 0xF00,        0xF0,       0xF,        0,          D3DFMT_X4R4G4B4},
    {16, 0xE0,         0x1C,       0x3,        0xFF00,     D3DFMT_A8R3G3B2},
    {16, 0xFF,         0xFF,       0xFF,       0xFF00,     D3DFMT_A8L8},
    {16, 0xFFFF,       0xFFFF,     0xFFFF,     0,          D3DFMT_L16},
    {24, 0xFF0000,     0xFF00,     0xFF,       0,          D3DFMT_R8G8B8},
    {32, 0xFF0000,     0xFF00,     0xFF,       0,          D3DFMT_X8R8G8B8},
    {32, 0xFF0000,     0xFF00,     0xFF,       0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0xFF,         0xFF00,     0xFF0000,   0xFF000000, D3DFMT_A8B8G8R8},
    {32, 0xFF,         0xFF00,     0xFF0000,   0,          D3DFMT_X8B8G8R8},
    {32, 0x3FF,        0xFFC00,    0x3FF00000, 0xC0000000, D3DFMT_A2B10G10R10},
    {32, 0x3FF00000,   0xFFC00,    0x3FF,      0xC0000000, D3DFMT_A2R10G10B10},
    {32, 0xFFFF,       0xFFFF0000, 0,          0,          D3DFMT_G16R16},
};
// clang-format on

// Red in the top byte: the X8R8G8B8 bytes start one byte into each pixel.
constexpr std::uint32_t kShiftedMasks[4] = {0xFF000000, 0xFF0000, 0xFF00, 0};

// Reads either header form. False when the bytes do not start one.
bool readHeader(const BYTE* data, UINT size, DibHeader& header)
{
    if (size < 4)
        return false;
    header.size = read32(data);
    if (header.size > size || (header.size != 12 && header.size < 40))
        return false;
    if (header.size == 12) {
        header.core = true;
        header.width = static_cast<std::int16_t>(read16(data + 4));
        header.height = static_cast<std::int16_t>(read16(data + 6));
        header.planes = read16(data + 8);
        header.bitCount = read16(data + 10);
        return true;
    }
    header.width = static_cast<std::int32_t>(read32(data + 4));
    header.height = static_cast<std::int32_t>(read32(data + 8));
    header.planes = read16(data + 12);
    header.bitCount = read16(data + 14);
    header.compression = read32(data + 16);
    header.colorsUsed = read32(data + 32);
    if (header.compression == kBiBitfields) {
        // A 40-byte header is followed by the three masks, as Windows and
        // most tools write 16- and 32-bit bitmaps; a larger one holds them.
        const BYTE* masks = data + 40;
        if (header.size == 40) {
            if (size < 52)
                return false;
            header.masksAfter = 12;
        } else if (header.size < 52) {
            return false;
        }
        header.masks[0] = read32(masks);
        header.masks[1] = read32(masks + 4);
        header.masks[2] = read32(masks + 8);
        if (header.size >= 56)
            header.masks[3] = read32(data + 52);
    }
    return true;
}

// The format the header's bit count, compression and masks make, or
// D3DFMT_UNKNOWN for a combination no row of the table takes.
D3DFORMAT formatOf(const DibHeader& header)
{
    const std::uint32_t bits = header.bitCount;
    if (header.compression == kBiRle8)
        return bits == 8 ? D3DFMT_P8 : D3DFMT_UNKNOWN;
    if (header.compression == kBiRle4)
        return bits == 4 ? D3DFMT_P8 : D3DFMT_UNKNOWN;
    if (header.compression == kBiRgb) {
        switch (bits) {
        case 1:
        case 4:
        case 8: return D3DFMT_P8;
        case 16: return D3DFMT_X1R5G5B5;
        case 24: return D3DFMT_R8G8B8;
        case 32: return D3DFMT_X8R8G8B8;
        default: return D3DFMT_UNKNOWN;
        }
    }
    if (header.compression != kBiBitfields || (bits != 16 && bits != 24 && bits != 32))
        return D3DFMT_UNKNOWN;
    const std::uint32_t* m = header.masks;
    for (const MaskFormat& row : kMaskFormats)
        if (row.bitCount == bits && row.red == m[0] && row.green == m[1] && row.blue == m[2] && row.alpha == m[3])
            return row.format;
    if (bits == 32 && std::equal(m, m + 4, kShiftedMasks))
        return D3DFMT_X8R8G8B8;
    return D3DFMT_A32B32G32R32F;
}

bool shiftedMasks(const DibHeader& header)
{
    return header.compression == kBiBitfields && header.bitCount == 32 &&
           std::equal(header.masks, header.masks + 4, kShiftedMasks);
}

// True when some pixel of the 32-bit rows has a nonzero fourth byte.
bool anyFourthByteSet(const BYTE* rows, UINT width, UINT height, std::size_t pitch)
{
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = rows + y * pitch;
        std::uint32_t seen = 0;
        for (UINT x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            seen |= pixel;
        }
        if (seen & 0xFF000000u)
            return true;
    }
    return false;
}

// Run-length decoding into index bytes. Positions are in file order (row 0
// is the first stored row); runs are kept inside the pixel memory, which
// they may cross row ends in, as the format allows.
class RunLengthDecoder {
public:
    RunLengthDecoder(BYTE* pixels, UINT width, UINT height, UINT pitch, bool bottom_up)
        : pixels_(pixels), width_(width), height_(height), pitch_(pitch), bottomUp_(bottom_up)
    {}

    HRESULT Decode(const BYTE* data, std::size_t size, bool four_bit)
    {
        std::size_t at = 0;
        while (row_ < height_) {
            if (size - at < 2)
                return E_FAIL;
            const UINT count = data[at];
            const UINT value = data[at + 1];
            at += 2;
            if (count > 0) {
                BYTE* out = place(count);
                if (out == nullptr)
                    return E_FAIL;
                if (four_bit) {
                    const BYTE pair[2] = {static_cast<BYTE>(value >> 4), static_cast<BYTE>(value & 0xF)};
                    for (UINT i = 0; i < count; ++i)
                        out[i] = pair[i & 1];
                } else {
                    std::memset(out, static_cast<int>(value), count);
                }
                x_ += count;
            } else if (value == 0) { // end of line
                x_ = 0;
                ++row_;
            } else if (value == 1) { // end of bitmap
                break;
            } else if (value == 2) { // delta
                if (size - at < 2)
                    return E_FAIL;
                x_ += data[at];
                row_ += data[at + 1];
                at += 2;
            } else { // absolute run of `value` pixels
                const std::size_t bytes = four_bit ? (value + 1) / 2 : value;
                if (size - at < bytes)
                    return E_FAIL;
                BYTE* out = place(value);
                if (out == nullptr)
                    return E_FAIL;
                const BYTE* in = data + at;
                if (four_bit) {
                    for (UINT i = 0; i < value; ++i)
                        out[i] = (i & 1) ? in[i / 2] & 0xF : in[i / 2] >> 4;
                } else {
                    std::memcpy(out, in, value);
                }
                x_ += value;
                // Each run's data is padded to an even number of bytes.
                at += std::min(bytes + (bytes & 1), size - at);
            }
        }
        return S_OK;
    }

private:
    // Where a run of count pixels at the current position goes, or null
    // when it would leave the pixel memory.
    BYTE* place(UINT count) const
    {
        const std::uint64_t image_row = bottomUp_ ? height_ - 1 - row_ : row_;
        const std::uint64_t start = image_row * pitch_ + x_;
        if (start + count > static_cast<std::uint64_t>(pitch_) * height_)
            return nullptr;
        return pixels_ + start;
    }

    BYTE* pixels_;
    UINT width_, height_, pitch_;
    bool bottomUp_;
    std::uint64_t x_ = 0;
    std::uint64_t row_ = 0;
};

// One channel of an arbitrary mask: the shift to its lowest bit, its width
// as a value, and the factor that takes the value to 0..1.
struct MaskChannel {
    explicit MaskChannel(std::uint32_t mask)
        : shift(mask != 0 ? std::countr_zero(mask) : 0)
        , max(mask >> shift)
        , scale(max != 0 ? 1.0f / static_cast<float>(max) : 0.0f)
    {}
    float decode(std::uint32_t pixel) const
    {
        return max != 0 ? static_cast<float>((pixel >> shift) & max) * scale : 1.0f;
    }
    int shift;
    std::uint32_t max;
    float scale;
};

void decodeMaskedRow(const BYTE* in, float* out, UINT width, UINT bytes_per_pixel, const MaskChannel (&channels)[4],
                     bool no_colour)
{
    for (UINT x = 0; x < width; ++x, in += bytes_per_pixel, out += 4) {
        std::uint32_t pixel = in[0] | in[1] << 8;
        if (bytes_per_pixel > 2)
            pixel |= static_cast<std::uint32_t>(in[2]) << 16;
        if (bytes_per_pixel > 3)
            pixel |= static_cast<std::uint32_t>(in[3]) << 24;
        for (int c = 0; c < 3; ++c)
            out[c] = no_colour ? 0.0f : channels[c].decode(pixel);
        out[3] = channels[3].decode(pixel);
    }
}

HRESULT readDib(const char* reader, DecodedImage& image, const BYTE* data, UINT size, bool decode_pixels)
{
    DibHeader header;
    if (!readHeader(data, size, header))
        return E_FAIL;

    // Palette and pixel data follow the header and the masks after it.
    const std::uint64_t colours =
        header.colorsUsed == 0 && header.bitCount <= 8 ? std::uint64_t{1} << header.bitCount : header.colorsUsed;
    const std::uint64_t entry_bytes = header.core ? 3 : 4;
    const std::uint64_t palette_offset = std::uint64_t{header.size} + header.masksAfter;
    const std::uint64_t data_offset = palette_offset + colours * entry_bytes;
    if (data_offset > size)
        return refuse(E_FAIL, "%s: the palette of %llu entries runs past the end", reader,
                      static_cast<unsigned long long>(colours));
    if (header.planes != 1)
        return refuse(E_FAIL, "%s: %u planes", reader, header.planes);
    D3DFORMAT format = formatOf(header);
    if (format == D3DFMT_UNKNOWN)
        return refuse(E_FAIL, "%s: %u bits per pixel with compression %u are not read", reader, header.bitCount,
                      header.compression);
    if (header.width <= 0 || header.height == 0 || header.height < -std::int64_t{INT32_MAX})
        return refuse(E_FAIL, "%s: a size of %lld x %lld", reader, static_cast<long long>(header.width),
                      static_cast<long long>(header.height));

    const UINT width = static_cast<UINT>(header.width);
    const bool bottom_up = header.height > 0;
    const UINT height = static_cast<UINT>(bottom_up ? header.height : -header.height);
    const std::uint32_t bits = header.bitCount;
    const bool run_length = header.compression == kBiRle8 || header.compression == kBiRle4;
    const std::uint64_t source_row_bytes = bits == 1   ? (width + 7ull) / 8
                                           : bits == 4 ? (width + 1ull) / 2
                                                       : width * (bits / 8ull);
    const std::uint64_t source_pitch = (source_row_bytes + 3) & ~std::uint64_t{3};
    const std::uint64_t row_bytes = format == D3DFMT_A32B32G32R32F ? width * 16ull
                                    : bits < 8                     ? width
                                                                   : source_row_bytes;
    const std::uint64_t pitch = (row_bytes + 3) & ~std::uint64_t{3};
    const std::uint64_t shift = shiftedMasks(header) ? 1 : 0;

    // Run-length data fills at most 255 pixels per two bytes; raw rows must
    // all be there (checked once the limit has bounded the products).
    const std::uint64_t fillable = run_length ? (size - data_offset) / 2 * 255 : kFillsAnySize;
    std::size_t bytes = 0;
    if (!imageWithinLimit(reader, width, height, 1, pitch, fillable, &bytes))
        return E_FAIL;
    if (!run_length && (height - 1ull) * source_pitch + source_row_bytes + data_offset > size)
        return refuse(E_FAIL, "%s: %u rows of %llu bytes run past the end", reader, height,
                      static_cast<unsigned long long>(source_pitch));
    const BYTE* source = data + data_offset + shift;

    if (header.compression == kBiRgb && bits == 32 && anyFourthByteSet(source, width, height, source_pitch))
        format = D3DFMT_A8R8G8B8;
    image.format = format;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.rowPitch = static_cast<UINT>(pitch);
    image.slicePitch = 0;
    if (!decode_pixels)
        return S_OK;

    if (format == D3DFMT_P8) {
        image.ownedPalette.reset(static_cast<PALETTEENTRY*>(heapAllocate(256 * sizeof(PALETTEENTRY))));
        if (!image.ownedPalette)
            return E_OUTOFMEMORY;
        image.palette = image.ownedPalette.get();
        // Entries past the stored ones are opaque white; stored ones past 256
        // are never read.
        const std::uint64_t stored = std::min<std::uint64_t>(colours, 256);
        for (UINT i = 0; i < 256; ++i) {
            const BYTE* entry = data + palette_offset + i * entry_bytes;
            image.palette[i] =
                i < stored ? PALETTEENTRY{entry[2], entry[1], entry[0], 255} : PALETTEENTRY{255, 255, 255, 255};
        }
    }

    // Top-down rows the record takes as they are stay in the caller's bytes.
    if (!run_length && !bottom_up && bits >= 8 && format != D3DFMT_A32B32G32R32F && shift == 0) {
        image.pixels = const_cast<BYTE*>(source);
        return S_OK;
    }
    if (!image.AllocatePixels(bytes))
        return E_OUTOFMEMORY;
    auto* pixels = static_cast<BYTE*>(image.pixels);
    // The row in memory of the file's row i.
    auto destination_row = [&](UINT i) { return pixels + (bottom_up ? height - 1 - i : i) * pitch; };

    if (run_length) {
        // What runs and deltas skip reads as index 0.
        std::memset(pixels, 0, bytes);
        RunLengthDecoder decoder(pixels, width, height, static_cast<UINT>(pitch), bottom_up);
        const HRESULT hr = decoder.Decode(data + data_offset, size - data_offset, header.compression == kBiRle4);
        return FAILED(hr) ? refuse(hr, "%s: the run-length data is malformed", reader) : S_OK;
    }
    if (format == D3DFMT_A32B32G32R32F) {
        const MaskChannel channels[4] = {MaskChannel(header.masks[0]), MaskChannel(header.masks[1]),
                                         MaskChannel(header.masks[2]), MaskChannel(header.masks[3])};
        const bool no_colour = header.masks[0] == 0 && header.masks[1] == 0 && header.masks[2] == 0;
        for (UINT i = 0; i < height; ++i)
            decodeMaskedRow(source + i * source_pitch, reinterpret_cast<float*>(destination_row(i)), width, bits / 8,
                            channels, no_colour);
        return S_OK;
    }
    for (UINT i = 0; i < height; ++i) {
        const BYTE* in = source + i * source_pitch;
        BYTE* out = destination_row(i);
        if (bits == 1) {
            for (UINT x = 0; x < width; ++x)
                out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
        } else if (bits == 4) {
            for (UINT x = 0; x < width; ++x)
                out[x] = (x & 1) ? in[x / 2] & 0xF : in[x / 2] >> 4;
        } else {
            // The shifted rows' last byte may lie past the data: it is the
            // unused X byte of the last pixel.
            const std::size_t available =
                static_cast<std::size_t>(std::min<std::uint64_t>(source_row_bytes, data + size - in));
            std::memcpy(out, in, available);
            std::memset(out + available, 0, static_cast<std::size_t>(source_row_bytes) - available);
        }
    }
    return S_OK;
}

} // namespace

HRESULT ReadBmp(DecodedImage& image, const void* data, UINT size, bool decode_pixels)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    if (size < kFileHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M' || read32(bytes + 2) > size)
        return E_FAIL;
    return readDib("BMP", image, bytes + kFileHeaderBytes, size - kFileHeaderBytes, decode_pixels);
}

HRESULT ReadDib(DecodedImage& image, const void* data, UINT size, bool decode_pixels)
{
    return readDib("DIB", image, static_cast<const BYTE*>(data), size, decode_pixels);
}

} // namespace quillon
