// Any bytes made into a texture of the file's own kind (plain, cube or
// volume) as the file holds it, then saved in every file type the library
// writes: each save succeeds or fails cleanly, and a DDS file it writes
// reads back with the texture's kind, format, size and levels.
#include <d3dx.h>

#include "fuzz_device.h"
#include "image_limit.h"
#include "texture/create_texture.h"

#include <cstdint>
#include <cstdlib>

using namespace quillon;

namespace {

// Level 0's format, width and pixels, whatever the kind of texture.
void describeTop(IDirect3DBaseTexture9* texture, D3DFORMAT& format, UINT& width, std::uint64_t& pixels)
{
    switch (texture->GetType()) {
    case D3DRTYPE_VOLUMETEXTURE: {
        D3DVOLUME_DESC desc{};
        static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &desc);
        format = desc.Format;
        width = desc.Width;
        pixels = std::uint64_t{desc.Width} * desc.Height * desc.Depth;
        return;
    }
    case D3DRTYPE_CUBETEXTURE: {
        D3DSURFACE_DESC desc{};
        static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc);
        format = desc.Format;
        width = desc.Width;
        pixels = std::uint64_t{desc.Width} * desc.Height;
        return;
    }
    default: {
        D3DSURFACE_DESC desc{};
        static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc);
        format = desc.Format;
        width = desc.Width;
        pixels = std::uint64_t{desc.Width} * desc.Height;
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX || fuzzDevice() == nullptr)
        return 0;
    TextureRequest request;
    request.device = fuzzDevice();
    request.data = data;
    request.size = static_cast<UINT>(size);
    request.depth = D3DX_DEFAULT;
    request.mipLevels = D3DX_FROM_FILE;
    request.format = D3DFMT_FROM_FILE;
    request.pool = D3DPOOL_SYSTEMMEM;
    request.filter = D3DX_FILTER_NONE;
    request.type = kFileResourceType;
    ComRef<IDirect3DBaseTexture9> texture;
    if (FAILED(CreateTextureFromImageMemory(request, nullptr, nullptr, texture.put())))
        return 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    std::uint64_t pixels = 0;
    describeTop(texture.get(), format, width, pixels);
    // Sizes rise to powers of two: a texture past the fuzzing limit on
    // images saves, but does not read back here.
    const bool readable = pixels <= kFuzzImagePixels;
    for (D3DXIMAGE_FILEFORMAT type :
         {D3DXIFF_BMP, D3DXIFF_DIB, D3DXIFF_TGA, D3DXIFF_PPM, D3DXIFF_PNG, D3DXIFF_JPG, D3DXIFF_DDS}) {
        ComRef<ID3DXBuffer> buffer;
        if (FAILED(D3DXSaveTextureToFileInMemory(buffer.put(), type, texture.get(), nullptr)) || type != D3DXIFF_DDS ||
            !readable)
            continue;
        D3DXIMAGE_INFO info{};
        if (FAILED(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info)) ||
            info.ResourceType != texture->GetType() || info.Format != format ||
            info.MipLevels != texture->GetLevelCount() || info.Width != width)
            std::abort();
    }
    return 0;
}
