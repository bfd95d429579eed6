/*
 * Turns a draw call's raw vertex bytes into screen vertices for the rasterizer. fvfLayout decodes
 * an FVF code into byte offsets. prepare caches everything fixed for one draw: the combined
 * matrix, the lighting sources and colours, the viewport mapping and the guard band in clip-space
 * units. fetch, distance, outcode, project and the clippers all read those cached members, so
 * prepare must run first for each draw. Vertices flow from fetch through outcode and, when needed,
 * clipPolygon or clipLine, to project; pretransformed (XYZRHW) vertices skip the matrix, the
 * lighting and every clip plane.
 */
#include "platform/d3d9/vertex_pipeline.h"

#include "platform/d3d9/texture_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillon {

namespace {

// Pretransformed positions beyond this many pixels from the origin are not
// drawn: it keeps the rasterizer's fixed-point edge products inside 64 bits.
constexpr float kScreenLimit = 1048576.0f;

// The guard band, in screen pixels, as the device's caps report it: clipping
// against the side planes happens only beyond it.
constexpr float kGuardBand = 8192.0f;

// Clip-space w below this is clipped away, so that the divide is safe.
constexpr float kMinW = 1e-20f;

// Clamps to [0, 1]; a NaN fails the first comparison and comes out as 0.
float saturate(float x)
{
    x = x > 0.0f ? x : 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// memcpy reads the packed colour at any alignment. The DWORD holds alpha in the top byte, then
// red, green and blue down to the low byte; each byte goes through kByteToUnit and is written in
// r, g, b, a order.
void unpackColor(const BYTE* p, float out[4])
{
    DWORD c;
    std::memcpy(&c, p, sizeof c);
    out[0] = kByteToUnit[(c >> 16) & 0xFF];
    out[1] = kByteToUnit[(c >> 8) & 0xFF];
    out[2] = kByteToUnit[c & 0xFF];
    out[3] = kByteToUnit[c >> 24];
}

void toFloats(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Row-vector convention: the result applies a first, then b.
void multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

// Only the position is checked; outcode turns any NaN or infinity here into kBadVertex.
bool finite(const ClipVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Every attribute is interpolated linearly in clip space, before the divide by w; t = 0 yields a
// and t = 1 yields b.
ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    ClipVertex r;
    r.x = mix(a.x, b.x);
    r.y = mix(a.y, b.y);
    r.z = mix(a.z, b.z);
    r.w = mix(a.w, b.w);
    for (int c = 0; c < 4; ++c) {
        r.diffuse[c] = mix(a.diffuse[c], b.diffuse[c]);
        r.specular[c] = mix(a.specular[c], b.specular[c]);
    }
    r.u = mix(a.u, b.u);
    r.v = mix(a.v, b.v);
    return r;
}

} // namespace

// Offsets accumulate in FVF order. The normal and the point size are never read but still advance
// the offset. Example: XYZ | DIFFUSE with one two-float set puts diffuse at 12, the set at 16 and
// size at 24. On any early return the default layout comes back with valid false.
FvfLayout fvfLayout(DWORD fvf, DWORD texcoord_set)
{
    constexpr DWORD kKnownBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                                 D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
    FvfLayout layout;
    if (fvf & ~kKnownBits)
        return layout;
    UINT offset;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW:
        offset = 16;
        layout.pretransformed = true;
        break;
    default: return layout; // blend weights and XYZW are not drawn here
    }
    if (fvf & D3DFVF_NORMAL)
        offset += 12;
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = offset;
        offset += 4;
    }
    // sets is the FVF's coordinate-set count; more than eight leaves the layout invalid.
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8)
        return layout;
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    constexpr UINT kFloatsPerCode[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < sets; ++i) {
        UINT floats = kFloatsPerCode[(fvf >> (16 + 2 * i)) & 3];
        // Only the low 16 bits of texcoord_set choose the set. Every set is still walked so that
        // size also covers the sets after the chosen one.
        if (i == (texcoord_set & 0xFFFF)) {
            layout.texcoord = offset;
            layout.texcoordFloats = floats;
        }
        offset += floats * 4;
    }
    layout.size = offset;
    layout.valid = true;
    return layout;
}

