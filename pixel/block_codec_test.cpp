// The codec of the DXT formats, through CreatePixelCodec as the blitter
// uses it: whole images and sub-rectangles written a pixel row at a time,
// the blocks at the image's edges, the read cache and the colour key.
#include "base/heap.h"
#include "base/parallel_for.h"
#include "pixel/dxt_blocks.h"
#include "pixel/pixel_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

using namespace quillon;

namespace {

struct BlockImage {
    std::vector<BYTE> bytes;
    ImageRegion region;
};

UINT blockBytesOf(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

BlockImage makeBlockImage(D3DFORMAT format, UINT width, UINT height, UINT depth = 1)
{
    BlockImage image;
    const UINT row_pitch = (width + 3) / 4 * blockBytesOf(format);
    const UINT slice_pitch = row_pitch * ((height + 3) / 4);
    image.bytes.assign(static_cast<std::size_t>(slice_pitch) * depth, 0);
    const D3DBOX extent = {0, 0, width, height, 0, depth};
    image.region = describePixels(image.bytes.data(), format, row_pitch, slice_pitch, extent, extent);
    return image;
}

BYTE* blockAt(BlockImage& image, UINT bx, UINT by, UINT z = 0)
{
    return image.bytes.data() + static_cast<std::size_t>(z) * image.region.slicePitch +
           static_cast<std::size_t>(by) * image.region.rowPitch +
           static_cast<std::size_t>(bx) * blockBytesOf(image.region.format);
}

PixelCodecPtr codecFor(const ImageRegion& region)
{
    PixelCodecPtr codec;
    EXPECT_EQ(CreatePixelCodec(region, codec), S_OK);
    return codec;
}

// A colour 5-6-5 holds exactly, from its levels.
D3DXCOLOR exact(std::uint16_t r, std::uint16_t g, std::uint16_t b, float a = 1.0f)
{
    D3DXCOLOR c = Color565ToFloat(static_cast<std::uint16_t>(r << 11 | g << 5 | b));
    c.a = a;
    return c;
}

using Encoder = void (*)(void*, const D3DXCOLOR*);

Encoder encoderOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1: return EncodeDXT1Block;
    case D3DFMT_DXT2: return EncodeDXT2Block;
    case D3DFMT_DXT3: return EncodeDXT3Block;
    case D3DFMT_DXT4: return EncodeDXT4Block;
    default: return EncodeDXT5Block;
    }
}

// A smooth picture with soft alpha, different in every slice.
D3DXCOLOR picture(UINT x, UINT y, UINT z)
{
    return D3DXCOLOR(0.1f + 0.07f * static_cast<float>(x), 0.9f - 0.05f * static_cast<float>(y),
                     0.3f + 0.2f * static_cast<float>(z), 0.2f + 0.1f * static_cast<float>((x + y) % 7));
}

// The stored bytes of a whole image written row by row through the codec
// equal each block encoded on its own, the blocks at the right and bottom
// edges filled by repeating the image's last columns and rows (a 6-wide
// image repeats columns 4, 5, 4, 5), whatever the order of the rows.
TEST(BlockCodec, WholeImagesEncodeEveryBlockWithItsEdgesRepeated)
{
    struct Case {
        D3DFORMAT format;
        UINT width, height, depth;
        bool reversed;
    };
    const Case cases[] = {
        {D3DFMT_DXT1, 6, 6, 1, false}, {D3DFMT_DXT5, 6, 6, 1, true}, {D3DFMT_DXT3, 1, 1, 1, false},
        {D3DFMT_DXT2, 7, 3, 1, false}, {D3DFMT_DXT4, 9, 5, 1, true}, {D3DFMT_DXT5, 8, 8, 2, false},
        {D3DFMT_DXT1, 5, 10, 3, true},
    };
    // Column or row i of a block that has n of them: past n, the one it
    // repeats (a one-wide block repeats column 0 three times).
    auto source = [](UINT i, UINT n) {
        static constexpr UINT kRepeat[4] = {0, 0, 0, 1};
        while (i >= n)
            i = kRepeat[i];
        return i;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height << "x" << c.depth);
        BlockImage image = makeBlockImage(c.format, c.width, c.height, c.depth);
        {
            PixelCodecPtr codec = codecFor(image.region);
            ASSERT_TRUE(codec);
            std::vector<UINT> order(static_cast<std::size_t>(c.height) * c.depth);
            std::iota(order.begin(), order.end(), 0u);
            if (c.reversed)
                std::reverse(order.begin(), order.end());
            std::vector<D3DXCOLOR> row(c.width);
            for (UINT n : order) {
                const UINT y = n % c.height, z = n / c.height;
                for (UINT x = 0; x < c.width; ++x)
                    row[x] = picture(x, y, z);
                codec->EncodeRow(y, z, row.data());
            }
        }
        BlockImage expected = makeBlockImage(c.format, c.width, c.height, c.depth);
        for (UINT z = 0; z < c.depth; ++z) {
            for (UINT by = 0; by * 4 < c.height; ++by) {
                for (UINT bx = 0; bx * 4 < c.width; ++bx) {
                    D3DXCOLOR block[16];
                    const UINT cols = std::min(4u, c.width - 4 * bx), rows = std::min(4u, c.height - 4 * by);
                    for (UINT r = 0; r < 4; ++r) {
                        for (UINT col = 0; col < 4; ++col)
                            block[4 * r + col] = picture(4 * bx + source(col, cols), 4 * by + source(r, rows), z);
                    }
                    encoderOf(c.format)(blockAt(expected, bx, by, z), block);
                }
            }
        }
        EXPECT_EQ(image.bytes, expected.bytes);
    }
}

