// Textures made empty, after D3DXCheckTextureRequirements (or its cube and
// volume forms) has fitted the sizes, level count and format to the device.
// D3DX_DEFAULT is taken for any size, the level count and the usage (as 0);
// D3DFMT_UNKNOWN for the format. The texture is written only on success.
#pragma once

#include <d3d9.h>
#include <d3dx/defaults.h>

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* pDevice, UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture);
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT Depth, UINT MipLevels,
                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture);
