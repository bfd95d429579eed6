/*
 * Tests Blitter::Blt end to end on images built in memory, and the packed box-halving routines on
 * their own. Each test fills a TestImage with known or seeded random bytes, runs one blit through
 * a fresh Blitter, and works out the expected bytes with the same arithmetic the path under test
 * uses, so most checks are exact equalities rather than tolerances. The thread tests force a
 * thread count through setParallelThreads and set it back to 0 afterwards, so later tests do not
 * run with it. The memory test limits allocations through a ScopedHeapFailure held only around the
 * blit.
 */
#include "pixel/blitter.h"

#include "base/heap.h"
#include "base/parallel_for.h"
#include "math/inv_sqrt_table.h"
#include "math/mmx.h"
#include "pixel/color_services.h"
#include "pixel/halve_box.h"
#include "testing/test_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace quillon;

namespace {

// [SECTION] Helpers

std::uint32_t pixel32(const TestImage& image, UINT x, UINT y, UINT z = 0)
{
    // Reads through memcpy, so a pixel is read whole even if its address is not four-byte aligned.
    // The offset is z * slicePitch + y * rowPitch + 4x from the start of the bytes, not from the
    // region. For example, x = 2 and y = 1 with a row pitch of 16 is byte 24. Only images of
    // four-byte pixels whose region starts at the origin can use it.
    std::uint32_t v;
    std::memcpy(&v,
                &image.bytes[static_cast<std::size_t>(z) * image.region.slicePitch +
                             static_cast<std::size_t>(y) * image.region.rowPitch + 4 * static_cast<std::size_t>(x)],
                4);
    return v;
}

// Writes one four-byte pixel at the same offset pixel32 reads, so a value set here reads back
// unchanged.
void setPixel32(TestImage& image, UINT x, UINT y, std::uint32_t v, UINT z = 0)
{
    std::memcpy(&image.bytes[static_cast<std::size_t>(z) * image.region.slicePitch +
                             static_cast<std::size_t>(y) * image.region.rowPitch + 4 * static_cast<std::size_t>(x)],
                &v, 4);
}

// Four 32-bit floats per pixel, 16 bytes, laid out like pixel32's rows; the pointer gives channels
// 0 to 3 of one pixel.
float* floatPixel(TestImage& image, UINT x, UINT y, UINT z = 0)
{
    return reinterpret_cast<float*>(
        &image.bytes[static_cast<std::size_t>(z) * image.region.slicePitch +
                     static_cast<std::size_t>(y) * image.region.rowPitch + 16 * static_cast<std::size_t>(x)]);
}

// Every byte, row and slice padding included, comes from an mt19937 with a fixed seed. Two calls
// with the same arguments therefore give identical images, which the thread tests rely on to rerun
// a blit on the same input.
TestImage randomImage(D3DFORMAT format, UINT bytes_per_pixel, UINT w, UINT h, UINT d = 1, unsigned seed = 1)
{
    TestImage image = makeImage(format, bytes_per_pixel, w, h, d);
    std::mt19937 rng(seed);
    for (BYTE& b : image.bytes)
        b = static_cast<BYTE>(rng());
    return image;
}

// Floats in [0, 1] of four-channel float pixels.
TestImage randomFloatImage(UINT w, UINT h, UINT d, unsigned seed)
{
    // makeImage with 16 bytes per pixel gives the four-float layout that floatPixel addresses.
    TestImage image = makeImage(D3DFMT_A32B32G32R32F, 16, w, h, d);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Draws in z, y, x, channel order, so a given seed always puts the same value in the same
    // channel.
    for (UINT z = 0; z < d; ++z)
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    floatPixel(image, x, y, z)[c] = unit(rng);
    return image;
}

// A fresh Blitter per call, so nothing from an earlier blit can carry into the next.
HRESULT blit(TestImage& destination, TestImage& source, DWORD filter)
{
    Blitter blitter;
    return blitter.Blt(destination.region, source.region, filter);
}

// Byte i counted from the low end. For example, byteOf(0x80402010, 2) is 0x40.
std::uint32_t byteOf(std::uint32_t v, unsigned i) { return (v >> (8 * i)) & 0xFF; }

// [SECTION] Filter words and region flags

TEST(Blitter, FilterWordsAreCheckedBeforeAnythingElse)
{
    struct Case {
        DWORD filter;
        HRESULT expected;
    };
    // The type is the low 16 bits of the word and must lie from 1 up to D3DX_FILTER_BOX, and no
    // bit of 0xFFC00000 may be set. 0 and 0x00010000 have type 0, 6 lies above the box filter, and
    // the other two set a bit in the high mask. The last word mixes the mirror, dither and sRGB
    // flags, which lie below that mask and are accepted.
    const Case cases[] = {
        {0, D3DERR_INVALIDCALL},
        {6, D3DERR_INVALIDCALL},
        {0x00010000, D3DERR_INVALIDCALL},
        {D3DX_FILTER_BOX | 0x00400000, D3DERR_INVALIDCALL},
        {D3DX_FILTER_POINT | 0x80000000, D3DERR_INVALIDCALL},
        {D3DX_FILTER_NONE, S_OK},
        {D3DX_FILTER_BOX | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER | D3DX_FILTER_SRGB, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "filter 0x" << c.filter);
        TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 4, 4);
        TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 4, 4);
        // Set beforehand so that a rejected word can show Blt returned before overwriting the
        // region's flags; an accepted word must overwrite it from the dither bit.
        destination.region.dither = TRUE;
        EXPECT_EQ(blit(destination, source, c.filter), c.expected);
        if (c.expected == D3DERR_INVALIDCALL) {
            EXPECT_TRUE(destination.region.dither) << "a rejected word changed the region";
        } else {
            EXPECT_EQ(destination.region.dither != 0, (c.filter & D3DX_FILTER_DITHER) != 0);
            EXPECT_EQ(destination.region.srgb != 0, (c.filter & D3DX_FILTER_SRGB_OUT) != 0);
            EXPECT_EQ(source.region.srgb != 0, (c.filter & D3DX_FILTER_SRGB_IN) != 0);
            // Equal sizes and formats go to the copy paths ahead of any filter path, so no filter
            // choice may change a byte.
            EXPECT_EQ(destination.bytes, source.bytes) << "equal sizes must copy exactly";
        }
    }
}

