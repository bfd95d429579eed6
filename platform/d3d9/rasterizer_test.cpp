/*
 * Tests a software rasterizer by calling drawPrimitiveUP and clearBuffers through a Canvas. The
 * Canvas owns colour memory and optional depth memory, wraps them in PixelBuffer descriptors, and
 * holds a PipelineState set up by setDefaultPipelineState. Each test changes public fields of that
 * state (render and stage states, viewport, projection, material, texture, fvf), draws
 * pretransformed or untransformed vertex arrays, then reads pixels and depth words back. The
 * readings are compared with values worked out by hand. Additive blending with the kOnce colour
 * turns any pixel drawn twice into a visibly different value, so the tests can catch overlaps as
 * well as gaps.
 */
#include "platform/d3d9/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// The two RHW layouts give screen positions directly, with integer coordinates on pixel centres.
// kSceneFvf positions pass through the projection and viewport first.
constexpr DWORD kRhwColor = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kRhwTextured = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The field order must match the XYZRHW plus DIFFUSE layout, because draw passes sizeof of this
// struct as the stride.
struct RhwVertex {
    float x, y, z, rhw;
    DWORD diffuse;
};

// Same as RhwVertex with one texture coordinate pair appended, matching kRhwTextured.
struct RhwTexVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};

// Untransformed counterpart for kSceneFvf: three position floats, no rhw.
struct SceneVertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
};

// Builds a pretransformed vertex with rhw 1, so x and y are plain pixel coordinates. at(2, 4)
// lands exactly on the centre of pixel (2, 4).
RhwVertex at(float x, float y, DWORD color = 0xFFFFFFFF, float z = 0.5f) { return {x, y, z, 1.0f, color}; }

// A colour buffer, an optional depth buffer and the state to draw with:
// the device defaults, culling off.
class Canvas {
public:
    // colorBits_ holds one DWORD per pixel whatever the colour format, so the colour pitch is
    // always width x 4 bytes. The depth vector is sized by format: 2 bytes a pixel for the D16
    // formats, 4 for any other.
    explicit Canvas(int width, int height, D3DFORMAT depth_format = D3DFMT_UNKNOWN,
                    D3DFORMAT color_format = D3DFMT_A8R8G8B8)
        : width_(width), height_(height), colorBits_(static_cast<std::size_t>(width * height), 0)
    {
        auto w = static_cast<UINT>(width), h = static_cast<UINT>(height);
        // The descriptor keeps the vector's data pointer, so colorBits_ must never be resized once
        // the Canvas is built.
        color_ = {color_format, w, h, w * 4, reinterpret_cast<BYTE*>(colorBits_.data())};
        if (depth_format != D3DFMT_UNKNOWN) {
            // A 12 x 12 D16 buffer therefore takes 288 bytes with a pitch of 24; a D24S8 one takes
            // 576 with a pitch of 48.
            UINT bytes = depth_format == D3DFMT_D16 || depth_format == D3DFMT_D16_LOCKABLE ? 2 : 4;
            depthBits_.assign(static_cast<std::size_t>(width * height) * bytes, 0);
            depth_ = {depth_format, w, h, w * bytes, depthBits_.data()};
        }
        // The viewport starts as the whole buffer with MinZ 0 and MaxZ 1. The defaults are told
        // whether a depth buffer exists.
        setDefaultPipelineState(&state, depth_format != D3DFMT_UNKNOWN, {0, 0, w, h, 0.0f, 1.0f});
        // Culling is switched off after the defaults are applied, so either winding draws;
        // CullModesRemoveOneWinding sets it back per case.
        state.render[D3DRS_CULLMODE] = D3DCULL_NONE;
    }

    // Writes fvf into the shared state before drawing, so it stays in force for later draws on the
    // same Canvas. The stride is taken from sizeof(V).
    template <typename V>
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const V* vertices, DWORD fvf)
    {
        state.fvf = fvf;
        return drawPrimitiveUP(state, color_, depthBuffer(), type, count, vertices, sizeof(V));
    }
    // Uses whatever state.fvf already holds, so a test can pair an arbitrary stride or fvf with
    // the same vertex data.
    HRESULT drawWithStride(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
    {
        return drawPrimitiveUP(state, color_, depthBuffer(), type, count, vertices, stride);
    }

    // The current viewport is passed through, so the clear is bounded by it. A count of 0 with
    // null rects clears the whole viewport.
    void clear(DWORD flags, D3DCOLOR color, float z = 1.0f, DWORD stencil = 0, DWORD count = 0,
               const D3DRECT* rects = nullptr)
    {
        clearBuffers(color_, depthBuffer(), state.viewport, count, rects, flags, color, z, stencil);
    }

    // Row-major with no bounds check: callers keep x and y inside the buffer.
    DWORD pixel(int x, int y) const { return colorBits_[static_cast<std::size_t>(y * width_ + x)]; }
    // Works only when a depth buffer exists. Bytes per pixel come back out of pitch / width (2 or
    // 4) and are copied into the low end of a zeroed DWORD. A D16 depth of 0.5 therefore reads
    // 32768, and D24S8 reads depth << 8 | stencil.
    DWORD depthWord(int x, int y) const
    {
        std::size_t bytes = depth_.pitch / static_cast<UINT>(width_);
        DWORD v = 0;
        std::memcpy(&v, depthBits_.data() + (static_cast<std::size_t>(y * width_ + x)) * bytes, bytes);
        return v;
    }
    // Counts exact matches only, so tests use it both to measure drawn area and to spot pixels
    // that took an unexpected value.
    int count(DWORD value) const
    {
        int n = 0;
        for (DWORD p : colorBits_)
            n += p == value ? 1 : 0;
        return n;
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // The buffer as text for failure messages: '.' for the value given,
    // '#' for anything else.
    std::string picture(DWORD background = 0) const
    {
        std::string s = "\n";
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x)
                s += pixel(x, y) == background ? '.' : '#';
            s += '\n';
        }
        return s;
    }

    // Raw copies of both buffers let FusedRouteMatchesTheGeneralPath compare two runs byte for
    // byte.
    const std::vector<DWORD>& colorBits() const { return colorBits_; }
    const std::vector<BYTE>& depthBits() const { return depthBits_; }

    // Public so tests change render states, stage states, matrices and the viewport directly
    // between draws.
    PipelineState state;

private:
    // Returns null when the constructor never filled depth_, so the draw and clear calls get no
    // depth buffer.
    const PixelBuffer* depthBuffer() const { return depth_.bits != nullptr ? &depth_ : nullptr; }

    int width_, height_;
    // Declared before color_ and depth_, which point into these vectors' storage.
    std::vector<DWORD> colorBits_;
    std::vector<BYTE> depthBits_;
    PixelBuffer color_;
    PixelBuffer depth_;
};

// Each draw adds its colour: a pixel drawn twice shows twice the value.
void useAdditiveBlend(PipelineState& state)
{
    // ONE/ONE with blending on means destination plus source per channel, saturating at 0xFF.
    state.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    state.render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    state.render[D3DRS_DESTBLEND] = D3DBLEND_ONE;
}

// One step in each of the four channels. Under additive blend a pixel drawn n times reads n x
// 0x01010101, so a double draw shows as 0x02020202 rather than kOnce.
constexpr DWORD kOnce = 0x01010101;

// [SECTION] Coverage

