// The per-pixel half of the renderer: the depth test, texture stage 0, the
// specular add, the alpha test, blending and the writes. It works on chunks
// of fragments; each step is a function chosen once per draw from the
// state, so that no per-pixel code looks at the state.
#pragma once

#include "platform/d3d9/render.h"
#include "platform/d3d9/texture_sampler.h"

namespace quillon {

inline constexpr int kFragmentChunk = kTexelRun;

// Depth across a run of pixels, in a buffer's units (max stands for 1),
// rounded to nearest: at(i) for the i-th pixel from the one at depth z,
// stepping dz per pixel. Every path that fills a depth buffer uses this, so
// they agree to the unit.
struct DepthRamp {
    double first; // in units, plus the half for rounding
    double step;
    double max;
    DepthRamp(double z, double dz, UINT max_units) : first(z * max_units + 0.5), step(dz * max_units), max(max_units) {}
    UINT at(int i) const
    {
        double d = first + step * i;
        if (!(d > 0.0)) // written this way to catch NaN
            return 0;
        return static_cast<UINT>(d >= max ? max : d);
    }
};

// Up to kFragmentChunk fragments of one primitive. A span is count
// consecutive pixels of row y from column x; otherwise fragment i sits at
// (px[i], py[i]). The rasterizer fills depth before the depth test and the
// attributes the pipeline asks for after it.
struct FragmentChunk {
    int count = 0;
    int x = 0;
    int y = 0;
    int px[kFragmentChunk];
    int py[kFragmentChunk];
    UINT depth[kFragmentChunk]; // in the depth buffer's units
    BYTE live[kFragmentChunk];  // 1 while the fragment survives the tests
    float u[kFragmentChunk];
    float v[kFragmentChunk];
    float lod[kFragmentChunk];
    float diffuse[4][kFragmentChunk];  // r, g, b, a
    float specular[4][kFragmentChunk]; // r, g, b, a
    float color[4][kFragmentChunk];    // the shaded result
};

// A span of constant colours for the fused route: its row, first pixel and
// length, and the attributes at the first pixel with their steps per pixel.
struct FlatSpan {
    int y, x, count;
    double z, dz; // depth in [0, 1]
    float q, dq;  // 1 / w
    float u, du;  // u / w
    float v, dv;  // v / w
};

// What a span of constant colours writes for each texel value. With the
// colours constant and a stage that works channel by channel, output
// channel c depends on texel channel c alone.
struct FlatTables {
    BYTE out[4][256]; // r, g, b, a
};

class PixelPipeline {
public:
    // Chooses every step for the state and the buffers. scattered selects
    // fragments with their own positions (lines and points) over spans.
    void prepare(const PipelineState& state, const PixelBuffer& color, const PixelBuffer* depth, bool scattered);

    // What the rasterizer must fill in for shadeAndWrite.
    bool needsTexCoords() const { return needsTexcoords_; }
    bool needsLod() const { return needsTexcoords_ && sampler_.needsLod(); }
    bool needsDiffuse() const { return needsDiffuse_; }
    bool needsSpecular() const { return needsSpecular_; }
    const TextureSampler& sampler() const { return sampler_; }

    // The largest depth value (65535 for D16, 2^24 - 1 for the 24-bit
    // formats), or 0 when no depth test takes place and depth need not be
    // filled in.
    UINT depthMax() const { return depthMax_; }

    // Sets live for the fragments that pass the depth test (all of them when
    // there is none) and returns how many do.
    int testDepth(FragmentChunk& chunk) const { return depthTest_(targets_, chunk); }

    // Shades the live fragments, runs the alpha test and writes depth and
    // colour for those that remain.
    void shadeAndWrite(FragmentChunk& chunk) const;

