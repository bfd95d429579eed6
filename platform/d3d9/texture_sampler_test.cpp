/*
 * Tests of the texture sampler, from the bottom up: half-precision conversion checked for every
 * bit pattern against a reference decoder, each format's texel reader against hand-packed bytes,
 * DXT blocks texel by texel, and then the bound sampler for addressing, linear weights, mip
 * selection, the split between magnification and minification filters, refusals in bind and
 * coordinates far outside the texture. The helpers build texel bytes and A8R8G8B8 mip chains.
 * SamplerStates starts from the default pipeline state, so each test sets only the sampler states
 * it is about.
 */
#include "platform/d3d9/texture_sampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace quillon;

namespace {

// The value a half stands for, from the format's definition.
double halfValue(WORD h)
{
    // Five exponent bits and ten mantissa bits; for example 0x3C00 gives e 15 and m 0, so (1 + 0)
    // * 2^0 = 1.0, and exponent 0 is the subnormal case m * 2^-24.
    int e = (h >> 10) & 0x1F;
    int m = h & 0x3FF;
    double magnitude;
    if (e == 31)
        magnitude = m == 0 ? INFINITY : NAN;
    else
        magnitude = e == 0 ? m * std::ldexp(1.0, -24) : (1.0 + m / 1024.0) * std::ldexp(1.0, e - 15);
    return (h & 0x8000) ? -magnitude : magnitude;
}

TEST(HalfToFloat, EveryHalfMatchesItsDefinition)
{
    // The counter is a DWORD so that the loop can end: a WORD would wrap from 0xFFFF to 0 and
    // never exceed it.
    for (DWORD bits = 0; bits <= 0xFFFF; ++bits) {
        auto h = static_cast<WORD>(bits);
        float f = halfToFloat(h);
        double expected = halfValue(h);
        // NaN never compares equal to itself, so NaN patterns are checked only for being NaN, not
        // for their payload.
        if (std::isnan(expected)) {
            ASSERT_TRUE(std::isnan(f)) << std::hex << bits;
        } else {
            // Exact equality holds because every half value is exactly representable as a float.
            ASSERT_EQ(static_cast<double>(f), expected) << std::hex << bits;
        }
        // Checked apart because -0.0 == 0.0 would pass the equality above, and the NaN branch
        // checks no sign at all.
        ASSERT_EQ(std::signbit(f), (h & 0x8000) != 0) << std::hex << bits;
    }
}

// The expected channel value as the same float division a reader of an n-bit channel would do, so
// EXPECT_FLOAT_EQ compares like with like.
float unit(int value, int max) { return static_cast<float>(value) / static_cast<float>(max); }

// Copies each float's bytes in host order, which is how a float format's reader finds them in
// memory.
std::vector<BYTE> floatBytes(std::initializer_list<float> values)
{
    std::vector<BYTE> bytes;
    for (float f : values) {
        BYTE b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// One DXT colour block: end points c0 and c1 and the 2-bit index rows.
std::vector<BYTE> colorBlock(WORD c0, WORD c1, const BYTE rows[4])
{
    // Each end point is stored low byte first.
    return {static_cast<BYTE>(c0),
            static_cast<BYTE>(c0 >> 8),
            static_cast<BYTE>(c1),
            static_cast<BYTE>(c1 >> 8),
            rows[0],
            rows[1],
            rows[2],
            rows[3]};
}

// Rows of indices: row 0 is 0, 1, 2, 3; row 1 is 3, 2, 1, 0; row 2 all 0;
// row 3 all 3.
constexpr BYTE kIndexRows[4] = {0xE4, 0x1B, 0x00, 0xFF};
// In R5G6B5 red is the top five bits and blue the bottom five, so these are pure red and pure
// blue.
constexpr WORD kRed565 = 0xF800;
constexpr WORD kBlue565 = 0x001F;

// A DXT5 alpha block with end points a0, a1 and texel t using index t % 8.
std::vector<BYTE> alphaBlock(BYTE a0, BYTE a1)
{
    // Sixteen 3-bit indices packed into 48 bits, texel t at bit 3t; for example texel 9 gets index
    // 1 in bits 27 to 29.
    std::uint64_t indices = 0;
    for (int t = 0; t < 16; ++t)
        indices |= static_cast<std::uint64_t>(t % 8) << (3 * t);
    std::vector<BYTE> block{a0, a1};
    // The six index bytes follow the two end points, lowest byte first.
    for (int i = 0; i < 6; ++i)
        block.push_back(static_cast<BYTE>(indices >> (8 * i)));
    return block;
}

// Takes a by value so that a temporary can be extended in place and returned.
std::vector<BYTE> concat(std::vector<BYTE> a, const std::vector<BYTE>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TexelReader, EveryFormatDecodesItsChannels)
{
    // Signed 8-bit channels are scaled by 127, which is why 64 reads as 64/127 and both -127 and
    // 127 reach the ends.
    const float s64 = 64.0f / 127.0f;
    struct Case {
        const char* what;
        D3DFORMAT format;
        std::vector<BYTE> bytes; // texel (0, 0); a whole block for DXT
        TexelColor expected;
    };
    // Each case gives the bytes of texel (0, 0) only; the packed values are spelled out in the
    // comments above the cases.
    const Case cases[] = {
        // bytes in memory are B, G, R, A
        {"A8R8G8B8",
         D3DFMT_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         {unit(0x30, 255), unit(0x20, 255), unit(0x10, 255), unit(0x40, 255)}},
        {"X8R8G8B8 ignores its top byte",
         D3DFMT_X8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         {unit(0x30, 255), unit(0x20, 255), unit(0x10, 255), 1.0f}},
        // r 10, g 40, b 20
        {"R5G6B5", D3DFMT_R5G6B5, {0x14, 0x55}, {unit(10, 31), unit(40, 63), unit(20, 31), 1.0f}},
        // r 3, g 17, b 29, top bit set
        {"X1R5G5B5 ignores its top bit",
         D3DFMT_X1R5G5B5,
         {0x3D, 0x8E},
         {unit(3, 31), unit(17, 31), unit(29, 31), 1.0f}},
        {"A1R5G5B5 opaque", D3DFMT_A1R5G5B5, {0x3D, 0x8E}, {unit(3, 31), unit(17, 31), unit(29, 31), 1.0f}},
        {"A1R5G5B5 transparent", D3DFMT_A1R5G5B5, {0x3D, 0x0E}, {unit(3, 31), unit(17, 31), unit(29, 31), 0.0f}},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0xBC, 0x7A}, {unit(10, 15), unit(11, 15), unit(12, 15), unit(7, 15)}},
        {"A8 has no colour", D3DFMT_A8, {0x99}, {0.0f, 0.0f, 0.0f, unit(0x99, 255)}},
        {"L8 is grey and opaque", D3DFMT_L8, {0x66}, {unit(0x66, 255), unit(0x66, 255), unit(0x66, 255), 1.0f}},
        {"A8L8", D3DFMT_A8L8, {0x66, 0x99}, {unit(0x66, 255), unit(0x66, 255), unit(0x66, 255), unit(0x99, 255)}},
        // signed: -127 and 127 are the ends, -128 clamps to -1
        {"V8U8 ends", D3DFMT_V8U8, {0x81, 0x7F}, {-1.0f, 1.0f, 1.0f, 1.0f}},
        {"V8U8 -128 and 64", D3DFMT_V8U8, {0x80, 0x40}, {-1.0f, s64, 1.0f, 1.0f}},
        {"Q8W8V8U8", D3DFMT_Q8W8V8U8, {0x40, 0xC0, 0x00, 0x7F}, {s64, -s64, 0.0f, 1.0f}},
        // 1/3 rounded to half precision
        {"R16F", D3DFMT_R16F, {0x55, 0x35}, {0.333251953125f, 1.0f, 1.0f, 1.0f}},
        {"R16F negative", D3DFMT_R16F, {0x00, 0xC0}, {-2.0f, 1.0f, 1.0f, 1.0f}},
        // r 0.5, g 0.25, b 2, a 1
        {"A16B16G16R16F",
         D3DFMT_A16B16G16R16F,
         {0x00, 0x38, 0x00, 0x34, 0x00, 0x40, 0x00, 0x3C},
         {0.5f, 0.25f, 2.0f, 1.0f}},
        {"R32F", D3DFMT_R32F, floatBytes({0.75f}), {0.75f, 1.0f, 1.0f, 1.0f}},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, floatBytes({0.1f, 0.2f, -3.0f, 0.5f}), {0.1f, 0.2f, -3.0f, 0.5f}},
        {"DXT1 first end point", D3DFMT_DXT1, colorBlock(kRed565, kBlue565, kIndexRows), {1.0f, 0.0f, 0.0f, 1.0f}},
        {"DXT3 alpha nibble",
         D3DFMT_DXT3,
         concat({0x0A, 0, 0, 0, 0, 0, 0, 0}, colorBlock(kBlue565, kRed565, kIndexRows)),
         {0.0f, 0.0f, 1.0f, unit(10, 15)}},
        {"DXT5 first alpha",
         D3DFMT_DXT5,
         concat(alphaBlock(200, 100), colorBlock(kBlue565, kRed565, kIndexRows)),
         {0.0f, 0.0f, 1.0f, unit(200, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only texel (0, 0) is read, so the pitch is never stepped over and the byte count serves
        // as one.
        TexelReader read = texelReader(c.format);
        ASSERT_NE(read, nullptr);
        TexelColor t = read(c.bytes.data(), static_cast<UINT>(c.bytes.size()), 0, 0);
        EXPECT_FLOAT_EQ(t.r, c.expected.r);
        EXPECT_FLOAT_EQ(t.g, c.expected.g);
        EXPECT_FLOAT_EQ(t.b, c.expected.b);
        EXPECT_FLOAT_EQ(t.a, c.expected.a);
    }
    // A depth format and the unknown format have no reader.
    EXPECT_EQ(texelReader(D3DFMT_UNKNOWN), nullptr);
    EXPECT_EQ(texelReader(D3DFMT_D16), nullptr);
}

// Each texel of a block against the palette its index names, in both DXT1
// colour modes, and the next block of a wider level.
TEST(TexelReader, Dxt1BlocksInBothColourModes)
{
    // colour0 > colour1: four colours, the middle two at thirds.
    const TexelColor four[4] = {
        {1, 0, 0, 1}, {0, 0, 1, 1}, {unit(170, 255), 0, unit(85, 255), 1}, {unit(85, 255), 0, unit(170, 255), 1}};
    // colour0 <= colour1: three colours and transparent black.
    const TexelColor three[4] = {{0, 0, 1, 1}, {1, 0, 0, 1}, {unit(128, 255), 0, unit(128, 255), 1}, {0, 0, 0, 0}};
    // The same indices as kIndexRows: 0xE4 is binary 11 10 01 00, so texel 0 takes the low two
    // bits, index 0, and texel 3 takes index 3.
    const int index[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 0, 0, 0}, {3, 3, 3, 3}};
    // An 8 x 4 level: the four-colour block, then the three-colour one.
    std::vector<BYTE> level =
        concat(colorBlock(kRed565, kBlue565, kIndexRows), colorBlock(kBlue565, kRed565, kIndexRows));
    // The level is 8 x 4 texels, one row of two 8-byte blocks, so the pitch of 16 bytes covers one
    // row of blocks.
    TexelReader read = texelReader(D3DFMT_DXT1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
            // x below 4 is the first, four-colour block; x & 3 is the column inside whichever
            // block.
            const TexelColor& e = (x < 4 ? four : three)[index[y][x & 3]];
            TexelColor t = read(level.data(), 16, x, y);
            EXPECT_FLOAT_EQ(t.r, e.r);
            EXPECT_FLOAT_EQ(t.g, e.g);
            EXPECT_FLOAT_EQ(t.b, e.b);
            EXPECT_FLOAT_EQ(t.a, e.a);
        }
    }
    // Equal end points are the three-colour mode: index 3 is transparent.
    std::vector<BYTE> equal = colorBlock(kRed565, kRed565, kIndexRows);
    // Texel (3, 0) has index 3, which in the three-colour mode is transparent black.
    EXPECT_EQ(read(equal.data(), 8, 3, 0).a, 0.0f);
}

TEST(TexelReader, BlockAlphaOfDxt3AndDxt5)
{
    // DXT3: sixteen explicit nibbles, texel t holding t.
    std::vector<BYTE> dxt3;
    // Byte i holds texel 2i in its low nibble and texel 2i + 1 in its high one, so texel t's alpha
    // is t/15; byte 7 is 0xFE.
    for (int i = 0; i < 8; ++i)
        dxt3.push_back(static_cast<BYTE>((2 * i) | (2 * i + 1) << 4));
    dxt3 = concat(dxt3, colorBlock(kRed565, kBlue565, kIndexRows));
    // DXT5: eight levels when alpha0 > alpha1, else six plus 0 and 255.
    const int eight[8] = {200, 100, 186, 171, 157, 143, 129, 114};
    const int six[8] = {100, 200, 120, 140, 160, 180, 0, 255};
    std::vector<BYTE> dxt5_eight = concat(alphaBlock(200, 100), colorBlock(kRed565, kBlue565, kIndexRows));
    std::vector<BYTE> dxt5_six = concat(alphaBlock(100, 200), colorBlock(kRed565, kBlue565, kIndexRows));
    for (int t = 0; t < 16; ++t) {
        SCOPED_TRACE(testing::Message() << "texel " << t);
        int x = t % 4, y = t / 4;
        EXPECT_FLOAT_EQ(texelReader(D3DFMT_DXT3)(dxt3.data(), 16, x, y).a, unit(t, 15));
        EXPECT_FLOAT_EQ(texelReader(D3DFMT_DXT5)(dxt5_eight.data(), 16, x, y).a, unit(eight[t % 8], 255));
        EXPECT_FLOAT_EQ(texelReader(D3DFMT_DXT5)(dxt5_six.data(), 16, x, y).a, unit(six[t % 8], 255));
        // DXT3 and DXT5 always read four colours, even with colour0 <= colour1.
        EXPECT_EQ(texelReader(D3DFMT_DXT2)(dxt3.data(), 16, x, y).r, texelReader(D3DFMT_DXT3)(dxt3.data(), 16, x, y).r);
    }
    // Colour0 blue is below colour1 red, which would be the three-colour mode in DXT1; DXT5 still
    // gives four colours, so index 3 at texel (3, 0) is (c0 + 2 c1) / 3, red 170 and blue 85.
    std::vector<BYTE> swapped = concat(alphaBlock(200, 100), colorBlock(kBlue565, kRed565, kIndexRows));
    TexelColor last = texelReader(D3DFMT_DXT5)(swapped.data(), 16, 3, 0);
    EXPECT_FLOAT_EQ(last.r, unit(170, 255));
    EXPECT_FLOAT_EQ(last.b, unit(85, 255));
}

// A texture of A8R8G8B8 levels filled by a function of (level, x, y).
struct TestTexture {
    // The levels in texture point into these buffers, so the TestTexture must outlive any sampler
    // bound to it, and storage is sized once before any pointer is taken.
    std::vector<std::vector<DWORD>> storage;
    TextureLevels texture;

