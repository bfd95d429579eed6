// Index of this file:
// [SECTION] Helpers
// [SECTION] Clearing
// [SECTION] Draw context
// [SECTION] Triangles
// [SECTION] Lines and points
// [SECTION] Primitive assembly
// [SECTION] Entry points
//
// Triangles: each row's span comes from the three edge functions, evaluated
// exactly in fixed point with 8 fractional bits; the spans are shaded in
// columns a few dozen pixels wide, with attributes stepped from planes set
// up once per triangle, through the pixel pipeline's general path or, for
// constant colours, its fused route. Lines step along their major axis;
// points take the nearest pixel.

#include "platform/d3d9/pixel_pipeline.h"
#include "platform/d3d9/render.h"
#include "platform/d3d9/vertex_pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon {

namespace {

// [SECTION] Helpers

using std::int64_t;

constexpr int kSubpixelBits = 8;
constexpr double kSubpixelScale = 1 << kSubpixelBits;

// Spans are shaded in columns this many pixels wide; at most kFragmentChunk.
constexpr int kTileWidth = 32;

struct Rect {
    int x0, y0, x1, y1; // x1 and y1 exclusive
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Rect bufferRect(const PixelBuffer& buffer)
{
    return {0, 0, static_cast<int>(std::min<UINT>(buffer.width, 0x7FFFFFFF)),
            static_cast<int>(std::min<UINT>(buffer.height, 0x7FFFFFFF))};
}

// The viewport's pixels that lie in the buffer.
Rect viewportRect(const D3DVIEWPORT9& vp, const PixelBuffer& buffer)
{
    auto clampEnd = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 0x7FFFFFFF)); };
    Rect r{clampEnd(vp.X), clampEnd(vp.Y), clampEnd(static_cast<int64_t>(vp.X) + vp.Width),
           clampEnd(static_cast<int64_t>(vp.Y) + vp.Height)};
    return intersect(r, bufferRect(buffer));
}