TEST(Rasterizer, SquareSplitAlongADiagonalGivesFifteenAndTenPixels)
{
    // The two triangles of one 5 x 5 square, split along one or the other diagonal.
    struct Case {
        const char* what;
        RhwVertex first[3];
        RhwVertex second[3];
    };
    // Corners at pixel centres: the square's left and top edges are in, its
    // right and bottom edges out, and the diagonal goes to one side only.
    const Case cases[] = {
        {"diagonal from top right to bottom left", {at(0, 0), at(5, 0), at(0, 5)}, {at(5, 0), at(5, 5), at(0, 5)}},
        {"diagonal from top left to bottom right", {at(0, 0), at(5, 0), at(5, 5)}, {at(0, 0), at(5, 5), at(0, 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(8, 8);
        RhwVertex first[3], second[3];
        // The first half is red and the second blue, while each case keeps its own positions.
        for (int i = 0; i < 3; ++i) {
            first[i] = c.first[i];
            first[i].diffuse = 0xFFFF0000;
            second[i] = c.second[i];
            second[i].diffuse = 0xFF0000FF;
        }
        // The second draw has no blending and overwrites the first. So 15 red plus 10 blue fill
        // the 25 pixels only if no pixel on the shared diagonal is drawn twice or dropped. In the
        // first case red is the pixels with x + y < 5: 5 + 4 + 3 + 2 + 1 = 15.
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, first, kRhwColor), S_OK);
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, second, kRhwColor), S_OK);
        EXPECT_EQ(canvas.count(0xFFFF0000), 15) << canvas.picture();
        EXPECT_EQ(canvas.count(0xFF0000FF), 10) << canvas.picture();
        // A pixel is zero exactly when it lies in column 5 or beyond, or row 5 or beyond. This
        // checks the right and bottom edges stay out and every inner pixel is drawn.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(canvas.pixel(x, y) == 0, x >= 5 || y >= 5) << x << ", " << y;
    }
}

// A strip or fan tiling a rectangle, with inner edges through many pixel
// centres: every pixel of the rectangle exactly once, none outside.
TEST(Rasterizer, SharedEdgesOfAStripOrFanDrawEachPixelOnce)
{
    struct Case {
        const char* what;
        D3DPRIMITIVETYPE type;
        std::vector<RhwVertex> vertices;
        // Half-open bounds. For the strip between pixels, x from 0.5 to 20.5 takes the centres of
        // columns 1 to 20 and y from 1.5 to 9.5 takes rows 2 to 9, hence 1, 2, 21, 10.
        int x0, y0, x1, y1; // the pixels expected, ends exclusive
    };
    const Case cases[] = {
        {"strip on whole pixels",
         D3DPT_TRIANGLESTRIP,
         {at(1, 1), at(1, 10), at(5, 1), at(3, 10), at(9, 1), at(9, 10), at(12, 1), at(16, 10), at(21, 1), at(21, 10)},
         1,
         1,
         21,
         10},
        {"strip between pixels",
         D3DPT_TRIANGLESTRIP,
         {at(0.5f, 1.5f), at(0.5f, 9.5f), at(3.3f, 1.5f), at(2.7f, 9.5f), at(7.9f, 1.5f), at(6.25f, 9.5f),
          at(11.1f, 1.5f), at(13.6f, 9.5f), at(20.5f, 1.5f), at(20.5f, 9.5f)},
         1,
         2,
         21,
         10},
        {"fan from the centre",
         D3DPT_TRIANGLEFAN,
         {at(11, 5.5f), at(1, 1), at(11, 1), at(21, 1), at(21, 10), at(11, 10), at(1, 10), at(1, 1)},
         1,
         1,
         21,
         10},
    };
    // The fan's last vertex repeats the first rim vertex, closing it into six triangles around
    // (11, 5.5).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(24, 12);
        useAdditiveBlend(canvas.state);
        std::vector<RhwVertex> v = c.vertices;
        for (RhwVertex& vertex : v)
            vertex.diffuse = kOnce;
        // Strips and fans make one triangle per vertex after the first two, so ten vertices give
        // eight and the fan's eight give six.
        ASSERT_EQ(canvas.draw(c.type, static_cast<UINT>(v.size() - 2), v.data(), kRhwColor), S_OK);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                // Every inside pixel must be exactly kOnce: a pixel on a shared edge drawn by both
                // neighbours would read 0x02020202.
                ASSERT_EQ(canvas.pixel(x, y), inside ? kOnce : 0u) << x << ", " << y << canvas.picture();
            }
        }
    }
}

// A triangle far larger than the guard band is clipped at its sides and
// still covers the whole viewport once.
TEST(Rasterizer, HugeTriangleCoversTheViewportOnce)
{
    // The positions are far outside the [-1, 1] clip square. The long edge lies on x + y = 10000,
    // so the whole viewport is inside the triangle.
    Canvas canvas(20, 16);
    // Lighting off passes the vertex colour through unchanged, and depth testing is off as the
    // canvas has no depth buffer.
    canvas.state.render[D3DRS_LIGHTING] = FALSE;
    canvas.state.render[D3DRS_ZENABLE] = FALSE;
    useAdditiveBlend(canvas.state);
    const SceneVertex v[3] = {
        {-5000, -5000, 0.5f, kOnce, 0, 0}, {15000, -5000, 0.5f, kOnce, 0, 0}, {-5000, 15000, 0.5f, kOnce, 0, 0}};
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, v, kSceneFvf), S_OK);
    // 320 pixels at exactly kOnce: any seam between the clipped pieces would show as a 0 or a
    // 0x02020202.
    EXPECT_EQ(canvas.count(kOnce), 20 * 16) << canvas.picture();
}

TEST(Rasterizer, FlatShadingTakesEachTrianglesFirstVertex)
{
    // Each probe is picked well inside one triangle, so only the choice of leading vertex decides
    // its colour.
    constexpr DWORD kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
    struct Probe {
        int x, y;
        DWORD expected;
    };
    struct Case {
        const char* what;
        D3DPRIMITIVETYPE type;
        UINT count;
        std::vector<RhwVertex> vertices;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"list",
         D3DPT_TRIANGLELIST,
         1,
         {at(0, 0, kRed), at(9, 0, kGreen), at(0, 9, kBlue)},
         {{1, 1, kRed}, {6, 1, kRed}, {1, 6, kRed}}},
        // triangle 1 is (v1, v3, v2): v1 leads it
        {"strip",
         D3DPT_TRIANGLESTRIP,
         2,
         {at(0, 0, kRed), at(8, 0, kGreen), at(0, 8, kBlue), at(8, 8, kYellow)},
         {{1, 1, kRed}, {6, 6, kGreen}}},
        // triangle k is (v[k+1], v[k+2], centre): v[k+1] leads it
        {"fan",
         D3DPT_TRIANGLEFAN,
         3,
         {at(4, 4, kRed), at(0, 0, kGreen), at(8, 0, kBlue), at(8, 8, kYellow), at(0, 8, 0xFFFFFFFF)},
         {{4, 1, kGreen}, {7, 4, kBlue}, {4, 7, kYellow}}},
    };
    // A fresh canvas per case, so a probe cannot see a colour left over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(10, 10);
        canvas.state.render[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
        ASSERT_EQ(canvas.draw(c.type, c.count, c.vertices.data(), kRhwColor), S_OK);
        for (const Probe& p : c.probes)
            EXPECT_EQ(canvas.pixel(p.x, p.y), p.expected) << p.x << ", " << p.y;
    }

    // Gouraud: each vertex's own pixel shows exactly its colour, and the
    // colour changes in between.
    Canvas canvas(10, 10);
    const RhwVertex tri[3] = {at(0, 0, kRed), at(9, 0, kGreen), at(0, 9, kBlue)};
    // Pixel centres sit on integer coordinates, so (0, 0) lies exactly on the red vertex. (0, 8)
    // has weight 8/9 on the blue one, and 255 x 8/9 = 226.7 reads back as 0xE3. At (3, 3) each
    // weight is 1/3, and 255 / 3 = 85 = 0x55.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, tri, kRhwColor), S_OK);
    EXPECT_EQ(canvas.pixel(0, 0), kRed);
    EXPECT_EQ(canvas.pixel(0, 8) & 0xFF, 0xE3u); // 8/9 of the way to blue
    EXPECT_EQ(canvas.pixel(3, 3), 0xFF555555u);  // a third of each
}

// [SECTION] Texturing

struct Texture {
    // Owns the texels that the single level in levels points at. A copy's levels would still point
    // at the original's bits.
    std::vector<DWORD> bits;
    TextureLevels levels;
    // Fills row-major from the texel function; capture-free lambdas convert to this pointer type.
    Texture(int width, int height, DWORD (*texel)(int, int)) : bits(static_cast<std::size_t>(width * height))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[static_cast<std::size_t>(y * width + x)] = texel(x, y);
        // The format is stored both on the set and on the level; FusedRouteMatchesTheGeneralPath
        // changes the two together.
        levels.format = D3DFMT_A8R8G8B8;
        levels.levels.push_back({D3DFMT_A8R8G8B8, static_cast<UINT>(width), static_cast<UINT>(height),
                                 static_cast<UINT>(width * 4), reinterpret_cast<BYTE*>(bits.data())});
    }
};

