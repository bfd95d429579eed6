// A software Direct3D 9 device for tests of the texture code: no window, a
// small back buffer, hardware vertex processing.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/com_ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline ComRef<IDirect3DDevice9> makeTestDevice(UINT width = 8, UINT height = 8)
{
    ComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    EXPECT_TRUE(d3d);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    ComRef<IDirect3DDevice9> device;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, device.put()),
              S_OK);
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