    TestTexture(int width, int height, int levels, const std::function<DWORD(int, int, int)>& texel)
    {
        texture.format = D3DFMT_A8R8G8B8;
        storage.resize(static_cast<std::size_t>(levels));
        for (int l = 0; l < levels; ++l) {
            std::vector<DWORD>& bits = storage[static_cast<std::size_t>(l)];
            // Each level is filled at its own size: a 4 x 4 chain of three levels goes 4 x 4, 2 x
            // 2, 1 x 1, and a side never drops below 1.
            bits.resize(static_cast<std::size_t>(width * height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    bits[static_cast<std::size_t>(y * width + x)] = texel(l, x, y);
            // Rows are packed tightly, four bytes per texel, so the pitch is width * 4.
            texture.levels.push_back({D3DFMT_A8R8G8B8, static_cast<UINT>(width), static_cast<UINT>(height),
                                      static_cast<UINT>(width * 4), reinterpret_cast<BYTE*>(bits.data())});
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
    }
};

// Every sampler state starts at the value the default pipeline state gives it.
struct SamplerStates {
    DWORD s[kD3DSamplerStateCount];
    SamplerStates()
    {
        PipelineState state;
        setDefaultPipelineState(&state, false, {0, 0, 1, 1, 0.0f, 1.0f});
        std::memcpy(s, state.sampler, sizeof s);
    }
};

// Samples a single texel; lod is always passed, and the sampler reads it only when needsLod() is
// true.
TexelColor sampleAt(const TextureSampler& sampler, float u, float v, float lod = 0.0f)
{
    TexelRun run;
    sampler.sample(&u, &v, &lod, 1, &run);
    return {run.r[0], run.g[0], run.b[0], run.a[0]};
}

TEST(TextureSampler, PointAddressingModes)
{
    // A sentinel, never a texel index, for cases that must give the border colour.
    constexpr int kBorder = -1;
    struct Case {
        DWORD mode;
        int size;
        int texel;    // the texel position asked for, in texels from the left edge
        int expected; // the texel read, or kBorder
    };
    const Case cases[] = {
        // power-of-two width 4
        {D3DTADDRESS_WRAP, 4, -5, 3},
        {D3DTADDRESS_WRAP, 4, -1, 3},
        {D3DTADDRESS_WRAP, 4, 0, 0},
        {D3DTADDRESS_WRAP, 4, 4, 0},
        {D3DTADDRESS_WRAP, 4, 9, 1},
        {D3DTADDRESS_MIRROR, 4, -5, 3},
        {D3DTADDRESS_MIRROR, 4, -2, 1},
        {D3DTADDRESS_MIRROR, 4, -1, 0},
        {D3DTADDRESS_MIRROR, 4, 3, 3},
        {D3DTADDRESS_MIRROR, 4, 4, 3},
        {D3DTADDRESS_MIRROR, 4, 6, 1},
        {D3DTADDRESS_MIRROR, 4, 9, 1},
        {D3DTADDRESS_CLAMP, 4, -5, 0},
        {D3DTADDRESS_CLAMP, 4, 2, 2},
        {D3DTADDRESS_CLAMP, 4, 9, 3},
        {D3DTADDRESS_BORDER, 4, -1, kBorder},
        {D3DTADDRESS_BORDER, 4, 0, 0},
        {D3DTADDRESS_BORDER, 4, 3, 3},
        {D3DTADDRESS_BORDER, 4, 4, kBorder},
        {D3DTADDRESS_MIRRORONCE, 4, -5, 3},
        {D3DTADDRESS_MIRRORONCE, 4, -2, 1},
        {D3DTADDRESS_MIRRORONCE, 4, -1, 0},
        {D3DTADDRESS_MIRRORONCE, 4, 2, 2},
        {D3DTADDRESS_MIRRORONCE, 4, 6, 3},
        // width 3 takes the general remainder
        {D3DTADDRESS_WRAP, 3, -4, 2},
        {D3DTADDRESS_WRAP, 3, -1, 2},
        {D3DTADDRESS_WRAP, 3, 3, 0},
        {D3DTADDRESS_WRAP, 3, 7, 1},
        {D3DTADDRESS_MIRROR, 3, -4, 2},
        {D3DTADDRESS_MIRROR, 3, -1, 0},
        {D3DTADDRESS_MIRROR, 3, 3, 2},
        {D3DTADDRESS_MIRROR, 3, 5, 0},
        {D3DTADDRESS_MIRROR, 3, 7, 1},
        {D3DTADDRESS_CLAMP, 3, 5, 2},
        {D3DTADDRESS_BORDER, 3, 3, kBorder},
        {D3DTADDRESS_MIRRORONCE, 3, -4, 2},
    };
    // A fresh texture per case is one pixel row per texel column in red only, so red names the
    // texel read and green, which only the border colour has, tells border from texel.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", width " << c.size << ", texel " << c.texel);
        // texel i has red i * 0x40, and so does every row; the border is green
        TestTexture tex(c.size, 2, 1, [](int, int x, int) { return 0xFF000000u | static_cast<DWORD>(x * 0x40) << 16; });
        SamplerStates st;
        st.s[D3DSAMP_ADDRESSU] = c.mode;
        st.s[D3DSAMP_ADDRESSV] = c.mode;
        st.s[D3DSAMP_BORDERCOLOR] = 0xFF00FF00;
        TextureSampler sampler;
        ASSERT_TRUE(sampler.bind(tex.texture, st.s));
        // Asks for the centre of the texel; for example texel -5 of width 4 is u = -4.5 / 4, which
        // wrap maps to texel 3 and mirror, with its period of 8, also maps to 3.
        float u = (static_cast<float>(c.texel) + 0.5f) / static_cast<float>(c.size);
        TexelColor t = sampleAt(sampler, u, 0.25f);
        if (c.expected == kBorder) {
            EXPECT_EQ(t.r, 0.0f);
            EXPECT_EQ(t.g, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(t.r, unit(c.expected * 0x40, 255));
            EXPECT_EQ(t.g, 0.0f);
        }
    }
}

// Two texels, so a linear sample at u covers position 2u - 0.5: u 0 gives -0.5, halfway between
// texels -1 and 0, and the addressing mode decides what texel -1 is.
TEST(TextureSampler, LinearFilterWeighsTheNearestTexelCentres)
{
    struct Case {
        const char* what;
        DWORD mode;
        float u;
        float expectedRed;
    };
    // Two texels, black then white: centres at u 0.25 and 0.75.
    const Case cases[] = {
        {"on a centre", D3DTADDRESS_WRAP, 0.25f, 0.0f},
        {"halfway", D3DTADDRESS_WRAP, 0.5f, 0.5f},
        {"a quarter of the way", D3DTADDRESS_WRAP, 0.375f, 0.25f},
        {"left edge, wrapped to the white texel", D3DTADDRESS_WRAP, 0.0f, 0.5f},
        {"left edge, clamped", D3DTADDRESS_CLAMP, 0.0f, 0.0f},
        {"right edge, mirrored", D3DTADDRESS_MIRROR, 1.0f, 1.0f},
        {"left edge, transparent black border", D3DTADDRESS_BORDER, 0.0f, 0.0f},
        {"right edge, border", D3DTADDRESS_BORDER, 1.0f, 0.5f},
    };
    // One texture serves every case; each case binds its own sampler with its own addressing.
    TestTexture tex(2, 1, 1, [](int, int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SamplerStates st;
        st.s[D3DSAMP_ADDRESSU] = c.mode;
        // V is clamped so the single row is read whatever happens vertically.
        st.s[D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
        st.s[D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
        st.s[D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
        TextureSampler sampler;
        ASSERT_TRUE(sampler.bind(tex.texture, st.s));
        // The same filter for magnification and minification with no mip filter needs no level of
        // detail.
        EXPECT_FALSE(sampler.needsLod());
        EXPECT_FLOAT_EQ(sampleAt(sampler, c.u, 0.5f).r, c.expectedRed);
    }
    // In two dimensions: the centre of a 2 x 2 texture is the mean of all four.
    TestTexture square(2, 2, 1, [](int, int x, int y) {
        const DWORD red[2][2] = {{0x00, 0x40}, {0x80, 0xFF}};
        return 0xFF000000u | red[y][x] << 16;
    });
    SamplerStates st;
    st.s[D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
    st.s[D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    TextureSampler sampler;
    ASSERT_TRUE(sampler.bind(square.texture, st.s));
    // The centre (0.5, 0.5) lies halfway between all four texel centres on both axes, so each
    // texel weighs a quarter.
    EXPECT_NEAR(sampleAt(sampler, 0.5f, 0.5f).r, (0x00 + 0x40 + 0x80 + 0xFF) / (4.0f * 255.0f), 1e-6f);
}

// With point mip filtering the level is the level of detail plus bias, rounded to the nearest
// level and kept between MAXMIPLEVEL and the last level; with linear the fraction weighs two
// levels, for example 0.25 gives 0.75 of level 0 and 0.25 of level 1.
TEST(TextureSampler, MipLevelFollowsTheLevelOfDetail)
{
    // Level 0 red, level 1 green, level 2 blue: each level uniform.
    TestTexture tex(4, 4, 3, [](int level, int, int) { return 0xFF000000u | 0xFFu << (16 - 8 * level); });
    struct Case {
        const char* what;
        DWORD mipFilter;
        DWORD maxLevel;
        float bias;
        float lod;
        TexelColor expected;
    };
    const Case cases[] = {
        {"no mip filter keeps level 0", D3DTEXF_NONE, 0, 0.0f, 1.7f, {1, 0, 0, 1}},
        {"no mip filter from MAXMIPLEVEL", D3DTEXF_NONE, 1, 0.0f, 0.0f, {0, 1, 0, 1}},
        {"point: magnified", D3DTEXF_POINT, 0, 0.0f, -2.0f, {1, 0, 0, 1}},
        {"point: rounds down below half", D3DTEXF_POINT, 0, 0.0f, 0.4f, {1, 0, 0, 1}},
        {"point: rounds up from half", D3DTEXF_POINT, 0, 0.0f, 0.6f, {0, 1, 0, 1}},
        {"point: beyond the last level", D3DTEXF_POINT, 0, 0.0f, 9.0f, {0, 0, 1, 1}},
        {"point: bias adds", D3DTEXF_POINT, 0, 1.0f, 1.2f, {0, 0, 1, 1}},
        {"point: MAXMIPLEVEL bounds the largest", D3DTEXF_POINT, 1, 0.0f, 0.2f, {0, 1, 0, 1}},
        {"linear: between levels 0 and 1", D3DTEXF_LINEAR, 0, 0.0f, 0.25f, {0.75f, 0.25f, 0, 1}},
        {"linear: between levels 1 and 2", D3DTEXF_LINEAR, 0, 0.0f, 1.5f, {0, 0.5f, 0.5f, 1}},
        {"linear: the last level alone", D3DTEXF_LINEAR, 0, 0.0f, 2.5f, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SamplerStates st;
        st.s[D3DSAMP_MIPFILTER] = c.mipFilter;
        st.s[D3DSAMP_MAXMIPLEVEL] = c.maxLevel;
        // The bias state holds the bits of a float, not an integer.
        st.s[D3DSAMP_MIPMAPLODBIAS] = std::bit_cast<DWORD>(c.bias);
        TextureSampler sampler;
        ASSERT_TRUE(sampler.bind(tex.texture, st.s));
        // With the magnification and minification filters left as SamplerStates sets them,
        // needsLod() is expected to follow the mip filter alone.
        EXPECT_EQ(sampler.needsLod(), c.mipFilter != D3DTEXF_NONE);
        // Every level is uniform, so the coordinates do not matter, only which levels are weighed.
        TexelColor t = sampleAt(sampler, 0.3f, 0.6f, c.lod);
        EXPECT_NEAR(t.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(t.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(t.b, c.expected.b, 1e-6f);
    }
}

// On two texels u 0.5 lies halfway between the centres, so the linear magnification filter gives
// 0.5 and the point minification filter gives texel 1.
TEST(TextureSampler, MagnificationAndMinificationFiltersApart)
{
    TestTexture tex(2, 1, 1, [](int, int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    SamplerStates st;
    st.s[D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
    st.s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    TextureSampler sampler;
    ASSERT_TRUE(sampler.bind(tex.texture, st.s));
    ASSERT_TRUE(sampler.needsLod());
    // A run that changes filter half way: each texel takes its own.
    float u[4] = {0.5f, 0.5f, 0.5f, 0.5f}, v[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float lod[4] = {-1.0f, 0.0f, 0.5f, 3.0f};
    TexelRun run;
    // The four texels share one run, so the filter is chosen per texel from lod, not once per
    // call.
    sampler.sample(u, v, lod, 4, &run);
    EXPECT_FLOAT_EQ(run.r[0], 0.5f); // magnified: linear
    EXPECT_FLOAT_EQ(run.r[1], 0.5f); // a level of detail of 0 still magnifies
    EXPECT_FLOAT_EQ(run.r[2], 1.0f); // minified: point, texel 1
    EXPECT_FLOAT_EQ(run.r[3], 1.0f);
}

// Refused in turn: a texture with no levels, a format with no reader, and a level of width 0; the
// same sampler is bound each time.
TEST(TextureSampler, BindRefusesWhatItCannotRead)
{
    SamplerStates st;
    TextureLevels empty;
    empty.format = D3DFMT_A8R8G8B8;
    TextureSampler sampler;
    EXPECT_FALSE(sampler.bind(empty, st.s));
    TestTexture tex(2, 2, 1, [](int, int, int) { return 0u; });
    tex.texture.format = D3DFMT_UYVY;
    EXPECT_FALSE(sampler.bind(tex.texture, st.s));
    tex.texture.format = D3DFMT_A8R8G8B8;
    tex.texture.levels[0].width = 0;
    EXPECT_FALSE(sampler.bind(tex.texture, st.s));
}

// Coordinates far outside the texture, infinite or NaN still land on a texel.
TEST(TextureSampler, HostileCoordinatesStayInsideTheLevel)
{
    // Two levels give the mip filter a choice; every texel is 0xFF336699, so green is 0x66
    // wherever a texel is read.
    TestTexture tex(4, 4, 2, [](int, int, int) { return 0xFF336699u; });
    for (DWORD mode :
         {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRRORONCE}) {
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            SamplerStates st;
            st.s[D3DSAMP_ADDRESSU] = st.s[D3DSAMP_ADDRESSV] = mode;
            st.s[D3DSAMP_MAGFILTER] = st.s[D3DSAMP_MINFILTER] = st.s[D3DSAMP_MIPFILTER] = filter;
            TextureSampler sampler;
            ASSERT_TRUE(sampler.bind(tex.texture, st.s));
            float u[5] = {1e30f, -1e30f, INFINITY, -INFINITY, NAN};
            float v[5] = {NAN, 3e9f, -INFINITY, 0.5f, -7e20f};
            float lod[5] = {NAN, INFINITY, -INFINITY, 1e30f, 0.5f};
            TexelRun run;
            sampler.sample(u, v, lod, 5, &run);
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", filter " << filter << ", texel " << i);
                // Border addressing may give the border colour for these coordinates, so there
                // only the absence of NaN is checked.
                if (mode != D3DTADDRESS_BORDER) {
                    EXPECT_FLOAT_EQ(run.g[i], unit(0x66, 255));
                }
                EXPECT_FALSE(std::isnan(run.r[i]));
            }
        }
    }
}

} // namespace