// Red grows with x and green with y in steps of 0x40, and blue is fixed, so every texel of a 4 x 4
// grid differs. gridTexel(1, 2) is 0xFF408010.
DWORD gridTexel(int x, int y)
{
    return 0xFF000010u | static_cast<DWORD>(x * 0x40) << 16 | static_cast<DWORD>(y * 0x40) << 8;
}

TEST(Rasterizer, PointSampledTexelsLandOnKnownPixels)
{
    // A 4 x 4 texture stretched over 8 x 8 pixels: the quad's edges sit on
    // pixel boundaries, so pixel (i, j) samples at ((i + 0.5) / 8, (j + 0.5) / 8)
    // and shows texel (i / 2, j / 2).
    Texture tex(4, 4, gridTexel);
    // Two spare columns and rows around the 8 x 8 quad check that nothing is drawn past its edges.
    Canvas canvas(10, 10);
    canvas.state.texture = &tex.levels;
    const RhwTexVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                  {7.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                  {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                  {7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    // Pixel (3, 5) samples u = 3.5 / 8 = 0.4375 and v = 5.5 / 8 = 0.6875. On four texels that is
    // 1.75 and 2.75, so texel (1, 2) = (3 / 2, 5 / 2).
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwTextured), S_OK);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(canvas.pixel(x, y), x < 8 && y < 8 ? gridTexel(x / 2, y / 2) : 0u) << x << ", " << y;
}

TEST(Rasterizer, TextureCoordinatesFollowPerspective)
{
    // Ten texels across; the quad's right edge is four times as far away.
    Texture tex(10, 1, [](int x, int) { return 0xFF000000u | static_cast<DWORD>(x * 20) << 16; });
    Canvas canvas(40, 4);
    canvas.state.texture = &tex.levels;
    // The rhw values act as the q weights: the right edge at 0.25 is four times as far as the
    // left.
    const float q0 = 1.0f, q1 = 0.25f;
    const RhwTexVertex quad[4] = {{-0.5f, -0.5f, 0.5f, q0, 0xFFFFFFFF, 0, 0},
                                  {39.5f, -0.5f, 0.5f, q1, 0xFFFFFFFF, 1, 0},
                                  {-0.5f, 3.5f, 0.5f, q0, 0xFFFFFFFF, 0, 1},
                                  {39.5f, 3.5f, 0.5f, q1, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwTextured), S_OK);
    int checked = 0;
    for (int x = 0; x < 40; ++x) {
        // u at screen fraction t is t q1 / ((1 - t) q0 + t q1).
        double t = (x + 0.5) / 40.0;
        // Worked for column 20: t = 0.5125, so u = 0.128125 / 0.615625 x 10 = 2.08, texel 2 and
        // red 40. Interpolating linearly in screen space would have given texel 5.
        double u = t * q1 / ((1 - t) * q0 + t * q1) * 10.0;
        if (std::fabs(u - std::round(u)) < 1e-3)
            continue; // on a texel boundary: either side is right
        ++checked;
        EXPECT_EQ((canvas.pixel(x, 1) >> 16) & 0xFF, static_cast<DWORD>(std::floor(u)) * 20) << x;
    }
    // At least 36 of the 40 columns must be away from a texel boundary, so the loop cannot pass by
    // skipping everything.
    EXPECT_GT(checked, 35);
}

// [SECTION] Lines, wireframe and points

TEST(Rasterizer, WireframeDrawsTheThreeEdgesAndPointModeTheVertices)
{
    // The right angle is at (2, 2) and the legs are ten pixels long.
    const RhwVertex tri[3] = {at(2, 2), at(12, 2), at(2, 12)};
    std::vector<std::pair<int, int>> edges;
    // Each k adds one pixel from each edge, and each edge starts at its own corner and stops
    // before the next. So the 30 pixels include every corner once and nothing twice.
    for (int k = 0; k < 10; ++k) {
        edges.push_back({2 + k, 2});      // top, left to right
        edges.push_back({12 - k, 2 + k}); // the long side
        edges.push_back({2, 12 - k});     // left, bottom to top
    }
    struct Case {
        DWORD fill;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {D3DFILL_WIREFRAME, edges},
        {D3DFILL_POINT, {{2, 2}, {12, 2}, {2, 12}}},
    };
    for (const Case& c : cases) {
        // The fill mode is printed as its number.
        SCOPED_TRACE(c.fill);
        Canvas canvas(16, 16);
        useAdditiveBlend(canvas.state);
        RhwVertex v[3] = {tri[0], tri[1], tri[2]};
        for (RhwVertex& vertex : v)
            vertex.diffuse = kOnce;
        canvas.state.render[D3DRS_FILLMODE] = c.fill;
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, v, kRhwColor), S_OK);
        for (const auto& [x, y] : c.expected)
            EXPECT_EQ(canvas.pixel(x, y), kOnce) << x << ", " << y << canvas.picture();
        // The count must equal the list's size, so no pixel outside the list is drawn.
        EXPECT_EQ(canvas.count(kOnce), static_cast<int>(c.expected.size())) << canvas.picture();
        // Every pixel must be 0 or kOnce. Under additive blend, any pixel hit by two edges or two
        // points would make the sum fall short of 256.
        EXPECT_EQ(canvas.count(0) + canvas.count(kOnce), 16 * 16) << "a pixel drawn twice" << canvas.picture();
    }
}

TEST(Rasterizer, LineStripDrawsSharedVerticesOnceAndTheLastPixelByState)
{
    // The strip has three segments. The list's two segments do not touch, so each shows its own
    // end pixel.
    const RhwVertex strip[4] = {at(1, 1, kOnce), at(6, 1, kOnce), at(6, 5, kOnce), at(2, 8, kOnce)};
    const RhwVertex list[4] = {at(1, 1, kOnce), at(6, 1, kOnce), at(1, 3, kOnce), at(1, 7, kOnce)};
    // The strip check needs each segment to draw its own end pixel only when it is the last one
    // and LASTPIXEL is on. Otherwise shared corners would read 0x02020202.
    for (BOOL last_pixel : {TRUE, FALSE}) {
        SCOPED_TRACE(last_pixel);
        Canvas canvas(10, 10);
        useAdditiveBlend(canvas.state);
        canvas.state.render[D3DRS_LASTPIXEL] = last_pixel;
        ASSERT_EQ(canvas.draw(D3DPT_LINESTRIP, 3, strip, kRhwColor), S_OK);
        // 5 pixels along the top, 4 down, 4 on the diagonal, and its end.
        EXPECT_EQ(canvas.count(kOnce), 13 + (last_pixel ? 1 : 0)) << canvas.picture();
        EXPECT_EQ(canvas.count(0) + canvas.count(kOnce), 100) << "a pixel drawn twice" << canvas.picture();
        EXPECT_EQ(canvas.pixel(6, 1), kOnce);
        EXPECT_EQ(canvas.pixel(6, 5), kOnce);
        EXPECT_EQ(canvas.pixel(3, 7), kOnce); // (6,5) to (2,8): step 3 rounds 2.25 down
        EXPECT_EQ(canvas.pixel(2, 8), last_pixel ? kOnce : 0u);

        // No blending here: the list draws each segment on its own canvas state.
        Canvas lines(10, 10);
        lines.state.render[D3DRS_LASTPIXEL] = last_pixel;
        ASSERT_EQ(lines.draw(D3DPT_LINELIST, 2, list, kRhwColor), S_OK);
        // 5 pixels along the top and 4 down the left column, plus (6, 1) and (1, 7) when the last
        // pixel is drawn.
        EXPECT_EQ(lines.count(kOnce), 9 + (last_pixel ? 2 : 0)) << lines.picture();
        EXPECT_EQ(lines.pixel(6, 1), last_pixel ? kOnce : 0u);
        EXPECT_EQ(lines.pixel(1, 7), last_pixel ? kOnce : 0u);
    }
}

