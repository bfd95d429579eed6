#include "texture/surface_load.h"

#include "pixel/blitter.h"
#include "platform/win32/com_ref.h"
#include "texture/debug_mute.h"
#include "texture/decoded_image.h"
#include "texture/surface_lock.h"

#include <cstring>

namespace {

DWORD resolveFilter(DWORD filter)
{
    return filter == D3DX_DEFAULT ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER) : filter;
}

// Caller memory has no known bounds: at least a rectangle must not run
// backwards or start before the memory it describes.
bool orderedRect(const RECT& r)
{
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom;
}

bool orderedBox(const D3DBOX& b)
{
    return b.Left <= b.Right && b.Top <= b.Bottom && b.Front <= b.Back;
}

bool samePalettes(const PALETTEENTRY* a, const PALETTEENTRY* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && std::memcmp(a, b, 256 * sizeof(PALETTEENTRY)) == 0;
}

RECT wholeOr(const RECT* rect, const D3DSURFACE_DESC& desc)
{
    return rect != nullptr ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

// The runtime copies between its own surfaces when nothing needs converting:
// default pool from default pool by StretchRect, from system memory by
// UpdateSurface. False when it does not apply or fails.
bool deviceCopy(IDirect3DSurface9* destination, const D3DSURFACE_DESC& destination_desc, const RECT* destination_rect,
                IDirect3DSurface9* source, const D3DSURFACE_DESC& source_desc, const RECT* source_rect)
{
    if (destination_desc.Pool != D3DPOOL_DEFAULT)
        return false;
    if (source_desc.Pool != D3DPOOL_DEFAULT && source_desc.Pool != D3DPOOL_SYSTEMMEM)
        return false;
    ComRef<IDirect3DDevice9> device;
    if (FAILED(destination->GetDevice(device.put())))
        return false;
    SetDebugMute(1);
    HRESULT hr;
    if (source_desc.Pool == D3DPOOL_DEFAULT) {
        hr = device->StretchRect(source, source_rect, destination, destination_rect, D3DTEXF_NONE);
    } else {
        const RECT to = wholeOr(destination_rect, destination_desc);
        const POINT corner = {to.left, to.top};
        hr = device->UpdateSurface(source, source_rect, destination, &corner);
    }
    SetDebugMute(0);
    return SUCCEEDED(hr);
}

// Blits caller memory described by box into the locked destination. The
// default filter is the tent filter with dithering; whatever positive
// result the blitter gives, success is S_OK.
HRESULT blitFromMemory(ImageRegion& destination, LPCVOID memory, D3DFORMAT format, UINT row_pitch, UINT slice_pitch,
                       const D3DBOX& box, const PALETTEENTRY* palette, D3DCOLOR color_key, DWORD filter)
{
    ImageRegion source{};
    source.pixels = const_cast<void*>(memory);
    source.format = format;
    source.rowPitch = row_pitch;
    source.slicePitch = slice_pitch;
    source.extent = box;
    source.region = box;
    source.colorKey = color_key;
    source.palette = palette;
    Blitter blitter;
    const HRESULT hr = blitter.Blt(destination, source, resolveFilter(filter));
    return FAILED(hr) ? hr : S_OK;
}

} // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                  D3DCOLOR ColorKey)
{
    if (pDestSurface == nullptr || pSrcMemory == nullptr || pSrcRect == nullptr || !orderedRect(*pSrcRect))
        return D3DERR_INVALIDCALL;
    SurfaceLock lock;
    ImageRegion destination;
    const HRESULT hr = lock.Lock(destination, pDestSurface, pDestPalette, pDestRect, 0, 0);
    if (FAILED(hr))
        return hr;
    const D3DBOX box = {static_cast<UINT>(pSrcRect->left), static_cast<UINT>(pSrcRect->top),
                        static_cast<UINT>(pSrcRect->right), static_cast<UINT>(pSrcRect->bottom), 0, 1};
    const HRESULT blitted =
        blitFromMemory(destination, pSrcMemory, SrcFormat, SrcPitch, 0, box, pSrcPalette, ColorKey, Filter);
    // A failed write must not carry a copy's untouched contents over the
    // surface's own.
    if (FAILED(blitted))
        lock.Abandon();
    return blitted;
}

