// Texture creation from a DDS file whose format and sizes the texture takes
// as they are: a 2048 x 2048 DXT1 file with its twelve levels into a DXT1
// texture, beside a memcpy of the file's bytes in the same run. Nothing but
// copying should happen, so the creation should cost little more.
//
//   create   D3DXCreateTextureFromFileInMemory on a headless device
//   memcpy   the file's bytes into a buffer of their size
#include <d3dx.h>

#include "case_times.h"
#include "decode_cases.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace quillon;

namespace {

constexpr std::uint32_t kSize = 2048;

// The header, then every level's blocks (their content does not matter to a copy).
std::vector<std::uint8_t> ddsFile()
{
    std::size_t data = 0;
    std::uint32_t levels = 0;
    for (std::uint32_t s = kSize; s >= 1; s /= 2, ++levels)
        data += static_cast<std::size_t>((s + 3) / 4) * ((s + 3) / 4) * 8;
    std::vector<std::uint8_t> file(128 + data);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x21007);
    put(12, kSize);
    put(16, kSize);
    put(28, levels);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&file[84], "DXT1", 4);
    put(108, 0x401008);
    std::mt19937 rng(3);
    for (std::size_t i = 128; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(rng());
    return file;
}

const std::vector<std::uint8_t>& file()
{
    static const std::vector<std::uint8_t> bytes = ddsFile();
    return bytes;
}

void create(benchmark::State& state) { createWithOurs(state, file()); }

void copy(benchmark::State& state)
{
    for (auto _ : state) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file().size());
        std::memcpy(bytes.get(), file().data(), file().size());
        benchmark::DoNotOptimize(bytes.get());
    }
}

class TimesReporter : public CaseTimesReporter {
protected:
    void printSummary(const Times& times) override
    {
        for (const auto& [file_name, by_variant] : times) {
            const double made = timeOf(by_variant, "create"), copied = timeOf(by_variant, "memcpy");
            std::printf("\n%s: create %.2f ms, memcpy %.2f ms, create/memcpy %.2f (target at most 2)\n",
                        file_name.c_str(), made, copied, copied > 0 ? made / copied : 0.0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("2048x2048_dxt1/create", create)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("2048x2048_dxt1/memcpy", copy)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
