// Empty textures: the requested values fitted to the device, then made.
#include <d3dx/empty_texture.h>
#include <d3dx/texture_requirements.h>

#include "base/refusal.h"
#include "texture/texture_requirements.h"

using namespace quillon;

namespace {

// D3DX_DEFAULT as a usage means none: it becomes 0, and every other value passes through.
DWORD usageOf(DWORD usage) { return usage == D3DX_DEFAULT ? 0 : usage; }

} // namespace

// Fits the requested size, levels and format to the device through D3DXCheckTextureRequirements,
// which rewrites them in place. The texture is then made with the fitted values, not the caller's
// originals.
HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture)
{
    if (pDevice == nullptr || ppTexture == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXCreateTexture: no device or no place for the texture");
    Usage = usageOf(Usage);
    // A failed check is returned as is, and no texture is created.
    const HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
        return hr;
    // Bits in kQueryUsages go to the requirement check but are cleared before the device call.
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage & ~kQueryUsages, Format, Pool, ppTexture, nullptr);
}

// The cube form takes one Size for the face edge and follows the same check-then-create path.
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* pDevice, UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture)
{
    if (pDevice == nullptr || ppCubeTexture == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXCreateCubeTexture: no device or no place for the texture");
    Usage = usageOf(Usage);
    const HRESULT hr = D3DXCheckCubeTextureRequirements(pDevice, &Size, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
        return hr;
    return pDevice->CreateCubeTexture(Size, MipLevels, Usage & ~kQueryUsages, Format, Pool, ppCubeTexture, nullptr);
}

// The volume form also fits Depth before the device creates the texture.
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT Depth, UINT MipLevels,
                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture)
{
    if (pDevice == nullptr || ppVolumeTexture == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXCreateVolumeTexture: no device or no place for the texture");
    Usage = usageOf(Usage);
    const HRESULT hr =
        D3DXCheckVolumeTextureRequirements(pDevice, &Width, &Height, &Depth, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
        return hr;
    return pDevice->CreateVolumeTexture(Width, Height, Depth, MipLevels, Usage & ~kQueryUsages, Format, Pool,
                                        ppVolumeTexture, nullptr);
}
