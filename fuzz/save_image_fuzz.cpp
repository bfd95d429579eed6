// Any bytes made into a texture as the file holds it, then saved in every
// file type the library writes: each save succeeds or fails cleanly, and a
// DDS file it writes reads back with the texture's format and levels.
#include <d3dx.h>

#include "fuzz_device.h"
#include "image_limit.h"

#include <cstdint>
#include <cstdlib>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limitImagesForFuzzing();
    if (size > UINT32_MAX || fuzzDevice() == nullptr)
        return 0;
    ComRef<IDirect3DTexture9> texture;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(fuzzDevice(), data, static_cast<UINT>(size), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_SYSTEMMEM,
                                                   D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, texture.put())))
        return 0;
    for (D3DXIMAGE_FILEFORMAT type :
         {D3DXIFF_BMP, D3DXIFF_DIB, D3DXIFF_TGA, D3DXIFF_PPM, D3DXIFF_PNG, D3DXIFF_JPG, D3DXIFF_DDS}) {
        ComRef<ID3DXBuffer> buffer;
        if (FAILED(D3DXSaveTextureToFileInMemory(buffer.put(), type, texture.get(), nullptr)) || type != D3DXIFF_DDS)
            continue;
        D3DXIMAGE_INFO info{};
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        if (FAILED(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info)) ||
            info.Format != desc.Format || info.MipLevels != texture->GetLevelCount() || info.Width != desc.Width)
            std::abort();
    }
    return 0;
}
