// Texture sampling for the renderer: reading a texel of any format the
// runtime can sample, addressing (wrap, mirror, clamp, border, mirror once),
// point and linear filtering, and mip level selection.
//
// Samples come out as floats, a run of texels at a time, so that each step
// is a tight loop over the run with the format and the modes chosen once
// when the texture is bound.
#pragma once

#include "platform/d3d9/render.h"

#include <array>
#include <vector>

namespace quillon {

// v / 255 for every byte v, exactly as the division gives it: 8-bit
// channels (texels, vertex colours, the colour buffer) become floats through
// this one table.
inline constexpr std::array<float, 256> kByteToUnit = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<float>(i) / 255.0f;
    return table;
}();

struct TexelColor {
    float r;
    float g;
    float b;
    float a;
};

// Reads texel (x, y) of one level: bits and pitch as in PixelBuffer, x and y
// inside the level. Channels a format lacks read as the sampler gives them:
// alpha 1; green and blue 1 for the red-only and red-green float and signed
// formats; L8 as (l, l, l, 1); A8 as (0, 0, 0, a). Signed formats give
// [-1, 1].
using TexelReader = TexelColor (*)(const BYTE* bits, UINT pitch, int x, int y);

// Null for a format the sampler cannot read.
TexelReader texelReader(D3DFORMAT format);

// IEEE half precision to single, exactly, infinities and NaNs included.
float halfToFloat(WORD half);

// Texel positions beyond +-2^30 (and NaN) are pinned, so that the integer
// conversion is always defined; every addressing mode then maps them into
// the level.
inline constexpr float kTexelPositionLimit = 1073741824.0f;

inline float pinTexelPosition(float t)
{
    if (!(t > -kTexelPositionLimit)) // written this way to catch NaN
        return -kTexelPositionLimit;
    return t < kTexelPositionLimit ? t : kTexelPositionLimit;
}

// floor() of a pinned position.
inline int floorToInt(float pinned)
{
    int k = static_cast<int>(pinned);
    return k - (static_cast<float>(k) > pinned ? 1 : 0);
}

// The most texels one sample call handles.
inline constexpr int kTexelRun = 64;

// A run of sampled texels, one array per channel.
struct TexelRun {
    float r[kTexelRun];
    float g[kTexelRun];
    float b[kTexelRun];
    float a[kTexelRun];
};

class TextureSampler {
public:
    // Takes the levels and sampler 0's states. False when the texture cannot
    // be sampled: no levels, an empty level, or a format without a reader.
    // The levels' memory must outlive the sampler's use.
    bool bind(const TextureLevels& texture, const DWORD* sampler_states);

    // True when sample() needs a level of detail per texel: a mip filter
    // over more than one level, or different minification and magnification
    // filters.
    bool needsLod() const { return needsLod_; }

    // The size of level 0 in texels, which the level of detail is measured in.
    float width() const { return static_cast<float>(levels_[0].width); }
    float height() const { return static_cast<float>(levels_[0].height); }

    // Samples count (at most kTexelRun) texels at texture coordinates
    // (u[i], v[i]) into out. lod[i] is log2 of the texels of level 0 per
    // pixel; it is read only when needsLod(), and may be null otherwise.
    void sample(const float* u, const float* v, const float* lod, int count, TexelRun* out) const;

    struct Level {
        const BYTE* bits;
        UINT pitch;
        int width;
        int height;
    };

    // The one level sampled, when sampling is the simplest case: point
    // filtering of one A8R8G8B8 or X8R8G8B8 level with power-of-two sides,
    // wrapped both ways. opaque tells X8R8G8B8. Null otherwise.
    const Level* pointWrapLevel(bool* opaque) const;
    // Texel coordinates for one axis: for point sampling, the texel index of
    // each coordinate; for linear, the two neighbours and the weight of the
    // second. Border addressing marks coordinates that fell outside.
    using AddressPoint = void (*)(const float* coord, int count, int size, int* index, BYTE* outside);
    using AddressLinear = void (*)(const float* coord, int count, int size, int* index0, int* index1, float* weight1,
                                   BYTE* outside0, BYTE* outside1);
    using FetchRun = void (*)(const Level& level, const int* x, const int* y, int count, TexelRun* out, int first);

private:
    void sampleLevel(int level, bool linear, const float* u, const float* v, int count, TexelRun* out, int first) const;
    void sampleRun(const float* u, const float* v, const float* lod, int count, TexelRun* out, int first) const;

    std::vector<Level> levels_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    DWORD addressU_ = D3DTADDRESS_WRAP;
    DWORD addressV_ = D3DTADDRESS_WRAP;
    FetchRun fetch_ = nullptr;
    AddressPoint pointU_ = nullptr;
    AddressPoint pointV_ = nullptr;
    AddressLinear linearU_ = nullptr;
    AddressLinear linearV_ = nullptr;
    bool border_ = false; // either axis uses border addressing
    TexelColor borderColor_{};
    bool magLinear_ = false;
    bool minLinear_ = false;
    DWORD mipFilter_ = D3DTEXF_NONE;
    int baseLevel_ = 0; // the largest level in use (MAXMIPLEVEL)
    float lodBias_ = 0.0f;
    bool needsLod_ = false;
};

} // namespace quillon
