/*
 * Locks Direct3D 9 surfaces and volumes for CPU access and describes the locked pixels as an
 * ImageRegion marked for dithered writing. SurfaceLock::Lock first tries to lock the surface in
 * place. If that fails, it retries through a system-memory or scratch texture copy, which is
 * filled from the surface unless every pixel will be written, and Unlock writes the copy back
 * unless the lock was read-only. Partial rectangles are widened to block or pixel-pair boundaries,
 * and the described region is shifted to start from the locked origin. A lock holds a reference to
 * its surface or volume until Unlock, which each Lock calls first.
 */
#include "texture/surface_lock.h"

#include "base/refusal.h"
#include "pixel/format_table.h"
#include "platform/win32/com_ref.h"
#include "texture/debug_mute.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// The runtime locks blocks and pixel pairs whole: widen a partial rectangle
// (or box) to their boundaries, within the surface.
void alignToBlocks(D3DFORMAT format, UINT width, UINT height, LONG& left, LONG& top, LONG& right, LONG& bottom)
{
    // Block formats widen to 4x4 blocks, with right and bottom clamped to the surface. For
    // example, left 5 and right 9 on a 16-wide surface become 4 and (9+3)&~3 = 12.
    if (isBlockCompressed(format)) {
        left &= ~3;
        top &= ~3;
        right = std::min<LONG>((right + 3) & ~3, static_cast<LONG>(width));
        bottom = std::min<LONG>((bottom + 3) & ~3, static_cast<LONG>(height));
    } else if (isPairFormat(format)) {
        // Pair formats widen only horizontally. For example, left 3 and right 5 become 2 and 6.
        left &= ~1;
        right = std::min<LONG>((right + 1) & ~1, static_cast<LONG>(width));
    }
}

// D3DLOCK_DISCARD for a whole write into a dynamic resource: asked for by
// the caller, or safe because the container has no other level to lose.
template <typename Container, typename Resource>
bool mayDiscard(Resource* resource, REFIID container_id, DWORD flags)
{
    // An explicit overwrite request skips the container query entirely.
    if (flags & kLockOverwrite)
        return true;
    ComRef<Container> container;
    HRESULT hr;
    {
        // A resource with no such container makes GetContainer fail, which is an expected answer
        // here, so the query runs muted and the failure yields no discard.
        const ScopedDebugMute mute;
        hr = resource->GetContainer(container_id, reinterpret_cast<void**>(container.put()));
    }
    // Discard gives up the contents of the whole resource, so a container with more than one level
    // would lose the other levels.
    return SUCCEEDED(hr) && container && container->GetLevelCount() == 1;
}

// What a lock hands on: its pixels, marked for dithered writing, with the
// caller's palette and key.
ImageRegion lockedRegion(void* bits, D3DFORMAT format, UINT row_pitch, UINT slice_pitch, const D3DBOX& extent,
                         const D3DBOX& region, const PALETTEENTRY* palette, D3DCOLOR color_key)
{
    ImageRegion out = describePixels(bits, format, row_pitch, slice_pitch, extent, region, palette, color_key);
    out.dither = TRUE;
    return out;
}

} // namespace

// [SECTION] Surfaces

void SurfaceLock::releaseCopy()
{
    releaseAndClear(copy_);
    releaseAndClear(copyTexture_);
    releaseAndClear(device_);
}

