// The PNG reader beside libpng's own simplified reader, libspng and stb_image
// decoding the same bytes, in the same run. Cases are "<file>/<variant>":
//
//   2560x1600_rgb    a photograph saved as 8-bit RGB
//   2560x1600_rgba   the same with a soft alpha channel, 8-bit RGBA
//   2048x2048_rgb    a square photograph, 8-bit RGB, for texture creation
//
//   ours      our reader alone: DecodedImage::Load with the pixels (B, G, R
//             and alpha or 0xFF, the X8R8G8B8 or A8R8G8B8 layout)
//   libpng    png_image_finish_read into the same B, G, R, A layout
//   spng      spng_decode_image into R, G, B, A (the nearest it offers)
//   stb       stbi_load_from_memory into R, G, B, A
//   create    D3DXCreateTextureFromFileInMemory on a headless device: the
//             whole road to a managed mip-mapped texture
//
// Every variant ends with a fresh image of its own, as a reader's caller
// gets, so each pays for its allocation. After the run a table gives each
// time in milliseconds, each decode over libpng's, and create over ours.

#include "case_times.h"
#include "testing/photo.h"
#include "testing/png_writer.h"
#include "texture/decoded_image.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG

#include <stb/stb_image.h>

// After stb_image, whose loop it holds.
#include "decode_cases.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
    const char* name;
    int width, height, channels;
};

const Picture kPictures[] = {
    {"2560x1600_rgb", 2560, 1600, 3}, {"2560x1600_rgba", 2560, 1600, 4}, {"2048x2048_rgb", 2048, 2048, 3}};

Bytes photoPng(const Picture& p)
{
    return writePng(p.width, p.height, p.channels, photoSamples(p.width, p.height, p.channels).data());
}

const Bytes& fileFor(const Picture& p)
{
    static const Bytes files[] = {photoPng(kPictures[0]), photoPng(kPictures[1]), photoPng(kPictures[2])};
    return files[&p - kPictures];
}

// Our reader's pixels, packed, and the size; empty when it refuses.
Bytes decodeOurs(const Bytes& file)
{
    DecodedImage image;
    if (image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, true) != S_OK)
        return {};
    const auto* first = static_cast<const std::uint8_t*>(image.pixels);
    return Bytes(first, first + static_cast<std::size_t>(image.rowPitch) * image.height);
}

// libpng's decode into B, G, R, A, packed; empty when it refuses.
bool decodeLibpng(const Bytes& file, std::uint8_t* out, std::size_t out_size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    if (PNG_IMAGE_SIZE(image) > out_size || !png_image_finish_read(&image, nullptr, out, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

void ours(benchmark::State& state, const Picture* p) { decodeWithOurs(state, fileFor(*p)); }

void libpng(benchmark::State& state, const Picture* p)
{
    const Bytes& file = fileFor(*p);
    const std::size_t size = static_cast<std::size_t>(p->width) * p->height * 4;
    for (auto _ : state) {
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (!decodeLibpng(file, pixels.get(), size)) {
            state.SkipWithError("libpng refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

void spng(benchmark::State& state, const Picture* p)
{
    const Bytes& file = fileFor(*p);
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        std::size_t size = 0;
        if (ctx == nullptr || spng_set_png_buffer(ctx, file.data(), file.size()) != 0 ||
            spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) != 0) {
            spng_ctx_free(ctx);
            state.SkipWithError("libspng refused the file");
            return;
        }
        // SPNG_FMT_RGBA8 writes R, G, B, A: the bytes ours and libpng give,
        // with red and blue swapped, at the same cost.
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        const int error = spng_decode_image(ctx, pixels.get(), size, SPNG_FMT_RGBA8, 0);
        spng_ctx_free(ctx);
        if (error != 0) {
            state.SkipWithError("libspng refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

void stb(benchmark::State& state, const Picture* p) { decodeWithStb(state, fileFor(*p)); }

void create(benchmark::State& state, const Picture* p) { createWithOurs(state, fileFor(*p)); }

// A benchmark of the wrong pixels measures nothing: ours and libpng must
// agree on every byte of every file before anything is timed.
bool oursMatchesLibpng()
{
    for (const Picture& p : kPictures) {
        const Bytes& file = fileFor(p);
        const Bytes mine = decodeOurs(file);
        Bytes theirs(static_cast<std::size_t>(p.width) * p.height * 4);
        if (file.empty() || !decodeLibpng(file, theirs.data(), theirs.size()) || mine != theirs) {
            std::fprintf(stderr, "%s: our reader's pixels differ from libpng's\n", p.name);
            return false;
        }
    }
    return true;
}

class TimesReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        std::printf("\nMilliseconds per file, each decode over libpng's, and create over ours\n");
        std::printf("%-15s %8s %8s %8s %8s %8s %12s %12s %10s %12s\n", "", "ours", "libpng", "spng", "stb", "create",
                    "ours/libpng", "spng/libpng", "stb/libpng", "create/ours");
        auto cell = [](double t) {
            char text[16] = "-";
            if (t > 0)
                std::snprintf(text, sizeof text, "%.1f", t);
            return std::string(text);
        };
        auto ratio = [](double a, double b) {
            char text[16] = "-";
            if (a > 0 && b > 0)
                std::snprintf(text, sizeof text, "%.2f", a / b);
            return std::string(text);
        };
        for (const auto& [file, by_variant] : times) {
            const double mine = timeOf(by_variant, "ours"), peer = timeOf(by_variant, "libpng"),
                         s = timeOf(by_variant, "spng"), b = timeOf(by_variant, "stb"),
                         whole = timeOf(by_variant, "create");
            std::printf("%-15s %8s %8s %8s %8s %8s %12s %12s %10s %12s\n", file.c_str(), cell(mine).c_str(),
                        cell(peer).c_str(), cell(s).c_str(), cell(b).c_str(), cell(whole).c_str(),
                        ratio(mine, peer).c_str(), ratio(s, peer).c_str(), ratio(b, peer).c_str(),
                        ratio(whole, mine).c_str());
        }
        std::printf("Targets: ours/libpng at most 1.10; create/ours at most 1.30\n");
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (const Picture& p : kPictures) {
        const std::string name = p.name;
        const bool square = p.width == p.height;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, &p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/libpng").c_str(), libpng, &p)->Unit(benchmark::kMillisecond);
        if (square) {
            benchmark::RegisterBenchmark((name + "/create").c_str(), create, &p)->Unit(benchmark::kMillisecond);
            continue;
        }
        benchmark::RegisterBenchmark((name + "/spng").c_str(), spng, &p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/stb").c_str(), stb, &p)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (!oursMatchesLibpng())
        return 1;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
