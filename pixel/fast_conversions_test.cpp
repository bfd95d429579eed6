#include "pixel/fast_conversions.h"

#include "base/heap.h"
#include "base/parallel_for.h"
#include "pixel/blitter.h"
#include "testing/test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace quillon;

namespace {

// [SECTION] The two paths

UINT bytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_L8:
    case D3DFMT_P8: return 1;
    case D3DFMT_A8L8:
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    case D3DFMT_R8G8B8: return 3;
    default: return 4;
    }
}

// Every pair with a fast path.
struct Pair {
    D3DFORMAT from, to;
};

const Pair kPairs[] = {
    {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, {D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8},
    {D3DFMT_A8B8G8R8, D3DFMT_A8R8G8B8}, {D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8}, {D3DFMT_A8B8G8R8, D3DFMT_X8R8G8B8},
    {D3DFMT_X8B8G8R8, D3DFMT_A8R8G8B8}, {D3DFMT_A8R8G8B8, D3DFMT_X8B8G8R8}, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
    {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8},   {D3DFMT_R8G8B8, D3DFMT_A8B8G8R8},   {D3DFMT_L8, D3DFMT_A8R8G8B8},
    {D3DFMT_L8, D3DFMT_X8R8G8B8},       {D3DFMT_A8L8, D3DFMT_A8R8G8B8},     {D3DFMT_A8L8, D3DFMT_X8B8G8R8},
    {D3DFMT_P8, D3DFMT_A8R8G8B8},       {D3DFMT_P8, D3DFMT_X8R8G8B8},       {D3DFMT_P8, D3DFMT_A8B8G8R8},
    {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5},   {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},   {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5},
    {D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5}, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, {D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4},
};

// An image whose region is width x height x depth from (left, top, front),
// with a margin of `margin` pixels, rows and slices beyond it; random bytes.
TestImage regionImage(D3DFORMAT format, UINT left, UINT top, UINT front, UINT width, UINT height, UINT depth,
                      unsigned seed, UINT margin = 2)
{
    TestImage image =
        makeImage(format, bytesPerPixel(format), left + width + margin, top + height + margin, front + depth + margin);
    std::mt19937 rng(seed);
    for (BYTE& b : image.bytes)
        b = static_cast<BYTE>(rng());
    image.region.region = D3DBOX{left, top, left + width, top + height, front, front + depth};
    return image;
}

BYTE* regionPixel(TestImage& image, UINT x, UINT y, UINT z)
{
    const ImageRegion& r = image.region;
    return image.bytes.data() + static_cast<std::size_t>(r.region.Front + z) * r.slicePitch +
           static_cast<std::size_t>(r.region.Top + y) * r.rowPitch +
           static_cast<std::size_t>(r.region.Left + x) * bytesPerPixel(r.format);
}

std::vector<PALETTEENTRY> randomPalette(unsigned seed)
{
    std::vector<PALETTEENTRY> palette(256);
    std::mt19937 rng(seed);
    for (PALETTEENTRY& e : palette)
        e = PALETTEENTRY{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()),
                         static_cast<BYTE>(rng())};
    return palette;
}

// Codecs for a same-size blit, set up as the blitter sets them up: the
// destination told of the source, gamma passed through when both sides
// have it.
struct Codecs {
    PixelCodecPtr source, destination;
};

Codecs codecsFor(const ImageRegion& destination, const ImageRegion& source)
{
    Codecs c;
    EXPECT_EQ(CreatePixelCodec(destination, c.destination), S_OK);
    EXPECT_EQ(CreatePixelCodec(source, c.source), S_OK);
    EXPECT_EQ(c.destination->ConvertFrom(*c.source), S_OK);
    if (c.source->srgb && c.destination->srgb) {
        c.source->srgb = false;
        c.destination->srgb = false;
    }
    return c;
}

// The general path: each row decoded to colours, then encoded.
void convertThroughColours(const ImageRegion& destination, const ImageRegion& source)
{
    Codecs c = codecsFor(destination, source);
    std::vector<D3DXCOLOR> row(c.source->width);
    for (UINT z = 0; z < c.source->depth; ++z) {
        for (UINT y = 0; y < c.source->height; ++y) {
            c.source->DecodeRow(y, z, row.data());
            c.destination->EncodeRow(y, z, row.data());
        }
    }
}

// The fast path; false when the pair or the set-up has none.
bool convertFast(const ImageRegion& destination, const ImageRegion& source)
{
    Codecs c = codecsFor(destination, source);
    const std::optional<FastRowConverter> fast = findFastConversion(*c.source, *c.destination);
    if (!fast)
        return false;
    for (UINT z = 0; z < c.source->depth; ++z) {
        for (UINT y = 0; y < c.source->height; ++y)
            fast->convertRow(y, z);
    }
    return true;
}