HRESULT SurfaceLock::Lock(ImageRegion& out, IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect,
                          D3DCOLOR color_key, DWORD flags)
{
    // Runs at most twice: the second pass has kLockThroughCopy set after an in-place lock failed.
    for (;;) {
        // Drops any earlier lock, including a half-built copy from the first pass, so every field
        // starts cleared.
        Unlock();
        D3DSURFACE_DESC desc;
        HRESULT hr = surface->GetDesc(&desc);
        if (FAILED(hr))
            return hr;
        const auto width = static_cast<LONG>(desc.Width), height = static_cast<LONG>(desc.Height);

        RECT region = {0, 0, width, height};
        bool partial = false;
        if (rect != nullptr) {
            if (!rectWithin(*rect, desc.Width, desc.Height))
                return refuse(D3DERR_INVALIDCALL, "the rectangle is not within the %u x %u surface", desc.Width,
                              desc.Height);
            region = *rect;
            // A rectangle that equals the whole surface counts as not partial, so it can still
            // take the whole-lock and discard paths.
            partial = region.left != 0 || region.top != 0 || region.right != width || region.bottom != height;
        }
        // A whole write needs none of the old contents, so nothing is read into a copy and discard
        // may apply.
        const bool whole_write = (flags & kLockReadOnly) == 0 && !partial;

        IDirect3DSurface9* target = surface;
        const bool through_copy = (flags & kLockThroughCopy) != 0;
        if (through_copy) {
            // Block formats need a copy whose level 0 is whole blocks; a
            // deeper level of a larger texture has the surface's own size.
            UINT level = 0;
            if (isBlockCompressed(desc.Format)) {
                // Finds the shallowest level at which a larger texture has whole-block sides. For
                // example, 6x10 needs level 1, giving a 12x20 two-level texture whose level 1 is
                // 6x10.
                while (((desc.Width << level) & 3) != 0 || ((desc.Height << level) & 3) != 0)
                    ++level;
            }
            hr = surface->GetDevice(&device_);
            if (SUCCEEDED(hr)) {
                // Scratch surfaces keep a scratch copy. Everything else gets a system-memory copy,
                // which is lockable and can be the source of UpdateSurface.
                const D3DPOOL pool = desc.Pool == D3DPOOL_SCRATCH ? D3DPOOL_SCRATCH : D3DPOOL_SYSTEMMEM;
                hr = device_->CreateTexture(desc.Width << level, desc.Height << level, level + 1, 0, desc.Format, pool,
                                            &copyTexture_, nullptr);
            }
            if (SUCCEEDED(hr))
                hr = copyTexture_->GetSurfaceLevel(level, &copy_);
            if (SUCCEEDED(hr) && !whole_write) {
                const ScopedDebugMute mute;
                hr = readIntoCopy(surface, desc, level);
            }
            // surface_ is still null here, so Unlock would not release the partial copy; it is
            // released explicitly.
            if (FAILED(hr)) {
                releaseCopy();
                return hr;
            }
            target = copy_;
        }

        DWORD lock_flags = D3DLOCK_NOSYSLOCK;
        if (flags & kLockReadOnly)
            lock_flags |= D3DLOCK_READONLY;
        // Discard applies only to in-place locks of dynamic surfaces, never to the copy.
        if (!through_copy && whole_write && (desc.Usage & D3DUSAGE_DYNAMIC) != 0 &&
            mayDiscard<IDirect3DTexture9>(surface, IID_IDirect3DTexture9, flags))
            lock_flags |= D3DLOCK_DISCARD;

        RECT locked_rect = region;
        if (partial) {
            alignToBlocks(desc.Format, desc.Width, desc.Height, locked_rect.left, locked_rect.top, locked_rect.right,
                          locked_rect.bottom);
            // Widening can grow the rectangle to the whole surface, in which case the lock passes
            // a null rectangle.
            partial = locked_rect.left != 0 || locked_rect.top != 0 || locked_rect.right != width ||
                      locked_rect.bottom != height;
        }

        D3DLOCKED_RECT locked;
        if (through_copy) {
            hr = target->LockRect(&locked, partial ? &locked_rect : nullptr, lock_flags);
            if (FAILED(hr)) {
                releaseCopy();
                return hr;
            }
        } else {
            {
                const ScopedDebugMute mute;
                hr = target->LockRect(&locked, partial ? &locked_rect : nullptr, lock_flags);
            }
            if (FAILED(hr)) {
                // Falls back to the copy path; the loop re-reads the description and recomputes
                // everything.
                flags |= kLockThroughCopy;
                continue;
            }
        }

        if (partial) {
            // pBits points at the top-left of locked_rect, so the region is made relative to it.
            // For example, a region starting at left 5 locked from left 4 starts at 1.
            region.left -= locked_rect.left;
            region.right -= locked_rect.left;
            region.top -= locked_rect.top;
            region.bottom -= locked_rect.top;
        }
        // The extent spans the whole surface, and the slice pitch is 0 for a single 2D slice.
        out = lockedRegion(locked.pBits, desc.Format, static_cast<UINT>(locked.Pitch), 0,
                           D3DBOX{0, 0, desc.Width, desc.Height, 0, 1}, boxOfRect(region), palette, color_key);
        // Stores the flags with kLockThroughCopy possibly added; Unlock looks only at
        // kLockReadOnly and at whether copy_ exists.
        flags_ = flags;
        surface_ = surface;
        surface_->AddRef();
        return S_OK;
    }
}

