// Test helpers over a software Direct3D 9 device: making one (a failure
// counts against the test) and reading back 32-bit surfaces.
#pragma once

#include "testing/headless_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon {

inline ComRef<IDirect3DDevice9> makeTestDevice(UINT width = 8, UINT height = 8)
{
    ComRef<IDirect3DDevice9> device = makeHeadlessDevice(width, height);
    EXPECT_TRUE(device) << "the runtime made no device";
    return device;
}

// The pixels of a lockable 32-bit surface, rows top down.
inline std::vector<std::uint32_t> readSurfacePixels(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height);
    if (locked.pBits == nullptr)
        return pixels;
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * desc.Width],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    static_cast<std::size_t>(desc.Width) * 4);
    surface->UnlockRect();
    return pixels;
}

} // namespace quillon
