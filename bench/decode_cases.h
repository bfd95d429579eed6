// The timed loops the reader benchmarks share: a file decoded by our image
// reader, made into a texture, and decoded by stb_image (a benchmark that
// times it compiles stb_image's implementation in, including stb_image.h
// before this header).
#pragma once

#include <d3dx.h>

#include "testing/headless_device.h"
#include "texture/decoded_image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Our reader, pixels included, into a fresh image each time.
inline void decodeWithOurs(benchmark::State& state, const std::vector<std::uint8_t>& file)
{
    for (auto _ : state) {
        quillon::DecodedImage image;
        if (image.Load(file.data(), static_cast<UINT>(file.size()), nullptr, true) != S_OK) {
            state.SkipWithError("our reader refused the file");
            return;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
}

// D3DXCreateTextureFromFileInMemory with its defaults, on a headless device.
inline void createWithOurs(benchmark::State& state, const std::vector<std::uint8_t>& file)
{
    quillon::ComRef<IDirect3DDevice9> device = quillon::makeHeadlessDevice();
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        quillon::ComRef<IDirect3DTexture9> texture;
        if (D3DXCreateTextureFromFileInMemory(device.get(), file.data(), static_cast<UINT>(file.size()),
                                              texture.put()) != S_OK) {
            state.SkipWithError("creation failed");
            return;
        }
    }
}

#ifdef STBI_INCLUDE_STB_IMAGE_H
// stb_image into RGBA bytes.
inline void decodeWithStb(benchmark::State& state, const std::vector<std::uint8_t>& file)
{
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
        if (pixels == nullptr) {
            state.SkipWithError("stb_image refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
#endif
