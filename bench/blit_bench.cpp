// The blitter's resampling paths beside stb_image_resize doing the nearest
// equivalent work on the same 8-bit RGBA image in the same run. Cases are
// "<resize>/<variant>":
//
//   tent    1920 x 1080 -> 2048 x 1024, ours D3DX_FILTER_TRIANGLE | DITHER,
//           stb's triangle filter
//   linear  the same sizes, ours D3DX_FILTER_LINEAR, stb's triangle filter
//           (which is bilinear when enlarging)
//   box     2048 x 2048 -> 1024 x 1024, ours D3DX_FILTER_BOX, stb's box filter
//
// After the run a table gives source megapixels per second and our time over
// stb's (below 1: we are faster).
//
// Beside them, same-size conversions of a 1920 x 1080 image through Blt on one
// thread, each next to a memcpy of as many bytes as it writes:
// "<from>-<to>[-dither]/quillon" and ".../memcpy". The second table gives the
// bytes written per second and the conversion's share of memcpy's rate
// (the aim is at least 0.5).
#include "base/parallel_for.h"
#include "case_times.h"
#include "pixel/blitter.h"

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// One resampling case: the source and target sizes in pixels, our filter flags, and the
// stb_image_resize filter run against them.
struct Resize {
    const char* name;
    UINT sw, sh, dw, dh;
    DWORD filter;
    stbir_filter stbFilter;
};

const Resize kResizes[] = {
    {"tent", 1920, 1080, 2048, 1024, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, STBIR_FILTER_TRIANGLE},
    {"linear", 1920, 1080, 2048, 1024, D3DX_FILTER_LINEAR, STBIR_FILTER_TRIANGLE},
    {"box", 2048, 2048, 1024, 1024, D3DX_FILTER_BOX, STBIR_FILTER_BOX},
};

// Smooth gradients with a little noise, like a photograph: A8R8G8B8 bytes.
std::vector<BYTE> photoLike(UINT w, UINT h)
{
    // Four bytes a pixel with no row padding, e.g. 1920 x 1080 gives 8,294,400 bytes.
    std::vector<BYTE> bytes(static_cast<std::size_t>(w) * h * 4);
    // A fixed seed gives the same image on every call, so ours and stb's work on identical pixels.
    std::mt19937 rng(5);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            BYTE* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            // rng() % 9 ranges from 0 to 8, so the noise runs from -4 to +4 and is shared by the
            // pixel's three colour channels.
            const int noise = static_cast<int>(rng() % 9) - 4;
            // The clamp keeps a gradient near 0 or 1 plus noise inside a byte, e.g. 1.0 * 255 + 4
            // = 259 becomes 255.
            auto channel = [&](double t) { return static_cast<BYTE>(std::clamp(t * 255.0 + noise, 0.0, 255.0)); };
            // In A8R8G8B8's byte order the first byte is blue, then green, red and alpha; stb
            // treats the four bytes as plain channels, so the order does not change its work.
            p[0] = channel(0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v));
            p[1] = channel(v);
            p[2] = channel(u * v);
            p[3] = 255;
        }
    }
    return bytes;
}

ImageRegion regionOf(std::vector<BYTE>& bytes, UINT w, UINT h)
{
    // D3DBOX runs left, top, right, bottom, front, back, so this covers the whole image as one
    // slice of depth 1.
    const D3DBOX whole = {0, 0, w, h, 0, 1};
    // Passes w * 4 and w * 4 * h, one row's and one whole image's bytes, e.g. 7,680 and 8,294,400
    // for 1920 x 1080.
    return describePixels(bytes.data(), D3DFMT_A8R8G8B8, w * 4, w * 4 * h, whole, whole);
}