TEST(Rasterizer, PointListDrawsTheNearestPixels)
{
    Canvas canvas(6, 6);
    // (2.4, 3.6) rounds to (2, 4). The point at (9, 1) lies right of the 6-wide buffer and must
    // write nothing anywhere.
    const RhwVertex points[4] = {at(0, 0, 0xFF111111), at(2.4f, 3.6f, 0xFF222222), at(5.49f, 5.5f, 0xFF333333),
                                 at(9, 1, 0xFF444444)};
    ASSERT_EQ(canvas.draw(D3DPT_POINTLIST, 4, points, kRhwColor), S_OK);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF111111u);
    EXPECT_EQ(canvas.pixel(2, 4), 0xFF222222u);
    EXPECT_EQ(canvas.count(0xFF333333), 0); // rounds to (5, 6): below the buffer
    // Only two points land, so 34 pixels stay zero: the off-buffer points touched no other pixel
    // either.
    EXPECT_EQ(canvas.count(0), 36 - 2);
}

// [SECTION] Depth

TEST(Rasterizer, NearerSurfaceWinsInEitherDrawingOrder)
{
    // Covers a 2-byte depth format and a 4-byte one that shares its word with a stencil byte.
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8}) {
        for (bool near_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << (near_first ? ", near first" : ", far first"));
            Canvas canvas(12, 12, format);
            // The stencil is cleared only when the format has one, to 0x5A, so the D24S8 checks
            // can see that drawing leaves it alone.
            canvas.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (format == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0), 0, 1.0f,
                         0x5A);
            // Near red square at z 0.25 on the left, far blue at 0.75 on the right; they overlap in columns 4 to 7.
            const RhwVertex near_quad[4] = {at(0, 0, 0xFFFF0000, 0.25f), at(8, 0, 0xFFFF0000, 0.25f),
                                            at(0, 8, 0xFFFF0000, 0.25f), at(8, 8, 0xFFFF0000, 0.25f)};
            const RhwVertex far_quad[4] = {at(4, 0, 0xFF0000FF, 0.75f), at(12, 0, 0xFF0000FF, 0.75f),
                                           at(4, 8, 0xFF0000FF, 0.75f), at(12, 8, 0xFF0000FF, 0.75f)};
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 draws the near quad when near_first is set and the far one otherwise;
                // pass 1 draws the other.
                const RhwVertex* quad = (pass == 0) == near_first ? near_quad : far_quad;
                ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwColor), S_OK);
            }
            // (6, 3) lies in the overlap, where the near quad must win whichever came first. (6,
            // 10) is below both quads.
            EXPECT_EQ(canvas.pixel(2, 3), 0xFFFF0000u);
            EXPECT_EQ(canvas.pixel(6, 3), 0xFFFF0000u);
            EXPECT_EQ(canvas.pixel(10, 3), 0xFF0000FFu);
            EXPECT_EQ(canvas.pixel(6, 10), 0u);
            if (format == D3DFMT_D16) {
                EXPECT_EQ(canvas.depthWord(6, 3), 16384u); // 0.25 x 65535, rounded
                // 0.75 x 65535 = 49151.25, rounded to 49151.
                EXPECT_EQ(canvas.depthWord(10, 3), 49151u);
            } else {
                // depth in the top 24 bits; the stencil byte stays
                EXPECT_EQ(canvas.depthWord(6, 3), 4194304u << 8 | 0x5A);
                EXPECT_EQ(canvas.depthWord(10, 3), 12582911u << 8 | 0x5A);
                EXPECT_EQ(canvas.depthWord(6, 10), 0xFFFFFF5Au);
            }
        }
    }
}

TEST(Rasterizer, DepthFunctionsAndWriteControls)
{
    struct Case {
        DWORD func;
        bool nearer, equal, farther; // whether z 0.25, 0.5 and 0.75 pass against a stored 0.5
    };
    const Case cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        const float depths[3] = {0.25f, 0.5f, 0.75f};
        const bool pass[3] = {c.nearer, c.equal, c.farther};
        for (int i = 0; i < 3; ++i) {
            // A fresh canvas for every function and depth, so each draw meets the cleared 0.5
            // alone.
            Canvas canvas(4, 4, D3DFMT_D16);
            // 0.5 x 65535 = 32767.5 stores as 32768, the value expected wherever the test fails.
            canvas.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f);
            canvas.state.render[D3DRS_ZFUNC] = c.func;
            const RhwVertex quad[4] = {at(0, 0, 0xFFFFFFFF, depths[i]), at(4, 0, 0xFFFFFFFF, depths[i]),
                                       at(0, 4, 0xFFFFFFFF, depths[i]), at(4, 4, 0xFFFFFFFF, depths[i])};
            ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwColor), S_OK);
            EXPECT_EQ(canvas.pixel(1, 1), pass[i] ? 0xFFFFFFFFu : 0u) << "z " << depths[i];
            // A passing fragment writes its own depth: 0.25 gives 16384 and 0.75 gives 49151.
            EXPECT_EQ(canvas.depthWord(1, 1), pass[i] ? static_cast<DWORD>(std::lround(depths[i] * 65535.0)) : 32768u);
        }
    }

    // ZWRITEENABLE off tests without writing; ZENABLE off does neither.
    Canvas canvas(4, 4, D3DFMT_D16);
    canvas.clear(D3DCLEAR_ZBUFFER, 0, 0.5f);
    const RhwVertex near_quad[4] = {at(0, 0, 0xFF00FF00, 0.25f), at(4, 0, 0xFF00FF00, 0.25f),
                                    at(0, 4, 0xFF00FF00, 0.25f), at(4, 4, 0xFF00FF00, 0.25f)};
    const RhwVertex far_quad[4] = {at(0, 0, 0xFFFF0000, 0.75f), at(4, 0, 0xFFFF0000, 0.75f),
                                   at(0, 4, 0xFFFF0000, 0.75f), at(4, 4, 0xFFFF0000, 0.75f)};
    canvas.state.render[D3DRS_ZWRITEENABLE] = FALSE;
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, near_quad, kRhwColor), S_OK);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(canvas.depthWord(1, 1), 32768u);
    canvas.state.render[D3DRS_ZENABLE] = D3DZB_FALSE;
    canvas.state.render[D3DRS_ZWRITEENABLE] = TRUE;
    // The farther quad draws over the nearer one only because depth is not tested. The stored word
    // stays at 32768 because nothing is written either.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, far_quad, kRhwColor), S_OK);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas.depthWord(1, 1), 32768u);
}

// [SECTION] Transformation, clipping and the viewport

TEST(Rasterizer, ViewportPlacesAndBoundsTheImage)
{
    // The viewport fields are X, Y, Width, Height, MinZ, MaxZ: 8 x 6 pixels from (4, 2), with
    // depth mapped into [0.5, 1].
    Canvas canvas(16, 12, D3DFMT_D16);
    canvas.state.render[D3DRS_LIGHTING] = FALSE;
    canvas.state.viewport = {4, 2, 8, 6, 0.5f, 1.0f};
    canvas.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f);
    EXPECT_EQ(canvas.count(0xFF202020), 8 * 6) << "the clear stays in the viewport" << canvas.picture();

    // The whole clip square fills the viewport; its top right quarter
    // fills the viewport's top right quarter.
    const SceneVertex full[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0},
                                 {1, 1, 0.5f, 0xFFFF0000, 0, 0},
                                 {-1, -1, 0.5f, 0xFFFF0000, 0, 0},
                                 {1, -1, 0.5f, 0xFFFF0000, 0, 0}};
    // The clip square maps to columns 4 to 11 and rows 2 to 7: all 48 viewport pixels and nothing
    // outside.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, full, kSceneFvf), S_OK);
    EXPECT_EQ(canvas.count(0xFFFF0000), 8 * 6) << canvas.picture();
    EXPECT_EQ(canvas.pixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(11, 7), 0xFFFF0000u);
    // Depth maps [0, 1] onto [MinZ, MaxZ]: 0.5 becomes 0.75.
    EXPECT_EQ(canvas.depthWord(4, 2), 49151u);

    const SceneVertex quarter[4] = {{0, 1, 0.25f, 0xFF0000FF, 0, 0},
                                    {1, 1, 0.25f, 0xFF0000FF, 0, 0},
                                    {0, 0, 0.25f, 0xFF0000FF, 0, 0},
                                    {1, 0, 0.25f, 0xFF0000FF, 0, 0}};
    // Clip x 0 to 1 gives columns 8 to 11, and clip y 1 down to 0 gives rows 2 to 4: 4 x 3 = 12.
    // Its z 0.25 becomes 0.5 + 0.25 x 0.5 = 0.625, nearer than the red's 0.75, so it passes the
    // depth test.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quarter, kSceneFvf), S_OK);
    EXPECT_EQ(canvas.count(0xFF0000FF), 4 * 3) << canvas.picture();
    EXPECT_EQ(canvas.pixel(8, 2), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(11, 4), 0xFF0000FFu);

    // Pretransformed vertices outside the viewport are cut at its edges.
    const RhwVertex wide[4] = {at(-20, -20, 0xFF00FF00), at(40, -20, 0xFF00FF00), at(-20, 40, 0xFF00FF00),
                               at(40, 40, 0xFF00FF00)};
    // Depth testing is off, so only the viewport bounds the green quad, which overwrites all 48
    // pixels.
    canvas.state.render[D3DRS_ZENABLE] = FALSE;
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, wide, kRhwColor), S_OK);
    EXPECT_EQ(canvas.count(0xFF00FF00), 8 * 6) << canvas.picture();
}