void VertexPipeline::prepare(const PipelineState& state, const FvfLayout& layout)
{
    layout_ = layout;
    float world_view[4][4];
    // Row vectors, so world applies first, then view, then projection; fetch multiplies a row
    // vector by matrix_.
    multiply(state.world.m, state.view.m, world_view);
    multiply(world_view, state.projection.m, matrix_);

    // Pretransformed vertices are never lit, whatever D3DRS_LIGHTING says.
    lit_ = !layout.pretransformed && state.render[D3DRS_LIGHTING] != FALSE;
    bool color_vertex = state.render[D3DRS_COLORVERTEX] != FALSE;
    // Maps a material-source render state to an index into fetch's colors array: 0 the vertex
    // diffuse, 1 the vertex specular, -1 the material colour. With COLORVERTEX off every source is
    // the material.
    auto source = [&](DWORD which) {
        if (!color_vertex)
            return -1;
        if (which == D3DMCS_COLOR1 && layout.diffuse != FvfLayout::kAbsent)
            return 0;
        if (which == D3DMCS_COLOR2 && layout.specular != FvfLayout::kAbsent)
            return 1;
        return -1; // the material, also when the vertex lacks the colour
    };
    diffuseSource_ = source(state.render[D3DRS_DIFFUSEMATERIALSOURCE]);
    ambientSource_ = source(state.render[D3DRS_AMBIENTMATERIALSOURCE]);
    emissiveSource_ = source(state.render[D3DRS_EMISSIVEMATERIALSOURCE]);
    // The global ambient colour is unpacked in the same byte order as a vertex colour.
    DWORD ambient = state.render[D3DRS_AMBIENT];
    ambient_[0] = kByteToUnit[(ambient >> 16) & 0xFF];
    ambient_[1] = kByteToUnit[(ambient >> 8) & 0xFF];
    ambient_[2] = kByteToUnit[ambient & 0xFF];
    ambient_[3] = kByteToUnit[ambient >> 24];
    toFloats(state.material.Diffuse, materialDiffuse_);
    toFloats(state.material.Ambient, materialAmbient_);
    toFloats(state.material.Emissive, materialEmissive_);

    const D3DVIEWPORT9& vp = state.viewport;
    // Example: X 0 and Width 640 give halfWidth_ 320 and center_x_ 320, so x / w of -1 and 1 land
    // on pixels 0 and 640.
    halfWidth_ = static_cast<float>(vp.Width) * 0.5f;
    half_height_ = static_cast<float>(vp.Height) * 0.5f;
    center_x_ = static_cast<float>(vp.X) + halfWidth_;
    center_y_ = static_cast<float>(vp.Y) + half_height_;
    min_z_ = vp.MinZ;
    depth_range_ = vp.MaxZ - vp.MinZ;
    // A zero-sized viewport would divide by zero; the guard planes then keep their earlier values
    // or the defaults. Example with the 640-wide viewport: guardLeft_ = (-8192 - 320) / 320 =
    // -26.6 and guard_right_ = (8192 - 320) / 320 = 24.6.
    if (halfWidth_ > 0.0f && half_height_ > 0.0f) {
        guardLeft_ = (-kGuardBand - center_x_) / halfWidth_;
        guard_right_ = (kGuardBand - center_x_) / halfWidth_;
        // Screen y grows downwards, so the top plane comes from pixel row -kGuardBand and the
        // bottom plane from +kGuardBand.
        guard_bottom_ = (center_y_ - kGuardBand) / half_height_;
        guard_top_ = (center_y_ + kGuardBand) / half_height_;
    }
}