TEST(Blitter, FormatsWithoutACodecFail)
{
    TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 4, 4);
    // CreatePixelCodec fails for D24S8, and Blt answers E_FAIL whichever side lacks the codec; the
    // second call swaps the two to prove the source side too.
    TestImage destination = makeImage(D3DFMT_D24S8, 4, 4, 4);
    EXPECT_EQ(blit(destination, source, D3DX_FILTER_NONE), E_FAIL);
    EXPECT_EQ(blit(source, destination, D3DX_FILTER_NONE), E_FAIL);
}

// [SECTION] Equal sizes

TEST(Blitter, EqualSizesNeverFilter)
{
    // sameSize is checked by the two copy paths, which come before every filter path in Blt's
    // chain, so the filter named must not matter.
    for (DWORD filter : {D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 5, 3, 2);
        TestImage same = makeImage(D3DFMT_A8R8G8B8, 4, 5, 3, 2);
        ASSERT_EQ(blit(same, source, filter), S_OK);
        EXPECT_EQ(same.bytes, source.bytes);

        // Another format: converted pixel by pixel, alpha dropped.
        TestImage other = makeImage(D3DFMT_X8R8G8B8, 4, 5, 3, 2, 0xEE);
        // The formats differ, so CopySameFormat declines and CopyConverted takes it. The 0xEE fill
        // shows the top byte is written as zero rather than left alone.
        ASSERT_EQ(blit(other, source, filter), S_OK);
        for (UINT z = 0; z < 2; ++z)
            for (UINT y = 0; y < 3; ++y)
                for (UINT x = 0; x < 5; ++x)
                    EXPECT_EQ(pixel32(other, x, y, z), pixel32(source, x, y, z) & 0x00FFFFFF);
    }
}

TEST(Blitter, CopiesOnlyTheRegionsAtTheirOffsets)
{
    TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 6, 5);
    // Left 1, top 2, right 4, bottom 4: a 3 x 2 region.
    source.region.region = D3DBOX{1, 2, 4, 4, 0, 1};
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 5, 5, 1, 0x11);
    // Left 2, top 0, right 5, bottom 2: also 3 x 2, so the sizes match and the copy paths apply.
    // Destination (x, y) is source (x - 1, y + 2); every pixel outside keeps its 0x11 fill.
    destination.region.region = D3DBOX{2, 0, 5, 2, 0, 1};
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_NONE), S_OK);
    for (UINT y = 0; y < 5; ++y) {
        for (UINT x = 0; x < 5; ++x) {
            const bool inside = x >= 2 && y < 2;
            EXPECT_EQ(pixel32(destination, x, y), inside ? pixel32(source, x - 1, y + 2) : 0x11111111u)
                << x << "," << y;
        }
    }
}

TEST(Blitter, GammaFlagsDecideBetweenRawAndConvertingCopy)
{
    // One pixel of mid grey; alpha has no gamma.
    const std::uint32_t grey = 0x80808080;
    // Each run builds fresh one-pixel images, so the only thing that changes is the filter word's
    // sRGB bits.
    auto run = [&](DWORD filter) {
        TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 1, 1);
        setPixel32(source, 0, 0, grey);
        TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 1, 1);
        EXPECT_EQ(blit(destination, source, filter), S_OK);
        return pixel32(destination, 0, 0);
    };
    // Both ends gamma-encoded, or neither: the bytes are kept.
    EXPECT_EQ(run(D3DX_FILTER_NONE), grey);
    // Both ends encoded: CopySameFormat still applies because the two srgb flags match, and it
    // copies the stored bytes.
    EXPECT_EQ(run(D3DX_FILTER_NONE | D3DX_FILTER_SRGB), grey);
    // Only the source encoded: the converting copy decodes the curve.
    const float linear = DecodeGamma(128 * (1.0f / 255.0f));
    const auto level = static_cast<std::uint32_t>(linear * 255.0f + 0.5f);
    // If the curve left 128 unchanged, a raw copy would pass this test too, so the test first
    // requires the two to differ.
    ASSERT_NE(level, 0x80u);
    // Alpha keeps its 0x80; only the three colour bytes carry the decoded level.
    EXPECT_EQ(run(D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN), 0x80000000u | level << 16 | level << 8 | level);
}

TEST(Blitter, SourceColourKeyIsAppliedEvenAtEqualSizes)
{
    TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 2, 1);
    setPixel32(source, 0, 0, 0xFF00FF00);
    setPixel32(source, 1, 0, 0xFF102030);
    // A nonzero key makes CopySameFormat decline, so the blit goes through the codecs even at
    // equal formats and sizes.
    source.region.colorKey = 0xFF00FF00;
    // The 0x77 fill shows the keyed pixel is written as zero, not skipped.
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 2, 1, 1, 0x77);
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_NONE), S_OK);
    EXPECT_EQ(pixel32(destination, 0, 0), 0u);
    EXPECT_EQ(pixel32(destination, 1, 0), 0xFF102030u);
}

TEST(Blitter, EmptyImagesWithoutMemoryCopyNothing)
{
    // No pixels, so no memory to point into, even where a region starts
    // partway along a row of zero height.
    auto empty = [](UINT width, UINT left) {
        // describePixels takes the pixel pointer, format, row pitch, slice pitch, the whole
        // image's box and then the region's box. Here the pointer is null and the height is zero.
        return describePixels(nullptr, D3DFMT_A8R8G8B8, width * 4, 0, D3DBOX{0, 0, width, 0, 0, 1},
                              D3DBOX{left, 0, width, 0, 0, 1});
    };
    // Equal sizes, so the copy paths take each of these filters; they must return S_OK without
    // touching the null memory.
    for (DWORD filter : {D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_BOX}) {
        ImageRegion source = empty(5, 3), destination = empty(5, 3);
        Blitter blitter;
        EXPECT_EQ(blitter.Blt(destination, source, filter), S_OK) << filter;
        // Zero-wide images as well, whose regions start at the origin.
        ImageRegion zero_source = empty(0, 0), zero_destination = empty(0, 0);
        EXPECT_EQ(blitter.Blt(zero_destination, zero_source, filter), S_OK) << filter;
    }
    // Blocks too: an empty region on a block boundary past the first block
    // of an image with no memory (the fuzz build's sanitizer, which checks
    // arithmetic on null pointers, found the copy stepping from null).
    ImageRegion blocks =
        describePixels(nullptr, D3DFMT_DXT1, 16, 0, D3DBOX{0, 0, 8, 0, 0, 1}, D3DBOX{8, 0, 8, 0, 0, 1});
    // The destination has the same description, so format and size match and CopySameFormat is
    // expected to take it. With an empty region, it must return before any block offset is added
    // to the null pixels.
    ImageRegion block_destination = blocks;
    Blitter blitter;
    EXPECT_EQ(blitter.Blt(block_destination, blocks, D3DX_FILTER_NONE), S_OK);
}

