// DXT1 and DXT5 encoding and decoding of a 1024 x 1024 photograph-like
// picture, beside stb_dxt (normal and high-quality modes) and libsquish
// (range fit and cluster fit) on the same pixels in the same run. Cases are
// "<format>_<operation>/<variant>":
//
//   ours          D3DXLoadSurfaceFromMemory from A8R8G8B8 into a DXT surface
//                 (encode), or D3DXLoadSurfaceFromSurface back (decode), on
//                 one core
//   ours_2cores   the same encode with two cores
//   stb, stb_hq   stb_compress_dxt_block on each block
//   squish_range, squish_cluster
//                 squish::Compress on each block (squish::Decompress to decode)
//
// The peers work a block at a time on one core and pay for gathering each
// block's pixels, as ours pays for reading A8R8G8B8 rows. After the run a
// table gives megapixels per second and each encoder's RGB PSNR against the
// picture, all blocks decoded by libsquish.
#include <d3dx.h>

#include "base/parallel_for.h"
#include "case_times.h"
#include "testing/headless_device.h"
#include "testing/photo.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cstring>
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// Width and height of the picture; a multiple of 4, so it splits into 256 x 256 whole blocks.
constexpr int kSize = 1024;
constexpr double kMegapixels = kSize * kSize / 1e6;

struct Picture {
    std::vector<std::uint8_t> rgba;  // R, G, B, A rows
    std::vector<std::uint32_t> argb; // the same as A8R8G8B8
};

// The picture, opaque for DXT1 and with its soft alpha for DXT5.
const Picture& picture(bool alpha)
{
    // Built once on first use, under C++'s thread-safe static initialisation, and shared by every
    // case and the quality pass.
    static const std::array<Picture, 2> pictures = [] {
        Picture p[2];
        const std::vector<std::uint8_t> samples = photoSamples(kSize, kSize, 4);
        for (int a = 0; a < 2; ++a) {
            p[a].rgba = samples;
            p[a].argb.resize(static_cast<std::size_t>(kSize) * kSize);
            for (std::size_t i = 0; i < p[a].argb.size(); ++i) {
                // The DXT1 copy forces alpha to 255 so its encoders see an opaque picture; the
                // DXT5 copy keeps the sampled alpha.
                if (a == 0)
                    p[a].rgba[4 * i + 3] = 255;
                const std::uint8_t* s = &p[a].rgba[4 * i];
                // Packs R, G, B, A bytes into one A8R8G8B8 word, e.g. R 0x10, G 0x20, B 0x30, A
                // 0xFF gives 0xFF102030.
                p[a].argb[i] = static_cast<std::uint32_t>(s[3]) << 24 | s[0] << 16 | s[1] << 8 | s[2];
            }
        }
        return std::to_array(p);
    }();
    return pictures[alpha ? 1 : 0];
}

// A 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT5, the extra 8 holding alpha.
std::size_t blockBytes(bool dxt5) { return dxt5 ? 16 : 8; }

using BlockEncoder = std::function<void(const std::uint8_t* rgba, std::uint8_t* block)>;

// A peer's blocks of the picture, row of blocks by row of blocks.
void encodeBlocks(const Picture& p, bool dxt5, const BlockEncoder& encoder, std::uint8_t* out)
{
    // One block's 16 pixels, 4 bytes each, row after row as the peers take them.
    std::uint8_t block[64];
    for (int by = 0; by < kSize / 4; ++by) {
        for (int bx = 0; bx < kSize / 4; ++bx) {
            // Each block row is 16 contiguous bytes of the picture, e.g. bx 2, by 1, r 3 starts at
            // pixel 7 * 1024 + 8, byte 28,704.
            for (int r = 0; r < 4; ++r)
                std::memcpy(block + 16 * r, &p.rgba[(static_cast<std::size_t>(4 * by + r) * kSize + 4 * bx) * 4], 16);
            encoder(block, out);
            // Blocks go back to back with no padding, the same packed layout ourBlocks produces
            // from our surface, so psnr reads both alike.
            out += blockBytes(dxt5);
        }
    }
}