// Triangles reaching behind the camera, nearer than the near plane and
// beyond the far plane. The expected image comes from casting each pixel's
// ray at the triangle and keeping hits between the planes.
TEST(Rasterizer, ClippingAtTheNearAndFarPlanes)
{
    struct Point {
        double x, y, z;
    };
    struct Case {
        const char* what;
        Point a, b, c;
    };
    const Case cases[] = {
        {"a floor running behind the camera", {-2, -1, 4}, {2, -1, 4}, {0, -1, -4}},
        {"a corner nearer than the near plane", {-2, -2, 2}, {2, -1, 2}, {0, 0.02, 0.05}},
        {"a corner beyond the far plane", {-6, -3, 5}, {6, -3, 5}, {0, 4, 40}},
    };
    // A 32 x 32 image with near plane 0.1 and far plane 20.
    const int size = 32;
    const double zn = 0.1, zf = 20.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(size, size, D3DFMT_D16);
        canvas.clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
        canvas.state.render[D3DRS_LIGHTING] = FALSE;
        // Left-handed perspective, 90 degrees both ways: x' = x, y' = y, w = z.
        D3DMATRIX proj{};
        // proj{} zeroes _44, so w = z x _34 = z. Then z / w = (z - zn) zf / ((zf - zn) z), which
        // gives 0 at z = 0.1 and 1 at z = 20.
        proj._11 = 1.0f;
        proj._22 = 1.0f;
        proj._33 = static_cast<float>(zf / (zf - zn));
        proj._34 = 1.0f;
        proj._43 = static_cast<float>(-zn * zf / (zf - zn));
        // The ray test below treats vertex positions as view space with the eye at the origin,
        // looking along +z.
        canvas.state.projection = proj;
        auto vertex = [](const Point& p) {
            return SceneVertex{
                static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0xFFFFFFFF, 0, 0};
        };
        const SceneVertex tri[3] = {vertex(c.a), vertex(c.b), vertex(c.c)};
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, tri, kSceneFvf), S_OK);

        // Whether the ray from the eye through screen point (sx, sy) meets
        // the triangle between the planes: solve o + t d = a + s e1 + r e2.
        auto inside = [&](double sx, double sy) {
            // The ray through a screen point, with a z step of 1. x / z spans [-1, 1] across 32
            // pixels, and y is flipped because screen rows grow downward: screen point (24, 8)
            // gives d = (0.5, 0.5, 1).
            const double d[3] = {(sx - size / 2.0) / (size / 2.0), (size / 2.0 - sy) / (size / 2.0), 1.0};
            const double e1[3] = {c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z};
            const double e2[3] = {c.c.x - c.a.x, c.c.y - c.a.y, c.c.z - c.a.z};
            const double ao[3] = {-c.a.x, -c.a.y, -c.a.z};
            auto cross = [](const double* u, const double* v, double* out) {
                out[0] = u[1] * v[2] - u[2] * v[1];
                out[1] = u[2] * v[0] - u[0] * v[2];
                out[2] = u[0] * v[1] - u[1] * v[0];
            };
            auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
            double p[3], q[3];
            cross(d, e2, p);
            double det = dot(e1, p);
            // A determinant near zero means the ray runs parallel to the triangle's plane, counted
            // as a miss.
            if (std::fabs(det) < 1e-12)
                return false;
            double s = dot(ao, p) / det;
            cross(ao, e1, q);
            double r = dot(d, q) / det;
            double t = dot(e2, q) / det; // the hit's z, as the ray's z step is 1
            // s and r are the barycentric weights of the hit on e1 and e2. The hit must lie in the
            // triangle and between the two planes.
            return s >= 0 && r >= 0 && s + r <= 1 && t >= zn && t <= zf;
        };
        int drawn = 0, checked = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Pixels the outline passes near are left out: only those
                // whose whole neighbourhood agrees are checked.
                bool expected = inside(x, y);
                // The four corners half a pixel away must agree with the centre; otherwise the
                // pixel is too near the outline to call.
                bool clear_cut = true;
                for (double dy : {-0.5, 0.5})
                    for (double dx : {-0.5, 0.5})
                        clear_cut = clear_cut && inside(x + dx, y + dy) == expected;
                if (!clear_cut)
                    continue;
                ++checked;
                bool is_drawn = canvas.pixel(x, y) != 0;
                drawn += is_drawn ? 1 : 0;
                EXPECT_EQ(is_drawn, expected) << x << ", " << y << canvas.picture();
            }
        }
        // Both floors keep each case meaningful: enough pixels drawn, and more than half the image
        // checked.
        EXPECT_GT(drawn, 40);
        EXPECT_GT(checked, size * size / 2);
    }
}

TEST(Rasterizer, CullModesRemoveOneWinding)
{
    // On screen, with y growing downward, (0, 0) to (6, 0) to (0, 6) turns clockwise. counter
    // lists the same corners the other way round.
    const RhwVertex clockwise[3] = {at(0, 0), at(6, 0), at(0, 6)}; // as seen: right, then down-left
    const RhwVertex counter[3] = {at(0, 0), at(0, 6), at(6, 0)};
    struct Case {
        DWORD cull;
        DWORD fill;
        bool clockwise_drawn, counterDrawn;
    };
    // The wireframe and point cases check that culling also applies when the triangle is not
    // filled.
    const Case cases[] = {
        {D3DCULL_NONE, D3DFILL_SOLID, true, true}, {D3DCULL_CW, D3DFILL_SOLID, false, true},
        {D3DCULL_CCW, D3DFILL_SOLID, true, false}, {D3DCULL_CCW, D3DFILL_WIREFRAME, true, false},
        {D3DCULL_CW, D3DFILL_POINT, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.cull << ", fill " << c.fill);
        for (bool cw : {true, false}) {
            Canvas canvas(8, 8);
            canvas.state.render[D3DRS_CULLMODE] = c.cull;
            canvas.state.render[D3DRS_FILLMODE] = c.fill;
            ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, cw ? clockwise : counter, kRhwColor), S_OK);
            EXPECT_EQ(canvas.count(0xFFFFFFFF) > 0, cw ? c.clockwise_drawn : c.counterDrawn)
                << (cw ? "clockwise" : "counter-clockwise");
        }
    }
    // A strip alternates its winding: with culling on, both of its triangles
    // still face the same way.
    Canvas canvas(8, 8);
    canvas.state.render[D3DRS_CULLMODE] = D3DCULL_CCW;
    const RhwVertex strip[4] = {at(0, 0), at(8, 0), at(0, 8), at(8, 8)};
    // The second strip triangle, (8, 0), (0, 8), (8, 8), winds the other way as listed. Both must
    // survive CCW culling to fill all 64 pixels.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, strip, kRhwColor), S_OK);
    EXPECT_EQ(canvas.count(0xFFFFFFFF), 64);
}

