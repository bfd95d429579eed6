// Every texel of every level set by a function of its position: plain
// textures by their texture coordinate, cube textures by their direction
// from the centre (not normalised), volume textures by their coordinate in
// three dimensions; each call also gets the size of one texel there. The
// values go through the texture format's conversion as float colours
// (r, g, b, a = x, y, z, w), clamped to its range. Levels filled before a
// failure stay filled.
#pragma once

#include <d3d9.h>
#include <d3dx/types.h>

using LPD3DXFILL2D = void (*)(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2* pTexelSize,
                              LPVOID pData);
using LPD3DXFILL3D = void (*)(D3DXVECTOR4* pOut, const D3DXVECTOR3* pTexCoord, const D3DXVECTOR3* pTexelSize,
                              LPVOID pData);

HRESULT D3DXFillTexture(IDirect3DTexture9* pTexture, LPD3DXFILL2D pFunction, LPVOID pData);
HRESULT D3DXFillCubeTexture(IDirect3DCubeTexture9* pCubeTexture, LPD3DXFILL3D pFunction, LPVOID pData);
HRESULT D3DXFillVolumeTexture(IDirect3DVolumeTexture9* pVolumeTexture, LPD3DXFILL3D pFunction, LPVOID pData);