// The AVX2 loops on (where the processor has them) or off while it lives.
class Vectors {
public:
    explicit Vectors(bool allowed) { setFastConversionVectorsForTesting(allowed); }
    ~Vectors() { setFastConversionVectorsForTesting(true); }
};

// Converts source into two copies of destination, one per path, and
// compares every byte of them, the bytes around the region included.
void expectSameBytes(const TestImage& source, const TestImage& destination, bool dither)
{
    TestImage general = destination, fast = destination;
    general.region.pixels = general.bytes.data();
    fast.region.pixels = fast.bytes.data();
    general.region.dither = fast.region.dither = dither;
    convertThroughColours(general.region, source.region);
    ASSERT_TRUE(convertFast(fast.region, source.region)) << "no fast path";
    ASSERT_NE(general.bytes, destination.bytes) << "the conversion wrote nothing";
    if (fast.bytes == general.bytes)
        return;
    for (std::size_t i = 0; i < general.bytes.size(); ++i) {
        if (fast.bytes[i] != general.bytes[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << int{fast.bytes[i]} << " instead of "
                          << int{general.bytes[i]};
            return;
        }
    }
}

std::string describe(const Pair& pair, bool dither, bool vectors)
{
    testing::Message message;
    message << "format " << pair.from << " to " << pair.to << (dither ? ", dithered" : "")
            << (vectors ? "" : ", portable loops");
    return message.GetString();
}

// [SECTION] Against the codecs

// Byte k of the pixel in column x of the region is (x / 4 + 85 k + y + 3 z)
// mod 256: every byte takes every value in each of the four columns of the
// pattern, over four rows and four slices, so every channel value meets
// every dither offset (and 1- and 2-byte sources show every value of each
// byte). The region starts off the image's first column, row and slice.
TEST(FastConversions, EveryByteValueAtEveryDitherOffsetMatchesTheCodecs)
{
    const UINT width = 1027, height = 4, depth = 4;
    const std::vector<PALETTEENTRY> palette = randomPalette(3);
    for (const Pair& pair : kPairs) {
        TestImage source = regionImage(pair.from, 3, 1, 1, width, height, depth, 5);
        source.region.palette = palette.data();
        const UINT bytes = bytesPerPixel(pair.from);
        for (UINT z = 0; z < depth; ++z)
            for (UINT y = 0; y < height; ++y)
                for (UINT x = 0; x < width; ++x)
                    for (UINT k = 0; k < bytes; ++k)
                        regionPixel(source, x, y, z)[k] = static_cast<BYTE>(x / 4 + 85 * k + y + 3 * z);
        const TestImage destination = regionImage(pair.to, 1, 2, 0, width, height, depth, 6);
        for (bool vectors : {true, false}) {
            Vectors scope(vectors);
            for (bool dither : {false, true}) {
                SCOPED_TRACE(describe(pair, dither, vectors));
                expectSameBytes(source, destination, dither);
            }
        }
    }
}

// Every width up to 40 (the vector loops' steps and every tail), a few
// longer ones, and regions starting at various columns.
TEST(FastConversions, RandomRowsOfAnyWidthMatchTheCodecs)
{
    const std::vector<PALETTEENTRY> palette = randomPalette(7);
    std::vector<UINT> widths;
    for (UINT w = 1; w <= 40; ++w)
        widths.push_back(w);
    for (UINT w : {63u, 64u, 65u, 101u, 1921u})
        widths.push_back(w);
    for (const Pair& pair : kPairs) {
        for (UINT width : widths) {
            // The region ends where the memory does, so that the sanitizers
            // see any read past it.
            TestImage source = regionImage(pair.from, width % 5, 1, 0, width, 3, 1, width, 0);
            source.region.palette = palette.data();
            const TestImage destination = regionImage(pair.to, width % 3, 0, 0, width, 3, 1, width + 1);
            for (bool vectors : {true, false}) {
                Vectors scope(vectors);
                for (bool dither : {false, true}) {
                    SCOPED_TRACE(describe(pair, dither, vectors) + ", width " + std::to_string(width));
                    expectSameBytes(source, destination, dither);
                }
            }
        }
    }
}

// Every A8L8 value (luminance with every alpha), and every P8 index of
// palettes with alpha.
TEST(FastConversions, EveryLuminanceAlphaPairAndPaletteEntryMatchesTheCodecs)
{
    TestImage luminance = regionImage(D3DFMT_A8L8, 5, 1, 0, 256, 256, 1, 9);
    for (UINT y = 0; y < 256; ++y) {
        for (UINT x = 0; x < 256; ++x) {
            regionPixel(luminance, x, y, 0)[0] = static_cast<BYTE>(x);
            regionPixel(luminance, x, y, 0)[1] = static_cast<BYTE>(y);
        }
    }

    TestImage indexes = regionImage(D3DFMT_P8, 1, 0, 0, 256, 2, 1, 10);
    for (UINT x = 0; x < 256; ++x)
        regionPixel(indexes, x, 0, 0)[0] = regionPixel(indexes, 255 - x, 1, 0)[0] = static_cast<BYTE>(x);

    for (bool vectors : {true, false}) {
        Vectors scope(vectors);
        for (bool dither : {false, true}) {
            for (D3DFORMAT to : {D3DFMT_A8R8G8B8, D3DFMT_X8B8G8R8}) {
                SCOPED_TRACE(describe({D3DFMT_A8L8, to}, dither, vectors));
                expectSameBytes(luminance, regionImage(to, 0, 3, 0, 256, 256, 1, 11), dither);
            }
            for (unsigned seed : {1u, 2u, 3u}) {
                const std::vector<PALETTEENTRY> palette = randomPalette(seed);
                indexes.region.palette = palette.data();
                SCOPED_TRACE(describe({D3DFMT_P8, D3DFMT_A8R8G8B8}, dither, vectors));
                expectSameBytes(indexes, regionImage(D3DFMT_A8R8G8B8, 2, 1, 0, 256, 2, 1, 12), dither);
            }
        }
    }
    // No palette reads as opaque white.
    indexes.region.palette = nullptr;
    expectSameBytes(indexes, regionImage(D3DFMT_A8R8G8B8, 2, 1, 0, 256, 2, 1, 12), false);
}

// [SECTION] When the general path stays

// A key on the source or gamma on one side only changes the values on the
// way, so there is no fast path, and a blit still gives the general path's
// bytes. Gamma on both sides passes through: the fast path again.
TEST(FastConversions, KeysAndOneSidedGammaKeepTheGeneralPath)
{
    struct Case {
        Pair pair;
        BYTE keyed[4]; // the first pixel's bytes
        D3DCOLOR key;  // what they decode to
    };
    const Case cases[] = {
        {{D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, {0x30, 0x20, 0x10, 0xFF}, 0xFF102030},
        {{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, {0x30, 0x20, 0x10, 0x00}, 0xFF102030},
        {{D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}, {0x30, 0x20, 0x10}, 0xFF102030},
        {{D3DFMT_L8, D3DFMT_A8R8G8B8}, {0x40}, 0xFF404040},
        {{D3DFMT_P8, D3DFMT_A8R8G8B8}, {0x07}, 0x80102030},
    };
    std::vector<PALETTEENTRY> palette = randomPalette(13);
    palette[7] = PALETTEENTRY{0x10, 0x20, 0x30, 0x80};
    for (const Case& c : cases) {
        TestImage source = regionImage(c.pair.from, 1, 1, 0, 37, 5, 1, 14);
        source.region.palette = palette.data();
        std::memcpy(regionPixel(source, 0, 0, 0), c.keyed, bytesPerPixel(c.pair.from));
        const TestImage destination = regionImage(c.pair.to, 0, 0, 0, 37, 5, 1, 15);
        struct Setting {
            const char* name;
            D3DCOLOR key;
            DWORD filter;
            bool fast;
        };
        const Setting settings[] = {
            {"key", c.key, D3DX_FILTER_NONE, false},
            {"gamma in", 0, D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, false},
            {"gamma out", 0, D3DX_FILTER_POINT | D3DX_FILTER_SRGB_OUT | D3DX_FILTER_DITHER, false},
            {"gamma both", 0, D3DX_FILTER_NONE | D3DX_FILTER_SRGB, true},
        };
        for (const Setting& s : settings) {
            SCOPED_TRACE(describe(c.pair, false, true) + ", " + s.name);
            ImageRegion from = source.region;
            from.colorKey = s.key;
            from.srgb = (s.filter & D3DX_FILTER_SRGB_IN) != 0;
            TestImage general = destination;
            general.region.pixels = general.bytes.data();
            general.region.srgb = (s.filter & D3DX_FILTER_SRGB_OUT) != 0;
            general.region.dither = (s.filter & D3DX_FILTER_DITHER) != 0;
            {
                Codecs codecs = codecsFor(general.region, from);
                EXPECT_EQ(findFastConversion(*codecs.source, *codecs.destination).has_value(), s.fast);
            }
            convertThroughColours(general.region, from);

            TestImage blitted = destination;
            blitted.region.pixels = blitted.bytes.data();
            Blitter blitter;
            ASSERT_EQ(blitter.Blt(blitted.region, from, s.filter), S_OK);
            EXPECT_TRUE(blitted.bytes == general.bytes);
            if (s.key != 0) {
                // The keyed pixel became transparent black.
                const std::vector<BYTE> zero(bytesPerPixel(c.pair.to), 0);
                EXPECT_EQ(std::memcmp(regionPixel(blitted, 0, 0, 0), zero.data(), zero.size()), 0);
            }
        }
    }
}

// [SECTION] Through the blitter

TestImage copyOf(const TestImage& image)
{
    TestImage copy = image;
    copy.region.pixels = copy.bytes.data();
    return copy;
}

// Large enough to be split into bands on several threads; the bands need
// no codecs of their own and must give the bytes of one thread.
TEST(FastConversions, BlitsGiveTheGeneralPathsBytesOnOneThreadAndSeveral)
{
    struct Case {
        Pair pair;
        UINT width, height, depth;
        DWORD filter;
    };
    const Case cases[] = {
        {{D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, 301, 203, 1, D3DX_FILTER_NONE | D3DX_FILTER_DITHER},
        {{D3DFMT_L8, D3DFMT_A8R8G8B8}, 333, 200, 1, D3DX_FILTER_POINT},
        {{D3DFMT_P8, D3DFMT_A8R8G8B8}, 290, 230, 1, D3DX_FILTER_NONE},
        {{D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4}, 70, 45, 5, D3DX_FILTER_BOX | D3DX_FILTER_DITHER},
        {{D3DFMT_R8G8B8, D3DFMT_A8R8G8B8}, 257, 257, 1, D3DX_FILTER_NONE},
    };
    const std::vector<PALETTEENTRY> palette = randomPalette(17);
    for (const Case& c : cases) {
        TestImage source = regionImage(c.pair.from, 3, 2, 1, c.width, c.height, c.depth, 18);
        source.region.palette = palette.data();
        const TestImage destination = regionImage(c.pair.to, 1, 5, 0, c.width, c.height, c.depth, 19);
        TestImage general = copyOf(destination);
        general.region.dither = (c.filter & D3DX_FILTER_DITHER) != 0;
        convertThroughColours(general.region, source.region);
        for (unsigned threads : {1u, 3u, 3u}) {
            SCOPED_TRACE(describe(c.pair, general.region.dither, true) + ", threads " + std::to_string(threads));
            setParallelThreads(threads);
            TestImage blitted = copyOf(destination);
            Blitter blitter;
            EXPECT_EQ(blitter.Blt(blitted.region, source.region, c.filter), S_OK);
            EXPECT_TRUE(blitted.bytes == general.bytes);
        }
        setParallelThreads(0);
    }
}

// One image converted over itself goes row by row, and each row is read
// whole before any of it is written: rows copied one down carry the first
// row all the way, and R8G8B8 widened to four bytes in place reads no
// byte it has already written. Short of memory for the row, nothing is
// written.
TEST(FastConversions, AnImageConvertedOverItselfGoesRowByRow)
{
    struct Case {
        const char* name;
        D3DFORMAT from, to;
        UINT fromTop, toTop;
    };
    const Case cases[] = {
        {"one row down", D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 0, 1},
        {"one row up, to 16 bits", D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 1, 0},
        {"widened in place", D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, 0, 0},
    };
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
            setParallelThreads(threads);
            const UINT width = 300, height = 300;
            // Four bytes a pixel in every row, whatever the formats.
            TestImage image = makeImage(D3DFMT_A8R8G8B8, 4, width, height + 1);
            std::mt19937 rng(21);
            for (BYTE& b : image.bytes)
                b = static_cast<BYTE>(rng());
            const auto regions = [&](TestImage& memory) {
                ImageRegion from = memory.region, to = memory.region;
                from.format = c.from;
                from.region = D3DBOX{0, c.fromTop, width, c.fromTop + height, 0, 1};
                to.format = c.to;
                to.region = D3DBOX{0, c.toTop, width, c.toTop + height, 0, 1};
                return std::pair{from, to};
            };
            TestImage general = copyOf(image);
            auto [general_from, general_to] = regions(general);
            convertThroughColours(general_to, general_from);

            TestImage blitted = copyOf(image);
            auto [from, to] = regions(blitted);
            Blitter blitter;
            EXPECT_EQ(blitter.Blt(to, from, D3DX_FILTER_NONE), S_OK);
            EXPECT_TRUE(blitted.bytes == general.bytes);

            for (int allowed = 0;; ++allowed) {
                ASSERT_LT(allowed, 20) << "the blit never stopped needing allocations";
                TestImage memory = copyOf(image);
                auto [short_from, short_to] = regions(memory);
                HRESULT hr;
                int refused;
                {
                    ScopedHeapFailure failure(allowed);
                    hr = blitter.Blt(short_to, short_from, D3DX_FILTER_NONE);
                    refused = failure.failures();
                }
                if (refused == 0) {
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_TRUE(memory.bytes == general.bytes);
                    break;
                }
                EXPECT_EQ(hr, E_OUTOFMEMORY);
                EXPECT_TRUE(memory.bytes == image.bytes) << allowed << " allocations allowed";
            }
        }
    }
    setParallelThreads(0);
}

} // namespace