// [SECTION] No filter: clip or pad

TEST(Blitter, NoFilterCutsAndPadsWithTransparentBlack)
{
    // Source 4 x 4 into a 6 x 2 destination. FilterNone decodes rows as wide as the larger of the
    // two, 6, and only the smaller height, 2.
    TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 4, 4);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 6, 2, 1, 0x55);
    // Sizes differ and the filter is NONE, so FilterNone is the first path to take it.
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_NONE), S_OK);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 6; ++x)
            EXPECT_EQ(pixel32(destination, x, y), x < 4 ? pixel32(source, x, y) : 0u) << x << "," << y;

    // Taller and deeper: the rows and slices below and behind are cleared.
    TestImage volume = randomImage(D3DFMT_A8R8G8B8, 4, 3, 2, 1);
    // Source 3 x 2 x 1 into 2 x 3 x 2: h = min(2, 3) = 2 and d = min(1, 2) = 1. Row 2 and all of
    // slice 1 get the zero row, and source column 2 is cut.
    TestImage bigger = makeImage(D3DFMT_A8R8G8B8, 4, 2, 3, 2, 0x55);
    ASSERT_EQ(blit(bigger, volume, D3DX_FILTER_NONE), S_OK);
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 3; ++y)
            for (UINT x = 0; x < 2; ++x)
                EXPECT_EQ(pixel32(bigger, x, y, z), z == 0 && y < 2 ? pixel32(volume, x, y) : 0u);

    // An empty source pads everything.
    TestImage empty = makeImage(D3DFMT_A8R8G8B8, 4, 0, 0);
    TestImage padded = makeImage(D3DFMT_A8R8G8B8, 4, 3, 2, 1, 0x55);
    // With an empty source h is 0, so every destination row takes FilterNone's zero branch.
    ASSERT_EQ(blit(padded, empty, D3DX_FILTER_NONE), S_OK);
    EXPECT_EQ(padded.bytes, std::vector<BYTE>(padded.bytes.size(), 0));
}

// [SECTION] Point sampling

TEST(Blitter, PointSamplesTheTopLeftOfEachStep)
{
    struct Case {
        UINT sw, sh, dw, dh;
    };
    // Shrinking, growing and mixed ratios. For example, 4 into 8 has a step of 0x8000, so each
    // source pixel is taken twice.
    for (const Case& c : {Case{3, 1, 2, 1}, Case{4, 4, 8, 8}, Case{5, 7, 3, 2}, Case{7, 3, 16, 5}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, c.sw, c.sh);
        TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, c.dw, c.dh);
        ASSERT_EQ(blit(destination, source, D3DX_FILTER_POINT), S_OK);
        // The same 16.16 steps FilterPoint computes; at these sizes 32 bits give the same values
        // as its 64. Adding the step x times in the path equals x * sx here, so the expected
        // source column is (x * sx) >> 16. For example, 5 into 3 gives sx = 327680 / 3 = 109226,
        // and x = 2 gives 218452 >> 16 = 3.
        const std::uint32_t sx = (c.sw << 16) / c.dw, sy = (c.sh << 16) / c.dh;
        for (UINT y = 0; y < c.dh; ++y)
            for (UINT x = 0; x < c.dw; ++x)
                EXPECT_EQ(pixel32(destination, x, y), pixel32(source, (x * sx) >> 16, (y * sy) >> 16));
    }
    // Width 3 to 2: a step of 1.5 takes pixels 0 and 1.
    TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 3, 1);
    // Pixel x holds x + 1 in every byte, so the value read tells which column was sampled.
    for (UINT x = 0; x < 3; ++x)
        setPixel32(source, x, 0, 0x01010101u * (x + 1));
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 2, 1);
    // sx = (3 << 16) / 2 = 98304; x = 1 gives 98304 >> 16 = 1. Column 2 is never sampled.
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_POINT), S_OK);
    EXPECT_EQ(pixel32(destination, 0, 0), 0x01010101u);
    EXPECT_EQ(pixel32(destination, 1, 0), 0x02020202u);
}

TEST(Blitter, PointSamplesVolumes)
{
    TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 4, 4, 4);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 2, 2, 2);
    // Every axis halves: sz = (4 << 16) / 2 = 0x20000, so destination slice z samples source slice
    // 2z, and likewise for rows and columns.
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_POINT), S_OK);
    for (UINT z = 0; z < 2; ++z)
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                EXPECT_EQ(pixel32(destination, x, y, z), pixel32(source, 2 * x, 2 * y, 2 * z));
}

TEST(Blitter, PointFromAnEmptySourceFailsWithoutWriting)
{
    // No pixel to sample: the point path fails, and so do the paths after it.
    TestImage empty = makeImage(D3DFMT_A8R8G8B8, 4, 0, 3);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 2, 2, 1, 0x55);
    // FilterPoint finds the destination non-empty and the source empty, and answers E_FAIL before
    // it allocates or writes. The path has taken the blit, so the chain ends there.
    EXPECT_EQ(blit(destination, empty, D3DX_FILTER_POINT), E_FAIL);
    // The 0x55 fill is intact: nothing was written on the way to the failure.
    EXPECT_EQ(destination.bytes, std::vector<BYTE>(destination.bytes.size(), 0x55));
}

// [SECTION] Box filter

// The rounded integer mean of one byte of four pixels.
std::uint32_t meanByte(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, unsigned i)
{
    // Adding 2 before the shift rounds to nearest, with halves up. For example, bytes 1, 1, 0 and
    // 0 give (2 + 2) >> 2 = 1.
    return (byteOf(a, i) + byteOf(b, i) + byteOf(c, i) + byteOf(d, i) + 2) >> 2;
}