TEST(Rasterizer, ClearWithRectanglesStaysInsideTheViewport)
{
    // D24S8 with an X8R8G8B8 target, to see how the clear treats the unused alpha byte and the
    // shared stencil byte.
    Canvas canvas(10, 8, D3DFMT_D24S8, D3DFMT_X8R8G8B8);
    canvas.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00112233, 1.0f, 0x77);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF112233u) << "the unused byte of X8R8G8B8 reads 0xFF";
    // Depth 1.0 fills the top 24 bits and the stencil 0x77 sits in the low byte.
    EXPECT_EQ(canvas.depthWord(0, 0), 0xFFFFFF77u);

    canvas.state.viewport = {1, 1, 6, 5, 0.0f, 1.0f};
    // The rects are x1, y1, x2, y2. Clipped to the viewport's columns 1 to 6 and rows 1 to 5, the
    // first keeps (1..2, 1..2) and the second (5..6, 4..5).
    const D3DRECT rects[2] = {{0, 0, 3, 3}, {5, 4, 20, 20}}; // both reach past the viewport
    // STENCIL is left out of the flags, so the 0x11 must not reach the stencil byte.
    canvas.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80445566, 0.0f, 0x11, 2, rects);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 5 && x < 7 && y >= 4 && y < 6);
            // The clear colour's 0x80 alpha also reads back as 0xFF on this format.
            EXPECT_EQ(canvas.pixel(x, y), inside ? 0xFF445566u : 0xFF112233u) << x << ", " << y;
            // depth cleared to 0 without touching the stencil
            EXPECT_EQ(canvas.depthWord(x, y), inside ? 0x00000077u : 0xFFFFFF77u) << x << ", " << y;
        }
    }
    // The stencil alone keeps the depth.
    canvas.state.viewport = {0, 0, 10, 8, 0.0f, 1.0f};
    // The depth value 0.5 is ignored: (0, 0) keeps 1.0 and (1, 1) keeps the 0 written by the rect
    // clear.
    canvas.clear(D3DCLEAR_STENCIL, 0, 0.5f, 0x3C);
    EXPECT_EQ(canvas.depthWord(0, 0), 0xFFFFFF3Cu);
    EXPECT_EQ(canvas.depthWord(1, 1), 0x0000003Cu);
}

TEST(Rasterizer, RejectsWhatItCannotDraw)
{
    Canvas canvas(4, 4);
    const RhwVertex tri[3] = {at(0, 0), at(4, 0), at(0, 4)};
    struct Case {
        const char* what;
        DWORD fvf;
        UINT stride;
        D3DPRIMITIVETYPE type;
    };
    // Each case needs to be turned down before anything is drawn. The draw's vertex count is 1
    // throughout.
    const Case cases[] = {
        {"no position", D3DFVF_DIFFUSE, sizeof(RhwVertex), D3DPT_TRIANGLELIST},
        {"blend weights", 0x006 | D3DFVF_DIFFUSE, sizeof(RhwVertex), D3DPT_TRIANGLELIST},
        {"XYZW", 0x4002, sizeof(RhwVertex), D3DPT_TRIANGLELIST},
        {"nine coordinate sets", D3DFVF_XYZ | 0x900, 200, D3DPT_TRIANGLELIST},
        {"an unknown bit", kRhwColor | 0x1000, sizeof(RhwVertex), D3DPT_TRIANGLELIST},
        {"stride below the vertex size", kRhwColor, sizeof(RhwVertex) - 4, D3DPT_TRIANGLELIST},
        {"unknown primitive", kRhwColor, sizeof(RhwVertex), static_cast<D3DPRIMITIVETYPE>(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.state.fvf = c.fvf;
        // The fvf stays set from the case; drawWithStride does not touch it.
        EXPECT_EQ(canvas.drawWithStride(c.type, 1, tri, c.stride), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(canvas.draw<RhwVertex>(D3DPT_TRIANGLELIST, 1, nullptr, kRhwColor), D3DERR_INVALIDCALL);
    // Zero primitives is a valid call that draws nothing. The 16 zero pixels also show that no
    // rejected call drew.
    EXPECT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 0, tri, kRhwColor), S_OK);
    EXPECT_EQ(canvas.count(0), 16);
    // A larger stride than the vertex needs is fine: the rest is skipped.
    EXPECT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, tri, D3DFVF_XYZRHW), S_OK);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFFu);
}

// [SECTION] Lighting and the texture stage

struct LitVertex {
    // Position plus both colours, in the order D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR lays
    // them out.
    float x, y, z;
    DWORD diffuse, specular;
};

TEST(Rasterizer, LightingWithoutLightsTakesEmissiveAndAmbientFromTheirSources)
{
    constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    const D3DMATERIAL9 none{};
    D3DMATERIAL9 material{};
    // The alpha of 0.6 gives 0.6 x 255 = 153 = 0x99, seen when the diffuse source is the material.
    material.Diffuse = {0.1f, 0.2f, 0.3f, 0.6f};
    material.Ambient = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Emissive = {0.25f, 0.0f, 0.5f, 0.0f};
    struct Case {
        const char* what;
        BOOL lighting, colorVertex;
        DWORD fvf;
        DWORD diffuse_source, ambient_source, emissiveSource;
        D3DCOLOR ambient;
        const D3DMATERIAL9* material;
        BOOL specularEnable;
        DWORD expected;
    };
    // Alpha always comes from the diffuse source: 0x80 from COLOR1, 0x40 from COLOR2, 0x99 from
    // the material.
    const Case cases[] = {
        // vertex diffuse 0x80C08040, specular 0x40204060
        {"white ambient of the vertex colour shows the vertex colour", TRUE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_COLOR1,
         D3DMCS_MATERIAL, 0xFFFFFFFF, &none, FALSE, 0x80C08040},
        {"unlit: the vertex colour", FALSE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0, &none,
         FALSE, 0x80C08040},
        {"defaults and a black material: black, alpha of the vertex", TRUE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_MATERIAL,
         D3DMCS_MATERIAL, 0, &none, FALSE, 0x80000000},
        // 0.25 + 0.502 x 0.5, 0 + 0.502 x 0.25, 0.5 + 0.502 x 1 (saturated); alpha 0.6
        {"material ambient, emissive and alpha", TRUE, TRUE, kFvf, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL,
         0xFF808080, &material, FALSE, 0x998020FF},
        {"emissive from the specular colour", TRUE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_COLOR2, 0, &none,
         FALSE, 0x80204060},
        {"alpha from the specular colour", TRUE, TRUE, kFvf, D3DMCS_COLOR2, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0xFFFFFFFF,
         &none, FALSE, 0x40C08040},
        // 0.25 + 0.5, 0 + 0.25, 0.5 + 1
        {"COLORVERTEX off uses the material", TRUE, FALSE, kFvf, D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_COLOR1,
         0xFFFFFFFF, &material, FALSE, 0x99BF40FF},
        {"a colour the vertex lacks falls back to the material", TRUE, TRUE, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DMCS_COLOR1,
         D3DMCS_COLOR2, D3DMCS_MATERIAL, 0xFFFFFFFF, &material, FALSE, 0x80BF40FF},
        {"unlit specular adds", FALSE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0, &none, TRUE,
         0x80E0C0A0},
        {"no lights: no specular to add", TRUE, TRUE, kFvf, D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0xFFFFFFFF,
         &none, TRUE, 0x80C08040},
    };
    // The quad covers the whole clip square, so with the default 4 x 4 viewport pixel (1, 1) is
    // inside it.
    const LitVertex quad[4] = {{-1, 1, 0.5f, 0x80C08040, 0x40204060},
                               {1, 1, 0.5f, 0x80C08040, 0x40204060},
                               {-1, -1, 0.5f, 0x80C08040, 0x40204060},
                               {1, -1, 0.5f, 0x80C08040, 0x40204060}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(4, 4);
        canvas.state.render[D3DRS_LIGHTING] = c.lighting;
        canvas.state.render[D3DRS_COLORVERTEX] = c.colorVertex;
        canvas.state.render[D3DRS_DIFFUSEMATERIALSOURCE] = c.diffuse_source;
        canvas.state.render[D3DRS_AMBIENTMATERIALSOURCE] = c.ambient_source;
        canvas.state.render[D3DRS_EMISSIVEMATERIALSOURCE] = c.emissiveSource;
        canvas.state.render[D3DRS_AMBIENT] = c.ambient;
        canvas.state.render[D3DRS_SPECULARENABLE] = c.specularEnable;
        canvas.state.material = *c.material;
        // In the case without SPECULAR in the fvf, sizeof(LitVertex) exceeds the vertex size and
        // the trailing specular word is skipped. The ambient source COLOR2 then falls back to the
        // material: 0.25 + 0.5 = 0.75, giving 0xBF.
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, c.fvf), S_OK);
        EXPECT_EQ(canvas.pixel(1, 1), c.expected) << std::hex << canvas.pixel(1, 1);
    }
}

