/*
 * Tests ReadTga by building TGA files in memory and checking what the reader makes of them. Tga
 * lays out the header and sections, storedOrder rearranges a top-down picture into the order a
 * descriptor names, runLength packs that stream into packets, and read and pixelsOf call the
 * reader and copy out its pixels. Tests compare the decoded picture, format and pitches with the
 * picture a file was built from, or expect E_FAIL or E_OUTOFMEMORY, often for both full and
 * header-only reads. The last test reaches the reader through D3DXCreateTextureFromFileInMemoryEx
 * on a test device.
 */
#include <d3dx.h>

#include "base/heap.h"
#include "testing/test_device.h"
#include "texture/decoded_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A TGA file put together field by field.
struct Tga {
    // The defaults describe a 1 x 1, 24-bit, uncompressed true-colour image stored bottom up, with
    // no ID and no colour map; each test sets only the fields it is about.
    std::uint8_t mapType = 0;
    std::uint8_t imageType = 2;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t pixelBits = 24;
    std::uint8_t descriptor = 0;
    // The ID length is not a field: bytes() writes id.size() as the first header byte.
    Bytes id = {};
    Bytes map = {};
    Bytes data = {};

    // Builds the 18-byte header the reader expects, with 16-bit fields low byte first as readU16
    // reads them. The four zero bytes sit at offsets 8 to 11, which ReadTga never reads. ID, map
    // and data follow with nothing between, so the pixel data starts at 18 plus the ID and map
    // sizes.
    Bytes bytes() const
    {
        Bytes file = {static_cast<std::uint8_t>(id.size()),
                      mapType,
                      imageType,
                      static_cast<std::uint8_t>(mapFirst),
                      static_cast<std::uint8_t>(mapFirst >> 8),
                      static_cast<std::uint8_t>(mapLength),
                      static_cast<std::uint8_t>(mapLength >> 8),
                      mapBits,
                      0,
                      0,
                      0,
                      0,
                      static_cast<std::uint8_t>(width),
                      static_cast<std::uint8_t>(width >> 8),
                      static_cast<std::uint8_t>(height),
                      static_cast<std::uint8_t>(height >> 8),
                      pixelBits,
                      descriptor};
        file.insert(file.end(), id.begin(), id.end());
        file.insert(file.end(), map.begin(), map.end());
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
};

// The same descriptor bits as in the reader.
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kTopFirst = 0x20;

// The picture's pixels (b bytes each, rows top down) in the order a file
// with the given descriptor stores them.
Bytes storedOrder(const Bytes& picture, int width, int height, int b, std::uint8_t descriptor)
{
    Bytes stored;
    for (int row = 0; row < height; ++row) {
        const int y = (descriptor & kTopFirst) != 0 ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = (descriptor & kRightToLeft) != 0 ? width - 1 - column : column;
            const auto* p = &picture[(static_cast<std::size_t>(y) * width + x) * b];
            stored.insert(stored.end(), p, p + b);
        }
    }
    return stored;
}

// Run-length packets over a stream of pixels, paying no heed to rows: runs
// of two or more equal pixels become repeat packets, the rest raw packets,
// each of at most 128 pixels.
Bytes runLength(const Bytes& stream, int b)
{
    const std::size_t n = stream.size() / b;
    auto same = [&](std::size_t i, std::size_t j) { return std::memcmp(&stream[i * b], &stream[j * b], b) == 0; };
    Bytes out;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            // Packet headers hold count minus one, so 128 pixels is 0xFF for a repeat packet and
            // 0x7F for a raw one.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), &stream[i * b], &stream[i * b] + b);
        } else {
            std::size_t raw = 1;
            while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1)))
                ++raw;
            out.push_back(static_cast<std::uint8_t>(raw - 1));
            out.insert(out.end(), &stream[i * b], &stream[(i + raw) * b]);
            run = raw;
        }
        i += run;
    }
    return out;
}

// With decode false the reader only describes the image: no palette, no pixel copy and no alpha
// scan.
HRESULT read(DecodedImage& image, const Bytes& file, bool decode = true)
{
    return ReadTga(image, file.data(), static_cast<UINT>(file.size()), decode);
}

