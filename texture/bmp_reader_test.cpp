/*
 * Tests the BMP and DIB readers on bitmaps assembled byte by byte by Bitmap, whose fields can take
 * values no writer would use. The tests check the reported format, row pitch, row order, palette,
 * and whether the pixels are borrowed from the input or owned. read sends a buffer that starts
 * with "BM" to ReadBmp and any other buffer to ReadDib. Refusals are checked with both decode
 * settings while a ScopedHeapFailure is in effect. The corpus tests load BMP Suite files through
 * the public loaders onto a software device, compare the well-formed ones with reference PNGs, and
 * require the bad ones to be refused or read without error.
 */
#include <d3dx.h>

#include "base/heap.h"
#include "testing/corpus.h"
#include "testing/little_endian.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A bitmap as a writer would lay it out; every field can be set to a value
// no writer would use.
struct Bitmap {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks; // inside a header of 52 bytes or more, else after it
    Bytes palette;                    // the entries' bytes as stored
    Bytes data;                       // the pixel data as stored
    bool fileHeader = true;

    // Lays out the DIB header, then the palette and the data, and puts the 14-byte file header in
    // front unless fileHeader is false.
    Bytes bytes() const
    {
        Bytes dib;
        // 12 writes the core header with 16-bit fields; any other size writes the long form.
        if (headerSize == 12) {
            put32(dib, 12);
            // The casts keep the low 16 bits, so a height of -2 is stored as 0xFFFE and reads back
            // as -2.
            put16(dib, static_cast<std::uint16_t>(width));
            put16(dib, static_cast<std::uint16_t>(height));
            put16(dib, planes);
            put16(dib, bitCount);
        } else {
            put32(dib, headerSize);
            put32(dib, static_cast<std::uint32_t>(width));
            put32(dib, static_cast<std::uint32_t>(height));
            put16(dib, planes);
            put16(dib, bitCount);
            put32(dib, compression);
            // The image size field is filled from the data's length; readHeader does not read it.
            put32(dib, static_cast<std::uint32_t>(data.size()));
            put32(dib, 2835);
            put32(dib, 2835);
            put32(dib, colorsUsed);
            put32(dib, 0);
            // After a 40-byte header every mask is written, at offset 40 where readHeader looks
            // for them. In a larger header a mask is written only while it fits: 56 bytes hold
            // four masks and 44 bytes hold one.
            for (std::uint32_t mask : masks)
                if (headerSize == 40 || dib.size() + 4 <= headerSize)
                    put32(dib, mask);
            // Pads a larger header with zeros up to headerSize; a 40-byte header followed by three
            // masks is already 52 bytes and keeps that length.
            dib.resize(std::max<std::size_t>(dib.size(), headerSize), 0);
        }
        dib.insert(dib.end(), palette.begin(), palette.end());
        dib.insert(dib.end(), data.begin(), data.end());
        if (!fileHeader)
            return dib;
        Bytes file = {'B', 'M'};
        // The file size field counts the 14 header bytes; ReadBmp refuses a value larger than the
        // buffer.
        put32(file, static_cast<std::uint32_t>(14 + dib.size()));
        // The reserved field and the pixel-data offset stay 0: ReadBmp skips both, and readDib
        // finds the data after the header, masks and palette.
        put32(file, 0);
        put32(file, 0);
        file.insert(file.end(), dib.begin(), dib.end());
        return file;
    }
};

// n palette entries of 4 bytes (3 for a core header): entry i is blue i,
// green 2i, red 3i.
Bytes paletteOf(int n, int entry_bytes = 4)
{
    Bytes out;
    for (int i = 0; i < n; ++i) {
        // The values wrap modulo 256 for large n: entry 100 has red 300 - 256 = 44.
        out.push_back(static_cast<std::uint8_t>(i));
        out.push_back(static_cast<std::uint8_t>(2 * i));
        out.push_back(static_cast<std::uint8_t>(3 * i));
        if (entry_bytes == 4)
            out.push_back(0);
    }
    return out;
}