// Writing a rectangle whose edges cut blocks: the pixels around it in the
// cut blocks keep what they held (every block one colour before, so the
// re-encoded blocks hold two colours 5-6-5 keeps exactly).
TEST(BlockCodec, SubRectanglesKeepTheStoredPixelsAroundThem)
{
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        BlockImage image = makeBlockImage(format, 12, 12);
        auto before = [](UINT x, UINT y) {
            return exact(static_cast<std::uint16_t>(3 + x / 4 * 9), 10, static_cast<std::uint16_t>(2 + y / 4 * 11));
        };
        for (UINT by = 0; by < 3; ++by) {
            for (UINT bx = 0; bx < 3; ++bx) {
                D3DXCOLOR block[16];
                std::fill(block, block + 16, before(4 * bx, 4 * by));
                encoderOf(format)(blockAt(image, bx, by), block);
            }
        }
        const D3DXCOLOR written = exact(30, 60, 1);
        const D3DBOX box = {2, 1, 7, 10, 0, 1};
        ImageRegion part = image.region;
        part.region = box;
        {
            PixelCodecPtr codec = codecFor(part);
            ASSERT_TRUE(codec);
            std::vector<D3DXCOLOR> row(box.Right - box.Left, written);
            for (UINT y = 0; y < box.Bottom - box.Top; ++y)
                codec->EncodeRow(y, 0, row.data());
        }
        PixelCodecPtr reader = codecFor(image.region);
        ASSERT_TRUE(reader);
        std::vector<D3DXCOLOR> row(12);
        for (UINT y = 0; y < 12; ++y) {
            reader->DecodeRow(y, 0, row.data());
            for (UINT x = 0; x < 12; ++x) {
                const bool inside = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
                ASSERT_EQ(row[x], inside ? written : before(x, y)) << "pixel " << x << ", " << y;
            }
        }
    }
}

// Reading decodes a block row once for its four pixel rows: a change to the
// memory in between shows only when the codec moves to another block row
// and back.
TEST(BlockCodec, ReadingDecodesEachBlockRowOnce)
{
    BlockImage image = makeBlockImage(D3DFMT_DXT1, 4, 8);
    const D3DXCOLOR first = exact(31, 0, 0), second = exact(0, 0, 31);
    D3DXCOLOR block[16];
    std::fill(block, block + 16, first);
    EncodeDXT1Block(blockAt(image, 0, 0), block);
    EncodeDXT1Block(blockAt(image, 0, 1), block);
    PixelCodecPtr codec = codecFor(image.region);
    ASSERT_TRUE(codec);
    D3DXCOLOR row[4];
    codec->DecodeRow(0, 0, row);
    EXPECT_EQ(row[0], first);
    std::fill(block, block + 16, second);
    EncodeDXT1Block(blockAt(image, 0, 0), block);
    for (UINT y = 1; y < 4; ++y) {
        codec->DecodeRow(y, 0, row);
        EXPECT_EQ(row[3], first) << "row " << y;
    }
    codec->DecodeRow(4, 0, row);
    EXPECT_EQ(row[0], first);
    codec->DecodeRow(0, 0, row);
    EXPECT_EQ(row[0], second);
}

