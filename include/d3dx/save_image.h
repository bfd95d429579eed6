// Surfaces, volumes and textures written as image files in memory, in a
// buffer the caller releases. A DDS file keeps any format the DDS reader
// reads, every level of a texture, all six faces of a cube texture and every
// slice of a volume: the library's reader gets back the same format, sizes,
// levels and bytes. BMP, DIB and TGA files hold 24-bit colour, or 32 bits
// when the format has alpha; PPM files 24-bit colour; they take one image
// (the top level of a plain texture, one slice of a volume). A file type the
// library does not write, or a source a type cannot hold (a cube or volume
// texture, several slices, in a flat type), answers D3DERR_INVALIDCALL.
#pragma once

#include <d3d9.h>
#include <d3dx/buffer.h>
#include <d3dx/image_info.h>

// pSrcRect null: the whole surface. pSrcPalette: for palettised formats
// (null: white).
HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect);
HRESULT D3DXSaveVolumeToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                     IDirect3DVolume9* pSrcVolume, const PALETTEENTRY* pSrcPalette,
                                     const D3DBOX* pSrcBox);
// Plain, cube and volume textures, through their base interface.
HRESULT D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette);
