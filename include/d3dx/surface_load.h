// Loading pixels into surfaces and volumes from memory, from other surfaces
// and volumes, and from image files in memory, converting and resampling on
// the way.
#pragma once

#include <d3d9.h>
#include <d3dx/defaults.h>
#include <d3dx/filter.h>
#include <d3dx/image_info.h>

// Filter: a filter type with option bits, or D3DX_DEFAULT (tent filter with
// dithering). Palettes are 256 entries or null.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                  D3DCOLOR ColorKey);
// The volume form of D3DXLoadSurfaceFromMemory. SrcRowPitch is the byte step between rows,
// SrcSlicePitch the byte step between depth slices, and pSrcBox picks the region read.
HRESULT D3DXLoadVolumeFromMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcRowPitch,
                                 UINT SrcSlicePitch, const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox,
                                 DWORD Filter, D3DCOLOR ColorKey);
// Copies pSrcRect of one surface into pDestRect of another, converting the format and resampling
// with Filter when the sizes differ. Null rectangles stand for whole surfaces. A source pixel
// equal to ColorKey becomes transparent black, and a ColorKey of 0 turns keying off.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey);
// The same copy for volumes, with boxes in place of rectangles.
HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, IDirect3DVolume9* pSrcVolume, const PALETTEENTRY* pSrcPalette,
                                 const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey);
// Decodes the image file in pSrcData (SrcDataSize bytes) and loads it as from memory. When
// pSrcInfo is not null, it receives the file's description.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize, const RECT* pSrcRect,
                                        DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// The volume form of the load above; pSrcBox selects the region of the file's volume that is read.
HRESULT D3DXLoadVolumeFromFileInMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                       const D3DBOX* pDestBox, LPCVOID pSrcData, UINT SrcDataSize,
                                       const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                       D3DXIMAGE_INFO* pSrcInfo);