// A key matches the pixels on its 5-6-5 and alpha levels, not one level off.
TEST(BlockCodec, ColourKeyOnDxt1)
{
    BlockImage image = makeBlockImage(D3DFMT_DXT1, 4, 4);
    const D3DXCOLOR keyed = exact(10, 40, 20), kept = exact(11, 40, 20);
    D3DXCOLOR block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = i < 8 ? keyed : kept;
    EncodeDXT1Block(blockAt(image, 0, 0), block);
    ImageRegion region = image.region;
    // 82, 162 and 164 of 255 lie on levels 10, 40 and 20.
    region.colorKey = 0xFF52A2A4;
    PixelCodecPtr codec = codecFor(region);
    ASSERT_TRUE(codec);
    D3DXCOLOR row[4];
    for (UINT y = 0; y < 4; ++y) {
        codec->DecodeRow(y, 0, row);
        for (UINT x = 0; x < 4; ++x)
            EXPECT_EQ(row[x], y < 2 ? D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f) : kept) << x << ", " << y;
    }
}

// A wide image is shared among the cores a group of blocks at a time: the
// bytes are those of one core.
TEST(BlockCodec, SameBytesOnOneCoreAndOnMany)
{
    std::vector<BYTE> results[2];
    for (unsigned threads : {1u, 2u}) {
        setParallelThreads(threads);
        BlockImage image = makeBlockImage(D3DFMT_DXT5, 300, 12);
        {
            PixelCodecPtr codec = codecFor(image.region);
            ASSERT_TRUE(codec);
            std::vector<D3DXCOLOR> row(300);
            for (UINT y = 0; y < 12; ++y) {
                for (UINT x = 0; x < 300; ++x)
                    row[x] = D3DXCOLOR(static_cast<float>(x % 17) / 16.0f, static_cast<float>(y) / 11.0f,
                                       static_cast<float>((x * y) % 23) / 22.0f, static_cast<float>(x % 5) / 4.0f);
                codec->EncodeRow(y, 0, row.data());
            }
        }
        results[threads - 1] = image.bytes;
    }
    setParallelThreads(0);
    EXPECT_EQ(results[0], results[1]);
}

// The codec is made with all a blit needs: short of memory it is not made
// at all (so the blit reports it), and once made, rows written and read in
// order ask for nothing more.
TEST(BlockCodec, MemoryIsTakenWhenTheCodecIsMade)
{
    BlockImage image = makeBlockImage(D3DFMT_DXT5, 8, 8);
    for (int successes = 0; successes < 5; ++successes) {
        ScopedHeapFailure fail(successes);
        PixelCodecPtr codec;
        EXPECT_EQ(CreatePixelCodec(image.region, codec), E_OUTOFMEMORY) << successes;
        EXPECT_EQ(codec, nullptr);
    }
    PixelCodecPtr codec = codecFor(image.region);
    ASSERT_TRUE(codec);
    ScopedHeapFailure no_heap(0);
    D3DXCOLOR row[8];
    for (UINT y = 0; y < 8; ++y) {
        for (UINT x = 0; x < 8; ++x)
            row[x] = picture(x, y, 0);
        codec->EncodeRow(y, 0, row);
    }
    for (UINT by = 0; by < 2; ++by) {
        for (UINT bx = 0; bx < 2; ++bx) {
            D3DXCOLOR block[16];
            for (UINT i = 0; i < 16; ++i)
                block[i] = picture(4 * bx + i % 4, 4 * by + i / 4, 0);
            std::uint8_t expected[16];
            EncodeDXT5Block(expected, block);
            EXPECT_EQ(std::memcmp(expected, blockAt(image, bx, by), 16), 0) << bx << ", " << by;
        }
    }
    codec->DecodeRow(5, 0, row);
    D3DXCOLOR block[16];
    DecodeDXT5Block(block, blockAt(image, 1, 1));
    EXPECT_EQ(row[7], block[7]);
    EXPECT_EQ(no_heap.failures(), 0);
}

} // namespace
