// The per-vertex half of the renderer: reading vertices by their FVF,
// transforming them to clip space, lighting (ambient and emissive only: the
// runtime has no lights), clipping in homogeneous space and projecting to
// the viewport.
#pragma once

#include "platform/d3d9/render.h"

namespace quillon {

// Where a vertex's parts sit, from its FVF. Offsets are in bytes; kAbsent
// marks a part the vertex does not have.
struct FvfLayout {
    static constexpr UINT kAbsent = ~0u;
    bool valid = false;
    bool pretransformed = false; // XYZRHW: screen position and 1 / w
    UINT size = 0;               // bytes per vertex
    UINT diffuse = kAbsent;
    UINT specular = kAbsent;
    UINT texcoord = kAbsent; // the set stage 0 reads
    UINT texcoordFloats = 0; // 1 to 4
};

// Invalid for a position other than XYZ or XYZRHW, more than eight
// coordinate sets, or bits that mean nothing here. texcoord_set is the
// stage's TEXCOORDINDEX; a set the vertex lacks reads as (0, 0).
FvfLayout fvfLayout(DWORD fvf, DWORD texcoord_set);

// A vertex after transformation: clip-space position (for a pretransformed
// vertex, the screen position with rhw in w), colours as floats in [0, 1]
// and stage 0's texture coordinates.
struct ClipVertex {
    float x, y, z, w;
    float diffuse[4];  // r, g, b, a
    float specular[4]; // r, g, b, a
    float u, v;
};

// A vertex on the screen: pixel position (pixel centres on integers), depth
// in [0, 1], 1 / w, and the attributes, not divided by w.
struct ScreenVertex {
    float x, y, z, rhw;
    float diffuse[4];
    float specular[4];
    float u, v;
};

// Outcode bits: which clip planes a vertex lies outside. kBadVertex marks a
// vertex that cannot be drawn at all (a NaN or an infinity).
// The planes, in bit order: near, far, the guard band's left, right, top
// and bottom, and w > 0.
inline constexpr int kClipPlaneCount = 7;
inline constexpr DWORD kBadVertex = 1u << kClipPlaneCount;

// The per-draw constants of the vertex half.
class VertexPipeline {
public:
    void prepare(const PipelineState& state, const FvfLayout& layout);

    // Reads, transforms and lights count vertices, stride bytes apart.
    void fetch(const BYTE* vertices, UINT stride, UINT count, ClipVertex* out) const;

    DWORD outcode(const ClipVertex& v) const;
    ScreenVertex project(const ClipVertex& v) const;

    // Clips a convex polygon of count vertices against the planes in mask
    // into out (room for count + kClipPlaneCount vertices). edge[i] tells
    // whether the edge from vertex i to the next is part of the original
    // primitive; original[i] whether vertex i is an input vertex. Returns the
    // vertex count, under 3 when nothing is left.
    int clipPolygon(const ClipVertex* in, const bool* in_edge, int count, DWORD mask, ClipVertex* out, bool* edge,
                    bool* original) const;

    // Clips the segment a-b; false when nothing is left.
    bool clipLine(ClipVertex* a, ClipVertex* b, DWORD mask) const;

private:
    float distance(const ClipVertex& v, int plane) const;

    FvfLayout layout_;
    float matrix_[4][4]; // world x view x projection
    bool lit_ = false;
    // Lighting with no lights: colour = emissive + ambient x ambient source,
    // alpha from the diffuse source. Each source is the material colour or a
    // vertex colour (0 diffuse, 1 specular), chosen once per draw.
    int diffuseSource_ = -1;
    int ambientSource_ = -1;
    int emissiveSource_ = -1;
    float ambient_[4];
    float materialDiffuse_[4];
    float materialAmbient_[4];
    float materialEmissive_[4];
    // Viewport mapping and the guard band, whose planes in clip space are
    // x >= guardLeft_ w, x <= guard_right_ w and likewise for y.
    float halfWidth_ = 0, half_height_ = 0, center_x_ = 0, center_y_ = 0, min_z_ = 0, depth_range_ = 1;
    float guardLeft_ = -1, guard_right_ = 1, guard_top_ = 1, guard_bottom_ = -1;
};

} // namespace quillon