TEST(Blitter, BoxHalvesOddSizesByDroppingTheLastRowAndColumn)
{
    // Source 5 x 5 halves to 2 x 2: row 4 and column 4 never contribute. Each expected pixel is
    // the rounded mean of its 2 x 2 block.
    TestImage source = randomImage(D3DFMT_A8R8G8B8, 4, 5, 5);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 2, 2);
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_BOX), S_OK);
    for (UINT y = 0; y < 2; ++y) {
        for (UINT x = 0; x < 2; ++x) {
            const std::uint32_t a = pixel32(source, 2 * x, 2 * y), b = pixel32(source, 2 * x + 1, 2 * y);
            const std::uint32_t c = pixel32(source, 2 * x, 2 * y + 1), d = pixel32(source, 2 * x + 1, 2 * y + 1);
            std::uint32_t expected = 0;
            for (unsigned i = 0; i < 4; ++i)
                expected |= meanByte(a, b, c, d, i) << (8 * i);
            EXPECT_EQ(pixel32(destination, x, y), expected) << x << "," << y;
        }
    }
}

TEST(Blitter, BoxWithDitherAveragesInFloat)
{
    // Three black pixels and one at 1: the integer mean rounds to 0, the
    // float mean of 0.25 steps up wherever the dither offset reaches 0.75.
    TestImage source = makeImage(D3DFMT_X8R8G8B8, 4, 8, 8);
    // Only the bottom-right pixel of each 2 x 2 block is 1 in each colour byte; the X8 top byte
    // stays 0.
    for (UINT y = 0; y < 8; y += 2)
        for (UINT x = 0; x < 8; x += 2)
            setPixel32(source, x + 1, y + 1, 0x00010101);
    TestImage destination = makeImage(D3DFMT_X8R8G8B8, 4, 4, 4);
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_BOX | D3DX_FILTER_DITHER), S_OK);
    int raised = 0;
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            // Summed in the same order as the float path, so the expected value matches bit for
            // bit. The level truncates after adding that cell's dither offset.
            const float mean = (((0.0f + 0.0f) + 0.0f) + 1.0f / 255.0f) * 0.25f;
            const auto level = static_cast<std::uint32_t>(mean * 255.0f + DitherOffset(OrderedDitherTable, x, y, 0));
            EXPECT_EQ(pixel32(destination, x, y), level * 0x010101u) << x << "," << y;
            raised += level != 0;
        }
    }
    // Proves the dither offset changes something here, so the test can tell dithered output from
    // the integer mean.
    EXPECT_GT(raised, 0);

    // Without dither the integer routine gives (1 + 2) >> 2 = 0 everywhere; the 0x55 fill shows
    // every pixel is written.
    TestImage plain = makeImage(D3DFMT_X8R8G8B8, 4, 4, 4, 1, 0x55);
    ASSERT_EQ(blit(plain, source, D3DX_FILTER_BOX), S_OK);
    EXPECT_EQ(plain.bytes, std::vector<BYTE>(plain.bytes.size(), 0)) << "the integer path rounds 1/4 down";
}

TEST(Blitter, BoxWithAKeyOrGammaAveragesDecodedValues)
{
    // A 2 x 2 block: the integer routine would average the stored bytes.
    TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 2, 2);
    // Two opaque black pixels on top; below them one opaque white pixel and one opaque pure green
    // pixel, which becomes the key.
    setPixel32(source, 0, 0, 0xFF000000);
    setPixel32(source, 1, 0, 0xFF000000);
    setPixel32(source, 0, 1, 0xFFFFFFFF);
    setPixel32(source, 1, 1, 0xFF00FF00);

    // Keyed: the key pixel counts as transparent black.
    source.region.colorKey = 0xFF00FF00;
    TestImage keyed = makeImage(D3DFMT_A8R8G8B8, 4, 1, 1);
    ASSERT_EQ(blit(keyed, source, D3DX_FILTER_BOX), S_OK);
    // Rounds a sum of four channel values in [0, 1] to its byte mean.
    const auto level = [](float sum) { return static_cast<std::uint32_t>(sum * 0.25f * 255.0f + 0.5f); };
    // Alpha: the keyed pixel counts as alpha 0, so three opaque pixels sum to 3.
    EXPECT_EQ(byteOf(pixel32(keyed, 0, 0), 3), level(3.0f));
    // Green: once the key is removed, only the white pixel has green, so the sum is 1.
    EXPECT_EQ(byteOf(pixel32(keyed, 0, 0), 1), level(1.0f));

    // Gamma-encoded on both sides: averaged as light (squared on the way in,
    // square-rooted on the way out), not as bytes.
    source.region.colorKey = 0;
    TestImage encoded = makeImage(D3DFMT_A8R8G8B8, 4, 1, 1);
    ASSERT_EQ(blit(encoded, source, D3DX_FILTER_BOX | D3DX_FILTER_SRGB), S_OK);
    // Red is 1 only in the white pixel, so the linear mean is 0.25, summed in the path's order.
    const float mean = (((0.0f + 0.0f) + 1.0f) + 0.0f) * 0.25f;
    // The square root as the path takes it, from the table's inverse square root: about 0.5, well
    // above the byte mean of 0.25.
    const float red = mean * tableInvSqrt(mean);
    EXPECT_EQ(byteOf(pixel32(encoded, 0, 0), 2), static_cast<std::uint32_t>(red * 255.0f + 0.5f));
    // The integer routine would give (255 + 2) >> 2 = 64, which the gamma path must not.
    EXPECT_NE(byteOf(pixel32(encoded, 0, 0), 2), (0u + 0u + 255u + 0u + 2u) >> 2);
}

