#include "base/heap.h"
#include "pixel/format_table.h"
#include "pixel/pixel_codec.h"
#include "testing/test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

constexpr D3DFORMAT kPairFormats[] = {D3DFMT_YUY2, D3DFMT_UYVY, D3DFMT_R8G8_B8G8, D3DFMT_G8R8_G8B8};

// Two bytes a pixel: a group of two pixels is four bytes.
TestImage makePairImage(D3DFORMAT format, UINT width, UINT height = 1, UINT depth = 1, BYTE fill = 0)
{
    return makeImage(format, 2, width, height, depth, fill);
}

PixelCodecPtr makeCodec(const ImageRegion& region)
{
    PixelCodecPtr codec;
    EXPECT_EQ(CreatePixelCodec(region, codec), S_OK) << "format " << region.format;
    return codec;
}

std::string show(const D3DXCOLOR& c) { return testing::PrintToString(std::vector<float>{c.r, c.g, c.b, c.a}); }

// A group's bytes as Y0, U, Y1, V (YUV) or G0, R, G1, B (RGB pairs),
// whatever the order in memory.
struct Group {
    BYTE pixel0, shared0, pixel1, shared1;
};

// Where each of Group's bytes lies in memory.
std::array<int, 4> groupOrder(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_YUY2:      // Y0 U Y1 V
    case D3DFMT_R8G8_B8G8: // G0 R G1 B
        return {0, 1, 2, 3};
    default: // UYVY: U Y0 V Y1; G8R8_G8B8: R G0 B G1
        return {1, 0, 3, 2};
    }
}

void putGroup(D3DFORMAT format, BYTE* at, Group g)
{
    const std::array<int, 4> order = groupOrder(format);
    at[order[0]] = g.pixel0;
    at[order[1]] = g.shared0;
    at[order[2]] = g.pixel1;
    at[order[3]] = g.shared1;
}

Group getGroup(D3DFORMAT format, const BYTE* at)
{
    const std::array<int, 4> order = groupOrder(format);
    return {at[order[0]], at[order[1]], at[order[2]], at[order[3]]};
}

void expectGroup(D3DFORMAT format, const BYTE* at, Group expected)
{
    const Group g = getGroup(format, at);
    EXPECT_EQ(g.pixel0, expected.pixel0);
    EXPECT_EQ(g.shared0, expected.shared0);
    EXPECT_EQ(g.pixel1, expected.pixel1);
    EXPECT_EQ(g.shared1, expected.shared1);
}

bool isYuv(D3DFORMAT format) { return format == D3DFMT_YUY2 || format == D3DFMT_UYVY; }

// Colours from 8-bit channels, exactly as an 8-bit decoder gives them.
D3DXCOLOR bytes(int r, int g, int b)
{
    const float k = 1.0f / 255.0f;
    return D3DXCOLOR(static_cast<float>(r) * k, static_cast<float>(g) * k, static_cast<float>(b) * k, 1.0f);
}

// [SECTION] Codec shape

TEST(PackedPairCodec, IsAnUnsignedCodecOverAbsoluteCoordinates)
{
    for (D3DFORMAT format : kPairFormats) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 8, 4);
        image.region.region = D3DBOX{3, 1, 6, 3, 0, 1};
        PixelCodecPtr codec = makeCodec(image.region);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->format, format);
        EXPECT_EQ(codec->valueClass, ValueClass::Unsigned);
        EXPECT_FALSE(codec->byteAddressable);
        EXPECT_EQ(codec->bytesPerPixel, 0u);
        EXPECT_EQ(codec->pixels, image.bytes.data());
        EXPECT_EQ(codec->regionBox.Left, 3u);
        EXPECT_EQ(codec->regionBox.Top, 1u);
        EXPECT_EQ(codec->width, 3u);
        EXPECT_EQ(codec->height, 2u);
    }
}

// [SECTION] YUV

// BT.601 with studio ranges, in double precision: luma 16-235, chroma 16-240
// around 128.
D3DXCOLOR bt601(int y, int u, int v)
{
    const double l = (y - 16) / 219.0;
    const double cb = (u - 128) / 224.0;
    const double cr = (v - 128) / 224.0;
    auto clamp = [](double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); };
    return D3DXCOLOR(clamp(l + 1.402 * cr), clamp(l - 0.344136 * cb - 0.714136 * cr), clamp(l + 1.772 * cb), 1.0f);
}

