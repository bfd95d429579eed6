// Texture creation from a JPEG in memory beside libjpeg-turbo decoding the
// same file alone, in the same run. Cases are "<image>/<variant>":
//
//   create    D3DXCreateTextureFromFileInMemory, the whole road to a managed
//             mip-mapped texture
//   libjpeg   the peer: jpeg_read_scanlines of the file into RGB rows
//   decode    our reader alone (DecodedImage::Load)
//   level0    the blit of the decoded image into level 0 (a copy when the
//             sizes match, the tent filter otherwise)
//   mips      D3DXFilterTexture of the finished level 0 (box halvings)
//
// After the run a table gives each time in milliseconds and create over
// libjpeg.
#include <d3dx/filter_texture.h>

#include "case_times.h"
#include "decode_cases.h"
#include "pixel/blitter.h"
#include "platform/win32/com_ref.h"
#include "testing/headless_device.h"
#include "testing/jpeg_writer.h"
#include "testing/photo.h"
#include "texture/create_texture.h"
#include "texture/decoded_image.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// One generated photograph to time: the name is the first part of each case's name, and width and
// height give the size of the photo that gets encoded.
struct Picture {
    const char* name;
    int width, height;
};

// One square power-of-two size and one that is not: level0 rounds 2048x2048 up to itself, so its
// blit is a plain copy, while 1920x1080 rounds up to 2048x2048, so it goes through the tent
// filter.
const Picture kPictures[] = {{"2048x2048", 2048, 2048}, {"1920x1080", 1920, 1080}};

// Each case calls this once, outside its timed loop, so encoding the JPEG is never part of a
// measured time.
std::vector<std::uint8_t> photoJpeg(const Picture& p)
{
    return quillon::writeJpeg(p.width, p.height, 3, quillon::photoSamples(p.width, p.height, 3).data(), 90);
}

// Smallest power of two at or above v. For example, 1920 doubles 1, 2, ..., 1024, 2048 and stops
// at 2048, and 0 gives 1.
UINT nextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v)
        p *= 2;
    return p;
}

void create(benchmark::State& state, Picture p) { createWithOurs(state, photoJpeg(p)); }

// The RGB buffer is allocated once and reused, so each iteration times only the scanline decode.
// The width and height it reports are not used.
void libjpeg(benchmark::State& state, Picture p)
{
    const std::vector<std::uint8_t> file = photoJpeg(p);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(p.width) * p.height * 3);
    for (auto _ : state) {
        int width = 0, height = 0;
        quillon::readJpeg(file, rgb, &width, &height);
        benchmark::DoNotOptimize(rgb.data());
    }
}

void decode(benchmark::State& state, Picture p) { decodeWithOurs(state, photoJpeg(p)); }

// The file is decoded once before the loop, so only the blit into the power-of-two X8R8G8B8 target
// is timed. The target pitch is w times 4 bytes, and the slice pitch is 0 because the box is one
// slice deep.
void level0(benchmark::State& state, Picture p)
{
    const std::vector<std::uint8_t> file = photoJpeg(p);
    DecodedImage image;
    image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, TRUE);
    const UINT w = nextPowerOfTwo(image.width), h = nextPowerOfTwo(image.height);
    std::vector<std::uint32_t> target(static_cast<std::size_t>(w) * h);
    for (auto _ : state) {
        const D3DBOX box = {0, 0, w, h, 0, 1};
        ImageRegion to = describePixels(target.data(), D3DFMT_X8R8G8B8, w * 4, 0, box, box);
        ImageRegion from = describePixels(image.pixels, image.format, image.rowPitch, 0, image.box, image.box);
        Blitter blitter;
        blitter.Blt(to, from, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
        benchmark::DoNotOptimize(target.data());
    }
}

// The texture is created once. Each iteration refilters the levels below level 0 from the same
// level 0, so every pass does the same work.
void mips(benchmark::State& state, Picture p)
{
    const std::vector<std::uint8_t> file = photoJpeg(p);
    ComRef<IDirect3DDevice9> device = makeHeadlessDevice();
    ComRef<IDirect3DTexture9> texture;
    D3DXCreateTextureFromFileInMemory(device.get(), file.data(), static_cast<UINT>(file.size()), texture.put());
    for (auto _ : state) {
        if (D3DXFilterTexture(texture.get(), nullptr, 0, D3DX_DEFAULT) != S_OK) {
            state.SkipWithError("filtering failed");
            return;
        }
    }
}

class TimesReporter : public CaseTimesReporter {
protected:
    // Rows come grouped by picture, with each variant's time in milliseconds. The last column
    // prints 0.00 rather than dividing when the libjpeg time is not positive.
    void printSummary(const Times& times) override
    {
        std::printf("\nMilliseconds per image, and our whole creation over libjpeg-turbo's decode alone\n");
        std::printf("%-12s %9s %9s %9s %9s %9s %11s\n", "", "create", "libjpeg", "decode", "level0", "mips",
                    "create/jpeg");
        for (const auto& [picture, by_variant] : times) {
            const double whole = timeOf(by_variant, "create"), peer = timeOf(by_variant, "libjpeg");
            std::printf("%-12s %9.1f %9.1f %9.1f %9.1f %9.1f %11.2f\n", picture.c_str(), whole, peer,
                        timeOf(by_variant, "decode"), timeOf(by_variant, "level0"), timeOf(by_variant, "mips"),
                        peer > 0 ? whole / peer : 0.0);
        }
    }
};

} // namespace

// All five variants for each picture are registered before Initialize, so the command-line filter
// can choose among them. Each Picture is passed by value, and the unit is milliseconds to match
// the table.
int main(int argc, char** argv)
{
    for (const Picture& p : kPictures) {
        const std::string name = p.name;
        benchmark::RegisterBenchmark((name + "/create").c_str(), create, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/libjpeg").c_str(), libjpeg, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/decode").c_str(), decode, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/level0").c_str(), level0, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/mips").c_str(), mips, p)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