// The float path on four-channel float pixels, in the stated order of sums.
TEST(Blitter, BoxInFloatSumsInOrderAndHandlesThinSources)
{
    struct Case {
        UINT sw, sh, dw, dh;
    };
    // Halving, odd sizes whose last row or column is dropped, sources one pixel wide or tall, and
    // a 1 x 1 that equals its destination.
    for (const Case& c : {Case{6, 4, 3, 2}, Case{5, 3, 2, 1}, Case{4, 1, 2, 1}, Case{1, 4, 1, 2}, Case{1, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        TestImage source = randomFloatImage(c.sw, c.sh, 1, 3);
        TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, c.dw, c.dh);
        ASSERT_EQ(blit(destination, source, D3DX_FILTER_BOX), S_OK);
        for (UINT y = 0; y < c.dh; ++y) {
            for (UINT x = 0; x < c.dw; ++x) {
                // A source one pixel wide or tall has no partner column or row, so the same pixel
                // is counted twice in that direction.
                const UINT x1 = c.sw > 1 ? 2 * x + 1 : 2 * x, y1 = c.sh > 1 ? 2 * y + 1 : 2 * y;
                for (int k = 0; k < 4; ++k) {
                    // The parentheses fix the order of the float additions to the path's, so the
                    // result is compared with EXPECT_EQ, not a tolerance.
                    const float sum = ((floatPixel(source, 2 * x, 2 * y)[k] + floatPixel(source, x1, 2 * y)[k]) +
                                       floatPixel(source, 2 * x, y1)[k]) +
                                      floatPixel(source, x1, y1)[k];
                    // Equal sizes go through the copy paths, which move the floats unchanged.
                    const float expected = c.sw == c.dw && c.sh == c.dh ? floatPixel(source, x, y)[k] : sum * 0.25f;
                    EXPECT_EQ(floatPixel(destination, x, y)[k], expected) << x << "," << y << " channel " << k;
                }
            }
        }
    }
}

TEST(Blitter, BoxHalvesVolumesInFloat)
{
    // 4 x 2 x 5 halves to 2 x 1 x 2; slice 4 is dropped, like an odd row or column.
    TestImage source = randomFloatImage(4, 2, 5, 9);
    TestImage destination = makeImage(D3DFMT_A32B32G32R32F, 16, 2, 1, 2);
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_BOX), S_OK);
    for (UINT i = 0; i < 2; ++i) {
        for (UINT k = 0; k < 2; ++k) {
            for (int ch = 0; ch < 4; ++ch) {
                // Rows (0, 2i), (0, 2i+1), (1, 2i), (1, 2i+1), two columns each.
                float sum = 0.0f;
                bool first = true;
                // Row, then slice, then column: the order in which the volume path adds its eight
                // terms.
                for (UINT row = 0; row < 2; ++row) {
                    for (UINT slice = 2 * i; slice < 2 * i + 2; ++slice) {
                        for (UINT col = 2 * k; col < 2 * k + 2; ++col) {
                            const float v = floatPixel(source, col, row, slice)[ch];
                            sum = first ? v : sum + v;
                            first = false;
                        }
                    }
                }
                // Eight terms, so the mean is the sum times 0.125.
                EXPECT_EQ(floatPixel(destination, k, 0, i)[ch], sum * 0.125f) << i << "," << k << " " << ch;
            }
        }
    }
}

TEST(Blitter, BoxAtOtherRatiosIsLeftToTheTentFilter)
{
    // A flat image stays flat through the tent filter's unit total weight.
    TestImage source = makeImage(D3DFMT_A8R8G8B8, 4, 4, 4);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            setPixel32(source, x, y, 0x80402010);
    TestImage destination = makeImage(D3DFMT_A8R8G8B8, 4, 3, 3);
    // 4 into 3 is not a halving, so the box filter's work goes to the tent filter, which must keep
    // a flat image flat.
    ASSERT_EQ(blit(destination, source, D3DX_FILTER_BOX), S_OK);
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 3; ++x)
            EXPECT_EQ(pixel32(destination, x, y), 0x80402010u) << x << "," << y;
}

// [SECTION] Packed halving routines

struct PackedField {
    // Where one channel sits in the packed word, and how many bits it has.
    unsigned shift, bits;
};

struct HalveCase {
    D3DFORMAT format;
    UINT bytes;
    // Only the channels listed are averaged; any bit not covered by a field is expected to be 0.
    std::vector<PackedField> fields;
};

