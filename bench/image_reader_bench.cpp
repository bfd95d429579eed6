// The bitmap and TGA readers beside stb_image loading the same bytes, in the
// same run. Cases are "<file>/<variant>", each file a 4096 x 4096 picture:
//
//   bmp24     24-bit bitmap stored bottom row first (the usual layout)
//   bmp32     32-bit bitmap stored top row first
//   tga       run-length encoded 32-bit TGA stored bottom row first
//
//   reader    our reader alone: DecodedImage::Load with the pixels
//   load      D3DXLoadSurfaceFromFileInMemory into an A8R8G8B8 surface
//   stb       the peer: stbi_load_from_memory into RGBA bytes
//
// After the run a table gives each time in milliseconds and the two ratios
// to stb_image.
#include <d3dx/surface_load.h>

#include "case_times.h"
#include "platform/win32/com_ref.h"
#include "testing/headless_device.h"
#include "testing/little_endian.h"
#include "texture/decoded_image.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA

#include <stb/stb_image.h>

// After stb_image, whose loop it holds.
#include "decode_cases.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace {

constexpr int kSide = 4096;
using Bytes = std::vector<std::uint8_t>;

// Flat regions with edges and a noisy band, as a drawing or a screenshot
// has: run-length coding finds runs, but not everywhere. B, G, R, A.
std::vector<std::uint32_t> picture()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSide) * kSide);
    std::mt19937 rng(5);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint32_t b = static_cast<std::uint32_t>((x / 256) * 16), g = static_cast<std::uint32_t>((y / 128) * 8);
            std::uint32_t r = static_cast<std::uint32_t>(((x + y) / 512) * 32);
            if (y % 1024 < 256)
                b ^= rng() & 0x1F;
            pixels[static_cast<std::size_t>(y) * kSide + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

Bytes bitmapFile(const std::vector<std::uint32_t>& pixels, int bits)
{
    const std::uint32_t pitch = (kSide * (bits / 8) + 3u) & ~3u;
    Bytes file = {'B', 'M'};
    put32(file, 14 + 40 + pitch * kSide);
    put32(file, 0);
    put32(file, 14 + 40);
    put32(file, 40);
    put32(file, kSide);
    put32(file, bits == 24 ? kSide : static_cast<std::uint32_t>(-kSide));
    put16(file, 1);
    put16(file, static_cast<std::uint32_t>(bits));
    for (int i = 0; i < 6; ++i)
        put32(file, 0);
    for (int row = 0; row < kSide; ++row) {
        // Bottom-up files store the last row first.
        const int y = bits == 24 ? kSide - 1 - row : row;
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * kSide + x];
            for (int c = 0; c < bits / 8; ++c)
                file.push_back(static_cast<std::uint8_t>(p >> (8 * c)));
        }
        file.resize(file.size() + (pitch - kSide * (bits / 8)), 0);
    }
    return file;
}

// Run-length packets of up to 128 pixels, within rows, bottom row first.
Bytes tgaFile(const std::vector<std::uint32_t>& pixels)
{
    Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(file, kSide);
    put16(file, kSide);
    file.push_back(32);
    file.push_back(8); // bottom row first, 8 alpha bits
    auto put_pixel = [&](std::uint32_t p) { put32(file, p); };
    for (int y = kSide - 1; y >= 0; --y) {
        const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * kSide];
        int x = 0;
        while (x < kSide) {
            int run = 1;
            while (x + run < kSide && run < 128 && row[x + run] == row[x])
                ++run;
            if (run > 1) {
                file.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                put_pixel(row[x]);
                x += run;
                continue;
            }
            int raw = 1;
            while (x + raw < kSide && raw < 128 && row[x + raw] != row[x + raw - 1])
                ++raw;
            file.push_back(static_cast<std::uint8_t>(raw - 1));
            for (int i = 0; i < raw; ++i)
                put_pixel(row[x + i]);
            x += raw;
        }
    }
    return file;
}

const Bytes& fileFor(const std::string& name)
{
    static const std::vector<std::uint32_t> pixels = picture();
    static const Bytes bmp24 = bitmapFile(pixels, 24), bmp32 = bitmapFile(pixels, 32), tga = tgaFile(pixels);
    return name == "bmp24" ? bmp24 : name == "bmp32" ? bmp32 : tga;
}

void reader(benchmark::State& state, std::string name) { decodeWithOurs(state, fileFor(name)); }

void load(benchmark::State& state, std::string name)
{
    const Bytes& file = fileFor(name);
    ComRef<IDirect3DDevice9> device = makeHeadlessDevice();
    ComRef<IDirect3DSurface9> surface;
    if (!device || FAILED(device->CreateOffscreenPlainSurface(kSide, kSide, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                              surface.put(), nullptr))) {
        state.SkipWithError("no surface");
        return;
    }
    for (auto _ : state) {
        if (D3DXLoadSurfaceFromFileInMemory(surface.get(), nullptr, nullptr, file.data(),
                                            static_cast<UINT>(file.size()), nullptr, D3DX_FILTER_NONE, 0,
                                            nullptr) != S_OK) {
            state.SkipWithError("the load failed");
            return;
        }
    }
}

void stb(benchmark::State& state, std::string name) { decodeWithStb(state, fileFor(name)); }

class TimesReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        std::printf("\nMilliseconds per 4096 x 4096 file, and ours over stb_image's\n");
        std::printf("%-8s %9s %9s %9s %11s %9s\n", "", "reader", "load", "stb", "reader/stb", "load/stb");
        for (const auto& [file, by_variant] : times) {
            const double ours = timeOf(by_variant, "reader"), whole = timeOf(by_variant, "load"),
                         peer = timeOf(by_variant, "stb");
            std::printf("%-8s %9.1f %9.1f %9.1f %11.2f %9.2f\n", file.c_str(), ours, whole, peer,
                        peer > 0 ? ours / peer : 0.0, peer > 0 ? whole / peer : 0.0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"bmp24", "bmp32", "tga"}) {
        const std::string file = name;
        benchmark::RegisterBenchmark((file + "/reader").c_str(), reader, file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((file + "/load").c_str(), load, file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((file + "/stb").c_str(), stb, file)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
