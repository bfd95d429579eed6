// The pixel codecs over a 2048 x 2048 region (16 MB of A8R8G8B8, past any
// cache), beside a memcpy of the same source bytes in the same run: the least
// any pass over the image can cost. Each case is "<format>/<variant>":
//
//   decode   DecodeRow of every row into one reused row of D3DXCOLOR
//   encode   EncodeRow of every row from one decoded row (R5G6B5 dithered)
//   memcpy   the peer: the region's stored bytes copied row by row
//
// After the run a table gives megapixels per second and our time over
// memcpy's (above 1: slower than copying the bytes).
#include "case_times.h"
#include "pixel/pixel_codec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace {

constexpr UINT kSide = 2048;
constexpr double kMegapixels = static_cast<double>(kSide) * kSide / 1e6;

struct Case {
    const char* name;
    D3DFORMAT format;
    UINT bytesPerPixel;
    bool dither;
};

const Case kCases[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, false},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, false},
    {"R8G8B8", D3DFMT_R8G8B8, 3, false},
    {"R5G6B5_dither", D3DFMT_R5G6B5, 2, true},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, false},
    {"L8", D3DFMT_L8, 1, false},
    {"A16B16G16R16F", D3DFMT_A16B16G16R16F, 8, false},
};

// Random stored bytes, except that float formats get values in [0, 1]
// (halves with a zero sign and exponent below 15) so no case runs on
// unusual numbers.
std::vector<BYTE> randomImage(const Case& c)
{
    std::vector<BYTE> bytes(static_cast<std::size_t>(kSide) * kSide * c.bytesPerPixel);
    std::mt19937 rng(7);
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(rng());
    if (c.format == D3DFMT_A16B16G16R16F) {
        for (std::size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] &= 0x3B;
    }
    return bytes;
}

ImageRegion regionOf(const Case& c, std::vector<BYTE>& bytes)
{
    const D3DBOX whole = {0, 0, kSide, kSide, 0, 1};
    const UINT row_pitch = kSide * c.bytesPerPixel;
    ImageRegion region = describePixels(bytes.data(), c.format, row_pitch, row_pitch * kSide, whole, whole);
    region.dither = c.dither;
    return region;
}

// Every case's format has a codec; a missing one is a broken build.
PixelCodecPtr makeCodec(const ImageRegion& region)
{
    PixelCodecPtr codec;
    if (CreatePixelCodec(region, codec) != S_OK)
        std::abort();
    return codec;
}

void setRate(benchmark::State& state)
{
    state.counters["Mpix/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeCase(benchmark::State& state, Case c)
{
    std::vector<BYTE> bytes = randomImage(c);
    PixelCodecPtr codec = makeCodec(regionOf(c, bytes));
    std::vector<D3DXCOLOR> row(kSide);
    for (auto _ : state) {
        for (UINT y = 0; y < kSide; ++y) {
            codec->DecodeRow(y, 0, row.data());
            benchmark::DoNotOptimize(row.data());
        }
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void encodeCase(benchmark::State& state, Case c)
{
    std::vector<BYTE> source = randomImage(c);
    PixelCodecPtr decoder = makeCodec(regionOf(c, source));
    std::vector<D3DXCOLOR> row(kSide);
    decoder->DecodeRow(0, 0, row.data());
    std::vector<BYTE> bytes(source.size());
    PixelCodecPtr codec = makeCodec(regionOf(c, bytes));
    if (codec->ConvertFrom(*decoder) != S_OK) {
        state.SkipWithError("ConvertFrom failed");
        return;
    }
    for (auto _ : state) {
        for (UINT y = 0; y < kSide; ++y)
            codec->EncodeRow(y, 0, row.data());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void memcpyCase(benchmark::State& state, Case c)
{
    std::vector<BYTE> source = randomImage(c);
    std::vector<BYTE> target(source.size());
    const std::size_t row_bytes = static_cast<std::size_t>(kSide) * c.bytesPerPixel;
    for (auto _ : state) {
        for (UINT y = 0; y < kSide; ++y)
            std::memcpy(&target[y * row_bytes], &source[y * row_bytes], row_bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}

class RatioReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        std::printf("\nMegapixels per second, and our time over memcpy's of the same bytes\n");
        std::printf("%-16s %10s %10s %10s %9s %9s %9s\n", "", "decode", "encode", "memcpy", "dec/cpy", "enc/cpy",
                    "both/cpy");
        for (const auto& [format, by_variant] : times) {
            // Adjusted times are in the cases' unit, milliseconds.
            auto rate = [&](double t) { return t > 0 ? kMegapixels / t * 1e3 : 0.0; };
            const double decode = timeOf(by_variant, "decode"), encode = timeOf(by_variant, "encode");
            const double copy = timeOf(by_variant, "memcpy");
            auto ratio = [&](double t) { return copy > 0 ? t / copy : 0.0; };
            std::printf("%-16s %10.1f %10.1f %10.1f %9.2f %9.2f %9.2f\n", format.c_str(), rate(decode), rate(encode),
                        rate(copy), ratio(decode), ratio(encode), ratio(decode + encode));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark((name + "/decode").c_str(), decodeCase, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/encode").c_str(), encodeCase, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), memcpyCase, c)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