HRESULT read(DecodedImage& image, const Bytes& file, bool decode = true)
{
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'
               ? ReadBmp(image, file.data(), static_cast<UINT>(file.size()), decode)
               : ReadDib(image, file.data(), static_cast<UINT>(file.size()), decode);
}

// Row y at the reader's row pitch, for owned and borrowed pixels alike.
const BYTE* row(const DecodedImage& image, UINT y)
{
    return static_cast<const BYTE*>(image.pixels) + y * image.rowPitch;
}

// True when the pixels were borrowed from the file's buffer rather than copied.
bool pointsInto(const DecodedImage& image, const Bytes& file)
{
    const auto* p = static_cast<const std::uint8_t*>(image.pixels);
    return p >= file.data() && p < file.data() + file.size();
}

TEST(BmpReader, RowsInImageOrderBorrowedWhenTheyCanBe)
{
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12. Stored bottom-up, the
    // file's first row is the image's last.
    Bitmap bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    const Bytes bottom_up = bmp.bytes();
    DecodedImage image;
    ASSERT_EQ(read(image, bottom_up), S_OK);
    EXPECT_EQ(image.format, D3DFMT_R8G8B8);
    EXPECT_EQ(image.rowPitch, 12u);
    EXPECT_EQ(image.depth, 1u);
    // Image row 0 is the second stored row, so it starts with 11; byte 8 of image row 1 is the
    // last byte of the first stored row, 9.
    EXPECT_EQ(row(image, 0)[0], 11);
    EXPECT_EQ(row(image, 1)[8], 9);
    // Bottom-up rows must be reordered, so they are copied into owned memory.
    EXPECT_TRUE(image.ownedPixels);

    // A negative height stores the top row first, so 24-bit rows can be used in place.
    bmp.height = -2;
    const Bytes top_down = bmp.bytes();
    DecodedImage borrowed;
    ASSERT_EQ(read(borrowed, top_down), S_OK);
    EXPECT_EQ(borrowed.height, 2u);
    EXPECT_EQ(row(borrowed, 0)[0], 1);
    EXPECT_FALSE(borrowed.ownedPixels);
    EXPECT_TRUE(pointsInto(borrowed, top_down));
}

TEST(BmpReader, ThirtyTwoBitsGainAlphaOnlyWhenAPixelUsesIt)
{
    Bitmap bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bitCount = 32;
    // Every byte is 0x40 except each pixel's fourth byte, so no pixel uses alpha.
    bmp.data.assign(16, 0x40);
    for (int i = 3; i < 16; i += 4)
        bmp.data[i] = 0;
    DecodedImage opaque;
    // The fourth bytes are scanned before the decode_pixels check, so the format is settled even
    // without decoding.
    ASSERT_EQ(read(opaque, bmp.bytes(), false), S_OK);
    EXPECT_EQ(opaque.format, D3DFMT_X8R8G8B8);
    // Byte 11 is the fourth byte of pixel 2; one nonzero fourth byte anywhere makes the format
    // A8R8G8B8.
    bmp.data[11] = 1;
    for (bool decode : {false, true}) {
        DecodedImage image;
        ASSERT_EQ(read(image, bmp.bytes(), decode), S_OK);
        EXPECT_EQ(image.format, D3DFMT_A8R8G8B8) << "decode " << decode;
    }
}

