// Textures, cube textures and volume textures made from image files held in
// memory: decoded, sized, created, loaded and mip-mapped in one call.
#pragma once

#include <d3dx/create_texture.h>

namespace quillon {

// The resource type that means: whatever the file holds.
inline constexpr auto kFileResourceType = static_cast<D3DRESOURCETYPE>(0xFFFFFFFF);

// A texture creation as an entry point asks for it.
struct TextureRequest {
    IDirect3DDevice9* device = nullptr;
    const void* data = nullptr; // the file's bytes
    UINT size = 0;
    // D3DX_DEFAULT or 0: the image's size raised to a power of two;
    // D3DX_DEFAULT_NONPOW2: the image's size; else the size wanted.
    UINT width = D3DX_DEFAULT;
    UINT height = D3DX_DEFAULT;
    UINT depth = 1;
    UINT mipLevels = D3DX_DEFAULT; // D3DX_DEFAULT or 0: the full chain
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN; // D3DFMT_UNKNOWN: chosen from the image
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = D3DX_DEFAULT;             // for the file's levels
    DWORD mipFilter = D3DX_DEFAULT;          // for the levels beyond them
    D3DCOLOR colorKey = 0;                   // 0: none
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE; // or _CUBETEXTURE, _VOLUMETEXTURE, kFileResourceType
};

// The one routine behind every texture creation from a file. The outputs:
// - info (may be null) is filled as soon as the file is decoded, so that a
//   caller learns what the file holds even when no texture can be made of it;
// - palette (256 entries, may be null) receives the texture's palette, and
//   texture the new texture, only on success.
HRESULT CreateTextureFromImageMemory(const TextureRequest& request, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DBaseTexture9** texture);

} // namespace quillon