TEST(PackedPairCodec, YuvDecodesEveryChromaPairAndLumaLikeBt601)
{
    // One group for each (U, V); the lumas run through every value too.
    constexpr UINT kGroups = 256 * 256;
    for (D3DFORMAT format : {D3DFMT_YUY2, D3DFMT_UYVY}) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 2 * kGroups);
        auto group = [](UINT k) {
            return Group{static_cast<BYTE>(k), static_cast<BYTE>(k & 255), static_cast<BYTE>((k >> 8) + k * 3),
                         static_cast<BYTE>(k >> 8)};
        };
        for (UINT k = 0; k < kGroups; ++k)
            putGroup(format, &image.bytes[4 * k], group(k));
        PixelCodecPtr codec = makeCodec(image.region);
        std::vector<D3DXCOLOR> row(2 * kGroups);
        codec->DecodeRow(0, 0, row.data());
        int mismatches = 0;
        for (UINT k = 0; k < kGroups && mismatches < 10; ++k) {
            const Group g = group(k);
            for (int i = 0; i < 2; ++i) {
                const D3DXCOLOR expected = bt601(i == 0 ? g.pixel0 : g.pixel1, g.shared0, g.shared1);
                const D3DXCOLOR& got = row[2 * k + i];
                // The constants are the decimals' floats: a few units in the last place.
                const float tolerance = 1e-6f;
                if (std::fabs(got.r - expected.r) > tolerance || std::fabs(got.g - expected.g) > tolerance ||
                    std::fabs(got.b - expected.b) > tolerance || got.a != 1.0f) {
                    ADD_FAILURE() << "group " << k << " pixel " << i << ": " << show(got) << " against "
                                  << show(expected);
                    ++mismatches;
                }
            }
        }
    }
}

TEST(PackedPairCodec, YuvLumaRangeEndsDecodeToBlackAndTheFloatBelowOne)
{
    TestImage image = makePairImage(D3DFMT_YUY2, 2);
    putGroup(D3DFMT_YUY2, image.bytes.data(), {16, 128, 235, 128});
    PixelCodecPtr codec = makeCodec(image.region);
    D3DXCOLOR row[2];
    codec->DecodeRow(0, 0, row);
    EXPECT_EQ(row[0], D3DXCOLOR(0, 0, 0, 1)) << show(row[0]);
    // 219 times the float nearest 1/219.
    const float top = 0.99999994f;
    EXPECT_EQ(row[1], D3DXCOLOR(top, top, top, 1)) << show(row[1]);
}

TEST(PackedPairCodec, YuvEncodesTakeChromaFromTheFirstPixel)
{
    const D3DXCOLOR red(1, 0, 0, 1), black(0, 0, 0, 1), white(1, 1, 1, 1), blue(0, 0, 1, 1), green(0, 1, 0, 1);
    struct Case {
        const char* name;
        D3DXCOLOR p0, p1;
        Group expected; // Y0, U, Y1, V
    };
    // Y0 = 16 + truncate(65.481 + 0.5), Cb = 128 + truncate(-37.797 + 0.5),
    // Cr = 128 + truncate(112 + 0.5); the black pixel keeps only its luma.
    // Negative chroma rounds toward zero: blue's Cr is 128 - 17 (not 110),
    // green's Cb and Cr are 55 and 35 (not 54 and 34).
    const Case cases[] = {
        {"red, black", red, black, {81, 91, 16, 240}},
        {"white, black", white, black, {235, 128, 16, 128}},
        {"blue, white", blue, white, {41, 240, 235, 111}},
        {"green, red", green, red, {145, 55, 81, 35}},
    };
    for (D3DFORMAT format : {D3DFMT_YUY2, D3DFMT_UYVY}) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 2 * std::size(cases));
        std::vector<D3DXCOLOR> row;
        for (const Case& c : cases) {
            row.push_back(c.p0);
            row.push_back(c.p1);
        }
        makeCodec(image.region)->EncodeRow(0, 0, row.data());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            expectGroup(format, &image.bytes[4 * i], cases[i].expected);
        }
    }
}