TEST(BmpReader, PalettesAndIndices)
{
    struct Case {
        const char* name;
        Bitmap bmp;
        std::vector<BYTE> firstRow;
        UINT stored; // palette entries read from the file
        int entryBytes;
    };
    Bitmap one_bit;
    one_bit.width = 10;
    one_bit.bitCount = 1;
    one_bit.palette = paletteOf(2);
    // Indices are taken from the top bit down: 0xA5 is 10100101, and 0x80 gives the last two, 1
    // and 0. The row is padded to 4 bytes.
    one_bit.data = {0xA5, 0x80, 0, 0};
    Bitmap four_bit;
    four_bit.width = 3;
    four_bit.bitCount = 4;
    four_bit.palette = paletteOf(16);
    // High nibble first: 0x1F gives 1 and 15, 0xE0 gives 14, and the fourth nibble is unused.
    four_bit.data = {0x1F, 0xE0, 0, 0};
    Bitmap core = four_bit;
    core.headerSize = 12;
    // A core header has 3-byte entries and no colour count, so 1 << 4 = 16 entries are read.
    core.palette = paletteOf(16, 3);
    // More entries than a palette has: the first 256 are read, no more.
    Bitmap many;
    many.width = 2;
    many.bitCount = 8;
    many.colorsUsed = 1000;
    many.palette = paletteOf(1000);
    // Index 255 lies among the stored entries only when 256 or more are stored.
    many.data = {255, 7, 0, 0};
    Bitmap few = many;
    few.colorsUsed = 5;
    // With 5 entries stored, the reader fills entries 5 to 255 with opaque white.
    few.palette = paletteOf(5);
    const Case cases[] = {
        {"1 bit", one_bit, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}, 2, 4},
        {"4 bits", four_bit, {1, 15, 14}, 16, 4},
        {"core header, 3-byte entries", core, {1, 15, 14}, 16, 3},
        {"1000 entries", many, {255, 7}, 256, 4},
        {"5 entries", few, {255, 7}, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_EQ(read(image, c.bmp.bytes()), S_OK);
        EXPECT_EQ(image.format, D3DFMT_P8);
        // Indices are widened to one byte per pixel, so the pitch is the width rounded up to 4: 10
        // gives 12 and 3 gives 4.
        EXPECT_EQ(image.rowPitch, (image.width + 3) & ~3u);
        EXPECT_EQ(std::vector<BYTE>(row(image, 0), row(image, 0) + image.width), c.firstRow);
        ASSERT_NE(image.palette, nullptr);
        for (UINT i = 0; i < 256; ++i) {
            // paletteOf stores blue, green, red; the reader gives red, green, blue and alpha 255,
            // so entry i is {3i, 2i, i, 255}.
            const PALETTEENTRY want = i < c.stored ? PALETTEENTRY{static_cast<BYTE>(3 * i), static_cast<BYTE>(2 * i),
                                                                  static_cast<BYTE>(i), 255}
                                                   : PALETTEENTRY{255, 255, 255, 255};
            ASSERT_EQ(std::memcmp(&image.palette[i], &want, 4), 0) << "entry " << i;
        }
    }
}

TEST(BmpReader, MasksChooseTheFormat)
{
    // The format comes from an exact match of the bit count and all four masks. A 40-byte header
    // carries only three masks, so alpha is 0 there: the 1555 masks give A1R5G5B5 in a 56-byte
    // header but X1R5G5B5 after 40 bytes. Masks that match no row, such as red and blue swapped,
    // become A32B32G32R32F.
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        std::uint16_t bitCount;
        std::vector<std::uint32_t> masks;
        D3DFORMAT format;
    };
    // clang-format off
    const Case cases[] = {
        {"565 after a 40-byte header",     40,  16, {0xF800, 0x7E0, 0x1F},              D3DFMT_R5G6B5},
        {"565 inside a 108-byte header",   108, 16, {0xF800, 0x7E0, 0x1F, 0},           D3DFMT_R5G6B5},
        {"1555 needs the alpha mask",      56,  16, {0x7C00, 0x3E0, 0x1F, 0x8000},      D3DFMT_A1R5G5B5},
        {"alpha unseen after 40 bytes",    40,  16, {0x7C00, 0x3E0, 0x1F},              D3DFMT_X1R5G5B5},
        {"A8L8",                           56,  16, {0xFF, 0xFF, 0xFF, 0xFF00},         D3DFMT_A8L8},
        {"X8B8G8R8",                       40,  32, {0xFF, 0xFF00, 0xFF0000},           D3DFMT_X8B8G8R8},
        {"A2R10G10B10",                    124, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, D3DFMT_A2R10G10B10},
        {"G16R16",                         40,  32, {0xFFFF, 0xFFFF0000, 0},            D3DFMT_G16R16},
        {"24 bits",                        40,  24, {0xFF0000, 0xFF00, 0xFF},           D3DFMT_R8G8B8},
        {"red and blue swapped",           40,  16, {0x1F, 0x3E0, 0x7C00},              D3DFMT_A32B32G32R32F},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        bmp.headerSize = c.headerSize;
        bmp.bitCount = c.bitCount;
        // Compression 3 is bit fields.
        bmp.compression = 3;
        bmp.masks = c.masks;
        // Four bytes hold one 1 x 1 row of 16, 24 or 32 bits, each padded to 4.
        bmp.data.assign(4, 0x5A);
        DecodedImage image;
        ASSERT_EQ(read(image, bmp.bytes()), S_OK);
        EXPECT_EQ(image.format, c.format);
    }
}