TEST(Rasterizer, TextureStageOperationsArgumentsAndModifiers)
{
    // texel 0x80402010, diffuse 0xFF909090, factor 0x40FF0000, specular 0x00102030
    struct Case {
        const char* what;
        DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alphaArg2;
        bool textured;
        DWORD expected;
    };
    // Short names for the argument selectors keep the case rows on few lines.
    constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, F = D3DTA_TFACTOR, S = D3DTA_SPECULAR;
    // Worked examples: ADD gives 0x40 + 0x90 = 0xD0, 0x20 + 0x90 = 0xB0 and 0x10 + 0x90 = 0xA0.
    // Complement gives 0xFF - 0x80 = 0x7F. Modulate 4x gives 64 x 144 / 255 x 4 = 144.6, read as
    // 0x91.
    const Case cases[] = {
        // 0x40 x 0x90 / 255 = 36.1, 0x20 x 0x90 / 255 = 18.1, 0x10 x 0x90 / 255 = 9.0
        {"defaults: texture x current, texture alpha", D3DTOP_MODULATE, T, C, D3DTOP_SELECTARG1, T, C, true,
         0x80241209},
        {"modulate 2x", D3DTOP_MODULATE2X, T, D, D3DTOP_SELECTARG1, T, C, true, 0x80482412},
        {"modulate 4x", D3DTOP_MODULATE4X, T, D, D3DTOP_SELECTARG1, T, C, true, 0x80914824},
        {"add saturates nothing here", D3DTOP_ADD, T, D, D3DTOP_SELECTARG2, T, D, true, 0xFFD0B0A0},
        {"select the factor", D3DTOP_SELECTARG2, T, F, D3DTOP_SELECTARG1, F, T, true, 0x40FF0000},
        {"select the specular colour", D3DTOP_SELECTARG1, S, T, D3DTOP_SELECTARG1, T, C, true, 0x80102030},
        {"complement", D3DTOP_SELECTARG1, T | D3DTA_COMPLEMENT, C, D3DTOP_SELECTARG1, T | D3DTA_COMPLEMENT, C, true,
         0x7FBFDFEF},
        {"alpha replicate", D3DTOP_SELECTARG1, T | D3DTA_ALPHAREPLICATE, C, D3DTOP_SELECTARG1, T, C, true, 0x80808080},
        // 0x80 x 0x40 / 255 = 32.1
        {"alpha modulate", D3DTOP_SELECTARG1, T, C, D3DTOP_MODULATE, T, F, true, 0x20402010},
        // factor x (1 - texel alpha) replicated: 0xFF x 0x7F / 255
        {"both modifiers", D3DTOP_MODULATE, F, T | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, D3DTOP_SELECTARG1, T, C,
         true, 0x807F0000},
        {"colour disabled: the diffuse colour and alpha", D3DTOP_DISABLE, T, C, D3DTOP_SELECTARG1, T, C, true,
         0xFF909090},
        {"alpha disabled: the diffuse alpha", D3DTOP_SELECTARG1, T, C, D3DTOP_DISABLE, T, C, true, 0xFF402010},
        {"no texture: the defaults pass the diffuse colour", D3DTOP_MODULATE, T, C, D3DTOP_SELECTARG1, T, C, false,
         0xFF909090},
        {"no texture: other arguments still work", D3DTOP_SELECTARG1, F, T, D3DTOP_MODULATE, T, F, false, 0x40FF0000},
    };
    // A single texel, so every pixel samples 0x80402010 whatever its coordinates.
    Texture tex(1, 1, [](int, int) { return 0x80402010u; });
    const RhwTexVertex quad[4] = {{0, 0, 0.5f, 1, 0xFF909090, 0, 0},
                                  {4, 0, 0.5f, 1, 0xFF909090, 1, 0},
                                  {0, 4, 0.5f, 1, 0xFF909090, 0, 1},
                                  {4, 4, 0.5f, 1, 0xFF909090, 1, 1}};
    constexpr DWORD kFvf = kRhwTextured | D3DFVF_SPECULAR;
    struct SpecVertex {
        float x, y, z, rhw;
        DWORD diffuse, specular;
        float u, v;
    };
    // The quad is repacked with a specular colour of 0x00102030 so that D3DTA_SPECULAR has a
    // source, in the layout kFvf describes.
    SpecVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {quad[i].x, quad[i].y, quad[i].z, quad[i].rhw, quad[i].diffuse, 0x00102030, quad[i].u, quad[i].v};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(4, 4);
        // A null texture checks what the stage does with no texture bound.
        canvas.state.texture = c.textured ? &tex.levels : nullptr;
        canvas.state.render[D3DRS_TEXTUREFACTOR] = 0x40FF0000;
        canvas.state.stage[D3DTSS_COLOROP] = c.color_op;
        canvas.state.stage[D3DTSS_COLORARG1] = c.color_arg1;
        canvas.state.stage[D3DTSS_COLORARG2] = c.color_arg2;
        canvas.state.stage[D3DTSS_ALPHAOP] = c.alpha_op;
        canvas.state.stage[D3DTSS_ALPHAARG1] = c.alpha_arg1;
        canvas.state.stage[D3DTSS_ALPHAARG2] = c.alphaArg2;
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, v, kFvf), S_OK);
        EXPECT_EQ(canvas.pixel(1, 1), c.expected) << std::hex << canvas.pixel(1, 1);
    }
}