int64_t floorDiv(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceilDiv(int64_t a, int64_t b) // b > 0
{
    return -floorDiv(-a, b);
}

// Pixel centres sit on integer coordinates: a position belongs to the
// nearest one.
int nearestPixel(float x) { return static_cast<int>(std::floor(x + 0.5f)); }

template <typename T>
T* rowOf(const PixelBuffer& buffer, int y)
{
    return reinterpret_cast<T*>(buffer.bits + static_cast<std::size_t>(y) * buffer.pitch);
}

// 0, 1, 2, ... for stepping an attribute across a chunk.
constexpr auto kRamp = [] {
    std::array<float, kFragmentChunk> ramp{};
    for (int i = 0; i < kFragmentChunk; ++i)
        ramp[static_cast<std::size_t>(i)] = static_cast<float>(i);
    return ramp;
}();

// [SECTION] Clearing

// Fills r with value, keeping the bits of keep_mask. A plain fill writes the
// first row and copies it to the others, which runs at memory speed.
template <typename T>
void fillRect(const PixelBuffer& buffer, const Rect& r, T value, T keep_mask)
{
    const auto width = static_cast<std::size_t>(r.x1 - r.x0);
    for (int y = r.y0; y < r.y1; ++y) {
        T* row = rowOf<T>(buffer, y) + r.x0;
        if (keep_mask != 0) {
            for (std::size_t x = 0; x < width; ++x)
                row[x] = static_cast<T>((row[x] & keep_mask) | value);
        } else if (y == r.y0) {
            std::fill_n(row, width, value);
        } else {
            std::memcpy(row, rowOf<T>(buffer, r.y0) + r.x0, width * sizeof(T));
        }
    }
}

void clearDepth(const PixelBuffer& depth, const Rect& r, DWORD flags, float z, DWORD stencil)
{
    bool clear_z = (flags & D3DCLEAR_ZBUFFER) != 0;
    bool clear_s = (flags & D3DCLEAR_STENCIL) != 0;
    double zc = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0;
    // Depth bits on top, stencil bits (if any) at the bottom.
    auto packed = [&](int depth_bits, int stencil_bits, int word_bits) {
        DWORD depth_value = DepthRamp(zc, 0.0, static_cast<UINT>((1ull << depth_bits) - 1)).at(0);
        DWORD stencil_mask = (1u << stencil_bits) - 1;
        auto low_mask = static_cast<DWORD>((1ull << (word_bits - depth_bits)) - 1);
        DWORD value = 0, keep = 0;
        if (clear_z)
            value |= depth_value << (word_bits - depth_bits);
        else
            keep |= ~low_mask;
        if (clear_s && stencil_bits > 0)
            value |= stencil & stencil_mask;
        else
            keep |= low_mask;
        if (word_bits == 16)
            keep &= 0xFFFF;
        return std::pair<DWORD, DWORD>{value, keep};
    };
    switch (depth.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        if (clear_z)
            fillRect<WORD>(depth, r, static_cast<WORD>(DepthRamp(zc, 0.0, 0xFFFF).at(0)), 0);
        break;
    case D3DFMT_D15S1: {
        auto [value, keep] = packed(15, 1, 16);
        fillRect<WORD>(depth, r, static_cast<WORD>(value), static_cast<WORD>(keep));
        break;
    }
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: {
        int stencil_bits = depth.format == D3DFMT_D24S8 ? 8 : (depth.format == D3DFMT_D24X4S4 ? 4 : 0);
        auto [value, keep] = packed(24, stencil_bits, 32);
        fillRect<DWORD>(depth, r, value, keep);
        break;
    }
    case D3DFMT_D32:
        if (clear_z)
            fillRect<DWORD>(depth, r, DepthRamp(zc, 0.0, 0xFFFFFFFFu).at(0), 0);
        break;
    case D3DFMT_D32F_LOCKABLE:
        if (clear_z) {
            auto value = static_cast<float>(zc);
            DWORD bits;
            std::memcpy(&bits, &value, sizeof bits);
            fillRect<DWORD>(depth, r, bits, 0);
        }
        break;
    default: break;
    }
}

// [SECTION] Draw context

// Everything one draw needs, prepared once.
struct DrawContext {
    VertexPipeline vertex;
    PixelPipeline pixel;
    FragmentChunk chunk;
    Rect clip{}; // the viewport's pixels in every buffer drawn to
    bool flat = false;
    DWORD fill = D3DFILL_SOLID;
    DWORD cull = D3DCULL_CCW;
    bool lastPixel = true;
    UINT depthMax = 0;         // 0: no depth needed
    std::vector<int> spanEnds; // per row of the triangle being drawn: first and last pixel
    // The fused route's tables and the colours they were built for.
    FlatTables tables;
    bool tablesValid = false;
    float tableColors[8] = {};
    bool chunkOnRoute = false; // the scattered fragments collected go by the fused route
};

bool culled(DWORD cull, double signed_area)
{
    // Screen y grows downwards, so a positive area winds clockwise.
    return (cull == D3DCULL_CW && signed_area > 0) || (cull == D3DCULL_CCW && signed_area < 0);
}

// The colours a flat-shaded primitive takes: those of its first vertex.
struct FlatColors {
    const float* diffuse;
    const float* specular;
};

// [SECTION] Triangles

// An attribute as a linear function of the pixel position.
struct Plane {
    double origin = 0, dx = 0, dy = 0;
    double at(int x, int y) const { return origin + dx * x + dy * y; }
};

struct TriangleSetup {
    double x[3], y[3]; // the snapped vertex positions in pixels
    double invDet;
    Plane make(double f0, double f1, double f2) const
    {
        double d1 = f1 - f0, d2 = f2 - f0;
        Plane p;
        p.dx = (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) * invDet;
        p.dy = (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) * invDet;
        p.origin = f0 - p.dx * x[0] - p.dy * y[0];
        return p;
    }
};

// What the spans of one triangle interpolate.
struct TrianglePlanes {
    Plane z;                       // depth in [0, 1]
    Plane q, u, v;                 // 1 / w, u / w, v / w
    Plane diffuse[4], specular[4]; // colour / w, when it varies
    bool varyDiffuse = false, vary_specular = false;
    float diffuseValue[4] = {}, specular_value[4] = {}; // when it does not
    bool perspective = false;                           // q is needed
};

bool sameColor(const float* a, const float* b, const float* c)
{
    return std::equal(a, a + 4, b) && std::equal(a, a + 4, c);
}

void shadeChunk(DrawContext& ctx, const TrianglePlanes& t, int y, int x, int count)
{
    FragmentChunk& c = ctx.chunk;
    c.count = count;
    c.x = x;
    c.y = y;
    if (ctx.depthMax != 0) {
        const DepthRamp ramp(t.z.at(x, y), t.z.dx, ctx.depthMax);
        for (int i = 0; i < count; ++i)
            c.depth[i] = ramp.at(i);
    }
    if (ctx.pixel.testDepth(c) == 0)
        return;

    float w[kFragmentChunk];
    if (t.perspective) {
        auto q0 = static_cast<float>(t.q.at(x, y));
        auto dq = static_cast<float>(t.q.dx);
        for (int i = 0; i < count; ++i)
            w[i] = 1.0f / (q0 + kRamp[static_cast<std::size_t>(i)] * dq);
    }
    if (ctx.pixel.needsTexCoords()) {
        auto u0 = static_cast<float>(t.u.at(x, y)), du = static_cast<float>(t.u.dx);
        auto v0 = static_cast<float>(t.v.at(x, y)), dv = static_cast<float>(t.v.dx);
        for (int i = 0; i < count; ++i) {
            c.u[i] = (u0 + kRamp[static_cast<std::size_t>(i)] * du) * w[i];
            c.v[i] = (v0 + kRamp[static_cast<std::size_t>(i)] * dv) * w[i];
        }
        if (ctx.pixel.needsLod()) {
            // Texture-space derivatives of u = U / q: (dU - u dq) / q, in
            // texels of level 0; the level of detail is log2 of the longer
            // of the x and y steps.
            const TextureSampler& s = ctx.pixel.sampler();
            auto qx = static_cast<float>(t.q.dx), qy = static_cast<float>(t.q.dy);
            auto ux = static_cast<float>(t.u.dx), uy = static_cast<float>(t.u.dy);
            auto vx = static_cast<float>(t.v.dx), vy = static_cast<float>(t.v.dy);
            for (int i = 0; i < count; ++i) {
                float dudx = (ux - c.u[i] * qx) * w[i] * s.width(), dvdx = (vx - c.v[i] * qx) * w[i] * s.height();
                float dudy = (uy - c.u[i] * qy) * w[i] * s.width(), dvdy = (vy - c.v[i] * qy) * w[i] * s.height();
                float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
                c.lod[i] = 0.5f * std::log2(rho2);
            }
        }
    }
    auto fillColor = [&](bool vary, const Plane* planes, const float* value, float(*out)[kFragmentChunk]) {
        for (int ch = 0; ch < 4; ++ch) {
            if (!vary) {
                std::fill_n(out[ch], count, value[ch]);
                continue;
            }
            auto c0 = static_cast<float>(planes[ch].at(x, y)), dc = static_cast<float>(planes[ch].dx);
            for (int i = 0; i < count; ++i)
                out[ch][i] = (c0 + kRamp[static_cast<std::size_t>(i)] * dc) * w[i];
        }
    };
    if (ctx.pixel.needsDiffuse())
        fillColor(t.varyDiffuse, t.diffuse, t.diffuseValue, c.diffuse);
    if (ctx.pixel.needsSpecular())
        fillColor(t.vary_specular, t.specular, t.specular_value, c.specular);
    ctx.pixel.shadeAndWrite(c);
}

// The general path for count pixels of row y from column x.
void shadeSpan(DrawContext& ctx, const TrianglePlanes& t, int y, int x, int count)
{
    shadeChunk(ctx, t, y, x, count);
    ctx.chunk.count = 0; // nothing left for a later flush
}

// The fused route for the same pixels: the same attribute steps from the
// same planes.
void flatSpan(DrawContext& ctx, const TrianglePlanes& t, int y, int x, int count)
{
    FlatSpan span{y, x, count, 0.0, 0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (ctx.depthMax != 0) {
        span.z = t.z.at(x, y);
        span.dz = t.z.dx;
    }
    if (ctx.pixel.needsTexCoords()) {
        span.q = static_cast<float>(t.q.at(x, y));
        span.dq = static_cast<float>(t.q.dx);
        span.u = static_cast<float>(t.u.at(x, y));
        span.du = static_cast<float>(t.u.dx);
        span.v = static_cast<float>(t.v.at(x, y));
        span.dv = static_cast<float>(t.v.dx);
    }
    ctx.pixel.drawFlatSpan(ctx.tables, span);
}

// Building the fused route's tables costs about as much as shading a few
// hundred pixels the general way: a triangle smaller than this (in pixels,
// twice over) takes the route only when the tables already fit its colours.
constexpr int64_t kFlatRouteArea = 512;

bool flatTablesReady(DrawContext& ctx, const TrianglePlanes& t, int64_t doubled_pixels)
{
    float colors[8];
    std::copy_n(t.diffuseValue, 4, colors);
    std::copy_n(t.specular_value, 4, colors + 4);
    if (ctx.tablesValid && std::equal(colors, colors + 8, ctx.tableColors))
        return true;
    if (doubled_pixels < kFlatRouteArea)
        return false;
    ctx.pixel.buildFlatTables(t.diffuseValue, t.specular_value, &ctx.tables);
    std::copy_n(colors, 8, ctx.tableColors);
    ctx.tablesValid = true;
    return true;
}

// Fills the pixels whose centres lie inside the triangle, and those on an
// edge only when it is a top edge (horizontal, with the inside below) or a
// left edge: two triangles sharing an edge never both draw a pixel of it.
void rasterTriangle(DrawContext& ctx, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                    const FlatColors& flat)
{
    const ScreenVertex* v[3] = {a, b, c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround(static_cast<double>(v[i]->x) * kSubpixelScale);
        Y[i] = std::llround(static_cast<double>(v[i]->y) * kSubpixelScale);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0 || culled(ctx.cull, static_cast<double>(area)))
        return;
    if (area < 0) { // make every triangle clockwise: inside is where all edge functions are positive
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    const int64_t sub = 1 << kSubpixelBits;
    int y0 = static_cast<int>(std::max<int64_t>(ctx.clip.y0, ceilDiv(std::min({Y[0], Y[1], Y[2]}), sub)));
    int y1 = static_cast<int>(std::min<int64_t>(ctx.clip.y1 - 1, floorDiv(std::max({Y[0], Y[1], Y[2]}), sub)));
    int bx0 = static_cast<int>(std::max<int64_t>(ctx.clip.x0, ceilDiv(std::min({X[0], X[1], X[2]}), sub)));
    int bx1 = static_cast<int>(std::min<int64_t>(ctx.clip.x1 - 1, floorDiv(std::max({X[0], X[1], X[2]}), sub)));
    if (y0 > y1 || bx0 > bx1)
        return;

    // Edge i runs from vertex i to vertex i + 1: E(px, py) = ea px + eb py + ec,
    // inside when E >= 0 (the bias makes that E > 0 off the top and left).
    int64_t ea[3], eb[3], ec[3];
    for (int i = 0; i < 3; ++i) {
        int j = i == 2 ? 0 : i + 1;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        bool top_left = dy < 0 || (dy == 0 && dx > 0);
        ea[i] = -dy * sub;
        eb[i] = dx * sub;
        ec[i] = dy * X[i] - dx * Y[i] - (top_left ? 0 : 1);
    }

    TriangleSetup setup;
    for (int i = 0; i < 3; ++i) {
        setup.x[i] = static_cast<double>(X[i]) / kSubpixelScale;
        setup.y[i] = static_cast<double>(Y[i]) / kSubpixelScale;
    }
    setup.invDet = kSubpixelScale * kSubpixelScale / static_cast<double>(area);

    TrianglePlanes t;
    if (ctx.depthMax != 0)
        t.z = setup.make(v[0]->z, v[1]->z, v[2]->z);
    double q[3] = {v[0]->rhw, v[1]->rhw, v[2]->rhw};
    if (ctx.pixel.needsTexCoords()) {
        t.perspective = true;
        t.u = setup.make(v[0]->u * q[0], v[1]->u * q[1], v[2]->u * q[2]);
        t.v = setup.make(v[0]->v * q[0], v[1]->v * q[1], v[2]->v * q[2]);
    }
    auto colorPlanes = [&](bool needed, int which, const float* flat_value, bool* vary, Plane* planes, float* value) {
        if (!needed)
            return;
        const float* col[3];
        for (int i = 0; i < 3; ++i)
            col[i] = which == 0 ? v[i]->diffuse : v[i]->specular;
        if (ctx.flat || sameColor(col[0], col[1], col[2])) {
            std::copy_n(ctx.flat ? flat_value : col[0], 4, value);
            return;
        }
        *vary = true;
        t.perspective = true;
        for (int ch = 0; ch < 4; ++ch)
            planes[ch] = setup.make(col[0][ch] * q[0], col[1][ch] * q[1], col[2][ch] * q[2]);
    };
    colorPlanes(ctx.pixel.needsDiffuse(), 0, flat.diffuse, &t.varyDiffuse, t.diffuse, t.diffuseValue);
    colorPlanes(ctx.pixel.needsSpecular(), 1, flat.specular, &t.vary_specular, t.specular, t.specular_value);
    if (t.perspective)
        t.q = setup.make(q[0], q[1], q[2]);

    // Each row's span, from the edge functions solved for px.
    std::vector<int>& ends = ctx.spanEnds;
    ends.resize(2 * static_cast<std::size_t>(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
        int64_t left = bx0, right = bx1;
        for (int i = 0; i < 3; ++i) {
            int64_t e = eb[i] * y + ec[i]; // E at px = 0
            if (ea[i] > 0)
                left = std::max(left, ceilDiv(-e, ea[i]));
            else if (ea[i] < 0)
                right = std::min(right, floorDiv(e, -ea[i]));
            else if (e < 0)
                right = left - 1;
        }
        auto row = 2 * static_cast<std::size_t>(y - y0);
        ends[row] = static_cast<int>(left);
        ends[row + 1] = static_cast<int>(std::max<int64_t>(right, left - 1));
    }

    // The spans are shaded in columns kTileWidth pixels wide, each from top
    // to bottom, so that the texels a column reads stay in the cache from
    // one row to the next: the rows of a rotated texture, each a power of
    // two apart, fall into few cache sets, and a whole screen row's worth
    // would not stay. Both paths cut the spans alike, so both compute the
    // same values.
    bool flat_route = !t.varyDiffuse && !t.vary_specular && ctx.pixel.hasFlatRoute() &&
                      flatTablesReady(ctx, t, area >> (2 * kSubpixelBits));
    for (auto column = static_cast<int>(floorDiv(bx0, kTileWidth) * kTileWidth); column <= bx1; column += kTileWidth) {
        for (int y = y0; y <= y1; ++y) {
            auto row = 2 * static_cast<std::size_t>(y - y0);
            int x = std::max(ends[row], column);
            int last = std::min(ends[row + 1], column + kTileWidth - 1);
            if (x > last)
                continue;
            if (flat_route)
                flatSpan(ctx, t, y, x, last - x + 1);
            else
                shadeSpan(ctx, t, y, x, last - x + 1);
        }
    }
}

// [SECTION] Lines and points

// Runs the scattered fragments collected so far through the pixel pipeline.
void flushFragments(DrawContext& ctx)
{
    if (ctx.chunk.count == 0)
        return;
    if (ctx.chunkOnRoute)
        ctx.pixel.drawFlatFragments(ctx.tables, ctx.chunk);
    else if (ctx.pixel.testDepth(ctx.chunk) != 0)
        ctx.pixel.shadeAndWrite(ctx.chunk);
    ctx.chunk.count = 0;
}

// A line or point of constant colours takes the fused route when the tables
// fit them or the primitive is long enough to pay for new ones. Fragments
// already collected are drawn first whenever the way, or the tables, change.
constexpr int64_t kFlatRouteLength = 64;

bool takeFlatRoute(DrawContext& ctx, const FlatColors& colors, int64_t pixels)
{
    bool route = ctx.pixel.hasFlatRoute();
    if (route) {
        float key[8];
        std::copy_n(colors.diffuse, 4, key);
        std::copy_n(colors.specular, 4, key + 4);
        if (!ctx.tablesValid || !std::equal(key, key + 8, ctx.tableColors)) {
            if (pixels < kFlatRouteLength) {
                route = false;
            } else {
                flushFragments(ctx);
                ctx.pixel.buildFlatTables(colors.diffuse, colors.specular, &ctx.tables);
                std::copy_n(key, 8, ctx.tableColors);
                ctx.tablesValid = true;
            }
        }
    }
    if (route != ctx.chunkOnRoute) {
        flushFragments(ctx);
        ctx.chunkOnRoute = route;
    }
    return route;
}

// Adds the fragment at pixel (x, y), a fraction t of the way from a to b in
// screen space, with attributes interpolated in perspective; colours from
// constant when the primitive has them. The fused route needs no colours.
template <bool Route>
void addFragment(DrawContext& ctx, int x, int y, const ScreenVertex& a, const ScreenVertex& b, float t,
                 const FlatColors* constant)
{
    if (x < ctx.clip.x0 || x >= ctx.clip.x1 || y < ctx.clip.y0 || y >= ctx.clip.y1)
        return;
    FragmentChunk& c = ctx.chunk;
    int i = c.count;
    c.px[i] = x;
    c.py[i] = y;
    if (ctx.depthMax != 0)
        c.depth[i] = DepthRamp(a.z + (static_cast<double>(b.z) - a.z) * t, 0.0, ctx.depthMax).at(0);
    float qa = a.rhw * (1.0f - t), qb = b.rhw * t;
    float w = 1.0f / (qa + qb);
    if (ctx.pixel.needsTexCoords()) {
        c.u[i] = (a.u * qa + b.u * qb) * w;
        c.v[i] = (a.v * qa + b.v * qb) * w;
        c.lod[i] = 0.0f; // no neighbours to measure against: the base level, magnified
    }
    if constexpr (!Route) {
        auto fill = [&](const float* from_a, const float* from_b, const float* fixed, float(*out)[kFragmentChunk]) {
            for (int ch = 0; ch < 4; ++ch)
                out[ch][i] = fixed != nullptr ? fixed[ch] : (from_a[ch] * qa + from_b[ch] * qb) * w;
        };
        if (ctx.pixel.needsDiffuse())
            fill(a.diffuse, b.diffuse, constant != nullptr ? constant->diffuse : nullptr, c.diffuse);
        if (ctx.pixel.needsSpecular())
            fill(a.specular, b.specular, constant != nullptr ? constant->specular : nullptr, c.specular);
    }
    if (++c.count == kFragmentChunk)
        flushFragments(ctx);
}

// The pixels of a line: steps k0 to k1 along the major axis from (x0, y0).
struct LineWalk {
    int x0, y0;
    bool xMajor;
    int64_t major_step, minor, steps, k0, k1;
};

template <bool Route>
void walkLine(DrawContext& ctx, const LineWalk& l, const ScreenVertex& a, const ScreenVertex& b,
              const FlatColors* constant)
{
    int64_t start = l.xMajor ? l.x0 : l.y0;
    for (int64_t k = l.k0; k <= l.k1; ++k) {
        int64_t m = start + k * l.major_step;
        int64_t n = floorDiv(2 * k * l.minor + l.steps, 2 * l.steps); // round(k * minor / steps)
        float t = static_cast<float>(k) / static_cast<float>(l.steps);
        if (l.xMajor)
            addFragment<Route>(ctx, static_cast<int>(m), static_cast<int>(l.y0 + n), a, b, t, constant);
        else
            addFragment<Route>(ctx, static_cast<int>(l.x0 + n), static_cast<int>(m), a, b, t, constant);
    }
}

// Steps along the major axis from the pixel of a to the pixel of b, one
// pixel per step; the pixel of b only when include_last. A strip draws each
// shared vertex's pixel once: as the first pixel of the segment it starts.
// Flat shading, or equal colours at both ends, make the colours constant.
void rasterLine(DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b, bool include_last,
                const FlatColors& flat)
{
    LineWalk l;
    l.x0 = nearestPixel(a.x);
    l.y0 = nearestPixel(a.y);
    int64_t dx = nearestPixel(b.x) - l.x0, dy = nearestPixel(b.y) - l.y0;
    l.steps = std::max(std::llabs(dx), std::llabs(dy));
    l.xMajor = std::llabs(dx) >= std::llabs(dy);
    l.major_step = (l.xMajor ? dx : dy) > 0 ? 1 : -1;
    l.minor = l.xMajor ? dy : dx;
    int64_t last = include_last ? l.steps : l.steps - 1;
    // Only the steps whose major coordinate lies inside the clip rectangle.
    int64_t lo = l.xMajor ? ctx.clip.x0 : ctx.clip.y0, hi = (l.xMajor ? ctx.clip.x1 : ctx.clip.y1) - 1;
    int64_t start = l.xMajor ? l.x0 : l.y0;
    l.k0 = std::max<int64_t>(l.major_step > 0 ? lo - start : start - hi, 0);
    l.k1 = std::min(l.major_step > 0 ? hi - start : start - lo, last);
    if (l.steps == 0) { // one pixel, drawn only as a last pixel
        l.steps = 1;
        l.k0 = 0;
        l.k1 = include_last ? 0 : -1;
    }
    if (l.k0 > l.k1)
        return;

    const FlatColors ends{a.diffuse, a.specular};
    const FlatColors* constant = nullptr;
    if (ctx.flat)
        constant = &flat;
    else if (std::equal(a.diffuse, a.diffuse + 4, b.diffuse) && std::equal(a.specular, a.specular + 4, b.specular))
        constant = &ends;
    if (constant != nullptr && takeFlatRoute(ctx, *constant, l.k1 - l.k0 + 1))
        walkLine<true>(ctx, l, a, b, constant);
    else
        walkLine<false>(ctx, l, a, b, constant);
}

void rasterPoint(DrawContext& ctx, const ScreenVertex& p, const FlatColors& flat)
{
    const FlatColors own{p.diffuse, p.specular};
    const FlatColors& colors = ctx.flat ? flat : own;
    if (takeFlatRoute(ctx, colors, 1))
        addFragment<true>(ctx, nearestPixel(p.x), nearestPixel(p.y), p, p, 0.0f, &colors);
    else
        addFragment<false>(ctx, nearestPixel(p.x), nearestPixel(p.y), p, p, 0.0f, &colors);
}

// [SECTION] Primitive assembly

// Vertices of one batch of primitives: transformed, with their outcodes and,
// when inside every plane, their screen positions.
struct VertexBatch {
    std::vector<ClipVertex> clip;
    std::vector<DWORD> code;
    std::vector<ScreenVertex> screen;

    void load(const DrawContext& ctx, const BYTE* vertices, UINT stride, std::uint64_t first, UINT count, UINT slot)
    {
        if (clip.size() < slot + count) {
            clip.resize(slot + count);
            code.resize(slot + count);
            screen.resize(slot + count);
        }
        ctx.vertex.fetch(vertices + first * stride, stride, count, &clip[slot]);
        for (UINT i = slot; i < slot + count; ++i) {
            code[i] = ctx.vertex.outcode(clip[i]);
            if (code[i] == 0)
                screen[i] = ctx.vertex.project(clip[i]);
        }
    }
};

double signedArea(const ScreenVertex* s, int count)
{
    double area = 0;
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = s[i];
        const ScreenVertex& q = s[i + 1 == count ? 0 : i + 1];
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return area;
}

// Draws a convex polygon (a triangle, or what clipping left of one) by the
// fill mode. edge and original come from clipping: wireframe draws only the
// triangle's own edges, point mode only its own vertices.
void fillPolygon(DrawContext& ctx, const ScreenVertex* s, int count, const bool* edge, const bool* original,
                 const FlatColors& flat)
{
    if (ctx.fill == D3DFILL_SOLID) {
        for (int k = 1; k + 1 < count; ++k)
            rasterTriangle(ctx, &s[0], &s[k], &s[k + 1], flat);
        return;
    }
    if (culled(ctx.cull, signedArea(s, count)))
        return;
    for (int i = 0; i < count; ++i) {
        if (ctx.fill == D3DFILL_WIREFRAME) {
            if (edge[i])
                rasterLine(ctx, s[i], s[i + 1 == count ? 0 : i + 1], false, flat);
        } else if (original[i]) {
            rasterPoint(ctx, s[i], flat);
        }
    }
}

// The triangle (i0, i1, i2) of the batch, i0 being its first vertex for
// flat shading.
void drawTriangle(DrawContext& ctx, const VertexBatch& batch, UINT i0, UINT i1, UINT i2)
{
    DWORD c0 = batch.code[i0], c1 = batch.code[i1], c2 = batch.code[i2];
    if ((c0 & c1 & c2) != 0 || ((c0 | c1 | c2) & kBadVertex))
        return;
    FlatColors flat{batch.clip[i0].diffuse, batch.clip[i0].specular};
    static constexpr bool kAll[3] = {true, true, true};
    if ((c0 | c1 | c2) == 0) {
        const ScreenVertex s[3] = {batch.screen[i0], batch.screen[i1], batch.screen[i2]};
        fillPolygon(ctx, s, 3, kAll, kAll, flat);
        return;
    }
    constexpr int kMax = 3 + kClipPlaneCount;
    const ClipVertex in[3] = {batch.clip[i0], batch.clip[i1], batch.clip[i2]};
    ClipVertex out[kMax];
    bool edge[kMax], original[kMax];
    int n = ctx.vertex.clipPolygon(in, kAll, 3, c0 | c1 | c2, out, edge, original);
    ScreenVertex s[kMax];
    for (int i = 0; i < n; ++i)
        s[i] = ctx.vertex.project(out[i]);
    if (n >= 3)
        fillPolygon(ctx, s, n, edge, original, flat);
}

void drawLine(DrawContext& ctx, const VertexBatch& batch, UINT i0, UINT i1, bool include_last)
{
    DWORD c0 = batch.code[i0], c1 = batch.code[i1];
    if ((c0 & c1) != 0 || ((c0 | c1) & kBadVertex))
        return;
    FlatColors flat{batch.clip[i0].diffuse, batch.clip[i0].specular};
    if ((c0 | c1) == 0) {
        rasterLine(ctx, batch.screen[i0], batch.screen[i1], include_last, flat);
        return;
    }
    ClipVertex a = batch.clip[i0], b = batch.clip[i1];
    if (ctx.vertex.clipLine(&a, &b, c0 | c1))
        rasterLine(ctx, ctx.vertex.project(a), ctx.vertex.project(b), include_last, flat);
}

void drawPoint(DrawContext& ctx, const VertexBatch& batch, UINT i)
{
    if (batch.code[i] == 0)
        rasterPoint(ctx, batch.screen[i], {batch.clip[i].diffuse, batch.clip[i].specular});
}

std::uint64_t vertexCount(D3DPRIMITIVETYPE type, std::uint64_t primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// Primitives go through in batches so that the transformed vertices of a
// large draw need not all be held at once.
constexpr UINT kBatchPrimitives = 1024;

void assemble(DrawContext& ctx, D3DPRIMITIVETYPE type, UINT primitive_count, const BYTE* vertices, UINT stride)
{
    VertexBatch batch;
    for (std::uint64_t first = 0; first < primitive_count; first += kBatchPrimitives) {
        auto n = static_cast<UINT>(std::min<std::uint64_t>(kBatchPrimitives, primitive_count - first));
        bool final_batch = first + n == primitive_count;
        switch (type) {
        case D3DPT_POINTLIST:
            batch.load(ctx, vertices, stride, first, n, 0);
            for (UINT k = 0; k < n; ++k)
                drawPoint(ctx, batch, k);
            break;
        case D3DPT_LINELIST:
            batch.load(ctx, vertices, stride, 2 * first, 2 * n, 0);
            for (UINT k = 0; k < n; ++k)
                drawLine(ctx, batch, 2 * k, 2 * k + 1, ctx.lastPixel);
            break;
        case D3DPT_LINESTRIP:
            batch.load(ctx, vertices, stride, first, n + 1, 0);
            for (UINT k = 0; k < n; ++k)
                drawLine(ctx, batch, k, k + 1, ctx.lastPixel && final_batch && k + 1 == n);
            break;
        case D3DPT_TRIANGLELIST:
            batch.load(ctx, vertices, stride, 3 * first, 3 * n, 0);
            for (UINT k = 0; k < n; ++k)
                drawTriangle(ctx, batch, 3 * k, 3 * k + 1, 3 * k + 2);
            break;
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles swap their last two vertices to keep the
            // winding; each keeps its first vertex first.
            batch.load(ctx, vertices, stride, first, n + 2, 0);
            for (UINT k = 0; k < n; ++k) {
                if ((first + k) % 2 == 0)
                    drawTriangle(ctx, batch, k, k + 1, k + 2);
                else
                    drawTriangle(ctx, batch, k, k + 2, k + 1);
            }
            break;
        case D3DPT_TRIANGLEFAN:
            // Slot 0 holds the centre; triangle k is (k + 1, k + 2, centre),
            // the winding of (centre, k + 1, k + 2) with k + 1 first.
            if (first == 0)
                batch.load(ctx, vertices, stride, 0, 1, 0);
            batch.load(ctx, vertices, stride, first + 1, n + 1, 1);
            for (UINT k = 0; k < n; ++k)
                drawTriangle(ctx, batch, k + 1, k + 2, 0);
            break;
        default: break;
        }
    }
    flushFragments(ctx);
}

} // namespace

// [SECTION] Entry points

void clearBuffers(const PixelBuffer& color, const PixelBuffer* depth, const D3DVIEWPORT9& viewport, DWORD count,
                  const D3DRECT* rects, DWORD flags, D3DCOLOR clear_color, float z, DWORD stencil)
{
    bool clear_color_buffer = (flags & D3DCLEAR_TARGET) && color.bits != nullptr;
    bool clear_depth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depth != nullptr && depth->bits != nullptr;
    if (color.format == D3DFMT_X8R8G8B8)
        clear_color |= 0xFF000000u;
    Rect area = viewportRect(viewport, color);
    auto clearRect = [&](const Rect& r) {
        if (r.empty())
            return;
        if (clear_color_buffer)
            fillRect<DWORD>(color, r, clear_color, 0);
        if (clear_depth) {
            Rect d = intersect(r, bufferRect(*depth));
            if (!d.empty())
                clearDepth(*depth, d, flags, z, stencil);
        }
    };
    if (count == 0 || rects == nullptr) {
        clearRect(area);
        return;
    }
    for (DWORD i = 0; i < count; ++i)
        clearRect(intersect(area, {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
}

HRESULT drawPrimitiveUP(const PipelineState& state, const PixelBuffer& color, const PixelBuffer* depth,
                        D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride)
{
    FvfLayout layout = fvfLayout(state.fvf, state.stage[D3DTSS_TEXCOORDINDEX]);
    if (vertices == nullptr || !layout.valid || stride < layout.size || vertexCount(type, 1) == 0)
        return D3DERR_INVALIDCALL;
    if (color.bits == nullptr || (color.format != D3DFMT_A8R8G8B8 && color.format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    if (primitive_count == 0)
        return S_OK;

    DrawContext ctx;
    ctx.clip = viewportRect(state.viewport, color);
    DWORD fill = state.render[D3DRS_FILLMODE];
    bool scattered = type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP ||
                     fill == D3DFILL_POINT || fill == D3DFILL_WIREFRAME;
    ctx.pixel.prepare(state, color, depth, scattered);
    ctx.depthMax = ctx.pixel.depthMax();
    if (ctx.depthMax != 0)
        ctx.clip = intersect(ctx.clip, bufferRect(*depth));
    if (ctx.clip.empty())
        return S_OK;
    ctx.vertex.prepare(state, layout);
    ctx.flat = state.render[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    ctx.fill = fill == D3DFILL_POINT || fill == D3DFILL_WIREFRAME ? fill : D3DFILL_SOLID;
    ctx.cull = state.render[D3DRS_CULLMODE];
    ctx.lastPixel = state.render[D3DRS_LASTPIXEL] != FALSE;
    ctx.chunk.count = 0;
    assemble(ctx, type, primitive_count, static_cast<const BYTE*>(vertices), stride);
    return S_OK;
}

} // namespace quillon