void setRate(benchmark::State& state, const Resize& r)
{
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time, giving source megapixels per second; 1920 x 1080 counts 2.0736 a run.
    state.counters["Mpix/s"] =
        benchmark::Counter(static_cast<double>(r.sw) * r.sh / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State& state, Resize r)
{
    std::vector<BYTE> source = photoLike(r.sw, r.sh);
    std::vector<BYTE> target(static_cast<std::size_t>(r.dw) * r.dh * 4);
    // The regions and the Blitter are made anew each iteration, so their setup is timed along with
    // the resampling.
    for (auto _ : state) {
        ImageRegion from = regionOf(source, r.sw, r.sh);
        ImageRegion to = regionOf(target, r.dw, r.dh);
        Blitter blitter;
        // Anything but S_OK, S_FALSE included, marks the case as failed and leaves without setting
        // its rate.
        if (blitter.Blt(to, from, r.filter) != S_OK) {
            state.SkipWithError("Blt failed");
            return;
        }
        // DoNotOptimize and ClobberMemory make the compiler treat the target as read, so the
        // writes into it cannot be dropped.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setRate(state, r);
}

void stb(benchmark::State& state, Resize r)
{
    std::vector<BYTE> source = photoLike(r.sw, r.sh);
    std::vector<BYTE> target(static_cast<std::size_t>(r.dw) * r.dh * 4);
    for (auto _ : state) {
        // Four channels with none of them alpha, no flags, clamped edges and a linear colour
        // space, so stb neither weights by alpha nor converts from sRGB.
        const int ok = stbir_resize_uint8_generic(
            source.data(), static_cast<int>(r.sw), static_cast<int>(r.sh), static_cast<int>(r.sw * 4), target.data(),
            static_cast<int>(r.dw), static_cast<int>(r.dh), static_cast<int>(r.dw * 4), 4, STBIR_ALPHA_CHANNEL_NONE, 0,
            STBIR_EDGE_CLAMP, r.stbFilter, STBIR_COLORSPACE_LINEAR, nullptr);
        if (!ok) {
            state.SkipWithError("stbir failed");
            return;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setRate(state, r);
}

// [SECTION] Same-size conversions

struct Conversion {
    // The case name, then each format beside its bytes per pixel, which size the buffers and the
    // matching memcpy; filter is what Blt gets.
    const char* name;
    D3DFORMAT from;
    UINT fromBytes;
    D3DFORMAT to;
    UINT toBytes;
    DWORD filter;
};

constexpr UINT kWidth = 1920, kHeight = 1080;
// Same size and no filtering, with dithering requested for targets narrower than the source.
constexpr DWORD kDither = D3DX_FILTER_NONE | D3DX_FILTER_DITHER;

const Conversion kConversions[] = {
    {"A8R8G8B8-X8R8G8B8", D3DFMT_A8R8G8B8, 4, D3DFMT_X8R8G8B8, 4, D3DX_FILTER_NONE},
    {"X8R8G8B8-A8R8G8B8", D3DFMT_X8R8G8B8, 4, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"A8R8G8B8-A8B8G8R8", D3DFMT_A8R8G8B8, 4, D3DFMT_A8B8G8R8, 4, D3DX_FILTER_NONE},
    {"A8B8G8R8-A8R8G8B8", D3DFMT_A8B8G8R8, 4, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"R8G8B8-X8R8G8B8", D3DFMT_R8G8B8, 3, D3DFMT_X8R8G8B8, 4, D3DX_FILTER_NONE},
    {"R8G8B8-A8R8G8B8", D3DFMT_R8G8B8, 3, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"L8-A8R8G8B8", D3DFMT_L8, 1, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"A8L8-A8R8G8B8", D3DFMT_A8L8, 2, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"P8-A8R8G8B8", D3DFMT_P8, 1, D3DFMT_A8R8G8B8, 4, D3DX_FILTER_NONE},
    {"X8R8G8B8-R5G6B5", D3DFMT_X8R8G8B8, 4, D3DFMT_R5G6B5, 2, D3DX_FILTER_NONE},
    {"X8R8G8B8-R5G6B5-dither", D3DFMT_X8R8G8B8, 4, D3DFMT_R5G6B5, 2, kDither},
    {"A8R8G8B8-R5G6B5", D3DFMT_A8R8G8B8, 4, D3DFMT_R5G6B5, 2, D3DX_FILTER_NONE},
    {"A8R8G8B8-R5G6B5-dither", D3DFMT_A8R8G8B8, 4, D3DFMT_R5G6B5, 2, kDither},
    {"X8R8G8B8-A1R5G5B5", D3DFMT_X8R8G8B8, 4, D3DFMT_A1R5G5B5, 2, D3DX_FILTER_NONE},
    {"X8R8G8B8-A1R5G5B5-dither", D3DFMT_X8R8G8B8, 4, D3DFMT_A1R5G5B5, 2, kDither},
    {"A8R8G8B8-A1R5G5B5", D3DFMT_A8R8G8B8, 4, D3DFMT_A1R5G5B5, 2, D3DX_FILTER_NONE},
    {"A8R8G8B8-A1R5G5B5-dither", D3DFMT_A8R8G8B8, 4, D3DFMT_A1R5G5B5, 2, kDither},
    {"X8R8G8B8-A4R4G4B4", D3DFMT_X8R8G8B8, 4, D3DFMT_A4R4G4B4, 2, D3DX_FILTER_NONE},
    {"X8R8G8B8-A4R4G4B4-dither", D3DFMT_X8R8G8B8, 4, D3DFMT_A4R4G4B4, 2, kDither},
    {"A8R8G8B8-A4R4G4B4", D3DFMT_A8R8G8B8, 4, D3DFMT_A4R4G4B4, 2, D3DX_FILTER_NONE},
    {"A8R8G8B8-A4R4G4B4-dither", D3DFMT_A8R8G8B8, 4, D3DFMT_A4R4G4B4, 2, kDither},
};

// The bytes one conversion writes, e.g. 1920 x 1080 x 2 = 4,147,200 for a 16-bit target.
std::size_t destinationBytes(const Conversion& c) { return static_cast<std::size_t>(kWidth) * kHeight * c.toBytes; }

// Random bytes; a P8 source gets a random palette, alpha included.
void convert(benchmark::State& state, Conversion c)
{
    // A fixed seed keeps the source and the palette the same across runs.
    std::mt19937 rng(11);
    std::vector<BYTE> source(static_cast<std::size_t>(kWidth) * kHeight * c.fromBytes);
    for (BYTE& b : source)
        b = static_cast<BYTE>(rng());
    // The palette is filled for every case but handed to describePixels only when the source is
    // P8.
    PALETTEENTRY palette[256];
    for (PALETTEENTRY& e : palette)
        e = PALETTEENTRY{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()),
                         static_cast<BYTE>(rng())};
    std::vector<BYTE> target(destinationBytes(c));
    const D3DBOX whole = {0, 0, kWidth, kHeight, 0, 1};
    // One thread, so the rate compares with a single-threaded memcpy; setParallelThreads(0) after
    // the loop restores the default for later cases.
    setParallelThreads(1);
    for (auto _ : state) {
        ImageRegion from = describePixels(source.data(), c.from, kWidth * c.fromBytes, 0, whole, whole,
                                          c.from == D3DFMT_P8 ? palette : nullptr);
        ImageRegion to = describePixels(target.data(), c.to, kWidth * c.toBytes, 0, whole, whole);
        Blitter blitter;
        if (blitter.Blt(to, from, c.filter) != S_OK) {
            state.SkipWithError("Blt failed");
            // break rather than return, so the thread count below is still restored.
            break;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setParallelThreads(0);
    // Counted in destination bytes, matching what copyBytes counts for the same case.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * destinationBytes(c)));
}

// Copies exactly the bytes the matching conversion writes, so the two rates compare byte for byte.
void copyBytes(benchmark::State& state, Conversion c)
{
    std::vector<BYTE> source(destinationBytes(c), 0x5A);
    std::vector<BYTE> target(destinationBytes(c));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * destinationBytes(c)));
}

class RatioReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        std::printf("\nSource megapixels per second, and our time over stb_image_resize's\n");
        std::printf("%-10s %10s %10s %9s\n", "", "ours", "stb", "ours/stb");
        for (const Resize& r : kResizes) {
            auto it = times.find(r.name);
            // A case left out by --benchmark_filter has no entry and gets no row.
            if (it == times.end())
                continue;
            const double mine = timeOf(it->second, "quillon"), theirs = timeOf(it->second, "stb");
            // Megapixels over milliseconds, times 1e3, gives a rate per second, e.g. 2.0736 Mpix
            // in 10 ms is 207.4; a missing time prints 0.
            auto rate = [&](double t) { return t > 0 ? static_cast<double>(r.sw) * r.sh / 1e6 / t * 1e3 : 0.0; };
            std::printf("%-10s %10.1f %10.1f %9.2f\n", r.name, rate(mine), rate(theirs),
                        theirs > 0 ? mine / theirs : 0.0);
        }
        std::printf("\nBytes written per second (GB/s) on one thread, and ours over memcpy's\n");
        std::printf("%-26s %8s %8s %8s\n", "", "ours", "memcpy", "ratio");
        for (const Conversion& c : kConversions) {
            auto it = times.find(c.name);
            if (it == times.end())
                continue;
            const double mine = timeOf(it->second, "quillon"), copied = timeOf(it->second, "memcpy");
            auto rate = [&](double t) {
                // Bytes over 1e9 per millisecond, times 1e3, gives GB/s, e.g. 8,294,400 bytes in 2
                // ms is 4.15.
                return t > 0 ? static_cast<double>(destinationBytes(c)) / 1e9 / t * 1e3 : 0.0;
            };
            // memcpy's time over ours is our rate as a share of memcpy's, e.g. 1 ms against 2 ms
            // gives 0.5.
            std::printf("%-26s %8.2f %8.2f %8.2f\n", c.name, rate(mine), rate(copied), mine > 0 ? copied / mine : 0.0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (const Resize& r : kResizes) {
        const std::string name = r.name;
        // The reporter splits names at the slash into operation and variant, so "tent/quillon" and
        // "tent/stb" land in one row.
        benchmark::RegisterBenchmark((name + "/quillon").c_str(), ours, r)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/stb").c_str(), stb, r)->Unit(benchmark::kMillisecond);
    }
    for (const Conversion& c : kConversions) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark((name + "/quillon").c_str(), convert, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), copyBytes, c)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The reporter keeps every case's time and prints the two tables when the run ends.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