// Copies rowPitch times height bytes from image.pixels, which point either into the file's bytes
// or at the reader's own decoded buffer.
Bytes pixelsOf(const DecodedImage& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.pixels);
    return Bytes(p, p + static_cast<std::size_t>(image.rowPitch) * image.height);
}

// [SECTION] Orientations and run-length packets

TEST(TgaReader, EveryOrientationAndEncodingGivesTheSamePicture)
{
    // 40 x 6: two rows of distinct pixels (one raw packet spans them), then
    // four rows of one colour (repeat packets of 128 and 32 that cross row
    // ends, the second starting mid-row).
    constexpr int kWidth = 40, kHeight = 6;
    // Each depth the reader decodes; a 15-bit file is tested with the alpha cases below.
    struct Depth {
        std::uint8_t imageType, bits;
        D3DFORMAT format;
    };
    const Depth depths[] = {
        {3, 8, D3DFMT_L8},
        {2, 16, D3DFMT_A1R5G5B5},
        {2, 24, D3DFMT_R8G8B8},
        {2, 32, D3DFMT_A8R8G8B8},
    };
    for (const Depth& depth : depths) {
        const int b = depth.bits / 8;
        Bytes picture(static_cast<std::size_t>(kWidth) * kHeight * b);
        // The first two rows get varied bytes, so runLength mostly makes raw packets there. The
        // last four rows are one pixel, bytes 0xC0 onwards; its last byte, 0xC1 or 0xC3, has alpha
        // set, so the 16- and 32-bit formats keep their alpha.
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = i < static_cast<std::size_t>(2 * kWidth * b) ? static_cast<std::uint8_t>(i * 37 + i / b + 1)
                                                                      : static_cast<std::uint8_t>(0xC0 + i % b);
        // Bottom up, bottom up right to left, top down, and top down right to left.
        for (const std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
            for (const bool encoded : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(depth.bits) << " bits, descriptor " << int(descriptor)
                                                << (encoded ? ", run-length" : ", raw"));
                Tga tga;
                // Bit 8 of the image type turns on run-length packets.
                tga.imageType = static_cast<std::uint8_t>(depth.imageType | (encoded ? 8 : 0));
                tga.width = kWidth;
                tga.height = kHeight;
                tga.pixelBits = depth.bits;
                tga.descriptor = descriptor;
                const Bytes stored = storedOrder(picture, kWidth, kHeight, b, descriptor);
                tga.data = encoded ? runLength(stored, b) : stored;
                const Bytes file = tga.bytes();
                DecodedImage image;
                ASSERT_EQ(read(image, file), S_OK);
                EXPECT_EQ(image.format, depth.format);
                EXPECT_EQ(image.width, UINT(kWidth));
                EXPECT_EQ(image.height, UINT(kHeight));
                EXPECT_EQ(image.depth, 1u);
                EXPECT_EQ(image.rowPitch, UINT(kWidth * b));
                EXPECT_EQ(image.slicePitch, 0u);
                EXPECT_EQ(pixelsOf(image), picture);
                // Only a raw image stored top down, left to right is read in place.
                if (!encoded && descriptor == kTopFirst) {
                    // 18 is the header alone, since these files have no ID and no map.
                    EXPECT_EQ(image.pixels, file.data() + 18);
                    EXPECT_EQ(image.ownedPixels, nullptr);
                } else {
                    EXPECT_EQ(image.pixels, image.ownedPixels.get());
                }
            }
        }
    }
}