struct Peer {
    const char* name;
    BlockEncoder dxt1, dxt5;
};

// stb's third argument asks for alpha, so it is 1 only in the DXT5 encoders; libsquish picks the
// format and its colour fit by flags.
const Peer kPeers[] = {
    {"stb", [](const std::uint8_t* in, std::uint8_t* out) { stb_compress_dxt_block(out, in, 0, STB_DXT_NORMAL); },
     [](const std::uint8_t* in, std::uint8_t* out) { stb_compress_dxt_block(out, in, 1, STB_DXT_NORMAL); }},
    {"stb_hq", [](const std::uint8_t* in, std::uint8_t* out) { stb_compress_dxt_block(out, in, 0, STB_DXT_HIGHQUAL); },
     [](const std::uint8_t* in, std::uint8_t* out) { stb_compress_dxt_block(out, in, 1, STB_DXT_HIGHQUAL); }},
    {"squish_range",
     [](const std::uint8_t* in, std::uint8_t* out) {
         squish::Compress(in, out, squish::kDxt1 | squish::kColourRangeFit);
     },
     [](const std::uint8_t* in, std::uint8_t* out) {
         squish::Compress(in, out, squish::kDxt5 | squish::kColourRangeFit);
     }},
    {"squish_cluster",
     [](const std::uint8_t* in, std::uint8_t* out) {
         squish::Compress(in, out, squish::kDxt1 | squish::kColourClusterFit);
     },
     [](const std::uint8_t* in, std::uint8_t* out) {
         squish::Compress(in, out, squish::kDxt5 | squish::kColourClusterFit);
     }},
};

// Our surfaces on a headless device, made once.
struct Surfaces {
    // Initialised before the constructor body, so the body can check for a device and leave every
    // surface empty without one.
    ComRef<IDirect3DDevice9> device = makeHeadlessDevice();
    ComRef<IDirect3DSurface9> dxt[2], argb;

    Surfaces()
    {
        if (!device)
            return;
        // Results are not checked here; the cases test the surfaces themselves. dxt[0] is DXT1 and
        // dxt[1] DXT5, so dxt[dxt5] picks by the bool.
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, dxt[0].put(), nullptr);
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM, dxt[1].put(), nullptr);
        device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, argb.put(), nullptr);
    }
};

Surfaces& surfaces()
{
    // One device and one set of surfaces serve the whole run, made by the first case or quality
    // pass that asks.
    static Surfaces s;
    return s;
}

HRESULT encodeOurs(bool dxt5)
{
    const Picture& p = picture(dxt5);
    const RECT whole = {0, 0, kSize, kSize};
    // The whole picture from A8R8G8B8 rows of kSize * 4 bytes, with no palettes, no filter and a
    // colour key of 0, which keys out nothing.
    return D3DXLoadSurfaceFromMemory(surfaces().dxt[dxt5].get(), nullptr, nullptr, p.argb.data(), D3DFMT_A8R8G8B8,
                                     kSize * 4, nullptr, &whole, D3DX_FILTER_NONE, 0);
}

// Our surface's blocks, as stored.
std::vector<std::uint8_t> ourBlocks(bool dxt5)
{
    // 256 x 256 blocks, e.g. 524,288 bytes for DXT1 and twice that for DXT5.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kSize / 4) * (kSize / 4) * blockBytes(dxt5));
    D3DLOCKED_RECT locked{};
    if (surfaces().dxt[dxt5]->LockRect(&locked, nullptr, D3DLOCK_READONLY) != S_OK)
        return {};
    // One row of blocks: 256 x 8 = 2,048 bytes for DXT1. Copying row by row drops any padding the
    // surface's pitch adds.
    const std::size_t row = static_cast<std::size_t>(kSize / 4) * blockBytes(dxt5);
    for (int by = 0; by < kSize / 4; ++by)
        std::memcpy(&out[by * row],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(by) * locked.Pitch, row);
    surfaces().dxt[dxt5]->UnlockRect();
    return out;
}