void VertexPipeline::fetch(const BYTE* vertices, UINT stride, UINT count, ClipVertex* out) const
{
    for (UINT i = 0; i < count; ++i) {
        // The offset is computed in size_t, so i * stride is not wrapped at 32 bits.
        const BYTE* p = vertices + static_cast<std::size_t>(i) * stride;
        ClipVertex& v = out[i];
        // The four floats are copied as they are; rhw lands in w.
        if (layout_.pretransformed) {
            float position[4];
            std::memcpy(position, p, sizeof position);
            v.x = position[0];
            v.y = position[1];
            v.z = position[2];
            v.w = position[3];
        } else {
            float position[3];
            std::memcpy(position, p, sizeof position);
            // Transforms the row vector (x, y, z, 1); the fourth row of matrix_ supplies the
            // translation.
            const auto& m = matrix_;
            v.x = position[0] * m[0][0] + position[1] * m[1][0] + position[2] * m[2][0] + m[3][0];
            v.y = position[0] * m[0][1] + position[1] * m[1][1] + position[2] * m[2][1] + m[3][1];
            v.z = position[0] * m[0][2] + position[1] * m[1][2] + position[2] * m[2][2] + m[3][2];
            v.w = position[0] * m[0][3] + position[1] * m[1][3] + position[2] * m[2][3] + m[3][3];
        }

        // A vertex without a diffuse colour is opaque white; without a
        // specular colour, transparent black.
        float colors[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
        if (layout_.diffuse != FvfLayout::kAbsent)
            unpackColor(p + layout_.diffuse, colors[0]);
        if (layout_.specular != FvfLayout::kAbsent)
            unpackColor(p + layout_.specular, colors[1]);
        // Without lights the colour is emissive plus global ambient times the ambient source,
        // clamped per channel. Example: emissive 0.1, global ambient 0.5 and source 0.6 give 0.1 +
        // 0.3 = 0.4. Alpha comes from the diffuse source alone.
        if (lit_) {
            const float* diffuse = diffuseSource_ >= 0 ? colors[diffuseSource_] : materialDiffuse_;
            const float* ambient = ambientSource_ >= 0 ? colors[ambientSource_] : materialAmbient_;
            const float* emissive = emissiveSource_ >= 0 ? colors[emissiveSource_] : materialEmissive_;
            for (int c = 0; c < 3; ++c)
                v.diffuse[c] = saturate(emissive[c] + ambient_[c] * ambient[c]);
            v.diffuse[3] = saturate(diffuse[3]);
            std::fill_n(v.specular, 4, 0.0f); // no light adds a highlight
        } else {
            std::copy_n(colors[0], 4, v.diffuse);
            std::copy_n(colors[1], 4, v.specular);
        }

        // A one-float set fills only u; the third and fourth floats of larger sets are not read.
        v.u = 0.0f;
        v.v = 0.0f;
        if (layout_.texcoord != FvfLayout::kAbsent) {
            std::memcpy(&v.u, p + layout_.texcoord, sizeof(float));
            if (layout_.texcoordFloats >= 2)
                std::memcpy(&v.v, p + layout_.texcoord + 4, sizeof(float));
        }
    }
}

// Signed distance, scaled by w; non-negative means inside. Plane 0 keeps z >= 0, plane 1 keeps z
// <= w, planes 2 to 5 are the guard band, and any other index keeps w >= kMinW.
float VertexPipeline::distance(const ClipVertex& v, int plane) const
{
    switch (plane) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return v.x - guardLeft_ * v.w;
    case 3: return guard_right_ * v.w - v.x;
    case 4: return guard_top_ * v.w - v.y;
    case 5: return v.y - guard_bottom_ * v.w;
    default: return v.w - kMinW;
    }
}

DWORD VertexPipeline::outcode(const ClipVertex& v) const
{
    if (!finite(v))
        return kBadVertex;
    // Pretransformed vertices are never clipped: they are drawn whole, or rejected as bad past
    // kScreenLimit in x or y.
    if (layout_.pretransformed)
        return std::fabs(v.x) <= kScreenLimit && std::fabs(v.y) <= kScreenLimit ? 0 : kBadVertex;
    DWORD code = 0;
    // Bit n is set when the vertex is outside plane n; 0 means inside every plane.
    for (int plane = 0; plane < kClipPlaneCount; ++plane)
        if (distance(v, plane) < 0.0f)
            code |= 1u << plane;
    return code;
}

ScreenVertex VertexPipeline::project(const ClipVertex& v) const
{
    ScreenVertex s;
    if (layout_.pretransformed) {
        s.x = v.x;
        s.y = v.y;
        s.z = v.z;
        // A non-positive 1 / w has no perspective to correct: draw it flat.
        s.rhw = v.w > 0.0f ? v.w : 1.0f;
    } else {
        // The w plane keeps clipped vertices at w >= kMinW before this divide. y is negated
        // because clip-space y points up and pixel rows go down; z / w in [0, 1] maps onto [MinZ,
        // MaxZ].
        s.x = center_x_ + (v.x / v.w) * halfWidth_;
        s.y = center_y_ - (v.y / v.w) * half_height_;
        s.z = min_z_ + (v.z / v.w) * depth_range_;
        s.rhw = 1.0f / v.w;
    }
    std::copy_n(v.diffuse, 4, s.diffuse);
    std::copy_n(v.specular, 4, s.specular);
    s.u = v.u;
    s.v = v.v;
    return s;
}