    // The fused route draws spans of constant colours in one pass, with the
    // stage's result looked up per texel value; the state decides whether it
    // is open (no blending, no alpha test, the simplest sampling, a depth
    // test of LESS or LESSEQUAL that writes). Its output is the general
    // path's, bit for bit: the tables come from the same code.
    // Spans (prepared for spans) or scattered fragments (prepared for them).
    bool hasFlatRoute() const { return flatKernel_ != nullptr || flatFragmentKernel_ != nullptr; }
    void buildFlatTables(const float* diffuse, const float* specular, FlatTables* tables) const;
    void drawFlatSpan(const FlatTables& tables, const FlatSpan& span) const { flatKernel_(flatRoute_, tables, span); }
    // Scattered fragments with position, depth and texture coordinates
    // filled in, all of the colours the tables were built for.
    void drawFlatFragments(const FlatTables& tables, const FragmentChunk& chunk) const
    {
        flatFragmentKernel_(flatRoute_, tables, chunk);
    }

    struct Targets {
        BYTE* colorBits;
        UINT colorPitch;
        BYTE* depthBits;
        UINT depthPitch;
    };
    struct Arg {
        DWORD source; // D3DTA_DIFFUSE ... D3DTA_SPECULAR
        bool complement;
        bool replicate;
    };
    using DepthTest = int (*)(const Targets& targets, FragmentChunk& chunk);
    using DepthWrite = void (*)(const Targets& targets, const FragmentChunk& chunk);
    using Combine = void (*)(const float* arg1, const float* arg2, float* out, int count);
    using AlphaTest = void (*)(FragmentChunk& chunk, int reference);
    using BlendFactor = void (*)(const float (*src)[kFragmentChunk], const float (*dst)[kFragmentChunk], int count,
                                 float (*factor)[kFragmentChunk]);
    using BlendOp = void (*)(const float* src, const float* src_factor, const float* dst, const float* dst_factor,
                             float* out, int count);
    using ReadColor = void (*)(const Targets& targets, const FragmentChunk& chunk, float (*out)[kFragmentChunk]);
    using WriteColor = void (*)(const Targets& targets, const FragmentChunk& chunk);
    struct FlatRoute {
        BYTE* colorBits;
        UINT colorPitch;
        BYTE* depthBits;
        UINT depthPitch;
        UINT depthMax;
        const BYTE* texels;
        UINT texelPitch;
        int widthMask;
        int heightMask;
        float width;
        float height;
    };
    using FlatKernel = void (*)(const FlatRoute& route, const FlatTables& tables, const FlatSpan& span);
    using FlatFragmentKernel = void (*)(const FlatRoute& route, const FlatTables& tables, const FragmentChunk& chunk);

private:
    void combine(FragmentChunk& chunk, const TexelRun& texel) const;
    void addSpecular(FragmentChunk& chunk) const;
    void blend(FragmentChunk& chunk) const;

    Targets targets_{};
    TextureSampler sampler_;
    bool textured_ = false;
    bool needsTexcoords_ = false;
    bool needsDiffuse_ = false;
    bool needsSpecular_ = false;
    UINT depthMax_ = 0;
    DepthTest depthTest_ = nullptr;
    DepthWrite depthWrite_ = nullptr; // null: no depth write

    bool stageDisabled_ = false; // colour and alpha are the diffuse
    bool alphaDisabled_ = false; // alpha is the diffuse alpha
    Combine colorOp_ = nullptr;
    Combine alphaOp_ = nullptr;
    Arg colorArg_[2]{};
    Arg alphaArg_[2]{};
    bool colorReads_[2]{}; // whether the operation reads argument 1, 2
    bool alphaReads_[2]{};
    float tfactor_[4][kFragmentChunk];
    bool specularAdd_ = false;

    AlphaTest alphaTest_ = nullptr; // null: none
    int alphaRef_ = 0;

    bool blending_ = false;
    BlendFactor srcFactor_ = nullptr;
    BlendFactor dstFactor_ = nullptr;
    BlendOp blendOp_ = nullptr;
    ReadColor readColor_ = nullptr;
    WriteColor writeColor_ = nullptr;

    bool opaqueTarget_ = false; // X8R8G8B8: alpha is written as 0xFF
    bool opaqueTexels_ = false; // X8R8G8B8 texture: texel alpha reads 1
    FlatRoute flatRoute_{};
    FlatKernel flatKernel_ = nullptr;                 // null: the route is closed to spans
    FlatFragmentKernel flatFragmentKernel_ = nullptr; // null: closed to scattered fragments
};

} // namespace quillon