// [SECTION] RGB pairs

TEST(PackedPairCodec, RgbPairsShareRedAndBlue)
{
    for (D3DFORMAT format : {D3DFMT_R8G8_B8G8, D3DFMT_G8R8_G8B8}) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 4);
        // G0 0x10, R 0x20, G1 0x30, B 0x40 in the format's byte order.
        const BYTE stored[2][4] = {{0x10, 0x20, 0x30, 0x40}, {0x20, 0x10, 0x40, 0x30}};
        std::copy_n(stored[format == D3DFMT_R8G8_B8G8 ? 0 : 1], 4, image.bytes.begin());
        D3DXCOLOR row[4];
        makeCodec(image.region)->DecodeRow(0, 0, row);
        EXPECT_EQ(row[0], bytes(0x20, 0x10, 0x40)) << show(row[0]);
        EXPECT_EQ(row[1], bytes(0x20, 0x30, 0x40)) << show(row[1]);

        // The second pixel's red and blue are not represented.
        const D3DXCOLOR written[4] = {bytes(200, 1, 100), bytes(50, 2, 150), bytes(0, 255, 255), bytes(255, 0, 0)};
        makeCodec(image.region)->EncodeRow(0, 0, written);
        expectGroup(format, &image.bytes[0], {1, 200, 2, 100});
        expectGroup(format, &image.bytes[4], {255, 0, 0, 255});
    }
}

TEST(PackedPairCodec, RgbPairsCopyEveryByteThroughDecodeAndEncode)
{
    for (D3DFORMAT format : {D3DFMT_R8G8_B8G8, D3DFMT_G8R8_G8B8}) {
        SCOPED_TRACE(format);
        TestImage source = makePairImage(format, 512);
        for (std::size_t i = 0; i < source.bytes.size(); ++i)
            source.bytes[i] = static_cast<BYTE>(i * 3 + i / 256);
        TestImage copy = makePairImage(format, 512);
        std::vector<D3DXCOLOR> row(512);
        makeCodec(source.region)->DecodeRow(0, 0, row.data());
        makeCodec(copy.region)->EncodeRow(0, 0, row.data());
        EXPECT_EQ(copy.bytes, source.bytes);
    }
}

// [SECTION] Rows and groups