// Sutherland-Hodgman, one plane at a time. A crossing point is always
// computed from the inside vertex towards the outside one, so two triangles
// sharing an edge get the same point and no crack opens between them.
int VertexPipeline::clipPolygon(const ClipVertex* in, const bool* in_edge, int count, DWORD mask, ClipVertex* out,
                                bool* edge, bool* original) const
{
    // For a triangle each plane can add at most one vertex, so 3 + kClipPlaneCount covers every
    // stage. The two buffers swap roles after each plane.
    constexpr int kMax = 3 + kClipPlaneCount;
    ClipVertex poly[2][kMax];
    bool poly_edge[2][kMax];
    bool poly_original[2][kMax];
    for (int i = 0; i < count; ++i) {
        poly[0][i] = in[i];
        poly_edge[0][i] = in_edge[i];
        poly_original[0][i] = true;
    }
    int n = count;
    int cur = 0;
    // Planes outside mask are skipped, and the loop stops once fewer than three vertices remain.
    for (int plane = 0; plane < kClipPlaneCount && n >= 3; ++plane) {
        if (!(mask & (1u << plane)))
            continue;
        int next = 1 - cur;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            // Walks each edge a to b, wrapping from the last vertex to the first.
            int j = i + 1 == n ? 0 : i + 1;
            const ClipVertex& a = poly[cur][i];
            const ClipVertex& b = poly[cur][j];
            float da = distance(a, plane);
            float db = distance(b, plane);
            // a inside: keep it with its edge flag, and add the exit point when b is outside.
            // Example: da 2 and db -6 give t = 2 / 8 = 0.25 from a.
            if (da >= 0.0f) {
                poly[next][m] = a;
                poly_edge[next][m] = poly_edge[cur][i];
                poly_original[next][m++] = poly_original[cur][i];
                if (db < 0.0f) {
                    poly[next][m] = lerp(a, b, da / (da - db));
                    poly_edge[next][m] = false; // runs along the clip plane
                    poly_original[next][m++] = false;
                }
            } else if (db >= 0.0f) {
                poly[next][m] = lerp(b, a, db / (db - da));
                poly_edge[next][m] = poly_edge[cur][i];
                poly_original[next][m++] = false;
            }
        }
        n = m;
        cur = next;
    }
    // With fewer than three vertices out, edge and original are left untouched.
    if (n < 3)
        return 0;
    for (int i = 0; i < n; ++i) {
        out[i] = poly[cur][i];
        edge[i] = poly_edge[cur][i];
        original[i] = poly_original[cur][i];
    }
    return n;
}

bool VertexPipeline::clipLine(ClipVertex* a, ClipVertex* b, DWORD mask) const
{
    // The kept part of the segment is a + t (b - a) for t in [t0, t1].
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = 0; plane < kClipPlaneCount; ++plane) {
        if (!(mask & (1u << plane)))
            continue;
        float da = distance(*a, plane);
        float db = distance(*b, plane);
        // Both ends outside one plane: nothing is left.
        if (da < 0.0f && db < 0.0f)
            return false;
        // An outside a means the segment enters at da / (da - db), which raises t0; an outside b
        // means it leaves there, which lowers t1. Example: da -1 and db 3 give t0 = 0.25.
        if (da < 0.0f)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f)
            t1 = std::min(t1, da / (da - db));
    }
    // The entry lies past the exit, so the segment misses the clip region.
    if (t0 > t1)
        return false;
    // Both ends are computed from the unmodified a and b before either is overwritten, since t0
    // and t1 are measured along the original segment.
    ClipVertex start = lerp(*a, *b, t0);
    ClipVertex end = lerp(*a, *b, t1);
    *a = start;
    *b = end;
    return true;
}

} // namespace quillon
