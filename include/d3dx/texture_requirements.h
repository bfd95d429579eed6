// Turning a requested texture size, level count and format into values a
// device accepts. A null pointer stands for D3DX_DEFAULT (D3DFMT_UNKNOWN for
// the format) and receives nothing; the outputs are written only on success.
// D3DERR_INVALIDCALL for a null device, an unknown usage bit or pool;
// D3DERR_NOTAVAILABLE when no supported format is near the wanted one.
#pragma once

#include <d3d9.h>
#include <d3dx/defaults.h>

HRESULT D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                     DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
// pSize is the edge length.
HRESULT D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pSize, UINT* pNumMipLevels, DWORD Usage,
                                         D3DFORMAT* pFormat, D3DPOOL Pool);
HRESULT D3DXCheckVolumeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pDepth,
                                           UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