std::uint32_t loadWord(const BYTE* p, UINT bytes)
{
    // The 1, 2 or 4 bytes land at the low end of v on a little-endian machine, matching the shifts
    // in the fields.
    std::uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

TEST(HalveBox, EveryRoutineAveragesItsFieldsAndClearsTheRest)
{
    const std::vector<HalveCase> cases = {
        {D3DFMT_A8R8G8B8, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {D3DFMT_A8B8G8R8, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {D3DFMT_X8R8G8B8, 4, {{0, 8}, {8, 8}, {16, 8}}},
        {D3DFMT_X8B8G8R8, 4, {{0, 8}, {8, 8}, {16, 8}}},
        {D3DFMT_R5G6B5, 2, {{0, 5}, {5, 6}, {11, 5}}},
        {D3DFMT_X1R5G5B5, 2, {{0, 5}, {5, 5}, {10, 5}}},
        {D3DFMT_A1R5G5B5, 2, {{0, 5}, {5, 5}, {10, 5}, {15, 1}}},
        {D3DFMT_A4R4G4B4, 2, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
        {D3DFMT_X4R4G4B4, 2, {{0, 4}, {4, 4}, {8, 4}}},
        {D3DFMT_R3G3B2, 1, {{0, 2}, {2, 3}, {5, 3}}},
        {D3DFMT_A8R3G3B2, 2, {{0, 2}, {2, 3}, {5, 3}, {8, 8}}},
        {D3DFMT_A8, 1, {{0, 8}}},
        {D3DFMT_L8, 1, {{0, 8}}},
        {D3DFMT_A8L8, 2, {{0, 8}, {8, 8}}},
        {D3DFMT_A4L4, 1, {{0, 4}, {4, 4}}},
    };
    const UINT w = 7, h = 3; // destination; an odd width also covers the SIMD routine's fallback
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Each listed format must have a portable routine.
        const HalveBoxRoutine routine = portableHalveBox(c.format);
        ASSERT_NE(routine, nullptr);
        // Seeded with the format, so each format gets different bytes. The source is exactly twice
        // the destination in each direction.
        TestImage source = randomImage(c.format, c.bytes, 2 * w, 2 * h, 1, c.format);
        // The 0xAB fill must be overwritten everywhere, unused bits included, since the expected
        // word has zeros outside the fields.
        TestImage destination = makeImage(c.format, c.bytes, w, h, 1, 0xAB);
        // Source pointer and pitch, destination pointer and pitch, then the destination's width
        // and height in pixels.
        routine(source.bytes.data(), source.region.rowPitch, destination.bytes.data(), destination.region.rowPitch, w,
                h);
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                auto at = [&](const TestImage& image, UINT px, UINT py) {
                    return loadWord(&image.bytes[static_cast<std::size_t>(py) * image.region.rowPitch +
                                                 static_cast<std::size_t>(px) * c.bytes],
                                    c.bytes);
                };
                std::uint32_t expected = 0;
                for (const PackedField& f : c.fields) {
                    auto field = [&](UINT px, UINT py) {
                        return (at(source, px, py) >> f.shift) & ((1u << f.bits) - 1);
                    };
                    const std::uint32_t sum = field(2 * x, 2 * y) + field(2 * x + 1, 2 * y) + field(2 * x, 2 * y + 1) +
                                              field(2 * x + 1, 2 * y + 1);
                    // Rounded mean per field, shifted back into place. For example, a 5-bit field
                    // of 31, 31, 30 and 30 gives (122 + 2) >> 2 = 31.
                    expected |= ((sum + 2) >> 2) << f.shift;
                }
                EXPECT_EQ(at(destination, x, y), expected) << x << "," << y;
            }
        }
    }
    // Neither lookup has a routine for 16-bit-per-channel or float formats; the caller takes a
    // null routine to mean no packed halving.
    EXPECT_EQ(portableHalveBox(D3DFMT_A16B16G16R16), nullptr);
    EXPECT_EQ(HalveBox(D3DFMT_R32F), nullptr);
}

TEST(HalveBox, SimdRoutineMatchesThePortableOneExceptTheX8TopByte)
{
    // Without MMX, HalveBox would hand back the portable routine itself, so there is nothing to
    // compare.
    if (!IsMmxAvailable())
        GTEST_SKIP() << "the SIMD routine is not chosen on this processor";
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8}) {
        // For X8 formats the portable routine clears the top byte, as the previous test expects;
        // the SIMD routine may leave the mean there instead.
        const bool x8 = format == D3DFMT_X8R8G8B8 || format == D3DFMT_X8B8G8R8;
        // Width 8 takes the SIMD routine; width 5 takes its portable fallback.
        for (UINT w : {8u, 5u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << w);
            const UINT h = 3;
            TestImage source = randomImage(format, 4, 2 * w, 2 * h, 1, w);
            TestImage simd = makeImage(format, 4, w, h);
            TestImage portable = makeImage(format, 4, w, h);
            HalveBox(format)(source.bytes.data(), source.region.rowPitch, simd.bytes.data(), simd.region.rowPitch, w,
                             h);
            portableHalveBox(format)(source.bytes.data(), source.region.rowPitch, portable.bytes.data(),
                                     portable.region.rowPitch, w, h);
            for (UINT y = 0; y < h; ++y) {
                for (UINT x = 0; x < w; ++x) {
                    const std::uint32_t s = pixel32(simd, x, y), p = pixel32(portable, x, y);
                    // The three low bytes must agree in every case.
                    EXPECT_EQ(s & 0x00FFFFFF, p & 0x00FFFFFF) << x << "," << y;
                    // An odd width (source not a multiple of 4) takes the portable routine.
                    const std::uint32_t top =
                        x8 && w % 2 == 0
                            ? meanByte(pixel32(source, 2 * x, 2 * y), pixel32(source, 2 * x + 1, 2 * y),
                                       pixel32(source, 2 * x, 2 * y + 1), pixel32(source, 2 * x + 1, 2 * y + 1), 3)
                            : byteOf(p, 3);
                    EXPECT_EQ(byteOf(s, 3), top) << x << "," << y;
                }
            }
        }
    }
}

// [SECTION] Threads

// One side of a blit for the thread tests: random bytes of any layout.
struct Side {
    D3DFORMAT format;
    // 16 for four-byte pixels, 8 for two-byte ones, and the block size for compressed formats.
    UINT pitchOfFour; // bytes of four pixels (or of one 4 x 4 block)
    bool blocks;
    UINT w, h, d;
    D3DBOX region;
};

TestImage randomSide(const Side& side, unsigned seed)
{
    // Block formats have one pitchOfFour per four columns, rounded up: DXT5 at 304 wide gives 76 *
    // 16 = 1216 bytes. Other formats have pitchOfFour / 4 per pixel: 300 pixels of A8R8G8B8 give
    // 1200 bytes.
    const UINT row_pitch = side.blocks ? (side.w + 3) / 4 * side.pitchOfFour : side.w * side.pitchOfFour / 4;
    // Block formats count rows of blocks, rounded up, not rows of pixels.
    const UINT slice_pitch = row_pitch * (side.blocks ? (side.h + 3) / 4 : side.h);
    TestImage image;
    // All bytes are random, including those outside the region, so a stray write anywhere shows up
    // as a difference between runs.
    image.bytes.resize(static_cast<std::size_t>(slice_pitch) * side.d);
    std::mt19937 rng(seed);
    for (BYTE& b : image.bytes)
        b = static_cast<BYTE>(rng());
    const D3DBOX extent = {0, 0, side.w, side.h, 0, side.d};
    // The extent is the whole image; the region may start and end anywhere within it.
    image.region = describePixels(image.bytes.data(), side.format, row_pitch, slice_pitch, extent, side.region);
    return image;
}

// A region covering the whole image.
D3DBOX whole(UINT w, UINT h, UINT d = 1) { return D3DBOX{0, 0, w, h, 0, d}; }

struct ThreadCase {
    const char* name;
    Side source, destination;
    DWORD filter;
    D3DCOLOR key;
};

// Runs each case with one thread, then three times with three (which thread
// takes which band varies from run to run): the bytes must not change.
void expectTheBytesOfOneThread(const ThreadCase* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const ThreadCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<BYTE> one_thread;
        // The one-thread run comes first and sets the reference bytes.
        for (unsigned threads : {1u, 3u, 3u, 3u}) {
            setParallelThreads(threads);
            // Same seeds on every run, so the inputs are byte for byte the same.
            TestImage source = randomSide(c.source, 7);
            source.region.colorKey = c.key;
            TestImage destination = randomSide(c.destination, 8);
            EXPECT_EQ(blit(destination, source, c.filter), S_OK);
            // A thread count of 1 cannot split the rows, which is what makes it the reference for
            // the later runs.
            if (threads == 1)
                one_thread = destination.bytes;
            else
                EXPECT_TRUE(destination.bytes == one_thread) << threads << " threads";
        }
        // Set back to 0 after each case, so the forced count does not reach the next case or test.
        setParallelThreads(0);
    }
}