HRESULT SurfaceLock::readIntoCopy(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, UINT level)
{
    HRESULT hr = CopySurfaceBits(surface, copy_);
    // Only a level-0 copy gets the render-target route; a failed direct copy at a deeper level is
    // returned as it is.
    if (SUCCEEDED(hr) || level != 0)
        return hr;
    // A surface the CPU cannot read (a render target in video memory, say):
    // let the device copy it into a lockable render target first.
    ComRef<IDirect3DSurface9> readable;
    // The render target is created lockable (TRUE) so that CopySurfaceBits can lock it afterwards.
    hr = device_->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, TRUE, readable.put(),
                                     nullptr);
    if (SUCCEEDED(hr))
        hr = device_->StretchRect(surface, nullptr, readable.get(), nullptr, D3DTEXF_NONE);
    if (SUCCEEDED(hr))
        hr = CopySurfaceBits(readable.get(), copy_);
    return hr;
}

void SurfaceLock::Abandon()
{
    // Marking the lock read-only makes Unlock skip the write-back.
    flags_ |= kLockReadOnly;
    Unlock();
}

HRESULT SurfaceLock::Unlock()
{
    // With nothing locked, Unlock does nothing, so calling it repeatedly or from the destructor is
    // harmless.
    if (surface_ == nullptr)
        return S_OK;
    if (copy_ != nullptr) {
        copy_->UnlockRect();
        if ((flags_ & kLockReadOnly) == 0) {
            const ScopedDebugMute mute;
            const POINT origin = {0, 0};
            // When the device cannot update the surface, the rows are copied on the CPU instead.
            // The result of that copy is ignored, and Unlock still returns S_OK.
            if (FAILED(device_->UpdateSurface(copy_, nullptr, surface_, &origin)))
                CopySurfaceBits(copy_, surface_);
        }
    } else {
        surface_->UnlockRect();
    }
    releaseCopy();
    releaseAndClear(surface_);
    flags_ = 0;
    return S_OK;
}

HRESULT CopySurfaceBits(IDirect3DSurface9* source, IDirect3DSurface9* destination)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = source->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT from, to;
    hr = source->LockRect(&from, nullptr, 0);
    if (FAILED(hr))
        return hr;
    hr = destination->LockRect(&to, nullptr, 0);
    if (FAILED(hr)) {
        source->UnlockRect();
        return hr;
    }
    // Block formats are copied as rows of 4-pixel-high blocks. For example, a height of 10 gives
    // (10+3)/4 = 3 rows.
    const UINT rows = isBlockCompressed(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
    // Only the narrower pitch is copied per row, so neither buffer is overrun when their paddings
    // differ.
    const auto row_bytes = static_cast<std::size_t>(std::min(from.Pitch, to.Pitch));
    for (UINT y = 0; y < rows; ++y) {
        std::memcpy(static_cast<BYTE*>(to.pBits) + static_cast<std::size_t>(y) * static_cast<std::size_t>(to.Pitch),
                    static_cast<const BYTE*>(from.pBits) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(from.Pitch),
                    row_bytes);
    }
    // Unlocks in the reverse order of locking.
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}

