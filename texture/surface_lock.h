// CPU access to surfaces and volumes for the loaders: locks them and
// describes the locked pixels as an ImageRegion. Surfaces the runtime will
// not let the CPU lock in place are locked through a lockable copy that is
// written back on Unlock.
#pragma once

#include <d3d9.h>

#include "pixel/image_region.h"

namespace quillon {

// Flags of the lock helpers.
inline constexpr DWORD kLockReadOnly = 0x1;        // the caller will not write
inline constexpr DWORD kLockThroughCopy = 0x10000; // even if an in-place lock would work (surfaces)
inline constexpr DWORD kLockOverwrite = 0x20000;   // every pixel will be written: old contents may go

class SurfaceLock {
public:
    SurfaceLock() = default;
    ~SurfaceLock() { Unlock(); }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    // Locks rect of surface (null: all of it) and describes it in out, with
    // palette and color_key copied in. D3DERR_INVALIDCALL for a rectangle
    // outside the surface; runtime failures as they come.
    HRESULT Lock(ImageRegion& out, IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect,
                 D3DCOLOR color_key, DWORD flags);
    // Unlocks, writing a copy back unless locked read-only. Always S_OK.
    HRESULT Unlock();
    // Unlocks without writing a copy back: for a write that failed, whose
    // copy may hold nothing of the surface's old contents.
    void Abandon();

private:
    // Brings the surface's contents into copy_ (level: the copy's level).
    HRESULT readIntoCopy(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, UINT level);
    void releaseCopy();

    DWORD flags_ = 0;
    IDirect3DSurface9* surface_ = nullptr;
    IDirect3DSurface9* copy_ = nullptr;
    IDirect3DTexture9* copyTexture_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

class VolumeLock {
public:
    VolumeLock() = default;
    ~VolumeLock() { Unlock(); }
    VolumeLock(const VolumeLock&) = delete;
    VolumeLock& operator=(const VolumeLock&) = delete;

    // As SurfaceLock::Lock; volumes have no copy path, so a default-pool
    // volume that is not dynamic is refused with D3DERR_INVALIDCALL.
    HRESULT Lock(ImageRegion& out, IDirect3DVolume9* volume, const PALETTEENTRY* palette, const D3DBOX* box,
                 D3DCOLOR color_key, DWORD flags);
    HRESULT Unlock();

private:
    IDirect3DVolume9* volume_ = nullptr;
};

// Copies every row of one lockable surface into another of the same size
// and format (rows of blocks for block-compressed formats).
HRESULT CopySurfaceBits(IDirect3DSurface9* source, IDirect3DSurface9* destination);

} // namespace quillon