TEST(PackedPairCodec, OddRegionEdgesRewriteTheirGroupsNeighboursIncluded)
{
    // Pixels 3 and 4 of an 8-pixel row: groups 2-3 and 4-5 are read, the two
    // pixels replaced, and both groups written back with pixels 2 and 5
    // re-encoded from their decoded values; groups 0-1 and 6-7 stay as they were.
    struct Case {
        D3DFORMAT format;
        Group before[4];
        D3DXCOLOR pixel3, pixel4;
        D3DXCOLOR read3, read4; // what the region reads before the write
        Group after1, after2;
    };
    const D3DXCOLOR red(1, 0, 0, 1), white(1, 1, 1, 1);
    const Case cases[] = {
        {D3DFMT_R8G8_B8G8,
         {{1, 2, 3, 4}, {10, 20, 30, 40}, {50, 60, 70, 80}, {5, 6, 7, 8}},
         bytes(200, 210, 220),
         bytes(100, 110, 120),
         bytes(20, 30, 40),
         bytes(60, 50, 80),
         {10, 20, 210, 40},
         {110, 100, 70, 120}},
        // Positive chroma and in-gamut colours, so the neighbours re-encode to
        // their stored bytes; the first pixel of group 4-5 is new, and with it
        // the group's chroma.
        {D3DFMT_YUY2,
         {{1, 2, 3, 4}, {100, 150, 90, 140}, {60, 140, 180, 130}, {5, 6, 7, 8}},
         white,
         red,
         bt601(90, 150, 140),
         bt601(60, 140, 130),
         {100, 150, 235, 140},
         {81, 91, 180, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TestImage image = makePairImage(c.format, 8);
        for (int k = 0; k < 4; ++k)
            putGroup(c.format, &image.bytes[4 * k], c.before[k]);
        image.region.region = D3DBOX{3, 0, 5, 1, 0, 1};
        {
            PixelCodecPtr reader = makeCodec(image.region);
            D3DXCOLOR read[2];
            reader->DecodeRow(0, 0, read);
            for (int i = 0; i < 2; ++i) {
                const D3DXCOLOR expected = i == 0 ? c.read3 : c.read4;
                EXPECT_NEAR(read[i].r, expected.r, 1e-6f) << i;
                EXPECT_NEAR(read[i].g, expected.g, 1e-6f) << i;
                EXPECT_NEAR(read[i].b, expected.b, 1e-6f) << i;
            }
        }
        const D3DXCOLOR written[2] = {c.pixel3, c.pixel4};
        makeCodec(image.region)->EncodeRow(0, 0, written);
        expectGroup(c.format, &image.bytes[0], c.before[0]);
        expectGroup(c.format, &image.bytes[4], c.after1);
        expectGroup(c.format, &image.bytes[8], c.after2);
        expectGroup(c.format, &image.bytes[12], c.before[3]);
    }
}

TEST(PackedPairCodec, RowsInAnyOrderStoreTheSameBytes)
{
    // Odd left and right edges, so every row is read before it is written,
    // over two slices; each order visits every row once.
    using Visit = std::pair<UINT, UINT>; // y, z
    const std::vector<Visit> in_order = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    const std::vector<Visit> shuffled = {{2, 1}, {0, 0}, {1, 1}, {2, 0}, {0, 1}, {1, 0}};
    for (D3DFORMAT format : kPairFormats) {
        SCOPED_TRACE(format);
        auto write = [&](const std::vector<Visit>& order) {
            TestImage image = makePairImage(format, 8, 4, 3);
            for (std::size_t i = 0; i < image.bytes.size(); ++i)
                image.bytes[i] = static_cast<BYTE>(i * 37 + 11);
            image.region.region = D3DBOX{1, 1, 6, 4, 1, 3};
            PixelCodecPtr codec = makeCodec(image.region);
            for (const auto& [y, z] : order) {
                D3DXCOLOR row[5];
                for (UINT x = 0; x < 5; ++x)
                    row[x] = bytes(static_cast<int>(x * 50), static_cast<int>(y * 80 + z * 30),
                                   static_cast<int>(255 - x * 40));
                codec->EncodeRow(y, z, row);
            }
            codec.reset();
            return image.bytes;
        };
        const std::vector<BYTE> expected = write(in_order);
        EXPECT_EQ(write(shuffled), expected);
        std::vector<Visit> reversed(in_order.rbegin(), in_order.rend());
        EXPECT_EQ(write(reversed), expected);
    }
}

TEST(PackedPairCodec, ARowIsWrittenWhenTheNextIsFetchedAndTheLastOnDestruction)
{
    for (D3DFORMAT format : kPairFormats) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 2, 2);
        PixelCodecPtr codec = makeCodec(image.region);
        const D3DXCOLOR row[2] = {bytes(255, 255, 255), bytes(255, 255, 255)};
        const Group white = isYuv(format) ? Group{235, 128, 235, 128} : Group{255, 255, 255, 255};
        codec->EncodeRow(0, 0, row);
        codec->EncodeRow(1, 0, row);
        expectGroup(format, &image.bytes[0], white);
        codec.reset();
        expectGroup(format, &image.bytes[4], white);
    }
}

TEST(PackedPairCodec, ReadingAloneNeverWrites)
{
    // Negative chroma drifts toward 128 when re-encoded, so a write-back of
    // rows that were only read would show.
    TestImage image = makePairImage(D3DFMT_YUY2, 4, 3);
    for (std::size_t k = 0; k < image.bytes.size() / 4; ++k)
        putGroup(D3DFMT_YUY2, &image.bytes[4 * k], {120, 100, 130, 90});
    const std::vector<BYTE> before = image.bytes;
    image.region.region = D3DBOX{1, 0, 3, 3, 0, 1};
    PixelCodecPtr codec = makeCodec(image.region);
    D3DXCOLOR row[2];
    for (UINT y : {2u, 0u, 1u, 0u})
        codec->DecodeRow(y, 0, row);
    codec.reset();
    EXPECT_EQ(image.bytes, before);
}