TEST(TgaReader, PacketsPastTheLastPixelAreCut)
{
    // A 3 x 2 greyscale image, whose last packet claims more pixels than are
    // left; the pixels are allocated to the byte, so the sanitizers see any
    // write past them (or before them, for images stored bottom up).
    struct Case {
        const char* what;
        std::uint8_t descriptor;
        Bytes data;
        Bytes picture;
    };
    // In each case the last packet claims more than the six pixels left. With 0x03, 1 2 3 4, 0x85,
    // 9, the repeat of six is cut to two; stored bottom up, the first stored row 1 2 3 becomes the
    // bottom row. The raw case asks for ten pixels but supplies only the four needed.
    const Case cases[] = {
        {"repeat of 128 covering all", kTopFirst, {0xFF, 7}, {7, 7, 7, 7, 7, 7}},
        {"repeat past the end, top first", kTopFirst, {0x03, 1, 2, 3, 4, 0x85, 9}, {1, 2, 3, 4, 9, 9}},
        {"repeat past the end, bottom first", 0x00, {0x03, 1, 2, 3, 4, 0x85, 9}, {4, 9, 9, 1, 2, 3}},
        {"repeat past the end, bottom first, right to left",
         kRightToLeft,
         {0x03, 1, 2, 3, 4, 0x85, 9},
         {9, 9, 4, 3, 2, 1}},
        // The pixels beyond the image are not needed, so not read.
        {"raw packet past the end", kTopFirst, {0x81, 5, 0x09, 1, 2, 3, 4}, {5, 5, 1, 2, 3, 4}},
        {"trailing data after the last pixel", kTopFirst, {0x85, 6, 'T', 'R', 'U', 'E'}, {6, 6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tga tga;
        // Greyscale (3) with the run-length bit (8).
        tga.imageType = 11;
        tga.pixelBits = 8;
        tga.width = 3;
        tga.height = 2;
        tga.descriptor = c.descriptor;
        tga.data = c.data;
        const Bytes file = tga.bytes();
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, D3DFMT_L8);
        EXPECT_EQ(pixelsOf(image), c.picture);
    }
}

TEST(TgaReader, ShortDataIsRefused)
{
    // Each file in a buffer of exactly its length, so any read past the end
    // shows under the sanitizers.
    Tga rle;
    // True colour, run-length, 4 x 2 at 24 bits: a repeat of 3, a raw packet of 2 and a repeat of
    // 4, the last cut to the 3 pixels left.
    rle.imageType = 10;
    rle.width = 4;
    rle.height = 2;
    rle.descriptor = kTopFirst;
    rle.data = {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x83, 10, 11, 12};
    const Bytes whole = rle.bytes();
    DecodedImage complete;
    ASSERT_EQ(read(complete, whole), S_OK);
    // Every cut, whether in a packet header, a pixel or a repeat value, must give E_FAIL and never
    // a partly filled image.
    for (std::size_t length = 18; length < whole.size(); ++length) {
        Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        DecodedImage image;
        EXPECT_EQ(read(image, prefix), E_FAIL) << length << " bytes";
    }

    struct Case {
        const char* what;
        Tga tga;
        std::size_t cut; // bytes taken off the end of the file
    };
    // A 2 x 2, 24-bit raw image needs 12 bytes; the top-down one would be read in place and the
    // bottom-up one decoded, so both paths are covered. The ID and map cases leave the data offset
    // past the end of the file.
    const Case cases[] = {
        {"raw image one byte short", {.width = 2, .height = 2, .descriptor = kTopFirst, .data = Bytes(12, 1)}, 1},
        {"raw image bottom up one byte short", {.width = 2, .height = 2, .data = Bytes(12, 1)}, 1},
        {"image ID past the end", {.id = Bytes(5, 0), .data = {1, 2, 3}}, 6},
        {"colour map past the end",
         {.mapType = 1, .imageType = 1, .mapLength = 4, .mapBits = 24, .pixelBits = 8, .map = Bytes(12, 0)},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.tga.bytes();
        file.resize(file.size() - c.cut);
        // Both modes must refuse, since these checks come before ReadTga returns from a
        // header-only read.
        for (const bool decode : {true, false}) {
            DecodedImage image;
            EXPECT_EQ(read(image, file, decode), E_FAIL);
        }
    }
}

// [SECTION] Palettes

TEST(TgaReader, PaletteEntriesOfEverySize)
{
    struct Case {
        const char* what;
        std::uint8_t bits;
        std::uint16_t first;
        Bytes map;
        std::vector<PALETTEENTRY> expected; // from the first entry on
    };
    // For the 16-bit entries, 0x30, 0x7C is 0x7C30: red 31 widens to 255, green 1 to 8 and blue 16
    // to 132. With every alpha 0 the stored entries turn opaque, and entries 254 and 255 still fit
    // the 256 palette.
    const Case cases[] = {
        {"24-bit", 24, 0, {1, 2, 3, 40, 50, 60}, {{3, 2, 1, 255}, {60, 50, 40, 255}}},
        {"32-bit with alpha", 32, 5, {1, 2, 3, 0, 4, 5, 6, 128}, {{3, 2, 1, 0}, {6, 5, 4, 128}}},
        {"32-bit, every alpha 0", 32, 0, {1, 2, 3, 0, 4, 5, 6, 0}, {{3, 2, 1, 255}, {6, 5, 4, 255}}},
        // red 31, green 1, blue 16: 255, 8, 132; bit 15 gives the alpha.
        {"16-bit with alpha", 16, 0, {0x30, 0x7C, 0x30, 0xFC}, {{255, 8, 132, 0}, {255, 8, 132, 255}}},
        {"16-bit, bit 15 always clear", 16, 0, {0x30, 0x7C, 0x00, 0x00}, {{255, 8, 132, 255}, {0, 0, 0, 255}}},
        {"15-bit ignores bit 15", 15, 0, {0x30, 0x7C, 0x30, 0xFC}, {{255, 8, 132, 255}, {255, 8, 132, 255}}},
        {"the last entry is 255", 24, 254, {1, 2, 3, 4, 5, 6}, {{3, 2, 1, 255}, {6, 5, 4, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tga tga;
        tga.mapType = 1;
        tga.imageType = 1;
        tga.mapFirst = c.first;
        tga.mapLength = static_cast<std::uint16_t>(c.expected.size());
        tga.mapBits = c.bits;
        tga.pixelBits = 8;
        tga.width = 2;
        tga.descriptor = kTopFirst;
        tga.map = c.map;
        // Each pixel indexes one stored entry, so the image needs those entries and no more.
        tga.data = {static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.first + 1)};
        const Bytes file = tga.bytes();
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, D3DFMT_P8);
        // A raw top-down colour-mapped image keeps its indices in the file, just after the map.
        EXPECT_EQ(image.pixels, file.data() + 18 + c.map.size()) << "indices read in place";
        ASSERT_EQ(image.palette, image.ownedPalette.get());
        // Every entry outside the stored ones must be opaque white.
        for (int i = 0; i < 256; ++i) {
            const int k = i - c.first;
            const PALETTEENTRY want =
                k >= 0 && k < static_cast<int>(c.expected.size()) ? c.expected[k] : PALETTEENTRY{255, 255, 255, 255};
            const PALETTEENTRY got = image.palette[i];
            ASSERT_TRUE(got.peRed == want.peRed && got.peGreen == want.peGreen && got.peBlue == want.peBlue &&
                        got.peFlags == want.peFlags)
                << "entry " << i << ": " << int(got.peRed) << "," << int(got.peGreen) << "," << int(got.peBlue) << ","
                << int(got.peFlags);
        }
    }
}

TEST(TgaReader, ColourMapsThatDoNotFitOrDoNotBelong)
{
    Tga mapped;
    mapped.mapType = 1;
    mapped.imageType = 1;
    mapped.mapBits = 24;
    mapped.pixelBits = 8;
    mapped.data = {0};

    // first + length past 256 cannot be a palette; the check is made when the
    // palette is built, so a header-only read still describes the image.
    Tga past = mapped;
    // Entries 250 to 259 run past the palette's 256.
    past.mapFirst = 250;
    past.mapLength = 10;
    past.map = Bytes(30, 0);
    DecodedImage image;
    EXPECT_EQ(read(image, past.bytes()), E_FAIL);
    DecodedImage header;
    // The header-only read never builds the palette, so it never meets the range check.
    EXPECT_EQ(read(header, past.bytes(), false), S_OK);
    EXPECT_EQ(header.palette, nullptr);

    // A true-colour image may carry a colour map: it is skipped.
    Tga carried;
    carried.mapType = 1;
    carried.mapLength = 2;
    carried.mapBits = 16;
    carried.map = {0xEE, 0xEE, 0xEE, 0xEE};
    carried.descriptor = kTopFirst;
    carried.data = {1, 2, 3};
    const Bytes carried_file = carried.bytes();
    DecodedImage true_colour;
    ASSERT_EQ(read(true_colour, carried_file), S_OK);
    EXPECT_EQ(true_colour.format, D3DFMT_R8G8B8);
    EXPECT_EQ(true_colour.palette, nullptr);
    EXPECT_EQ(pixelsOf(true_colour), (Bytes{1, 2, 3}));

    // With colour-map type 0 the map fields mean nothing and no map is there.
    Tga unmapped;
    // With map type 0 the map size counts as zero, so the pixels start right after the header
    // despite mapLength 100.
    unmapped.mapLength = 100;
    unmapped.mapBits = 24;
    unmapped.descriptor = kTopFirst;
    unmapped.data = {4, 5, 6};
    const Bytes unmapped_file = unmapped.bytes();
    DecodedImage plain;
    ASSERT_EQ(read(plain, unmapped_file), S_OK);
    EXPECT_EQ(pixelsOf(plain), (Bytes{4, 5, 6}));

    struct Case {
        const char* what;
        Tga tga;
    };
    // Entry sizes are checked whenever a map is present, even for a true-colour image, and a
    // palette image needs a map and 8-bit indices.
    const Case refused[] = {
        {"colour-mapped without a map", {.imageType = 1, .pixelBits = 8, .data = {0}}},
        {"8-bit map entries", {.mapType = 1, .imageType = 1, .mapLength = 1, .mapBits = 8, .pixelBits = 8, .map = {0}}},
        {"a true-colour image's map with 12-bit entries",
         {.mapType = 1, .mapLength = 1, .mapBits = 12, .map = {0, 0}, .data = {0, 0, 0}}},
        {"16-bit indices",
         {.mapType = 1, .imageType = 1, .mapLength = 1, .mapBits = 24, .pixelBits = 16, .map = {0, 0, 0}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        DecodedImage refused_image;
        EXPECT_EQ(read(refused_image, c.tga.bytes()), E_FAIL);
    }
}

// [SECTION] Formats and refusals

TEST(TgaReader, AlphaThatIsNeverSetIsDroppedWhenDecoded)
{
    struct Case {
        const char* what;
        std::uint8_t imageType, bits;
        Bytes data; // two pixels, stored top down
        D3DFORMAT decoded, described;
    };
    // The run-length case is a repeat of two pixels, both with alpha 0. A 15-bit file is X1R5G5B5
    // whatever bit 15 holds.
    const Case cases[] = {
        {"32-bit, every alpha 0", 2, 32, {1, 2, 3, 0, 4, 5, 6, 0}, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {"32-bit, one alpha set", 2, 32, {1, 2, 3, 0, 4, 5, 6, 1}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"32-bit run-length, every alpha 0", 10, 32, {0x81, 1, 2, 3, 0}, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {"16-bit, top bit never set", 2, 16, {0xFF, 0x7F, 0x00, 0x00}, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5},
        {"16-bit, one top bit set", 2, 16, {0x00, 0x00, 0x00, 0x80}, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5},
        {"15-bit", 2, 15, {0x00, 0x80, 0x00, 0x80}, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tga tga;
        tga.imageType = c.imageType;
        tga.pixelBits = c.bits;
        tga.width = 2;
        tga.descriptor = kTopFirst;
        tga.data = c.data;
        const Bytes file = tga.bytes();
        DecodedImage image;
        ASSERT_EQ(read(image, file), S_OK);
        EXPECT_EQ(image.format, c.decoded);
        // Without decoding, the pixels are never scanned, so the header's format stands.
        DecodedImage header;
        ASSERT_EQ(read(header, file, false), S_OK);
        EXPECT_EQ(header.format, c.described);
        EXPECT_EQ(header.rowPitch, image.rowPitch);
    }
}

TEST(TgaReader, HeadersThatAreNotReadable)
{
    struct Case {
        const char* what;
        Tga tga;
    };
    // Type 0 and type 8 have kind 0, which names no format; bits 2 and 5 fall outside the accepted
    // mask 0x0B.
    const Case cases[] = {
        {"colour-map type 2", {.mapType = 2, .data = {0, 0, 0}}},
        {"image type 0, no image", {.imageType = 0, .data = {0, 0, 0}}},
        {"image type 8, no image", {.imageType = 8, .data = {0, 0, 0}}},
        {"image type with bit 2", {.imageType = 6, .data = {0, 0, 0}}},
        {"image type with bit 5", {.imageType = 0x22, .data = {0, 0, 0}}},
        {"width 0", {.width = 0, .data = {0, 0, 0}}},
        {"height 0", {.height = 0, .data = {0, 0, 0}}},
        {"16-bit greyscale", {.imageType = 3, .pixelBits = 16, .data = {0, 0}}},
        {"8-bit true colour", {.imageType = 2, .pixelBits = 8, .data = {0}}},
        {"true colour of 48 bits", {.imageType = 2, .pixelBits = 48, .data = Bytes(6, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        EXPECT_EQ(read(image, c.tga.bytes()), E_FAIL);
        DecodedImage header;
        EXPECT_EQ(read(header, c.tga.bytes(), false), E_FAIL);
    }
    // One byte short of a header.
    const Bytes short_header(17, 0);
    DecodedImage image;
    EXPECT_EQ(read(image, short_header), E_FAIL);
}

// [SECTION] Sizes and memory

TEST(TgaReader, HugeClaimedSizesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* what;
        Tga tga;
    };
    // Raw 24-bit data of 30 bytes fills 10 pixels, and four run-length bytes make one packet, so
    // 128 pixels; 129 pixels against one 8-bit packet, and four 24-bit pixels against 11 bytes,
    // are refused as well.
    const Case cases[] = {
        {"raw", {.width = 65535, .height = 65535, .data = Bytes(30, 1)}},
        {"run-length", {.imageType = 10, .width = 65535, .height = 65535, .data = {0xFF, 1, 2, 3}}},
        // Within the size limit, but more than the data could fill: 129
        // pixels from one packet, or four raw pixels from eleven bytes.
        {"one packet short", {.imageType = 11, .width = 129, .pixelBits = 8, .data = {0xFF, 1}}},
        {"raw one byte short", {.width = 4, .data = Bytes(11, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = c.tga.bytes();
        // The heap refuses everything, so any attempt to allocate would
        // show as E_OUTOFMEMORY.
        ScopedHeapFailure no_heap(0);
        DecodedImage image;
        EXPECT_EQ(read(image, file), E_FAIL);
        DecodedImage header;
        EXPECT_EQ(read(header, file, false), E_FAIL);
        // No allocation was even tried, so the sizes were refused before any memory was asked for.
        EXPECT_EQ(no_heap.failures(), 0);
    }
    // A packet's 128 pixels are what two bytes can fill.
    Tga full;
    full.imageType = 11;
    full.width = 64;
    full.height = 2;
    full.pixelBits = 8;
    // Two bytes are one packet of 128 pixels, exactly the 64 x 2 the image needs.
    full.data = {0xFF, 1};
    DecodedImage image;
    EXPECT_EQ(read(image, full.bytes()), S_OK);
}

TEST(TgaReader, MemoryRefusedIsOutOfMemory)
{
    // A run-length image always needs its own pixel buffer, and a colour-mapped image decoded in
    // place still needs a palette, so each one allocates once.
    Tga encoded;
    encoded.imageType = 10;
    encoded.data = {0x80, 1, 2, 3};
    Tga mapped;
    mapped.mapType = 1;
    mapped.imageType = 1;
    mapped.mapLength = 1;
    mapped.mapBits = 24;
    mapped.pixelBits = 8;
    mapped.descriptor = kTopFirst;
    mapped.map = {1, 2, 3};
    mapped.data = {0};
    for (const Tga* tga : {&encoded, &mapped}) {
        const Bytes file = tga->bytes();
        ScopedHeapFailure no_heap(0);
        DecodedImage image;
        EXPECT_EQ(read(image, file), E_OUTOFMEMORY);
        DecodedImage header;
        // Both allocations come only after the point where a header-only read returns.
        EXPECT_EQ(read(header, file, false), S_OK) << "a header-only read allocates nothing";
    }
}

// [SECTION] Through the public entry points

// The pixels of a texture's top level, as 32-bit values.
std::vector<std::uint32_t> topLevel(IDirect3DTexture9* texture)
{
    ComRef<IDirect3DSurface9> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(0, surface.put()), S_OK);
    return readSurfacePixels(surface.get());
}

TEST(TgaReader, FilesBecomeTextures)
{
    ComRef<IDirect3DDevice9> device = makeTestDevice();
    // 0x000000FF has alpha 0 and the others do not, so the 32-bit file keeps A8R8G8B8.
    const std::vector<std::uint32_t> colours = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40123456};

    // 32-bit with alpha, run-length encoded, stored bottom up as most files are.
    Bytes picture;
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each pair of rows shifts the colours by one, and the bytes go in low byte first,
            // blue to alpha, matching A8R8G8B8 in memory.
            const std::uint32_t c = colours[(x + y / 2) % 4];
            expected.push_back(c);
            for (int k = 0; k < 4; ++k)
                picture.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
        }
    Tga alpha;
    alpha.imageType = 10;
    alpha.pixelBits = 32;
    alpha.width = 4;
    alpha.height = 4;
    alpha.data = runLength(storedOrder(picture, 4, 4, 4, 0), 4);

    // Colour-mapped, 8-bit indices into a 24-bit map of four entries.
    Tga mapped;
    mapped.mapType = 1;
    mapped.imageType = 1;
    mapped.mapLength = 4;
    mapped.mapBits = 24;
    mapped.pixelBits = 8;
    mapped.width = 4;
    mapped.height = 4;
    mapped.descriptor = kTopFirst;
    // Entries are stored blue, green, red, so 10 20 30 is 0xFF302010.
    mapped.map = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x10, 0x20, 0x30};
    std::vector<std::uint32_t> mapped_expected;
    const std::uint32_t map_colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF302010};
    for (int i = 0; i < 16; ++i) {
        // For i of 5, (15 + 1) % 4 picks entry 0.
        mapped.data.push_back(static_cast<std::uint8_t>((i * 3 + i / 4) % 4));
        mapped_expected.push_back(map_colours[mapped.data.back()]);
    }

    struct Case {
        const char* what;
        Bytes file;
        D3DFORMAT fileFormat, textureFormat;
        const std::vector<std::uint32_t>* pixels;
    };
    // The info reports the file's own format, P8 for the mapped file, while the texture for it is
    // expected as X8R8G8B8.
    const Case cases[] = {
        {"32-bit with alpha", alpha.bytes(), D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, &expected},
        {"colour-mapped", mapped.bytes(), D3DFMT_P8, D3DFMT_X8R8G8B8, &mapped_expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXIMAGE_INFO info{};
        ComRef<IDirect3DTexture9> texture;
        // One level, D3DFMT_UNKNOWN so the format follows the file, and no filtering, so the
        // texels match the file's pixels.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), c.file.data(), static_cast<UINT>(c.file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, texture.put()),
                  S_OK);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
        EXPECT_EQ(info.Format, c.fileFormat);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 4u);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Format, c.textureFormat);
        EXPECT_EQ(desc.Width, 4u);
        EXPECT_EQ(desc.Height, 4u);
        // The X byte of an X8R8G8B8 texture is not a colour.
        const std::uint32_t mask = c.textureFormat == D3DFMT_X8R8G8B8 ? 0x00FFFFFF : 0xFFFFFFFF;
        const std::vector<std::uint32_t> pixels = topLevel(texture.get());
        ASSERT_EQ(pixels.size(), c.pixels->size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i] & mask, (*c.pixels)[i] & mask) << "pixel " << i;
    }
}

} // namespace
