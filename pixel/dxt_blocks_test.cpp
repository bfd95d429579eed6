#include "pixel/dxt_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Block = std::vector<std::uint8_t>;
using Pixels = std::array<D3DXCOLOR, 16>;

Pixels filled(const D3DXCOLOR& c)
{
    Pixels p;
    p.fill(c);
    return p;
}

// A colour 5-6-5 holds exactly: r 10/31, g 40/63, b 20/31.
const D3DXCOLOR kExact(10.0f / 31.0f, 40.0f / 63.0f, 20.0f / 31.0f, 1.0f);

// Each row of the block the same four alphas over that colour.
Pixels alphaColumns(float a0, float a1, float a2, float a3)
{
    Pixels p;
    const float a[4] = {a0, a1, a2, a3};
    for (int i = 0; i < 16; ++i)
        p[i] = D3DXCOLOR(kExact.r, kExact.g, kExact.b, a[i & 3]);
    return p;
}

Block encode(void (*encoder)(void*, const D3DXCOLOR*), const Pixels& in, std::size_t bytes)
{
    Block out(bytes, 0xCD);
    encoder(out.data(), in.data());
    return out;
}

std::uint16_t word16(const Block& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

std::uint32_t word32(const Block& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

int colorIndex(const Block& b, std::size_t colour_at, int pixel)
{
    return (word32(b, colour_at + 4) >> (2 * pixel)) & 3;
}

std::string hex(const Block& b)
{
    std::string s;
    char text[4];
    for (std::uint8_t v : b) {
        std::snprintf(text, sizeof text, "%02X", v);
        s += text;
    }
    return s;
}

TEST(DxtBlocks, Color565Conversions)
{
    const D3DXCOLOR top = Color565ToFloat(0xFFFF);
    EXPECT_EQ(top, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    // No bit replication: 16 of 31 levels is 16/31, not 16/31 widened to 8 bits.
    const D3DXCOLOR mid = Color565ToFloat(16 << 11 | 32 << 5 | 1);
    EXPECT_EQ(mid.r, 16.0f / 31.0f);
    EXPECT_EQ(mid.g, 32.0f / 63.0f);
    EXPECT_EQ(mid.b, 1.0f / 31.0f);

    struct Case {
        D3DXCOLOR in;
        std::uint16_t word;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFF},
        {{2.0f, -1.0f, 0.5f, 0.0f}, 31 << 11 | 0 << 5 | 16},                    // clamped; 15.5 + 0.5 rounds up
        {{15.49f / 31.0f, 31.49f / 63.0f, 0.0f, 1.0f}, 15 << 11 | 31 << 5 | 0}, // just below half rounds down
        {{NAN, NAN, NAN, 1.0f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToColor565(c.in), c.word) << c.in.r << " " << c.in.g << " " << c.in.b;
    for (std::uint32_t w = 0; w < 0x10000; w += 7)
        ASSERT_EQ(FloatToColor565(Color565ToFloat(static_cast<std::uint16_t>(w))), w);
}

TEST(DxtBlocks, EncodedBlocksOfTheTellingCases)
{
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        const char* name;
        void (*encoder)(void*, const D3DXCOLOR*);
        std::size_t bytes;
        Pixels in;
        const char* block;
    };
    const Case cases[] = {
        {"DXT1 all transparent", EncodeDXT1Block, 8, filled({0.3f, 0.6f, 0.9f, 0.0f}), "0000FFFFFFFFFFFF"},
        {"DXT1 opaque white", EncodeDXT1Block, 8, filled(white), "FFFFFFFF00000000"},
        {"DXT1 one exact colour", EncodeDXT1Block, 8, filled(kExact), "1455145500000000"},
        {"DXT3 opaque white", EncodeDXT3Block, 16, filled(white), "FFFFFFFFFFFFFFFFFFFFFFFF00000000"},
        {"DXT5 opaque white", EncodeDXT5Block, 16, filled(white), "FFFF000000000000FFFFFFFF00000000"},
        // Every pixel index 1 (the 0 of the eight-value mode): 001 repeated.
        {"DXT5 all alpha 0", EncodeDXT5Block, 16, filled({1.0f, 1.0f, 1.0f, 0.0f}), "FF00499224499224FFFFFFFF00000000"},
        // Zeros index 1, ones index 0: columns 1, 0, 1, 0 in each row.
        {"DXT5 alphas 0 and 1 only", EncodeDXT5Block, 16, alphaColumns(0.0f, 1.0f, 0.0f, 1.0f),
         "FF00411004411004"
         "1455145500000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(encode(c.encoder, c.in, c.bytes)), c.block) << c.name;
}

TEST(DxtBlocks, TransparencyAndAlphaDithering)
{
    // Alpha 0.5 everywhere dithers to about half transparent pixels; the
    // first rounds up (0.5 + 0.5 truncates to 1), the second takes the error.
    const Block dxt1 = encode(EncodeDXT1Block, filled({0.2f, 0.7f, 0.4f, 0.5f}), 8);
    EXPECT_LE(word16(dxt1, 0), word16(dxt1, 2)) << "three-colour mode";
    EXPECT_NE(colorIndex(dxt1, 0, 0), 3);
    EXPECT_EQ(colorIndex(dxt1, 0, 1), 3);
    int transparent = 0;
    for (int i = 0; i < 16; ++i)
        transparent += colorIndex(dxt1, 0, i) == 3;
    EXPECT_GE(transparent, 6);
    EXPECT_LE(transparent, 10);
    // Opaque pixels beside transparent ones keep their colour.
    D3DXCOLOR decoded[16];
    DecodeDXT1Block(decoded, dxt1.data());
    for (int i = 0; i < 16; ++i) {
        if (colorIndex(dxt1, 0, i) == 3) {
            EXPECT_EQ(decoded[i], D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
        } else {
            EXPECT_NEAR(decoded[i].g, 0.7f, 0.02f) << i;
            EXPECT_EQ(decoded[i].a, 1.0f);
        }
    }

    // DXT3: 0.5 is stored as 8 (7.5 + 0.5), and its error 0.5 - 8/15 makes
    // the next pixel 7; alpha 1 is 15 everywhere.
    const Block dxt3 = encode(EncodeDXT3Block, filled({0.0f, 0.0f, 0.0f, 0.5f}), 16);
    EXPECT_EQ(dxt3[0] & 15, 8);
    EXPECT_EQ(dxt3[0] >> 4, 7);

    // DXT5 with a block of 0, one level and 1: both ends sit on the level,
    // and the opaque pixels still take the fixed 1, not the level.
    const Block dxt5 = encode(EncodeDXT5Block, alphaColumns(0.0f, 100.0f / 255, 1.0f, 1.0f), 16);
    EXPECT_EQ(dxt5[0], 100);
    EXPECT_EQ(dxt5[1], 100);
    DecodeDXT5Block(decoded, dxt5.data());
    for (int i = 0; i < 16; ++i) {
        const float expected[4] = {0.0f, 100.0f / 255, 1.0f, 1.0f};
        EXPECT_NEAR(decoded[i].a, expected[i & 3], 1e-6f) << "pixel " << i;
    }
}

TEST(DxtBlocks, DecodersReadEveryLayout)
{
    // c0 = red (0xF800) above c1 = blue (0x001F): four colours; indices
    // 0, 1, 2, 3 across each row.
    const std::uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    D3DXCOLOR out[16];
    DecodeDXT1Block(out, four);
    EXPECT_EQ(out[0], D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(out[1], D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(out[2], D3DXCOLOR(1.0f + (0.0f - 1.0f) * (1.0f / 3.0f), 0.0f, 1.0f / 3.0f, 1.0f));
    EXPECT_EQ(out[3], D3DXCOLOR(1.0f + (0.0f - 1.0f) * (2.0f / 3.0f), 0.0f, 2.0f / 3.0f, 1.0f));

    // A DXT3 block whose colour half has c0 <= c1 still has three colours
    // and black at index 3, with the block's own alpha.
    std::uint8_t dxt3[16] = {0x0F, 0, 0, 0, 0, 0, 0, 0xF0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    DecodeDXT3Block(out, dxt3);
    EXPECT_EQ(out[0], D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(out[2], D3DXCOLOR(0.5f, 0.0f, 0.5f, 0.0f));
    EXPECT_EQ(out[3], D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out[15], D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f));

    // Interpolated alpha: 8 values when alpha0 > alpha1, else 6 and 0 and 1.
    // Indices 0 to 7 for pixels 0 to 7: 0xFAC688 holds them three bits each.
    std::uint8_t dxt5[16] = {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    DecodeDXT5Block(out, dxt5);
    const float eight[8] = {1.0f, 0.0f, 6.0f / 7, 5.0f / 7, 4.0f / 7, 3.0f / 7, 2.0f / 7, 1.0f / 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i].a, eight[i], 1e-6f) << i;
    dxt5[0] = 0;
    dxt5[1] = 255;
    DecodeDXT5Block(out, dxt5);
    const float six[8] = {0.0f, 1.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i].a, six[i], 1e-6f) << i;
}

TEST(DxtBlocks, PremultipliedAlpha)
{
    Pixels p = filled({0.0f, 0.0f, 0.0f, 1.0f});
    p[0] = D3DXCOLOR(0.4f, 0.6f, 0.1f, 0.5f);
    p[1] = D3DXCOLOR(0.3f, 0.2f, 0.1f, 0.0f);
    p[2] = D3DXCOLOR(0.3f, 0.2f, 0.1f, 1.0f);
    UnpremultiplyAlpha(p.data());
    EXPECT_EQ(p[0], D3DXCOLOR(0.8f, 1.0f, 0.2f, 0.5f));
    EXPECT_EQ(p[1], D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p[2], D3DXCOLOR(0.3f, 0.2f, 0.1f, 1.0f));

    // DXT2 and DXT4 store the premultiplied colour and give back the straight one.
    const Pixels half = filled({0.8f, 0.4f, 0.2f, 8.0f / 15.0f});
    using Encoder = void (*)(void*, const D3DXCOLOR*);
    using Decoder = void (*)(D3DXCOLOR*, const void*);
    for (auto [encoder, decoder] : {std::pair<Encoder, Decoder>{EncodeDXT2Block, DecodeDXT2Block},
                                    std::pair<Encoder, Decoder>{EncodeDXT4Block, DecodeDXT4Block}}) {
        Block block(16);
        encoder(block.data(), half.data());
        D3DXCOLOR out[16];
        decoder(out, block.data());
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(out[i].r, 0.8f, 0.06f);
            EXPECT_NEAR(out[i].g, 0.4f, 0.06f);
            EXPECT_NEAR(out[i].b, 0.2f, 0.06f);
            EXPECT_NEAR(out[i].a, 8.0f / 15.0f, 0.01f);
        }
    }
}

// Photograph-like blocks: a smooth gradient in a random direction, an edge
// through some of them, fine noise.
std::vector<Pixels> photoBlocks(int count, bool with_alpha)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Pixels> blocks(static_cast<std::size_t>(count));
    for (Pixels& b : blocks) {
        float base[4], slope_x[4], slope_y[4];
        for (int c = 0; c < 4; ++c) {
            base[c] = unit(rng);
            slope_x[c] = (unit(rng) - 0.5f) * 0.1f;
            slope_y[c] = (unit(rng) - 0.5f) * 0.1f;
        }
        const bool edge = unit(rng) < 0.3f;
        const float step = unit(rng) * 0.4f;
        for (int i = 0; i < 16; ++i) {
            float c[4];
            for (int k = 0; k < 4; ++k) {
                float v = base[k] + slope_x[k] * static_cast<float>(i & 3) + slope_y[k] * static_cast<float>(i >> 2);
                v += (unit(rng) - 0.5f) * 0.02f;
                if (edge && (i & 3) + (i >> 2) > 3)
                    v -= step;
                c[k] = std::clamp(v, 0.0f, 1.0f);
            }
            b[i] = D3DXCOLOR(c[0], c[1], c[2], with_alpha ? c[3] : 1.0f);
        }
    }
    return blocks;
}

// An independent measure of the encoders, on this generator's blocks. The
// fit follows a line, so blocks whose colours spread over a plane keep
// errors of a few tenths at worst. Measured: colour 29.43 dB with the worst
// channel 0.306 for all three formats, alpha 33.89 dB (DXT3) and 40.27 dB
// (DXT5). Without the colour fit's Newton rounds the colour falls to
// 27.3 dB (worst 0.42), with one round to 29.0 dB (0.34), with its step
// turned around to 18.5 dB: the bounds below catch each.
TEST(DxtBlocks, RoundTripsOfPhotographLikeBlocks)
{
    struct Case {
        const char* name;
        void (*encoder)(void*, const D3DXCOLOR*);
        void (*decoder)(D3DXCOLOR*, const void*);
        bool alpha;
        float worst;
        double colour_psnr, alpha_psnr;
    };
    const Case cases[] = {
        {"DXT1", EncodeDXT1Block, DecodeDXT1Block, false, 0.32f, 29.2, 0.0},
        {"DXT3", EncodeDXT3Block, DecodeDXT3Block, true, 0.32f, 29.2, 33.5},
        {"DXT5", EncodeDXT5Block, DecodeDXT5Block, true, 0.32f, 29.2, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double colour_error = 0.0, alpha_error = 0.0;
        float worst = 0.0f;
        const std::vector<Pixels> blocks = photoBlocks(4000, c.alpha);
        for (const Pixels& in : blocks) {
            std::uint8_t block[16];
            c.encoder(block, in.data());
            D3DXCOLOR out[16];
            c.decoder(out, block);
            for (int i = 0; i < 16; ++i) {
                const float d[4] = {out[i].r - in[i].r, out[i].g - in[i].g, out[i].b - in[i].b, out[i].a - in[i].a};
                for (int k = 0; k < 3; ++k) {
                    colour_error += d[k] * d[k];
                    worst = std::max(worst, std::fabs(d[k]));
                }
                alpha_error += d[3] * d[3];
            }
        }
        const double samples = 16.0 * static_cast<double>(blocks.size());
        const double colour_psnr = 10.0 * std::log10(1.0 / (colour_error / (3.0 * samples)));
        const double alpha_psnr = 10.0 * std::log10(1.0 / (alpha_error / samples));
        EXPECT_LT(worst, c.worst);
        EXPECT_GT(colour_psnr, c.colour_psnr);
        if (c.alpha) {
            EXPECT_GT(alpha_psnr, c.alpha_psnr);
        }
    }
}

TEST(DxtBlocks, EncodersKeepTheModeTheFormatNeeds)
{
    // DXT3 and DXT5 never write a three-colour block (c0 < c1): the decoder
    // would turn index 3 black.
    for (const Pixels& in : photoBlocks(2000, true)) {
        for (auto encoder : {EncodeDXT3Block, EncodeDXT5Block}) {
            Block block(16);
            encoder(block.data(), in.data());
            ASSERT_GE(word16(block, 8), word16(block, 10));
        }
    }
}

TEST(DxtBlocks, EndpointFits)
{
    // Points on the anti-diagonal of their box in green and blue: the fit
    // swaps those channels so the segment follows the points.
    WeightedRgb points[16];
    for (int i = 0; i < 16; ++i) {
        const float t = static_cast<float>(i % 4) / 3.0f;
        points[i] = {0.1f, t, 0.1f * (1.0f - t)};
    }
    WeightedRgb x, y;
    OptimizeColorEndpoints(x, y, points, 4);
    EXPECT_NEAR(x.g, 0.0f, 1e-3f);
    EXPECT_NEAR(x.b, 0.1f, 1e-3f);
    EXPECT_NEAR(y.g, 1.0f, 1e-3f);
    EXPECT_NEAR(y.b, 0.0f, 1e-3f);

    // Alpha: with 8 steps the ends are the extremes; with 6 only the points
    // strictly inside (0, 1) count, and none leaves them as 1 and 0.
    float alphas[16];
    for (int i = 0; i < 16; ++i)
        alphas[i] = i < 8 ? 0.25f : 0.75f;
    float lo, hi;
    OptimizeAlphaEndpoints(lo, hi, alphas, 8);
    EXPECT_NEAR(lo, 0.25f, 1e-6f);
    EXPECT_NEAR(hi, 0.75f, 1e-6f);
    alphas[0] = 0.0f;
    alphas[15] = 1.0f;
    OptimizeAlphaEndpoints(lo, hi, alphas, 6);
    EXPECT_NEAR(lo, 0.25f, 1e-6f);
    EXPECT_NEAR(hi, 0.75f, 1e-6f);
    std::fill(std::begin(alphas), std::end(alphas), 0.0f);
    OptimizeAlphaEndpoints(lo, hi, alphas, 6);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 0.0f);
}

} // namespace