TEST(BmpReader, ArbitraryMasksDecodeToFloats)
{
    // 16 bits, red in the low five, blue in the top five of fifteen: no
    // row of the table, so each channel becomes a float of its own width.
    Bitmap bmp;
    bmp.width = 2;
    bmp.height = -1;
    bmp.bitCount = 16;
    bmp.compression = 3;
    bmp.masks = {0x1F, 0x3E0, 0x7C00};
    // Pixel 0 has all five red bits and green 0x200 >> 5 = 16 of 31; pixel 1 has only the blue
    // bits.
    const std::uint16_t pixels[2] = {0x001F | 0x0200, 0x7C00};
    bmp.data.resize(4);
    std::memcpy(bmp.data.data(), pixels, 4);
    DecodedImage image;
    ASSERT_EQ(read(image, bmp.bytes()), S_OK);
    ASSERT_EQ(image.format, D3DFMT_A32B32G32R32F);
    // Four 4-byte floats per pixel: 2 x 16 = 32 bytes.
    EXPECT_EQ(image.rowPitch, 32u);
    // Floats are built in owned memory even for a top-down file.
    EXPECT_TRUE(image.ownedPixels);
    const auto* f = static_cast<const float*>(image.pixels);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 16.0f * (1.0f / 31.0f));
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_EQ(f[3], 1.0f) << "no alpha mask: opaque";
    // f[4] to f[7] are pixel 1: red 0, blue 1.
    EXPECT_EQ(f[4], 0.0f);
    EXPECT_EQ(f[6], 1.0f);
}

TEST(BmpReader, RedInTheTopByteIsReadOneByteIn)
{
    // Masks FF000000, FF0000, FF00: each pixel's bytes are unused, blue,
    // green, red. The last pixel's X byte would lie past the data.
    Bitmap bmp;
    bmp.width = 2;
    bmp.height = -1;
    bmp.bitCount = 32;
    bmp.compression = 3;
    bmp.headerSize = 56;
    bmp.masks = {0xFF000000, 0xFF0000, 0xFF00, 0};
    // Starting one byte in, the row reads 1, 2, 3, 0, 4, 5, 6; its eighth byte lies past the file,
    // so only seven bytes are compared.
    bmp.data = {0, 1, 2, 3, 0, 4, 5, 6};
    DecodedImage image;
    ASSERT_EQ(read(image, bmp.bytes()), S_OK);
    // These shifted masks have no table row; they are matched on their own and give X8R8G8B8.
    EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(std::vector<BYTE>(row(image, 0), row(image, 0) + 7), (std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6}));
}

