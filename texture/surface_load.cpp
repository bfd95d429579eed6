/*
 * Copies pixels into Direct3D 9 surfaces and volumes from caller memory, from other surfaces or
 * volumes, and from image files held in memory. Each entry point checks its arguments and
 * describes its source as an ImageRegion: caller memory, a decoded image or a locked source. It
 * then hands that region to loadSurface or loadVolume, which lock the destination and run the
 * Blitter through loadPixels. Surface-to-surface loads first try a device-side copy when no colour
 * key, palette change, resizing or box filter is involved, and otherwise lock both sides. A locked
 * source must stay locked until the blit into the destination has finished.
 */
#include "texture/surface_load.h"

#include "base/refusal.h"
#include "pixel/blitter.h"
#include "platform/win32/com_ref.h"
#include "texture/debug_mute.h"
#include "texture/decoded_image.h"
#include "texture/surface_lock.h"

#include <cstring>

namespace quillon {

namespace {

// Two nulls match, and so does one palette passed twice. Otherwise both must exist and agree in
// all 256 entries, so a null palette never matches a present one.
bool samePalettes(const PALETTEENTRY* a, const PALETTEENTRY* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && std::memcmp(a, b, 256 * sizeof(PALETTEENTRY)) == 0;
}

// A null rectangle stands for the whole surface: a 4 x 4 description gives {0, 0, 4, 4}.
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
    const ScopedDebugMute mute;
    if (source_desc.Pool == D3DPOOL_DEFAULT)
        return SUCCEEDED(device->StretchRect(source, source_rect, destination, destination_rect, D3DTEXF_NONE));
    // UpdateSurface takes only a destination corner, so the copied size comes from the source
    // rectangle; the caller has already checked that both sizes agree.
    const RECT to = wholeOr(destination_rect, destination_desc);
    const POINT corner = {to.left, to.top};
    return SUCCEEDED(device->UpdateSurface(source, source_rect, destination, &corner));
}

// Caller memory has no known bounds: box describes both the pixels there
// are and the pixels to read.
ImageRegion callerMemory(LPCVOID memory, D3DFORMAT format, UINT row_pitch, UINT slice_pitch, const D3DBOX& box,
                         const PALETTEENTRY* palette, D3DCOLOR color_key)
{
    // The const_cast only fits describePixels's parameter type. Since box is both extent and
    // region, no pixels outside it are assumed to exist.
    return describePixels(const_cast<void*>(memory), format, row_pitch, slice_pitch, box, box, palette, color_key);
}

} // namespace

// [SECTION] The loaders behind every entry point

HRESULT loadPixels(ImageRegion& destination, ImageRegion& source, DWORD filter)
{
    // Any other word goes to the Blitter unchanged, so refusing an unusable filter word is left to
    // the Blitter.
    if (filter == D3DX_DEFAULT)
        filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    Blitter blitter;
    const HRESULT hr = blitter.Blt(destination, source, filter);
    // Any success code the Blitter returns, including a positive one, collapses to S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT loadSurface(IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect, ImageRegion& source,
                    DWORD filter)
{
    SurfaceLock lock;
    ImageRegion destination;
    // The destination is locked for writing with no colour key and flags 0. The region filled in
    // here points into the locked memory and is only valid while lock exists.
    HRESULT hr = lock.Lock(destination, surface, palette, rect, 0, 0);
    if (FAILED(hr))
        return hr;
    hr = loadPixels(destination, source, filter);
    // A failed write must not carry a copy's untouched contents over the
    // surface's own.
    if (FAILED(hr))
        lock.Abandon();
    return hr;
}

HRESULT loadVolume(IDirect3DVolume9* volume, const PALETTEENTRY* palette, const D3DBOX* box, ImageRegion& source,
                   DWORD filter)
{
    VolumeLock lock;
    ImageRegion destination;
    // The volume counterpart of loadSurface, locking the box (null: all of it) with no colour key
    // and flags 0.
    const HRESULT hr = lock.Lock(destination, volume, palette, box, 0, 0);
    if (FAILED(hr))
        return hr;
    return loadPixels(destination, source, filter);
}

} // namespace quillon

using namespace quillon;

