// Any bytes through texture creation, as the application calls it: decoding,
// sizing, format choice, loading level 0 and the mip chain must succeed or
// fail cleanly.
#include "image_limit.h"
#include "platform/win32/com_ref.h"
#include "testing/headless_device.h"
#include "texture/create_texture.h"

#include <cstdint>

using namespace quillon;

namespace {

IDirect3DDevice9* device()
{
    // One device for the whole run; it lives as long as the process.
    static IDirect3DDevice9* const made = makeHeadlessDevice(4, 4).detach();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX || device() == nullptr)
        return 0;
    ComRef<IDirect3DTexture9> texture;
    D3DXCreateTextureFromFileInMemory(device(), data, static_cast<UINT>(size), texture.put());
    return 0;
}