// Large conversions are split into bands of rows among the threads, each
// with codecs of its own: block rows cut by the region, pairs, dithering,
// gamma, volumes and keys must come out as with one thread.
TEST(Blitter, SplitConversionsGiveTheBytesOfOneThread)
{
    // Sizes of a few hundred pixels give enough work to split; the regions start on odd rows and
    // columns and end inside the image.
    const ThreadCase cases[] = {
        {"into DXT5, block rows cut",
         {D3DFMT_A8R8G8B8, 16, false, 300, 260, 1, {0, 0, 297, 251, 0, 1}},
         {D3DFMT_DXT5, 16, true, 304, 264, 1, {5, 6, 302, 257, 0, 1}},
         D3DX_FILTER_NONE,
         0},
        {"from DXT1 with a key",
         {D3DFMT_DXT1, 8, true, 320, 256, 1, {3, 1, 320, 255, 0, 1}},
         {D3DFMT_A8R8G8B8, 16, false, 317, 254, 1, whole(317, 254)},
         D3DX_FILTER_POINT,
         0xFF000000},
        {"dithered, gamma out",
         {D3DFMT_A8R8G8B8, 16, false, 300, 300, 1, whole(300, 300)},
         {D3DFMT_R5G6B5, 8, false, 300, 300, 1, whole(300, 300)},
         D3DX_FILTER_POINT | D3DX_FILTER_DITHER | D3DX_FILTER_SRGB_OUT,
         0},
        {"into YUY2 from an odd column",
         {D3DFMT_X8R8G8B8, 16, false, 301, 300, 1, whole(301, 300)},
         {D3DFMT_YUY2, 8, false, 304, 300, 1, {1, 0, 302, 300, 0, 1}},
         D3DX_FILTER_NONE,
         0},
        {"volume, dithered",
         {D3DFMT_A8R8G8B8, 16, false, 80, 70, 20, whole(80, 70, 20)},
         {D3DFMT_A4R4G4B4, 8, false, 80, 70, 20, whole(80, 70, 20)},
         D3DX_FILTER_BOX | D3DX_FILTER_DITHER,
         0},
    };
    expectTheBytesOfOneThread(cases, std::size(cases));

    // Rows 0 to 298 copied one row down within one image: each row read is
    // the one written just before, so row 0 ends up everywhere.
    for (unsigned threads : {1u, 3u}) {
        setParallelThreads(threads);
        TestImage image = randomImage(D3DFMT_A8R8G8B8, 4, 300, 300);
        // Any column would do; row 0 is the one that should spread down the image.
        const std::uint32_t first = pixel32(image, 10, 0);
        // Both descriptions point into the same bytes, so the images overlap.
        ImageRegion from = image.region, to = image.region;
        from.region.Bottom = 299;
        // Another format, so the blit is a converting copy rather than a raw one.
        to.format = D3DFMT_X8R8G8B8;
        // Destination rows 1 to 299 against source rows 0 to 298: the same size, one row apart.
        to.region.Top = 1;
        Blitter blitter;
        EXPECT_EQ(blitter.Blt(to, from, D3DX_FILTER_NONE), S_OK);
        // Only the low three bytes are compared, because the X8 destination writes its own top
        // byte.
        EXPECT_EQ(pixel32(image, 10, 299) & 0xFFFFFF, first & 0xFFFFFF) << threads << " threads";
    }
    setParallelThreads(0);
}

// Resizes split among threads: each destination row sums the same terms in
// the same order whichever thread makes it.
TEST(Blitter, SplitResizesGiveTheBytesOfOneThread)
{
    // Larger, smaller and equal-ratio resizes, into block formats from an offset row, mirrored,
    // keyed, dithered and in volumes.
    const ThreadCase cases[] = {
        {"tent, larger",
         {D3DFMT_A8R8G8B8, 16, false, 190, 150, 1, whole(190, 150)},
         {D3DFMT_A8R8G8B8, 16, false, 257, 201, 1, whole(257, 201)},
         D3DX_FILTER_TRIANGLE,
         0},
        {"tent, smaller and mirrored, into DXT1 from row 2",
         {D3DFMT_X8R8G8B8, 16, false, 400, 300, 1, whole(400, 300)},
         {D3DFMT_DXT1, 8, true, 300, 200, 1, {0, 2, 299, 197, 0, 1}},
         D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR,
         0},
        {"tent, one source row wrapped over every row",
         {D3DFMT_A8R8G8B8, 16, false, 300, 1, 1, whole(300, 1)},
         {D3DFMT_A8R8G8B8, 16, false, 290, 100, 1, whole(290, 100)},
         D3DX_FILTER_TRIANGLE,
         0},
        {"tent, keyed and dithered",
         {D3DFMT_R5G6B5, 8, false, 333, 251, 1, whole(333, 251)},
         {D3DFMT_A4R4G4B4, 8, false, 256, 256, 1, whole(256, 256)},
         D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER,
         0xFF000000},
        {"linear, larger, into DXT5 from row 1",
         {D3DFMT_A8R8G8B8, 16, false, 200, 160, 1, whole(200, 160)},
         {D3DFMT_DXT5, 16, true, 320, 260, 1, {0, 1, 317, 259, 0, 1}},
         D3DX_FILTER_LINEAR,
         0},
        {"linear, smaller, mirrored and dithered",
         {D3DFMT_X8R8G8B8, 16, false, 700, 500, 1, whole(700, 500)},
         {D3DFMT_R5G6B5, 8, false, 301, 299, 1, whole(301, 299)},
         D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER,
         0},
        {"box halving in float into DXT1",
         {D3DFMT_A8R8G8B8, 16, false, 601, 522, 1, whole(601, 522)},
         {D3DFMT_DXT1, 8, true, 300, 261, 1, whole(300, 261)},
         D3DX_FILTER_BOX,
         0},
        {"linear volume, mirrored",
         {D3DFMT_A8R8G8B8, 16, false, 40, 30, 9, whole(40, 30, 9)},
         {D3DFMT_A4R4G4B4, 8, false, 90, 40, 20, whole(90, 40, 20)},
         D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER,
         0},
        {"box halving a volume in float",
         {D3DFMT_A8R8G8B8, 16, false, 180, 150, 24, whole(180, 150, 24)},
         {D3DFMT_X8R8G8B8, 16, false, 90, 75, 12, whole(90, 75, 12)},
         D3DX_FILTER_BOX | D3DX_FILTER_DITHER,
         0},
        {"tent volume, larger",
         {D3DFMT_A8R8G8B8, 16, false, 30, 20, 7, whole(30, 20, 7)},
         {D3DFMT_A8R8G8B8, 16, false, 61, 40, 12, whole(61, 40, 12)},
         D3DX_FILTER_TRIANGLE,
         0},
        {"tent volume, smaller and mirrored, one slice wrapped over every slice",
         {D3DFMT_X8R8G8B8, 16, false, 80, 70, 1, whole(80, 70, 1)},
         {D3DFMT_R5G6B5, 8, false, 60, 50, 9, whole(60, 50, 9)},
         D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U | D3DX_FILTER_DITHER,
         0},
        {"box halving packed",
         {D3DFMT_A8R8G8B8, 16, false, 640, 480, 1, whole(640, 480)},
         {D3DFMT_A8R8G8B8, 16, false, 320, 240, 1, whole(320, 240)},
         D3DX_FILTER_BOX,
         0},
    };
    expectTheBytesOfOneThread(cases, std::size(cases));
}