// [SECTION] Entry points

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                  D3DCOLOR ColorKey)
{
    // Caller memory has no known bounds: at least a rectangle must not run
    // backwards or start before the memory it describes.
    if (pDestSurface == nullptr || pSrcMemory == nullptr || pSrcRect == nullptr)
        return refuse(D3DERR_INVALIDCALL, "loading from memory needs a destination, the memory and its rectangle");
    if (!rectWithin(*pSrcRect, kUnbounded, kUnbounded))
        return refuse(D3DERR_INVALIDCALL, "the source rectangle runs backwards or starts before the memory");
    // A surface has a single slice, so the slice pitch is 0 and the rectangle becomes a one-deep
    // box.
    ImageRegion source = callerMemory(pSrcMemory, SrcFormat, SrcPitch, 0, boxOfRect(*pSrcRect), pSrcPalette, ColorKey);
    return loadSurface(pDestSurface, pDestPalette, pDestRect, source, Filter);
}

HRESULT D3DXLoadVolumeFromMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcRowPitch,
                                 UINT SrcSlicePitch, const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox,
                                 DWORD Filter, D3DCOLOR ColorKey)
{
    if (pDestVolume == nullptr || pSrcMemory == nullptr || pSrcBox == nullptr)
        return refuse(D3DERR_INVALIDCALL, "loading from memory needs a destination, the memory and its box");
    // As with surfaces, the size of the memory is unknown, so only direction and a non-negative
    // start can be checked.
    if (!boxWithin(*pSrcBox, kUnbounded, kUnbounded, kUnbounded))
        return refuse(D3DERR_INVALIDCALL, "the source box runs backwards or starts before the memory");
    ImageRegion source =
        callerMemory(pSrcMemory, SrcFormat, SrcRowPitch, SrcSlicePitch, *pSrcBox, pSrcPalette, ColorKey);
    return loadVolume(pDestVolume, pDestPalette, pDestBox, source, Filter);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey)
{
    if (pDestSurface == nullptr || pSrcSurface == nullptr)
        return refuse(D3DERR_INVALIDCALL, "loading a surface needs a destination and a source");
    D3DSURFACE_DESC destination_desc, source_desc;
    // Both descriptions are needed: their pools choose the device copy and the lost-device check,
    // and their sizes stand in for null rectangles.
    HRESULT hr = pDestSurface->GetDesc(&destination_desc);
    if (SUCCEEDED(hr))
        hr = pSrcSurface->GetDesc(&source_desc);
    if (FAILED(hr))
        return hr;

    // The shortcut is tried only when the low 16 bits of Filter are not exactly the box filter, no
    // colour key is given and the palettes match, because a plain device copy moves pixels as they
    // are.
    if ((Filter & 0xFFFF) != D3DX_FILTER_BOX && ColorKey == 0 && samePalettes(pDestPalette, pSrcPalette)) {
        const RECT from = wholeOr(pSrcRect, source_desc), to = wholeOr(pDestRect, destination_desc);
        // The sizes must match. For example, a {0, 0, 3, 2} source onto {1, 0, 4, 2} qualifies,
        // while a 4 x 4 source onto a 2 x 2 destination does not. When deviceCopy declines or
        // fails, execution falls through to the lock path.
        if (from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top &&
            deviceCopy(pDestSurface, destination_desc, pDestRect, pSrcSurface, source_desc, pSrcRect))
            return S_OK;
    }

    // Onto itself: read from a copy while the destination is written in place.
    SurfaceLock lock;
    ImageRegion source;
    // Distinct surfaces are read in place. The same surface on both sides is read through a copy,
    // so the blit never reads pixels it has already written.
    const DWORD flags = pSrcSurface == pDestSurface ? (kLockReadOnly | kLockThroughCopy) : kLockReadOnly;
    // The colour key travels with the source region, so the Blitter applies it while reading.
    hr = lock.Lock(source, pSrcSurface, pSrcPalette, pSrcRect, ColorKey, flags);
    if (FAILED(hr))
        return hr;
    hr = loadSurface(pDestSurface, pDestPalette, pDestRect, source, Filter);
    // The source stays locked across the whole blit because its region points into the locked
    // memory, and it is released before any error is returned.
    lock.Unlock();
    if (FAILED(hr))
        return hr;

    // Pixels read from a lost device's default pool cannot be trusted.
    if (source_desc.Pool == D3DPOOL_DEFAULT && destination_desc.Pool != D3DPOOL_DEFAULT) {
        ComRef<IDirect3DDevice9> device;
        // Any result other than D3D_OK counts as lost. The check runs only after a successful copy
        // into a destination outside the default pool.
        if (SUCCEEDED(pSrcSurface->GetDevice(device.put())) && device->TestCooperativeLevel() != 0)
            return D3DERR_DEVICELOST;
    }
    return S_OK;
}

HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, IDirect3DVolume9* pSrcVolume, const PALETTEENTRY* pSrcPalette,
                                 const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey)
{
    if (pDestVolume == nullptr || pSrcVolume == nullptr)
        return refuse(D3DERR_INVALIDCALL, "loading a volume needs a destination and a source");
    // Volumes have no device-copy shortcut and no lost-device check; a volume loaded onto itself
    // is still read through a copy.
    VolumeLock lock;
    ImageRegion source;
    const DWORD flags = pSrcVolume == pDestVolume ? (kLockReadOnly | kLockThroughCopy) : kLockReadOnly;
    HRESULT hr = lock.Lock(source, pSrcVolume, pSrcPalette, pSrcBox, ColorKey, flags);
    if (FAILED(hr))
        return hr;
    hr = loadVolume(pDestVolume, pDestPalette, pDestBox, source, Filter);
    lock.Unlock();
    return hr;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize, const RECT* pSrcRect,
                                        DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    if (pDestSurface == nullptr || pSrcData == nullptr || SrcDataSize == 0)
        return refuse(D3DERR_INVALIDCALL, "loading from a file in memory needs a destination, data and its size");
    DecodedImage image;
    // The decoded pixels, format, pitches, palette and sizes land in image. The region built below
    // points into those pixels, so image must outlive the loadSurface call, which it does as a
    // local.
    HRESULT hr = image.Load(pSrcData, SrcDataSize, pSrcInfo, true);
    if (FAILED(hr))
        return hr;
    // The first slice of a volume image, unless the caller names a part.
    RECT rect = rectOfBox(image.box);
    if (pSrcRect != nullptr) {
        // Unlike caller memory, a decoded image has known bounds, so the rectangle must fit inside
        // it: on an 8 x 8 image, {0, 0, 9, 8} is refused.
        if (!rectWithin(*pSrcRect, image.width, image.height))
            return refuse(D3DERR_INVALIDCALL, "the source rectangle is not within the %u x %u image", image.width,
                          image.height);
        rect = *pSrcRect;
    }
    ImageRegion source =
        callerMemory(image.pixels, image.format, image.rowPitch, 0, boxOfRect(rect), image.palette, ColorKey);
    return loadSurface(pDestSurface, pDestPalette, pDestRect, source, Filter);
}

HRESULT D3DXLoadVolumeFromFileInMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                       const D3DBOX* pDestBox, LPCVOID pSrcData, UINT SrcDataSize,
                                       const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    if (pDestVolume == nullptr || pSrcData == nullptr || SrcDataSize == 0)
        return refuse(D3DERR_INVALIDCALL, "loading from a file in memory needs a destination, data and its size");
    DecodedImage image;
    HRESULT hr = image.Load(pSrcData, SrcDataSize, pSrcInfo, true);
    if (FAILED(hr))
        return hr;
    // Without pSrcBox the whole decoded box is used; a given box must lie within width x height x
    // depth.
    D3DBOX box = image.box;
    if (pSrcBox != nullptr) {
        if (!boxWithin(*pSrcBox, image.width, image.height, image.depth))
            return refuse(D3DERR_INVALIDCALL, "the source box is not within the %u x %u x %u image", image.width,
                          image.height, image.depth);
        box = *pSrcBox;
    }
    ImageRegion source =
        callerMemory(image.pixels, image.format, image.rowPitch, image.slicePitch, box, image.palette, ColorKey);
    return loadVolume(pDestVolume, pDestPalette, pDestBox, source, Filter);
}