void encodeOursCase(benchmark::State& state, bool dxt5, unsigned threads)
{
    if (!surfaces().dxt[dxt5]) {
        state.SkipWithError("no device");
        return;
    }
    // The thread count holds for the whole loop; 0 after it restores the default, and break rather
    // than return keeps that reset reachable on failure.
    setParallelThreads(threads);
    for (auto _ : state) {
        if (encodeOurs(dxt5) != S_OK) {
            state.SkipWithError("the load failed");
            break;
        }
    }
    setParallelThreads(0);
}

void decodeOursCase(benchmark::State& state, bool dxt5)
{
    // Encodes first so the DXT surface holds this picture's blocks before the timed decodes.
    if (!surfaces().argb || encodeOurs(dxt5) != S_OK) {
        state.SkipWithError("no device or no blocks");
        return;
    }
    // Decoding runs on one thread, like the libsquish loop it is compared with.
    setParallelThreads(1);
    for (auto _ : state) {
        if (D3DXLoadSurfaceFromSurface(surfaces().argb.get(), nullptr, nullptr, surfaces().dxt[dxt5].get(), nullptr,
                                       nullptr, D3DX_FILTER_NONE, 0) != S_OK) {
            state.SkipWithError("the load failed");
            break;
        }
    }
    setParallelThreads(0);
}