// The fused route for spans and fragments of constant colour against the
// general path: an alpha test that always passes closes the route without
// changing what is drawn, so both buffers must match to the bit.
TEST(Rasterizer, FusedRouteMatchesTheGeneralPath)
{
    struct Vertex {
        float x, y, z;
        DWORD diffuse, specular;
        float u, v;
    };
    constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    // A tilted quad running away from the camera, its texture repeated three
    // times, and a triangle crossing it in depth.
    const Vertex quad[4] = {{-3, -1, 2, 0xFFF00FFF, 0x00102030, 0, 3},
                            {3, -1, 2, 0xFF80FF40, 0x00102030, 3, 3},
                            {-3, 2, 9, 0xFF808080, 0x00102030, 0, 0},
                            {3, 2, 9, 0xFF123456, 0x00102030, 3, 0}};
    const Vertex cross[3] = {{-2, -2, 3, 0xC0FFFFFF, 0x00403020, -0.4f, 0.2f},
                             {2.5f, 0, 7, 0xC0FFFFFF, 0x00403020, 1.7f, 0.9f},
                             {-1, 2, 4, 0xC0FFFFFF, 0x00403020, 0.3f, 2.2f}};
    // An 8 x 8 level filled from a fixed formula, so the two runs are compared over varied texels.
    std::vector<DWORD> texels(64);
    for (DWORD i = 0; i < 64; ++i)
        texels[i] = (i * 0x3B1F9D27u) ^ 0x11000000u * i;
    TextureLevels texture;
    texture.levels.push_back({D3DFMT_A8R8G8B8, 8, 8, 32, reinterpret_cast<BYTE*>(texels.data())});

    struct Case {
        const char* what;
        D3DFORMAT depth, target, texels;
        bool textured;
        DWORD shade, fill, color_op, color_arg1, alpha_op, zfunc;
        BOOL specular;
    };
    const Case cases[] = {
        {"flat, textured, D16", D3DFMT_D16, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true, D3DSHADE_FLAT, D3DFILL_SOLID,
         D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DCMP_LESSEQUAL, FALSE},
        {"D24S8, opaque texels and target, LESS", D3DFMT_D24S8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, D3DSHADE_FLAT,
         D3DFILL_SOLID, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DCMP_LESS, FALSE},
        {"untextured, no depth buffer", D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, false, D3DSHADE_FLAT,
         D3DFILL_SOLID, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DCMP_LESSEQUAL, FALSE},
        {"complement, add and specular", D3DFMT_D16, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true, D3DSHADE_FLAT,
         D3DFILL_SOLID, D3DTOP_ADD, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTOP_MODULATE4X, D3DCMP_LESSEQUAL, TRUE},
        {"wireframe", D3DFMT_D16, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true, D3DSHADE_FLAT, D3DFILL_WIREFRAME,
         D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DCMP_LESSEQUAL, FALSE},
        {"wireframe, Gouraud of equal colours, D24S8", D3DFMT_D24S8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true,
         D3DSHADE_GOURAUD, D3DFILL_WIREFRAME, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DCMP_LESS, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set and its level change format together. X8R8G8B8 makes every texel read as opaque.
        texture.format = c.texels;
        texture.levels[0].format = c.texels;
        std::vector<DWORD> color[2];
        std::vector<BYTE> depth[2];
        // Run 0 takes the fused route. Run 1 turns on an alpha test with GREATEREQUAL against 0,
        // which every alpha from 0 to 255 passes, so only the route differs.
        for (int general = 0; general < 2; ++general) {
            Canvas canvas(96, 64, c.depth, c.target);
            canvas.clear(D3DCLEAR_TARGET | (c.depth != D3DFMT_UNKNOWN ? D3DCLEAR_ZBUFFER : 0), 0xFF203040, 1.0f);
            PipelineState& st = canvas.state;
            // _22 = 1.5 matches the 96 / 64 aspect, so a unit in x and in y covers the same number
            // of pixels. _44 = 0 leaves w equal to view z.
            st.projection._11 = 1.0f; // left-handed perspective, 90 degrees across
            st.projection._22 = 1.5f;
            st.projection._33 = 100.0f / 99.9f;
            st.projection._34 = 1.0f;
            st.projection._43 = -0.1f * 100.0f / 99.9f;
            st.projection._44 = 0.0f;
            st.render[D3DRS_AMBIENT] = 0xFFFFFFFF;
            st.render[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_COLOR1;
            st.render[D3DRS_LIGHTING] = c.specular ? FALSE : TRUE; // unlit keeps the specular colour
            st.render[D3DRS_SHADEMODE] = c.shade;
            st.render[D3DRS_FILLMODE] = c.fill;
            st.render[D3DRS_ZFUNC] = c.zfunc;
            st.render[D3DRS_SPECULARENABLE] = c.specular;
            st.render[D3DRS_TEXTUREFACTOR] = 0x80FFFFFF;
            st.stage[D3DTSS_COLOROP] = c.color_op;
            st.stage[D3DTSS_COLORARG1] = c.color_arg1;
            st.stage[D3DTSS_ALPHAOP] = c.alpha_op;
            // ALPHAARG2 takes the 0x80 alpha of the texture factor for the MODULATE alpha case.
            st.stage[D3DTSS_ALPHAARG2] = D3DTA_TFACTOR;
            st.texture = c.textured ? &texture : nullptr;
            if (general) {
                st.render[D3DRS_ALPHATESTENABLE] = TRUE;
                st.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
                st.render[D3DRS_ALPHAREF] = 0;
            }
            ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kFvf), S_OK);
            ASSERT_EQ(canvas.draw(D3DPT_TRIANGLELIST, 1, cross, kFvf), S_OK);
            color[general] = canvas.colorBits();
            depth[general] = canvas.depthBits();
            // A floor on pixels left at the clear colour keeps the comparison from passing on
            // empty images; wireframe covers far less.
            EXPECT_GT(96 * 64 - canvas.count(0xFF203040), c.fill == D3DFILL_SOLID ? 2000 : 100);
        }
        // ASSERT stops at the first mismatch and reports its pixel, instead of flooding the log.
        for (std::size_t i = 0; i < color[0].size(); ++i)
            ASSERT_EQ(color[0][i], color[1][i]) << "pixel " << i % 96 << ", " << i / 96;
        EXPECT_TRUE(depth[0] == depth[1]);
    }
}

// [SECTION] Alpha test and blending

TEST(Rasterizer, BlendFactorsAndOperations)
{
    // source 0x40FF8000 over destination 0x80204060
    struct Case {
        const char* what;
        DWORD src, dst, op;
        DWORD expected;
    };
    // Source alpha over, worked: sa = 0x40 / 255 = 0.251. Red is 255 x 0.251 + 32 x 0.749 = 88 =
    // 0x58, and alpha is 64 x 0.251 + 128 x 0.749 = 112 = 0x70. Subtract clamps at zero: 0x00 -
    // 0x60 gives blue 0, and 0x40 - 0x80 gives alpha 0.
    const Case cases[] = {
        {"one, zero", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x40FF8000},
        {"source alpha over", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x70585048},
        {"both source alpha", 12, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x70585048},
        {"additive saturates", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xC0FFC060},
        {"multiply by the destination", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x20202000},
        {"subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x00DF4000},
        {"reverse subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x40000060},
        {"minimum", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x40204000},
        {"maximum ignores the factors", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0x80FF8060},
        {"destination alpha", D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, 0x608F6030},
        {"saturated source alpha", D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xC0606060},
        {"source colour", D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, 0x70FF6060},
        {"inverse destination colour", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x20DF6000},
    };
    const RhwVertex quad[4] = {at(0, 0, 0x40FF8000), at(4, 0, 0x40FF8000), at(0, 4, 0x40FF8000), at(4, 4, 0x40FF8000)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(4, 4);
        // Each case starts from the same destination on a fresh canvas.
        canvas.clear(D3DCLEAR_TARGET, 0x80204060);
        canvas.state.render[D3DRS_ALPHABLENDENABLE] = TRUE;
        canvas.state.render[D3DRS_SRCBLEND] = c.src;
        canvas.state.render[D3DRS_DESTBLEND] = c.dst;
        canvas.state.render[D3DRS_BLENDOP] = c.op;
        ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwColor), S_OK);
        EXPECT_EQ(canvas.pixel(1, 1), c.expected) << std::hex << canvas.pixel(1, 1);
    }
    // An X8R8G8B8 destination reads alpha as 1 and keeps 0xFF on top.
    Canvas canvas(4, 4, D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8);
    canvas.clear(D3DCLEAR_TARGET, 0x00204060);
    canvas.state.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    canvas.state.render[D3DRS_SRCBLEND] = D3DBLEND_INVDESTALPHA;
    canvas.state.render[D3DRS_DESTBLEND] = D3DBLEND_DESTALPHA;
    // With the destination alpha read as 1, INVDESTALPHA is 0 and DESTALPHA is 1, so the colour
    // stays 0x204060.
    ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwColor), S_OK);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFF204060u);
}

TEST(Rasterizer, AlphaTestComparesTheEightBitAlpha)
{
    struct Case {
        DWORD func;
        bool below, equal, above; // alpha 0x7F, 0x80, 0x81 against a reference of 0x80
    };
    const Case cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    // One step below, at and above the reference byte 0x80.
    const DWORD alphas[3] = {0x7F, 0x80, 0x81};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        const bool pass[3] = {c.below, c.equal, c.above};
        for (int i = 0; i < 3; ++i) {
            Canvas canvas(4, 4, D3DFMT_D16);
            // Depth cleared to 1.0 (65535) so the quad's z 0.5 would pass the default depth state.
            // A failed alpha test therefore shows as both colour and depth left untouched.
            canvas.clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
            canvas.state.render[D3DRS_ALPHATESTENABLE] = TRUE;
            canvas.state.render[D3DRS_ALPHAFUNC] = c.func;
            canvas.state.render[D3DRS_ALPHAREF] = 0x180; // only the low byte counts
            // The alpha byte varies per case and the colour bytes 0x336699 stay fixed.
            DWORD color = alphas[i] << 24 | 0x00336699;
            const RhwVertex quad[4] = {at(0, 0, color), at(4, 0, color), at(0, 4, color), at(4, 4, color)};
            ASSERT_EQ(canvas.draw(D3DPT_TRIANGLESTRIP, 2, quad, kRhwColor), S_OK);
            EXPECT_EQ(canvas.pixel(1, 1), pass[i] ? color : 0u) << "alpha " << alphas[i];
            // a rejected pixel writes no depth either
            EXPECT_EQ(canvas.depthWord(1, 1), pass[i] ? 32768u : 65535u);
        }
    }
}

} // namespace