TEST(PackedPairCodec, EncodingConvertsTheSourceClass)
{
    // Float rows are clamped to [0, 1] before they are stored.
    TestImage floats = makeImage(D3DFMT_A32B32G32R32F, 16, 2);
    PixelCodecPtr source = makeCodec(floats.region);
    TestImage image = makePairImage(D3DFMT_R8G8_B8G8, 2);
    PixelCodecPtr codec = makeCodec(image.region);
    ASSERT_EQ(codec->ConvertFrom(*source), S_OK);
    const D3DXCOLOR row[2] = {D3DXCOLOR(2, -1, 0.5f, 1), D3DXCOLOR(0, 7, 0, 1)};
    codec->EncodeRow(0, 0, row);
    codec.reset();
    expectGroup(D3DFMT_R8G8_B8G8, image.bytes.data(), {0, 255, 255, 128});
}

// [SECTION] Colour key

TEST(PackedPairCodec, TheKeyIsComparedAsGivenNotAsStored)
{
    // Grey 0x80 stores as luma 126, which reads back as 110 / 219, not
    // 128 / 255: a key adjusted to the format would match that grey.
    TestImage image = makePairImage(D3DFMT_YUY2, 4);
    putGroup(D3DFMT_YUY2, &image.bytes[0], {126, 128, 126, 128});
    putGroup(D3DFMT_YUY2, &image.bytes[4], {16, 128, 16, 128});
    const D3DXCOLOR grey(110 * 0.00456621f, 110 * 0.00456621f, 110 * 0.00456621f, 1);
    const D3DXCOLOR transparent(0, 0, 0, 0);
    struct Case {
        D3DCOLOR key;
        D3DXCOLOR expected[4];
    };
    const Case cases[] = {
        {0xFF808080, {grey, grey, D3DXCOLOR(0, 0, 0, 1), D3DXCOLOR(0, 0, 0, 1)}},
        // Black decodes exactly to the key's floats.
        {0xFF000000, {grey, grey, transparent, transparent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        image.region.colorKey = c.key;
        PixelCodecPtr codec = makeCodec(image.region);
        EXPECT_EQ(codec->keyColor, bytes((c.key >> 16) & 255, (c.key >> 8) & 255, c.key & 255));
        D3DXCOLOR row[4];
        codec->DecodeRow(0, 0, row);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[i], c.expected[i]) << i << ": " << show(row[i]);
    }

    // RGB pairs decode bytes as the key does: an exact match.
    TestImage rgb = makePairImage(D3DFMT_G8R8_G8B8, 2);
    putGroup(D3DFMT_G8R8_G8B8, rgb.bytes.data(), {0x20, 0x10, 0x21, 0x30});
    rgb.region.colorKey = 0xFF102030;
    D3DXCOLOR row[2];
    makeCodec(rgb.region)->DecodeRow(0, 0, row);
    EXPECT_EQ(row[0], transparent) << show(row[0]);
    EXPECT_EQ(row[1], bytes(0x10, 0x21, 0x30)) << show(row[1]);
}

// [SECTION] Memory

TEST(PackedPairCodec, AllocationFailures)
{
    for (D3DFORMAT format : kPairFormats) {
        SCOPED_TRACE(format);
        TestImage image = makePairImage(format, 4, 2, 1, 0x5A);
        {
            ScopedHeapFailure fail(0);
            PixelCodecPtr codec;
            EXPECT_EQ(CreatePixelCodec(image.region, codec), E_OUTOFMEMORY);
            EXPECT_EQ(codec, nullptr);
        }
        // The codec is made but its row cache is not: no codec either, so
        // a blit reports the shortage rather than writing nothing.
        PixelCodecPtr codec;
        {
            ScopedHeapFailure fail(1);
            EXPECT_EQ(CreatePixelCodec(image.region, codec), E_OUTOFMEMORY);
            EXPECT_EQ(fail.failures(), 1);
            EXPECT_EQ(codec, nullptr);
        }

        // The key is taken as given, so a keyed codec needs nothing more
        // than the codec and its cache.
        image.region.colorKey = 0xFF102030;
        ScopedHeapFailure fail(2);
        EXPECT_EQ(CreatePixelCodec(image.region, codec), S_OK);
        EXPECT_EQ(fail.failures(), 0);
    }
}

} // namespace
