// Any bytes through texture creation, as the application calls it: decoding,
// sizing, format choice, loading level 0 and the mip chain must succeed or
// fail cleanly.
#include "fuzz_device.h"
#include "image_limit.h"
#include "platform/win32/com_ref.h"
#include "texture/create_texture.h"

#include <cstdint>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX || fuzzDevice() == nullptr)
        return 0;
    ComRef<IDirect3DTexture9> texture;
    D3DXCreateTextureFromFileInMemory(fuzzDevice(), data, static_cast<UINT>(size), texture.put());
    return 0;
}