// [SECTION] Running out of memory

TEST(Blitter, EveryAllocationFailureReachesTheCallerAndWritesNothing)
{
    // One case per path that allocates, and the two codec set-ups that do
    // (a key stored through a twin codec, the gamma scratch row). For n = 0,
    // 1, ... allocations allowed: short of memory the blit must fail with
    // E_OUTOFMEMORY before writing a byte; the first run with enough memory
    // must give what an unconstrained run gives.
    struct Case {
        const char* name;
        D3DFORMAT sourceFormat;
        UINT sourceBytes, sw, sh, sd;
        D3DFORMAT destinationFormat;
        UINT destinationBytes, dw, dh, dd;
        DWORD filter;
        D3DCOLOR key;
    };
    // The smallest image that reaches each path is enough, except for the last case, which must be
    // large enough to split among threads.
    const Case cases[] = {
        // X1R5G5B5 has no fast path, which would need no row.
        {"converting copy", D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DFMT_X1R5G5B5, 2, 4, 4, 1, D3DX_FILTER_POINT, 0},
        {"keyed copy", D3DFMT_R5G6B5, 2, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DX_FILTER_POINT, 0xFF102030},
        {"gamma copy", D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 4, 4, 1,
         D3DX_FILTER_POINT | D3DX_FILTER_SRGB_OUT, 0},
        {"no filter", D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 6, 2, 1, D3DX_FILTER_NONE, 0},
        {"point", D3DFMT_A8R8G8B8, 4, 6, 6, 1, D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DX_FILTER_POINT, 0},
        {"box in float", D3DFMT_A8R8G8B8, 4, 8, 8, 1, D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DX_FILTER_BOX | D3DX_FILTER_DITHER,
         0},
        {"box volume", D3DFMT_A8R8G8B8, 4, 4, 4, 4, D3DFMT_A8R8G8B8, 4, 2, 2, 2, D3DX_FILTER_BOX, 0},
        {"linear", D3DFMT_A8R8G8B8, 4, 5, 6, 1, D3DFMT_A8R8G8B8, 4, 7, 4, 1, D3DX_FILTER_LINEAR, 0},
        {"linear volume", D3DFMT_A8R8G8B8, 4, 3, 4, 3, D3DFMT_A8R8G8B8, 4, 2, 2, 2, D3DX_FILTER_LINEAR, 0},
        {"tent", D3DFMT_A8R8G8B8, 4, 5, 6, 1, D3DFMT_A8R8G8B8, 4, 7, 4, 1, D3DX_FILTER_TRIANGLE, 0},
        {"tent, box at 4:3", D3DFMT_A8R8G8B8, 4, 4, 4, 1, D3DFMT_A8R8G8B8, 4, 3, 3, 1, D3DX_FILTER_BOX, 0},
        {"tent volume", D3DFMT_A8R8G8B8, 4, 3, 4, 3, D3DFMT_A8R8G8B8, 4, 2, 2, 2,
         D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, 0},
        {"tent, many live rows", D3DFMT_A8R8G8B8, 4, 3, 2, 1, D3DFMT_A8R8G8B8, 4, 5, 9, 1, D3DX_FILTER_TRIANGLE, 0},
        {"copy split among threads", D3DFMT_A8R8G8B8, 4, 300, 240, 1, D3DFMT_X1R5G5B5, 2, 300, 240, 1,
         D3DX_FILTER_POINT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage source = randomImage(c.sourceFormat, c.sourceBytes, c.sw, c.sh, c.sd);
        source.region.colorKey = c.key;
        TestImage reference = makeImage(c.destinationFormat, c.destinationBytes, c.dw, c.dh, c.dd, 0x5A);
        // Run with no limit, this gives the bytes the first sufficient run must match.
        ASSERT_EQ(blit(reference, source, c.filter), S_OK);
        // Allows one more allocation on each pass until the blit no longer needs a refusal.
        for (int allowed = 0;; ++allowed) {
            // Bounds the loop if the blit keeps allocating more on each pass.
            ASSERT_LT(allowed, 100) << "the blit never stopped needing allocations";
            SCOPED_TRACE(testing::Message() << allowed << " allocations allowed");
            TestImage destination = makeImage(c.destinationFormat, c.destinationBytes, c.dw, c.dh, c.dd, 0x5A);
            const std::vector<BYTE> untouched = destination.bytes;
            HRESULT hr;
            int refused;
            {
                // As the comment above states: up to `allowed` allocations succeed and later ones
                // are refused, with failures() counting the refusals.
                ScopedHeapFailure failure(allowed);
                hr = blit(destination, source, c.filter);
                refused = failure.failures();
            }
            // Any refusal must end in E_OUTOFMEMORY with the destination left as its 0x5A fill.
            if (refused > 0) {
                EXPECT_EQ(hr, E_OUTOFMEMORY);
                EXPECT_EQ(destination.bytes, untouched);
                continue;
            }
            // The first pass with nothing refused must succeed and match the unconstrained
            // reference, and ends the loop.
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(destination.bytes, reference.bytes);
            // With 0 allowed and nothing refused, the case never allocated, so the loop would have
            // tested nothing.
            EXPECT_GT(allowed, 0) << "the case allocates nothing and proves nothing";
            break;
        }
    }
}

} // namespace