// Run-length data: each case is an 8 x 2 bottom-up image, whose file row 0
// is the image's row 1, the last in memory: a run may cross a row end into
// the next row in memory, but never leave the pixels.
TEST(BmpReader, RunLengthCodes)
{
    // Codes are byte pairs. A nonzero count repeats the second byte. 0,0 ends the line, 0,1 ends
    // the bitmap, and 0,2 is a delta of two more bytes, x then rows. 0,n for n above 2 is an
    // absolute run of n stored indices, padded to an even number of bytes.
    struct Case {
        const char* name;
        bool fourBit;
        // In "runs and end of line", 3,7 writes three 7s into file row 0, which is image row 1.
        // Then 0,0 moves to image row 0, where 2,9 writes two 9s, and 0,1 ends the bitmap.
        Bytes data;
        // A delta past the last row ends decoding with success: in "delta out of the image ends
        // it" the delta adds 5 rows, and the trailing 9, 9 are never read.
        HRESULT result;
        std::vector<BYTE> rows; // image row 0 then row 1, 8 indices each
    };
    // clang-format off
    const Case cases[] = {
        {"runs and end of line", false, {3, 7, 0, 0, 2, 9, 0, 1},
         S_OK, {9, 9, 0, 0, 0, 0, 0, 0,  7, 7, 7, 0, 0, 0, 0, 0}},
        {"a run across the row end", false, {0, 0, 10, 5, 0, 1},
         S_OK, {5, 5, 5, 5, 5, 5, 5, 5,  5, 5, 0, 0, 0, 0, 0, 0}},
        {"delta", false, {0, 2, 3, 1, 1, 4, 0, 1},
         S_OK, {0, 0, 0, 4, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0}},
        {"delta out of the image ends it", false, {1, 3, 0, 2, 0, 5, 9, 9},
         S_OK, {0, 0, 0, 0, 0, 0, 0, 0,  3, 0, 0, 0, 0, 0, 0, 0}},
        {"absolute run, padded", false, {0, 3, 1, 2, 3, 0, 2, 6, 0, 1},
         S_OK, {0, 0, 0, 0, 0, 0, 0, 0,  1, 2, 3, 6, 6, 0, 0, 0}},
        {"RLE4 run", true, {5, 0x12, 0, 1},
         S_OK, {0, 0, 0, 0, 0, 0, 0, 0,  1, 2, 1, 2, 1, 0, 0, 0}},
        {"RLE4 absolute run of 5: 3 bytes and 1 of padding", true, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1},
         S_OK, {0, 0, 0, 0, 0, 0, 0, 0,  1, 2, 3, 4, 5, 15, 0, 0}},
        {"a run past the image", false, {9, 1, 0, 1},
         E_FAIL, {}},
        {"a delta then a run past the image", false, {0, 2, 6, 0, 4, 1, 0, 1},
         E_FAIL, {}},
        {"an absolute run past the data", false, {0, 5, 1, 2},
         E_FAIL, {}},
        {"no end of bitmap", false, {2, 1},
         E_FAIL, {}},
        {"half a delta", false, {0, 2, 1},
         E_FAIL, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        bmp.width = 8;
        bmp.height = 2;
        bmp.bitCount = c.fourBit ? 4 : 8;
        // Compression 1 is 8-bit run-length and 2 is 4-bit run-length.
        bmp.compression = c.fourBit ? 2 : 1;
        // With colorsUsed 0 the reader expects 1 << bitCount entries, so exactly that many are
        // stored and the data starts where the reader looks for it.
        bmp.palette = paletteOf(c.fourBit ? 16 : 256);
        bmp.data = c.data;
        DecodedImage image;
        // A run that leaves the pixels fails the read: after a delta to x 6, a run of 4 in image
        // row 1 would cover bytes 14 to 17 of a 16-byte image.
        ASSERT_EQ(read(image, bmp.bytes()), c.result);
        if (FAILED(c.result))
            continue;
        EXPECT_EQ(image.format, D3DFMT_P8);
        std::vector<BYTE> rows(row(image, 0), row(image, 0) + 8);
        rows.insert(rows.end(), row(image, 1), row(image, 1) + 8);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(BmpReader, RefusesWhatItCannotRead)
{
    Bitmap good;
    good.width = 2;
    good.height = 2;
    // 2 x 2 at 24 bits: two rows of 6 bytes, each padded to 8.
    good.data.assign(16, 0);
    struct Case {
        const char* name;
        Bitmap bmp;
    };
    std::vector<Case> cases;
    // Each case is the good bitmap with one change.
    auto add = [&](const char* name, auto change) {
        Bitmap bmp = good;
        change(bmp);
        cases.push_back({name, bmp});
    };
    // A size between 12 and 40 is neither header form.
    add("header of 20 bytes", [](Bitmap& b) { b.headerSize = 20; });
    add("2 planes", [](Bitmap& b) { b.planes = 2; });
    add("2 bits per pixel", [](Bitmap& b) { b.bitCount = 2; });
    // Compression 4 is none of the four the reader takes.
    add("compression 4", [](Bitmap& b) { b.compression = 4; });
    add("bit fields at 8 bits", [](Bitmap& b) {
        b.bitCount = 8;
        b.compression = 3;
        b.masks = {0xE0, 0x1C, 3};
    });
    // Bit fields need a header of exactly 40 bytes, with the masks after it, or one of 52 bytes or
    // more; 44 bytes holds one mask.
    add("bit fields in a 44-byte header", [](Bitmap& b) {
        b.headerSize = 44;
        b.compression = 3;
        b.masks = {0xFF0000, 0xFF00, 0xFF};
    });
    // Run-length coding is read only at 8 or 4 bits; at 24 bits formatOf finds no format.
    add("run-length at 24 bits", [](Bitmap& b) {
        b.compression = 1;
        b.data = {2, 1, 0, 1};
    });
    add("zero width", [](Bitmap& b) { b.width = 0; });
    add("negative width", [](Bitmap& b) { b.width = -2; });
    add("zero height", [](Bitmap& b) { b.height = 0; });
    // The second row ends at byte 8 + 6 = 14, beyond the 13 bytes given.
    add("a row short", [](Bitmap& b) { b.data.resize(13); });
    // Five entries are expected but none are stored, so the data offset, 40 + 20, passes the 56
    // bytes of the bitmap.
    add("a palette past the end", [](Bitmap& b) { b.colorsUsed = 5; });
    // 0xFFFFFFFF entries of 4 bytes are counted in 64 bits, so the offset cannot wrap to a small
    // value.
    add("the largest palette count", [](Bitmap& b) { b.colorsUsed = 0xFFFFFFFF; });
    // Sizes whose products wrap 32 bits or pass the limit, over a few bytes.
    add("65535 x 65535", [](Bitmap& b) { b.width = b.height = 65535; });
    add("65536 x 65536 at 8 bits", [](Bitmap& b) {
        // width times height is 2^32, which wraps to 0 in 32 bits.
        b.width = b.height = 65536;
        b.bitCount = 8;
    });
    add("the largest sides", [](Bitmap& b) { b.width = b.height = 0x7FFFFFFF; });
    // INT32_MIN has no positive counterpart in 32 bits; the reader refuses heights below
    // -INT32_MAX.
    add("the lowest height", [](Bitmap& b) { b.height = INT32_MIN; });
    // Two bytes of data can fill at most 255 pixels, far fewer than 4000 x 4000, so the read is
    // refused before any allocation.
    add("run-length claiming more than its data can fill", [](Bitmap& b) {
        b.width = b.height = 4000;
        b.bitCount = 8;
        b.compression = 1;
        b.palette = paletteOf(256);
        b.data = {0, 1};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.bmp.bytes();
        // Nothing may be allocated on the way to a refusal of the header.
        ScopedHeapFailure no_heap(0);
        for (bool decode : {false, true}) {
            DecodedImage image;
            // The refusal must not depend on whether pixels are decoded.
            EXPECT_EQ(read(image, file, decode), E_FAIL) << "decode " << decode;
        }
    }
    // The file header: the letters and a file size within the data.
    Bytes file = good.bytes();
    DecodedImage image;
    // Raising the low byte of the file size makes it exceed the buffer.
    file[2] += 1;
    EXPECT_EQ(ReadBmp(image, file.data(), static_cast<UINT>(file.size()), true), E_FAIL);
    // 13 bytes are fewer than the 14-byte file header.
    EXPECT_EQ(ReadBmp(image, file.data(), 13, true), E_FAIL);
}

TEST(BmpReader, LoadTellsAFileFromABareBitmap)
{
    Bitmap bmp;
    // 1 x 1 at 24 bits: 3 bytes padded to 4.
    bmp.data.assign(4, 0);
    for (bool file_header : {true, false}) {
        bmp.fileHeader = file_header;
        const Bytes bytes = bmp.bytes();
        DecodedImage image;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(image.Load(bytes.data(), static_cast<UINT>(bytes.size()), &info, true), S_OK);
        // The same bitmap is reported as BMP with the file header and as DIB without it.
        EXPECT_EQ(info.ImageFileFormat, file_header ? D3DXIFF_BMP : D3DXIFF_DIB);
        EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    }
    // "BM" whose bitmap is refused is still offered to the other readers,
    // the bare bitmap reader last, from the first byte.
    Bytes not_a_bitmap = {'B', 'M', 1, 0, 0, 0};
    D3DXIMAGE_INFO info{};
    DecodedImage image;
    EXPECT_EQ(image.Load(not_a_bitmap.data(), static_cast<UINT>(not_a_bitmap.size()), &info, true),
              D3DXERR_INVALIDDATA);
}

// The reference rendering of each well-formed file of BMP Suite, where its
// name is not the file's own.
const std::map<std::string, std::string> kReferenceOf = {
    {"pal1wb", "pal1"},
    {"pal4rle", "pal4"},
    {"pal8-0", "pal8"},
    {"pal8os2", "pal8"},
    {"pal8rle", "pal8"},
    {"pal8topdown", "pal8"},
    {"pal8v4", "pal8"},
    {"pal8v5", "pal8"},
    {"rgb16bfdef", "rgb16"},
    {"rgb16-565pal", "rgb16-565"},
    {"rgb24pal", "rgb24"},
    {"rgb32", "rgb24"},
    {"rgb32bf", "rgb24"},
    {"rgb32bfdef", "rgb24"},
    {"pal8nonsquare", "pal8nonsquare-e"},
};

// Every well-formed file decodes to its reference picture exactly (the
// formats table has a row for each of them).
TEST(BmpReader, EveryWellFormedFileOfTheSuiteMatchesItsReference)
{
    const auto corpus = corpusDirectory();
    if (!corpus)
        GTEST_SKIP() << "no shared corpus beside this checkout: the BMP Suite comparison is skipped";
    const std::filesystem::path suite = *corpus / "bmpsuite";
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite / "g")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const auto mapped = kReferenceOf.find(name);
        // A file with no entry in kReferenceOf is compared with the PNG of its own name.
        const std::string reference_name = mapped != kReferenceOf.end() ? mapped->second : name;
        std::vector<std::uint32_t> expected;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(readPngArgb(suite / "reference" / (reference_name + ".png"), expected, width, height));

        const Bytes file = readFileBytes(entry.path());
        ComRef<IDirect3DSurface9> surface;
        // A system-memory A8R8G8B8 surface of the reference's size, so each pixel compares as one
        // 32-bit value.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface.put(),
                                                      nullptr),
                  S_OK);
        D3DXIMAGE_INFO info{};
        // With D3DX_FILTER_NONE and a surface of the image's size, the pixels are neither scaled
        // nor filtered, so an exact match is expected.
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, file.data(),
                                                  static_cast<UINT>(file.size()), nullptr, D3DX_FILTER_NONE, 0, &info),
                  S_OK);
        ASSERT_EQ(info.Width, width);
        ASSERT_EQ(info.Height, height);
        const std::vector<std::uint32_t> got = readSurfacePixels(surface.get());
        int wrong = 0;
        // Reporting stops after three mismatches in a file.
        for (std::size_t i = 0; i < got.size() && wrong < 3; ++i) {
            if (got[i] != expected[i]) {
                ADD_FAILURE() << "pixel " << i % width << ", " << i / width << ": " << std::hex << got[i]
                              << " where the reference has " << expected[i];
                ++wrong;
            }
        }
        ++compared;
    }
    // Checks that all 27 files were found, not only that the ones found matched.
    EXPECT_EQ(compared, 27) << "the suite's well-formed files";
}