void encodePeerCase(benchmark::State& state, bool dxt5, const Peer* peer)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kSize / 4) * (kSize / 4) * blockBytes(dxt5));
    for (auto _ : state) {
        encodeBlocks(picture(dxt5), dxt5, dxt5 ? peer->dxt5 : peer->dxt1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void decodeSquishCase(benchmark::State& state, bool dxt5)
{
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(kSize / 4) * (kSize / 4) * blockBytes(dxt5));
    // The blocks come from kPeers[0], stb's normal mode, made once before timing; only the
    // decoding is timed.
    encodeBlocks(picture(dxt5), dxt5, dxt5 ? kPeers[0].dxt5 : kPeers[0].dxt1, blocks.data());
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
    const int flags = dxt5 ? squish::kDxt5 : squish::kDxt1;
    for (auto _ : state) {
        std::uint8_t block[64];
        const std::uint8_t* in = blocks.data();
        for (int by = 0; by < kSize / 4; ++by) {
            for (int bx = 0; bx < kSize / 4; ++bx, in += blockBytes(dxt5)) {
                // Each block decompresses to 64 RGBA bytes, then its four rows go back to their
                // places in the picture.
                squish::Decompress(block, in, flags);
                for (int r = 0; r < 4; ++r)
                    std::memcpy(&rgba[(static_cast<std::size_t>(4 * by + r) * kSize + 4 * bx) * 4], block + 16 * r, 16);
            }
        }
        benchmark::DoNotOptimize(rgba.data());
    }
}

// RGB PSNR of blocks against the picture, decoded by libsquish.
double psnr(const std::vector<std::uint8_t>& blocks, bool dxt5)
{
    // Every encoder's blocks are decoded by libsquish here, so differences between decoders do not
    // enter the score.
    const Picture& p = picture(dxt5);
    double sum = 0.0;
    const std::uint8_t* in = blocks.data();
    for (int by = 0; by < kSize / 4; ++by) {
        for (int bx = 0; bx < kSize / 4; ++bx, in += blockBytes(dxt5)) {
            std::uint8_t block[64];
            squish::Decompress(block, in, dxt5 ? squish::kDxt5 : squish::kDxt1);
            // Pixel i of a block sits at row i / 4 and column i % 4, e.g. i 6 is row 1, column 2.
            for (int i = 0; i < 16; ++i) {
                const std::uint8_t* s =
                    &p.rgba[(static_cast<std::size_t>(4 * by + i / 4) * kSize + 4 * bx + i % 4) * 4];
                for (int c = 0; c < 3; ++c) {
                    const double d = static_cast<double>(block[4 * i + c]) - s[c];
                    sum += d * d;
                }
            }
        }
    }
    // MSE is the sum over 3 * 1024 * 1024 samples; an MSE of 16 gives 10 * log10(65025 / 16),
    // about 36.09 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / (3.0 * kSize * kSize)));
}

// Filled before the run by measureQuality and read by the summary with the same keys the case
// names use.
std::map<std::string, double> g_psnr; // "<format>_encode/<variant>"

void measureQuality()
{
    for (bool dxt5 : {false, true}) {
        const std::string op = dxt5 ? "dxt5_encode/" : "dxt1_encode/";
        // A failed load leaves ours without an entry, so its row shows no PSNR.
        if (encodeOurs(dxt5) == S_OK)
            g_psnr[op + "ours"] = psnr(ourBlocks(dxt5), dxt5);
        for (const Peer& peer : kPeers) {
            std::vector<std::uint8_t> blocks(static_cast<std::size_t>(kSize / 4) * (kSize / 4) * blockBytes(dxt5));
            encodeBlocks(picture(dxt5), dxt5, dxt5 ? peer.dxt5 : peer.dxt1, blocks.data());
            g_psnr[op + peer.name] = psnr(blocks, dxt5);
        }
    }
}

class TimesReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        std::printf("\nMegapixels per second (RGB PSNR in dB)\n");
        // Columns in this order; "squish" is registered only for decode operations and the peers
        // only for encode ones.
        const char* variants[] = {"ours", "ours_2cores", "stb", "stb_hq", "squish_range", "squish_cluster", "squish"};
        for (const auto& [operation, by_variant] : times) {
            std::printf("%-12s", operation.c_str());
            for (const char* v : variants) {
                const double ms = timeOf(by_variant, v);
                // A variant that did not run has time 0 and is left out.
                if (ms <= 0)
                    continue;
                const auto quality = g_psnr.find(operation + "/" + v);
                if (quality != g_psnr.end())
                    std::printf("  %s %.0f (%.2f)", v, kMegapixels / (ms / 1000.0), quality->second);
                else
                    std::printf("  %s %.0f", v, kMegapixels / (ms / 1000.0));
            }
            std::printf("\n");
            // hq / ours above 1 means ours is faster than stb_hq; ours / two is the speed-up from
            // the second core.
            const double ours = timeOf(by_variant, "ours"), two = timeOf(by_variant, "ours_2cores"),
                         hq = timeOf(by_variant, "stb_hq");
            if (ours > 0 && hq > 0)
                std::printf("%-12s  ours over stb_hq %.2fx; two cores over one %.2fx\n", "", hq / ours,
                            two > 0 ? ours / two : 0.0);
        }
        std::printf("Targets: encode on one core at least stb_hq's speed; decode at least 200 megapixels per "
                    "second; two cores at least 1.8x one\n");
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (bool dxt5 : {false, true}) {
        const std::string encode = dxt5 ? "dxt5_encode/" : "dxt1_encode/";
        const std::string decode = dxt5 ? "dxt5_decode/" : "dxt1_decode/";
        benchmark::RegisterBenchmark((encode + "ours").c_str(), encodeOursCase, dxt5, 1u)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((encode + "ours_2cores").c_str(), encodeOursCase, dxt5, 2u)
            ->Unit(benchmark::kMillisecond);
        // Each peer's address is bound, which stays valid since kPeers lives for the whole
        // program.
        for (const Peer& peer : kPeers)
            benchmark::RegisterBenchmark((encode + peer.name).c_str(), encodePeerCase, dxt5, &peer)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((decode + "ours").c_str(), decodeOursCase, dxt5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((decode + "squish").c_str(), decodeSquishCase, dxt5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // Quality is measured once, after flag parsing and before any case, so it adds nothing to the
    // timings.
    measureQuality();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