HRESULT D3DXLoadVolumeFromMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcRowPitch,
                                 UINT SrcSlicePitch, const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox,
                                 DWORD Filter, D3DCOLOR ColorKey)
{
    if (pDestVolume == nullptr || pSrcMemory == nullptr || pSrcBox == nullptr || !orderedBox(*pSrcBox))
        return D3DERR_INVALIDCALL;
    VolumeLock lock;
    ImageRegion destination;
    const HRESULT hr = lock.Lock(destination, pDestVolume, pDestPalette, pDestBox, 0, 0);
    if (FAILED(hr))
        return hr;
    return blitFromMemory(destination, pSrcMemory, SrcFormat, SrcRowPitch, SrcSlicePitch, *pSrcBox, pSrcPalette,
                          ColorKey, Filter);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey)
{
    if (pDestSurface == nullptr || pSrcSurface == nullptr)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC destination_desc, source_desc;
    HRESULT hr = pDestSurface->GetDesc(&destination_desc);
    if (SUCCEEDED(hr))
        hr = pSrcSurface->GetDesc(&source_desc);
    if (FAILED(hr))
        return hr;

    if ((Filter & 0xFFFF) != D3DX_FILTER_BOX && ColorKey == 0 && samePalettes(pDestPalette, pSrcPalette)) {
        const RECT from = wholeOr(pSrcRect, source_desc), to = wholeOr(pDestRect, destination_desc);
        if (from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top &&
            deviceCopy(pDestSurface, destination_desc, pDestRect, pSrcSurface, source_desc, pSrcRect))
            return S_OK;
    }

    // Onto itself: read from a copy while the destination is written in place.
    SurfaceLock lock;
    ImageRegion source;
    const DWORD flags = pSrcSurface == pDestSurface ? (LOCK_READ_ONLY | LOCK_THROUGH_COPY) : LOCK_READ_ONLY;
    hr = lock.Lock(source, pSrcSurface, pSrcPalette, pSrcRect, 0, flags);
    if (FAILED(hr))
        return hr;
    const RECT region = {static_cast<LONG>(source.region.Left), static_cast<LONG>(source.region.Top),
                         static_cast<LONG>(source.region.Right), static_cast<LONG>(source.region.Bottom)};
    hr = D3DXLoadSurfaceFromMemory(pDestSurface, pDestPalette, pDestRect, source.pixels, source.format,
                                   source.rowPitch, pSrcPalette, &region, Filter, ColorKey);
    lock.Unlock();
    if (FAILED(hr))
        return hr;

    // Pixels read from a lost device's default pool cannot be trusted.
    if (source_desc.Pool == D3DPOOL_DEFAULT && destination_desc.Pool != D3DPOOL_DEFAULT) {
        ComRef<IDirect3DDevice9> device;
        if (SUCCEEDED(pSrcSurface->GetDevice(device.put())) && device->TestCooperativeLevel() != 0)
            return D3DERR_DEVICELOST;
    }
    return S_OK;
}

HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, IDirect3DVolume9* pSrcVolume,
                                 const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox, DWORD Filter,
                                 D3DCOLOR ColorKey)
{
    if (pDestVolume == nullptr || pSrcVolume == nullptr)
        return D3DERR_INVALIDCALL;
    VolumeLock lock;
    ImageRegion source;
    const DWORD flags = pSrcVolume == pDestVolume ? (LOCK_READ_ONLY | LOCK_THROUGH_COPY) : LOCK_READ_ONLY;
    HRESULT hr = lock.Lock(source, pSrcVolume, pSrcPalette, pSrcBox, 0, flags);
    if (FAILED(hr))
        return hr;
    hr = D3DXLoadVolumeFromMemory(pDestVolume, pDestPalette, pDestBox, source.pixels, source.format, source.rowPitch,
                                  source.slicePitch, pSrcPalette, &source.region, Filter, ColorKey);
    lock.Unlock();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                        const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo)
{
    if (pDestSurface == nullptr || pSrcData == nullptr || SrcDataSize == 0)
        return D3DERR_INVALIDCALL;
    DecodedImage image;
    HRESULT hr = image.Load(pSrcData, SrcDataSize, pSrcInfo, TRUE);
    if (FAILED(hr))
        return hr;
    RECT rect = {static_cast<LONG>(image.box.Left), static_cast<LONG>(image.box.Top),
                 static_cast<LONG>(image.box.Right), static_cast<LONG>(image.box.Bottom)};
    if (pSrcRect != nullptr) {
        const auto width = static_cast<LONG>(image.width), height = static_cast<LONG>(image.height);
        if (pSrcRect->left < 0 || pSrcRect->right > width || pSrcRect->left > pSrcRect->right || pSrcRect->top < 0 ||
            pSrcRect->bottom > height || pSrcRect->top > pSrcRect->bottom)
            return D3DERR_INVALIDCALL;
        rect = *pSrcRect;
    }
    return D3DXLoadSurfaceFromMemory(pDestSurface, pDestPalette, pDestRect, image.pixels, image.format,
                                     image.rowPitch, image.palette, &rect, Filter, ColorKey);
}

HRESULT D3DXLoadVolumeFromFileInMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                       const D3DBOX* pDestBox, LPCVOID pSrcData, UINT SrcDataSize,
                                       const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                       D3DXIMAGE_INFO* pSrcInfo)
{
    if (pDestVolume == nullptr || pSrcData == nullptr || SrcDataSize == 0)
        return D3DERR_INVALIDCALL;
    DecodedImage image;
    HRESULT hr = image.Load(pSrcData, SrcDataSize, pSrcInfo, TRUE);
    if (FAILED(hr))
        return hr;
    D3DBOX box = image.box;
    if (pSrcBox != nullptr) {
        if (pSrcBox->Right > image.width || pSrcBox->Left > pSrcBox->Right || pSrcBox->Bottom > image.height ||
            pSrcBox->Top > pSrcBox->Bottom || pSrcBox->Back > image.depth || pSrcBox->Front > pSrcBox->Back)
            return D3DERR_INVALIDCALL;
        box = *pSrcBox;
    }
    return D3DXLoadVolumeFromMemory(pDestVolume, pDestPalette, pDestBox, image.pixels, image.format, image.rowPitch,
                                    image.slicePitch, image.palette, &box, Filter, ColorKey);
}