// Bad and questionable files are refused or read, never read past their
// bytes (each lies in a buffer of exactly its length, for the sanitizers).
TEST(BmpReader, BadAndQuestionableFilesOfTheSuiteAreSafe)
{
    const auto corpus = corpusDirectory();
    if (!corpus)
        GTEST_SKIP() << "no shared corpus beside this checkout: the BMP Suite's bad files are skipped";
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    // Names of the files loaded successfully, checked below against the unusual ones that must be
    // read.
    std::set<std::string> read_files;
    for (const char* folder : {"b", "q"}) {
        for (const auto& entry : std::filesystem::directory_iterator(*corpus / "bmpsuite" / folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            const Bytes file = readFileBytes(entry.path());
            ASSERT_FALSE(file.empty());
            ComRef<IDirect3DTexture9> texture;
            const HRESULT hr = D3DXCreateTextureFromFileInMemory(device.get(), file.data(),
                                                                 static_cast<UINT>(file.size()), texture.put());
            // Any other result fails, as does a read past the buffer caught by the sanitizers.
            EXPECT_TRUE(hr == S_OK || hr == D3DXERR_INVALIDDATA) << std::hex << hr;
            if (hr == S_OK)
                read_files.insert(entry.path().stem().string());
        }
    }
    // Files a careful reader takes although they are unusual.
    for (const char* name : {"pal8offs", "pal8oversizepal", "rgb16-231", "rgba32-1010102", "rgb32-xbgr"})
        EXPECT_TRUE(read_files.count(name)) << name;
}

TEST(BmpReader, BitmapsBecomeTextures)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    ASSERT_TRUE(device);
    // 2 x 2 at 24 bits, and the same picture as 8-bit indices.
    Bitmap colour;
    colour.width = 2;
    colour.height = 2;
    // Stored bottom-up with rows of 6 bytes padded to 8, so the top image row is 70 80 90, A0 B0
    // C0.
    colour.data = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0, 0};
    Bitmap indexed;
    indexed.width = 2;
    indexed.height = 2;
    indexed.bitCount = 8;
    indexed.colorsUsed = 4;
    // Each entry holds blue, green, red and a zero byte, giving the same colours as the 24-bit
    // pixels.
    indexed.palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 0, 0xA0, 0xB0, 0xC0, 0};
    // Index rows padded to 4 bytes: 0, 1 and then 2, 3.
    indexed.data = {0, 1, 0, 0, 2, 3, 0, 0};
    for (const Bitmap* bmp : {&colour, &indexed}) {
        const Bytes file = bmp->bytes();
        ComRef<IDirect3DTexture9> texture;
        // The pixels are converted to A8R8G8B8 with no filtering: the stored blue, green, red
        // bytes 70 80 90 become FF908070.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), static_cast<UINT>(file.size()), 0, 0,
                                                      1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, texture.put()),
                  S_OK);
        ComRef<IDirect3DSurface9> top;
        ASSERT_EQ(texture->GetSurfaceLevel(0, top.put()), S_OK);
        // Bottom-up: the second stored row is the top one.
        EXPECT_EQ(readSurfacePixels(top.get()),
                  (std::vector<std::uint32_t>{0xFF908070, 0xFFC0B0A0, 0xFF302010, 0xFF605040}));
    }
}

} // namespace