// [SECTION] Volumes

HRESULT VolumeLock::Lock(ImageRegion& out, IDirect3DVolume9* volume, const PALETTEENTRY* palette, const D3DBOX* box,
                         D3DCOLOR color_key, DWORD flags)
{
    Unlock();
    D3DVOLUME_DESC desc;
    HRESULT hr = volume->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    D3DBOX region = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
    bool partial = false;
    if (box != nullptr) {
        if (!boxWithin(*box, desc.Width, desc.Height, desc.Depth))
            return refuse(D3DERR_INVALIDCALL, "the box is not within the %u x %u x %u volume", desc.Width, desc.Height,
                          desc.Depth);
        region = *box;
        partial = region.Left != 0 || region.Top != 0 || region.Front != 0 || region.Right != desc.Width ||
                  region.Bottom != desc.Height || region.Back != desc.Depth;
    }
    // Volumes have no copy path, so one the CPU cannot lock in place is refused before any lock is
    // attempted.
    if (desc.Pool == D3DPOOL_DEFAULT && (desc.Usage & D3DUSAGE_DYNAMIC) == 0)
        return refuse(D3DERR_INVALIDCALL, "a volume in the default pool can be read or written only when dynamic");
    const bool whole_write = (flags & kLockReadOnly) == 0 && !partial;

    DWORD lock_flags = D3DLOCK_NOSYSLOCK;
    if (flags & kLockReadOnly)
        lock_flags |= D3DLOCK_READONLY;
    if (whole_write && (desc.Usage & D3DUSAGE_DYNAMIC) != 0 &&
        mayDiscard<IDirect3DVolumeTexture9>(volume, IID_IDirect3DVolumeTexture9, flags))
        lock_flags |= D3DLOCK_DISCARD;

    D3DBOX locked_box = region;
    if (partial) {
        LONG left = static_cast<LONG>(region.Left), top = static_cast<LONG>(region.Top);
        LONG right = static_cast<LONG>(region.Right), bottom = static_cast<LONG>(region.Bottom);
        // Only x and y are widened; front and back are kept, since blocks and pairs do not span
        // depth.
        alignToBlocks(desc.Format, desc.Width, desc.Height, left, top, right, bottom);
        locked_box = D3DBOX{static_cast<UINT>(left),   static_cast<UINT>(top), static_cast<UINT>(right),
                            static_cast<UINT>(bottom), region.Front,           region.Back};
        partial = locked_box.Left != 0 || locked_box.Top != 0 || locked_box.Front != 0 ||
                  locked_box.Right != desc.Width || locked_box.Bottom != desc.Height || locked_box.Back != desc.Depth;
    }
    D3DLOCKED_BOX locked;
    // A failure is returned as it is; unlike surfaces, there is no retry.
    hr = volume->LockBox(&locked, partial ? &locked_box : nullptr, lock_flags);
    if (FAILED(hr))
        return hr;
    if (partial) {
        // Shifts the region relative to the locked box's corner, as for surfaces, including depth.
        region.Left -= locked_box.Left;
        region.Right -= locked_box.Left;
        region.Top -= locked_box.Top;
        region.Bottom -= locked_box.Top;
        region.Front -= locked_box.Front;
        region.Back -= locked_box.Front;
    }
    out = lockedRegion(locked.pBits, desc.Format, static_cast<UINT>(locked.RowPitch),
                       static_cast<UINT>(locked.SlicePitch), D3DBOX{0, 0, desc.Width, desc.Height, 0, desc.Depth},
                       region, palette, color_key);
    // No flags are kept, because Unlock only needs to unlock the box and release the volume.
    volume_ = volume;
    volume_->AddRef();
    return S_OK;
}

HRESULT VolumeLock::Unlock()
{
    if (volume_ != nullptr) {
        // Unlocks before releasing the reference taken in Lock.
        volume_->UnlockBox();
        releaseAndClear(volume_);
    }
    return S_OK;
}

} // namespace quillon
