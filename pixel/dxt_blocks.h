// Single 4 x 4 blocks of the DXT1 to DXT5 formats: their decoders and
// encoders, and the endpoint fits and error diffusion the encoders share.
//
// A block's 16 pixels are D3DXCOLOR values in [0, 1], row-major (pixel i at
// column i & 3, row i >> 2). Every result is defined to the bit: single
// precision in the stated order of operations (the build forbids fused
// multiply-adds), and float-to-integer conversions truncate.
#pragma once

#include <d3dx/types.h>

#include <cstdint>

namespace quillon {

// Colour block (8 bytes): c0 and c1 as 5-6-5 words, then 2-bit indices,
// pixel i in bits 2i and 2i + 1. c0 > c1 gives four colours, otherwise
// three and transparent black.
// DXT2 to DXT5: 8 bytes of alpha before the colour block.
constexpr unsigned kAlphaBlockBytes = 8;

// The nearest singles of the quotients the block formats use.
constexpr float kOneThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// No bit replication: a 5-bit 31 is exactly 1 and 16 is 16/31.
D3DXCOLOR Color565ToFloat(std::uint16_t word);
// Clamps r, g and b to [0, 1], then rounds each to its field.
std::uint16_t FloatToColor565(const D3DXCOLOR& color);

void DecodeDXT1Block(D3DXCOLOR out[16], const void* block);
void DecodeDXT2Block(D3DXCOLOR out[16], const void* block);
void DecodeDXT3Block(D3DXCOLOR out[16], const void* block);
void DecodeDXT4Block(D3DXCOLOR out[16], const void* block);
void DecodeDXT5Block(D3DXCOLOR out[16], const void* block);

void EncodeDXT1Block(void* block, const D3DXCOLOR in[16]);
void EncodeDXT2Block(void* block, const D3DXCOLOR in[16]);
void EncodeDXT3Block(void* block, const D3DXCOLOR in[16]);
void EncodeDXT4Block(void* block, const D3DXCOLOR in[16]);
void EncodeDXT5Block(void* block, const D3DXCOLOR in[16]);

// The 8-byte colour block of pixels; with allow_transparent (DXT1 only),
// pixels whose alpha is below 0.5 are written as transparent black.
void EncodeColorBlock(const D3DXCOLOR pixels[16], void* out, bool allow_transparent);

// The colours the encoders measure in: green counts most, blue least.
struct WeightedRgb {
    float r, g, b;
};

// The nearest singles of 1/M for the level counts the blocks use.
constexpr float k7 = 1.0f / 7.0f;
constexpr float k15 = 1.0f / 15.0f;
constexpr float k31 = 1.0f / 31.0f;
constexpr float k63 = 1.0f / 63.0f;
constexpr float k255 = 1.0f / 255.0f;

// The steps of the endpoint fits: step k lies at X * c[k] + Y * d[k], each
// weight the nearest single of its quotient; entries past the last step
// are 0, so the lane encoders can look any of them up in eight lanes.
struct StepWeights {
    float c[8], d[8];
};

inline constexpr StepWeights kThreeSteps = {{1.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 1.0f}};
inline constexpr StepWeights kFourSteps = {{1.0f, kTwoThirds, kOneThird, 0.0f}, {0.0f, kOneThird, kTwoThirds, 1.0f}};
inline constexpr StepWeights kSixSteps = {{1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f}, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}};
inline constexpr StepWeights kEightSteps = {
    {7.0f / 7.0f, 6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f, 3.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f, 0.0f},
    {0.0f, 1.0f / 7.0f, 2.0f / 7.0f, 3.0f / 7.0f, 4.0f / 7.0f, 5.0f / 7.0f, 6.0f / 7.0f, 7.0f / 7.0f}};

// The block index of each step, for 3, 4, 6 and 8 steps (padded to eight).
inline constexpr int kThreeMap[8] = {0, 2, 1};
inline constexpr int kFourMap[8] = {0, 2, 3, 1};
inline constexpr int kSixMap[8] = {0, 2, 3, 4, 5, 1};
inline constexpr int kEightMap[8] = {0, 2, 3, 4, 5, 6, 7, 1};

// Red and blue measured against green, from the luminance weights, and back.
constexpr WeightedRgb kWeights = {0.2125f / 0.7154f, 1.0f, 0.0721f / 0.7154f};
constexpr WeightedRgb kInverseWeights = {0.7154f / 0.2125f, 1.0f, 0.7154f / 0.0721f};

// Fits a segment of steps (3 or 4) evenly spaced colours through 16
// weighted points; x and y come back unclamped.
void OptimizeColorEndpoints(WeightedRgb& x, WeightedRgb& y, const WeightedRgb points[16], int steps);
// Fits alpha endpoints through 16 alphas. With 6 steps the values 0 and 1
// are fixed extra steps; the result is clamped to [0, 1] and may have x > y.
void OptimizeAlphaEndpoints(float& x, float& y, const float points[16], int steps);

// Floyd-Steinberg inside a block: pixel i's quantisation error to its right
// and lower neighbours, added to error[] (Channels floats per pixel).
template <int Channels>
inline void DiffuseBlockError(float error[][Channels], int i, const float (&e)[Channels])
{
    const int x = i & 3;
    for (int c = 0; c < Channels; ++c) {
        if (x != 3)
            error[i + 1][c] += e[c] * 0.4375f;
        if (i < 12) {
            if (x != 0)
                error[i + 3][c] += e[c] * 0.1875f;
            error[i + 4][c] += e[c] * 0.3125f;
            if (x != 3)
                error[i + 5][c] += e[c] * 0.0625f;
        }
    }
}

// r, g and b times alpha.
void PremultiplyAlpha(const D3DXCOLOR in[16], D3DXCOLOR out[16]);
// Undoes it where alpha is between 0 and 1 (a colour at or above its alpha
// becomes 1); alpha 0 gives black.
void UnpremultiplyAlpha(D3DXCOLOR pixels[16]);

} // namespace quillon
