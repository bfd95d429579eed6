// The view's frame rendered through the software renderer into 1024 x 768:
// a clear, the cursor square, the large textured diamond, the small diamond
// and the wireframe ring, with the scene's states and matrices. Beside it a
// peer that only fills the colour and depth buffers (memset of both), the
// least any frame must cost. After the run: frames per second, nanoseconds
// per drawn pixel and our time over the peer's.
//
//   frame/first      the first frame's angle (0)
//   frame/turning    one frame per iteration at 64 angles round the turn, so
//                    the diamond also comes close to the camera
//   buffers_only     the peer
#include "platform/d3d9/render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr UINT kWidth = 1024;
constexpr UINT kHeight = 768;
constexpr int kTurnSteps = 64;

// [SECTION] Matrices, row vectors as in the scene

struct Matrix {
    float m[4][4];
};

Matrix identity()
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix translation(float x, float y, float z)
{
    Matrix r = identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix rotationY(float angle)
{
    Matrix r = identity();
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix orthoRH(float w, float h, float zn, float zf)
{
    Matrix r = identity();
    r.m[0][0] = 2.0f / w;
    r.m[1][1] = 2.0f / h;
    r.m[2][2] = 1.0f / (zn - zf);
    r.m[3][2] = zn / (zn - zf);
    return r;
}

Matrix perspectiveRH(float w, float h, float zn, float zf)
{
    Matrix r{};
    r.m[0][0] = 2.0f * zn / w;
    r.m[1][1] = 2.0f * zn / h;
    r.m[2][2] = zf / (zn - zf);
    r.m[2][3] = -1.0f;
    r.m[3][2] = zn * zf / (zn - zf);
    return r;
}

D3DMATRIX toD3D(const Matrix& a)
{
    D3DMATRIX r;
    std::memcpy(r.m, a.m, sizeof r.m);
    return r;
}

// [SECTION] The scene

struct SceneVertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(SceneVertex) == 24);
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Scene {
public:
    Scene()
        : color_bits_(static_cast<std::size_t>(kWidth) * kHeight), depth_bits_(static_cast<std::size_t>(kWidth) * kHeight),
          texels_(256 * 256)
    {
        color_ = {D3DFMT_A8R8G8B8, kWidth, kHeight, kWidth * 4, reinterpret_cast<BYTE*>(color_bits_.data())};
        depth_ = {D3DFMT_D16, kWidth, kHeight, kWidth * 2, reinterpret_cast<BYTE*>(depth_bits_.data())};
        // Blocks of 32 x 32 texels in varied colours, with a darker seam.
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                DWORD block = static_cast<DWORD>((x / 32) * 37 + (y / 32) * 91);
                bool seam = x % 32 == 0 || y % 32 == 0;
                DWORD r = (block * 53) & 0xFF, g = (block * 97) & 0xFF, b = (block * 29) & 0xFF;
                if (seam)
                    r /= 2, g /= 2, b /= 2;
                texels_[static_cast<std::size_t>(y * 256 + x)] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        texture_.format = D3DFMT_A8R8G8B8;
        texture_.levels.push_back({D3DFMT_A8R8G8B8, 256, 256, 1024, reinterpret_cast<BYTE*>(texels_.data())});

        setDefaultPipelineState(&state_, true, {0, 0, kWidth, kHeight, 0.0f, 1.0f});
        state_.render[D3DRS_CULLMODE] = D3DCULL_NONE;
        state_.fvf = kSceneFvf;
        // projection = T1 x Pm x base, base = OrthoRH(2, 2, -1, 1)
        projection_ = multiply(multiply(translation(0, 0, -1), perspectiveRH(0.002f, 0.002f, 0.001f, 10.0f)),
                               orthoRH(2, 2, -1, 1));

        for (int i = 0; i < 98; ++i) {
            double theta = (4.0 * i * 3.1415) / 196.0;
            double c = std::cos(theta), s = std::sin(theta);
            ring_.push_back({static_cast<float>(0.5 * c), static_cast<float>(0.5 * s), 0, 0xFFFFFFFF, 0, 0});
            ring_.push_back({static_cast<float>(0.7 * c), static_cast<float>(0.7 * s), 0, 0xFFFFFFFF, 0, 0});
        }
    }

    void render(float angle)
    {
        clearBuffers(color_, &depth_, state_.viewport, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00,
                     1.0f, 0);
        state_.render[D3DRS_FILLMODE] = D3DFILL_SOLID;
        state_.render[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
        state_.render[D3DRS_COLORVERTEX] = TRUE;
        state_.render[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
        state_.render[D3DRS_DITHERENABLE] = FALSE;
        state_.render[D3DRS_SPECULARENABLE] = FALSE;
        state_.render[D3DRS_AMBIENT] = 0xFFFFFFFF;
        state_.render[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_COLOR1;
        state_.projection = toD3D(projection_);

        // The cursor square, under the previous frame's texture at (0, 0).
        Matrix view = translation(-0.2f, -0.2f, -0.2f);
        state_.view = toD3D(view);
        state_.texture = &texture_;
        const SceneVertex cursor[4] = {{-0.1f, -0.1f, 0, 0xFFFFFFFF, 0, 0}, {0.1f, -0.1f, 0, 0xFFFFFFFF, 0, 0},
                                       {-0.1f, 0.1f, 0, 0xFFFFFFFF, 0, 0}, {0.1f, 0.1f, 0, 0xFFFFFFFF, 0, 0}};
        draw(D3DPT_TRIANGLESTRIP, 2, cursor);

        view = multiply(rotationY(angle), view);
        state_.view = toD3D(view);
        const SceneVertex large[4] = {{-1.1f, 0, 0, 0xFFF00FFF, 0, 1}, {0, 1, 0, 0xFFFFFFFF, 0, 0},
                                      {0, -1, 0, 0xFFFFFFFF, 1, 1}, {1.1f, 0, 0, 0xFFFFFFFF, 1, 0}};
        draw(D3DPT_TRIANGLESTRIP, 2, large);

        view = multiply(translation(-0.5f, -0.5f, -0.5f), view);
        state_.view = toD3D(view);
        const SceneVertex small[4] = {{-0.1f, 0, 0, 0xFFF00FFF, 0, 1}, {0, 0.1f, 0, 0xFFFFFFFF, 0, 0},
                                      {0, -0.1f, 0, 0xFFFFFFFF, 1, 1}, {0.1f, 0, 0, 0xFFFFFFFF, 1, 0}};
        draw(D3DPT_TRIANGLESTRIP, 2, small);

        state_.render[D3DRS_FILLMODE] = D3DFILL_WIREFRAME;
        draw(D3DPT_TRIANGLESTRIP, static_cast<UINT>(ring_.size() - 2), ring_.data());
    }

    // Pixels the frame drew over the clear colour.
    long drawnPixels() const
    {
        long n = 0;
        for (DWORD p : color_bits_)
            n += p != 0xFF00FF00 ? 1 : 0;
        return n;
    }

    void fillOnly()
    {
        std::memset(color_bits_.data(), 0x5A, color_bits_.size() * sizeof(DWORD));
        std::memset(depth_bits_.data(), 0xFF, depth_bits_.size() * sizeof(WORD));
        benchmark::DoNotOptimize(color_bits_.data());
        benchmark::DoNotOptimize(depth_bits_.data());
        benchmark::ClobberMemory();
    }

    const DWORD* pixels() const { return color_bits_.data(); }

private:
    void draw(D3DPRIMITIVETYPE type, UINT count, const SceneVertex* vertices)
    {
        if (drawPrimitiveUP(state_, color_, &depth_, type, count, vertices, sizeof(SceneVertex)) != S_OK)
            std::abort();
    }

    std::vector<DWORD> color_bits_;
    std::vector<WORD> depth_bits_;
    std::vector<DWORD> texels_;
    PixelBuffer color_;
    PixelBuffer depth_;
    TextureLevels texture_;
    PipelineState state_;
    Matrix projection_;
    std::vector<SceneVertex> ring_;
};

float turnAngle(int step) { return 6.2831853f * static_cast<float>(step) / kTurnSteps; }

void BM_FirstFrame(benchmark::State& state)
{
    Scene scene;
    scene.render(0.0f);
    long pixels = scene.drawnPixels();
    for (auto _ : state) {
        scene.render(0.0f);
        benchmark::DoNotOptimize(scene.pixels());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_px"] = static_cast<double>(pixels);
    state.counters["s_per_px"] = benchmark::Counter(static_cast<double>(pixels),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_TurningFrames(benchmark::State& state)
{
    Scene scene;
    double pixels = 0;
    for (int k = 0; k < kTurnSteps; ++k) {
        scene.render(turnAngle(k));
        pixels += static_cast<double>(scene.drawnPixels());
    }
    pixels /= kTurnSteps;
    int step = 0;
    for (auto _ : state) {
        scene.render(turnAngle(step));
        step = (step + 1) % kTurnSteps;
        benchmark::DoNotOptimize(scene.pixels());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_px"] = pixels;
    state.counters["s_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuffersOnly(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.fillOnly();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FirstFrame)->Name("frame/first")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurningFrames)->Name("frame/turning")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuffersOnly)->Name("buffers_only")->Unit(benchmark::kMicrosecond);

// Keeps each case's time per frame and prints the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
                continue;
            Entry& e = entries_[run.run_name.function_name];
            e.seconds = run.GetAdjustedRealTime() * 1e-6;  // reported in microseconds
            auto pixels = run.counters.find("drawn_px");
            e.pixels = pixels != run.counters.end() ? pixels->second.value : 0.0;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto peer = entries_.find("buffers_only");
        std::printf("\n%-16s %10s %10s %12s %16s\n", "", "frame us", "frames/s", "ns/drawn px", "over buffers_only");
        for (const auto& [name, e] : entries_) {
            std::printf("%-16s %10.1f %10.0f", name.c_str(), e.seconds * 1e6, 1.0 / e.seconds);
            if (e.pixels > 0)
                std::printf(" %12.2f", e.seconds * 1e9 / e.pixels);
            else
                std::printf(" %12s", "-");
            if (peer != entries_.end())
                std::printf(" %16.2f", e.seconds / peer->second.seconds);
            std::printf("\n");
        }
    }

private:
    struct Entry {
        double seconds = 0;
        double pixels = 0;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
