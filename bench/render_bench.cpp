// The application's frame at 1024 x 768, drawn by the application's own
// scene code on a software device with no window, wearing the real
// "Blocks.jpg" (a copy lies beside this executable): a clear, the cursor
// square, the large textured diamond, the small diamond and the wireframe
// ring, then a present. The mouse stays where the program starts it, at
// (0, 0). Beside it a peer that only fills colour and depth buffers of the
// same size (memset of both), the least any frame must cost. After the run:
// frames per second, nanoseconds per drawn pixel and our time over the
// peer's.
//
//   frame/first      the first frame's angle (0)
//   frame/turning    one frame per iteration at 64 angles round the turn, so
//                    the diamond also comes close to the camera
//   buffers_only     the peer
#include "app/frame_capture.h"
#include "app/scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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
constexpr std::uint32_t kClearColour = 0xFF00FF00u;

// The scene set up as a view's first tick would, with no window.
class BenchScene {
public:
    BenchScene()
    {
        if (scene_.InitScene(nullptr, kWidth, kHeight, ExecutableDirectory()) != SceneSetUp::Done ||
            scene_.m_pDevice == nullptr || scene_.m_pTexture == nullptr) {
            std::fprintf(stderr, "render_bench: no device, or no readable \"Blocks.jpg\" beside the executable\n");
            std::exit(1);
        }
    }

    // A frame at the angle; the scene steps the angle afterwards, as every
    // frame does, and the next call sets it again.
    void render(float angle)
    {
        scene_.m_fAngle = angle;
        scene_.RenderFrame();
    }

    // Pixels the last frame drew over the clear colour.
    long drawnPixels() const
    {
        CapturedFrame frame;
        if (!CaptureBackBuffer(scene_.m_pDevice, frame))
            std::abort();
        long n = 0;
        for (std::uint32_t p : frame.pixels)
            n += p != kClearColour ? 1 : 0;
        return n;
    }

private:
    QuillonScene scene_;
};

// Colour and depth buffers of the frame's size, in the frame's formats.
class Buffers {
public:
    Buffers() : colour_(static_cast<std::size_t>(kWidth) * kHeight), depth_(static_cast<std::size_t>(kWidth) * kHeight)
    {}

    void fill()
    {
        std::memset(colour_.data(), 0x5A, colour_.size() * sizeof(std::uint32_t));
        std::memset(depth_.data(), 0xFF, depth_.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(colour_.data());
        benchmark::DoNotOptimize(depth_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<std::uint32_t> colour_;
    std::vector<std::uint16_t> depth_;
};

float turnAngle(int step) { return 6.2831853f * static_cast<float>(step) / kTurnSteps; }

void BM_FirstFrame(benchmark::State& state)
{
    BenchScene scene;
    scene.render(0.0f);
    long pixels = scene.drawnPixels();
    for (auto _ : state)
        scene.render(0.0f);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_px"] = static_cast<double>(pixels);
    state.counters["s_per_px"] = benchmark::Counter(
        static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TurningFrames(benchmark::State& state)
{
    BenchScene scene;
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
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_px"] = pixels;
    state.counters["s_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuffersOnly(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state)
        buffers.fill();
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
            e.seconds = run.GetAdjustedRealTime() * 1e-6; // reported in microseconds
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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
